#include "platform/ui/KeyboardFocus.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;
using orvanta::test::UiTestSupport;

namespace {

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<int> chosen;
    int numberOfRowsInSection(TableView&, int) override { return 30; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        cell->setAccessibilityLabel("row " + std::to_string(path.row()));
        return cell;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& path) override { chosen.push_back(path.row()); }
};

// A screen as the browser's: a button, a search field and a disabled button
// above a long list, a button below it, and a hidden one.
class KeyboardFocusTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui.show(root);
        auto add = [&](const std::shared_ptr<View>& view, Rect frame) {
            view->setFrame(frame);
            root->view()->addSubview(view);
        };
        add(menu, Rect(0, 0, 100, 40));
        add(search, Rect(110, 0, 200, 40));
        add(disabled, Rect(320, 0, 60, 40));
        disabled->setEnabled(false);
        table->registerCellClass<TableViewCell>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        add(table, Rect(0, 50, 400, 220));  // five rows in view
        add(below, Rect(0, 300, 100, 40));
        add(hidden, Rect(200, 300, 100, 40));
        hidden->setHidden(true);
        below->addTarget([this](Control&) { ++belowTaps; }, ControlEvents::TouchUpInside);
        ui.runUntilIdle();
    }

    KeyboardFocus& focus() { return ui.window()->keyboardFocus(); }
    std::string focused()
    {
        auto view = focus().focusedView();
        return view ? view->accessibilityLabel() : "nothing";
    }

    UiTestSupport ui { Size { 400, 400 } };
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<Button> menu = labelled<Button>("menu");
    std::shared_ptr<TextField> search = labelled<TextField>("search");
    std::shared_ptr<Button> disabled = labelled<Button>("disabled");
    std::shared_ptr<TableView> table = std::make_shared<TableView>();
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<Button> below = labelled<Button>("below");
    std::shared_ptr<Button> hidden = labelled<Button>("hidden");
    int belowTaps = 0;

    template <class T>
    static std::shared_ptr<T> labelled(const std::string& label)
    {
        auto view = std::make_shared<T>();
        view->setAccessibilityLabel(label);
        return view;
    }
};

}  // namespace

TEST_F(KeyboardFocusTest, TabStopsAtWhatAClickReachesWithOneStopPerList)
{
    std::vector<std::string> forward;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(focus().move(FocusMove::Next));
        forward.push_back(focused());
    }
    EXPECT_EQ(forward, (std::vector<std::string> { "menu", "search", "row 0", "below", "menu" }));
    EXPECT_TRUE(search->isFirstResponder() == false) << "the field gave the typing up when the focus left it";
    ASSERT_TRUE(focus().move(FocusMove::Previous));
    EXPECT_EQ(focused(), "below");
    ASSERT_TRUE(focus().move(FocusMove::Previous));
    EXPECT_EQ(focused(), "row 0");
    ASSERT_TRUE(focus().move(FocusMove::Previous));
    EXPECT_EQ(focused(), "search");
    EXPECT_TRUE(search->isFirstResponder()) << "a text field takes the typing with the focus";
    EXPECT_FALSE(focus().focusRing()) << "a field shows its caret, not a ring";
}

TEST_F(KeyboardFocusTest, ArrowsWalkAListPastWhatIsShownAndReturnChoosesTheRow)
{
    ASSERT_TRUE(focus().focus(table->cellForRowAtIndexPath(IndexPath::forRow(0, 0))));
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(focus().move(FocusMove::Down));
    EXPECT_EQ(focused(), "row 12");
    EXPECT_GT(table->contentOffset().y, 0) << "the list scrolled to show the focused row";
    auto ring = focus().focusRing();
    ASSERT_TRUE(ring);
    EXPECT_GE(ring->minY(), 50);
    EXPECT_LE(ring->maxY(), 270) << "the focused row is wholly in view";

    ASSERT_TRUE(focus().move(FocusMove::Up));
    ASSERT_TRUE(focus().activate());
    EXPECT_EQ(rows->chosen, std::vector<int> { 11 });

    // At the ends the focus stays on the list.
    table->setContentOffset({ 0, 0 });
    ui.runUntilIdle();
    ASSERT_TRUE(focus().focus(table->cellForRowAtIndexPath(IndexPath::forRow(0, 0))));
    EXPECT_TRUE(focus().move(FocusMove::Up));
    EXPECT_EQ(focused(), "row 0");
}

TEST_F(KeyboardFocusTest, ArrowsOutsideListsGoToTheNearestThatWay)
{
    ASSERT_TRUE(focus().focus(menu));
    ASSERT_TRUE(focus().move(FocusMove::Down));
    EXPECT_EQ(focused(), "row 0") << "straight down from the menu button";
    ASSERT_TRUE(focus().focus(below));
    ASSERT_TRUE(focus().activate());
    EXPECT_EQ(belowTaps, 1);
    EXPECT_FALSE(focus().move(FocusMove::Left)) << "nothing lies to the left";
    EXPECT_EQ(focused(), "below");
    EXPECT_FALSE(focus().focus(disabled));
    EXPECT_FALSE(focus().focus(hidden));
}

TEST_F(KeyboardFocusTest, OnlyTheFrontScreenTakesTheFocusAndEveryAlertButtonIsReached)
{
    ASSERT_TRUE(focus().focus(below));
    std::string chosen;
    auto alert = AlertController::make("Replace Notes.txt?", std::nullopt, AlertControllerStyle::Alert);
    for (const char* title : { "Replace", "Save As", "Cancel" }) {
        alert->addAction(AlertAction::make(title, std::string(title) == "Cancel" ? AlertActionStyle::Cancel
                                                                                  : AlertActionStyle::Default,
            [&](AlertAction& action) { chosen = action.title(); }));
    }
    root->presentViewController(alert, false);
    ui.runUntilIdle();
    EXPECT_FALSE(focus().focusedView()) << "what is behind the alert keeps no focus";
    EXPECT_FALSE(focus().focus(below));

    std::vector<std::string> stops;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(focus().move(FocusMove::Next));
        stops.push_back(focus().focusedView()->accessibilityLabel());
    }
    EXPECT_EQ(stops, (std::vector<std::string> { "Replace", "Save As", "Cancel" }));
    ASSERT_TRUE(focus().move(FocusMove::Up));
    ASSERT_TRUE(focus().activate());
    ui.advance(1);
    EXPECT_EQ(chosen, "Save As");
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(focused(), "below") << "the focus is back where it was before the alert";
}

TEST(KeyboardFocus, TabGoesInReadingOrderWhateverTheOrderOfTheViews)
{
    UiTestSupport ui { Size { 400, 400 } };
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    // Added below-first, then the row above from right to left, as a
    // toolbar added after its screen's content would be.
    for (auto [label, frame] : { std::pair { "below", Rect(0, 100, 80, 40) }, std::pair { "right", Rect(200, 4, 80, 30) },
             std::pair { "left", Rect(0, 0, 80, 40) } }) {
        auto button = std::make_shared<Button>();
        button->setAccessibilityLabel(label);
        button->setFrame(frame);
        root->view()->addSubview(button);
    }
    ui.runUntilIdle();
    auto& focus = ui.window()->keyboardFocus();
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(focus.move(FocusMove::Next));
        order.push_back(focus.focusedView()->accessibilityLabel());
    }
    EXPECT_EQ(order, (std::vector<std::string> { "left", "right", "below" }));
}
