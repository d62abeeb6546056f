/*
 * Drives the desktop front end's taps and keys against a small screen and checks where each one
 * lands. The fixture shows a root view controller that holds a Canvas, a typing page logging every
 * call it gets, next to a text field. Taps choose the first responder, and typing, key presses and
 * edit actions then go to it; key names are parsed into key presses. An alert presented over the
 * root takes the keys from everything behind it and answers through a default, cancel or focused
 * button. Scroll views and tables take the scrolling keys once the mouse has used them.
 */
#include "platform/desktop/Frontend.h"
#include "platform/desktop/PresentationPainter.h"

#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Log = std::vector<std::string>;

// A view that is not a text field but takes typing once tapped, as a document
// page does.
class Canvas : public ui::View {
public:
    // Every call the front end makes, in order, as text the tests compare against.
    Log log;
    // Turned off to check that a responder refusing text keeps none of what is typed.
    bool editable = true;

    // Only a canvas that is in a window may take the focus, and the fixture's SetUp puts it in
    // one.
    bool canBecomeFirstResponder() const override { return window() != nullptr; }
    // A tap makes the canvas the first responder, and the result tells tapAt whether the tap was
    // taken.
    bool handleTap(ui::Point) override { return becomeFirstResponder(); }
    bool canInsertText() const override { return editable; }
    void insertText(const std::string& text) override { log.push_back("insert " + text); }
    void deleteBackward() override { log.push_back("delete"); }
    bool moveCaret(ui::CaretMovement movement, bool extend) override
    {
        // The movement is logged by its enum value, with " extend" added when extend is true.
        log.push_back("move " + std::to_string(int(movement)) + (extend ? " extend" : ""));
        return true;
    }
    bool tabKey() override
    {
        log.push_back("tab");
        return true;
    }
    // Only Copy is refused, which shows an edit action the responder declines. Any other action
    // reaches performEditAction, which logs Paste as "paste" and everything else as "selectAll".
    bool canPerformEditAction(ui::EditAction action) const override { return action != ui::EditAction::Copy; }
    void performEditAction(ui::EditAction action) override
    {
        log.push_back(action == ui::EditAction::Paste ? "paste" : "selectAll");
    }
};

class FrontendTest : public testing::Test {
protected:
    // The root is shown before the canvas and field are added, and the queue then runs until idle.
    // The canvas covers x 0 to 400 and y 0 to 400; the field covers x 500 to 700 and y 0 to 40,
    // and the taps below aim into these frames.
    void SetUp() override
    {
        ui::Pasteboard::generalPasteboard().setBackend(nullptr);
        ui.show(root);
        canvas->setFrame(ui::Rect(0, 0, 400, 400));
        field->setFrame(ui::Rect(500, 0, 200, 40));
        root->view()->addSubview(canvas);
        root->view()->addSubview(field);
        ui.runUntilIdle();
    }

    orvanta::test::UiTestSupport ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>();
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>();
    desktop::Frontend frontend;
};

TEST_F(FrontendTest, KeyboardReachesAnyResponderThatTakesTyping)
{
    // Nothing has been tapped yet, so no responder takes the keys and both calls are refused.
    EXPECT_FALSE(frontend.typeText("lost"));
    EXPECT_FALSE(frontend.pressKey(desktop::Key::Backspace));

    ASSERT_TRUE(frontend.tapAt({100, 100}));
    EXPECT_TRUE(frontend.typeText("word"));
    // On a responder that is not a text field, Return arrives as an inserted newline.
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Return));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Backspace));
    EXPECT_TRUE(frontend.performEditAction(ui::EditAction::SelectAll));
    EXPECT_TRUE(frontend.performEditAction(ui::EditAction::Paste));
    // The canvas declines Copy, so the front end reports it as not performed and nothing is
    // logged.
    EXPECT_FALSE(frontend.performEditAction(ui::EditAction::Copy));
    EXPECT_EQ(canvas->log, (Log { "insert word", "insert \n", "delete", "selectAll", "paste" }));

    // An alert in front takes the keys from the responder behind it.
    bool chosen = false;
    auto alert = ui::AlertController::make("Question", "", ui::AlertControllerStyle::Alert);
    auto yes = ui::AlertAction::make("Yes", ui::AlertActionStyle::Default, [&](ui::AlertAction&) { chosen = true; });
    alert->addAction(yes);
    alert->setPreferredAction(yes);
    root->presentViewController(alert, false);
    ui.runUntilIdle();
    // With the alert in front, typing and edit actions are refused, but Return answers with the
    // preferred action, Yes.
    EXPECT_FALSE(frontend.typeText("hidden"));
    EXPECT_FALSE(frontend.performEditAction(ui::EditAction::SelectAll));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Return));
    ui.advance(1);
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(frontend.typeText("back"));
    EXPECT_EQ(canvas->log.back(), "insert back");
    // The entry is removed, so the log holds only the five entries from before the alert.
    canvas->log.pop_back();

    // A responder that takes no typing now keeps nothing of it.
    canvas->editable = false;
    EXPECT_FALSE(frontend.typeText("more"));
    EXPECT_FALSE(frontend.pressKey(desktop::Key::Return));
    // The count is still five, so the refused typing and Return added nothing to the log.
    EXPECT_EQ(canvas->log.size(), 5u);
}

TEST_F(FrontendTest, TextFieldEditsWithTheDesktopKeysAndEndsOnReturn)
{
    auto press = [&](const char* name) {
        // fromName gives nothing for a name it does not know, and the press then counts as not
        // taken.
        auto key = desktop::KeyPress::fromName(name);
        return key && frontend.press(*key);
    };
    int ended = 0;
    // Counts the editing ends that Return brings; after all the edits below, the count must be
    // exactly one.
    field->addTarget([&](ui::Control&) { ++ended; }, ui::ControlEvents::EditingDidEndOnExit);
    ASSERT_TRUE(frontend.tapAt({600, 20}));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(press("Ctrl+C")) << "nothing selected to copy";
    // Traced: "abc", then Left puts the caret before c, and x gives "abxc". Shift+Home selects
    // "abx", which Ctrl+X cuts, leaving "c". End then Ctrl+V gives "cabx", which Ctrl+A and Ctrl+C
    // copy. Right collapses the selection to the end, Backspace leaves "cab", and Home then Delete
    // leaves "ab".
    EXPECT_TRUE(frontend.typeText("abc"));
    EXPECT_TRUE(press("Left"));
    EXPECT_TRUE(frontend.typeText("x"));
    EXPECT_TRUE(press("Shift+Home"));
    EXPECT_TRUE(press("Ctrl+X"));
    EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), "abx");
    EXPECT_TRUE(press("End"));
    EXPECT_TRUE(press("Ctrl+V"));
    EXPECT_TRUE(press("Ctrl+A"));
    EXPECT_TRUE(press("Ctrl+C"));
    EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), "cabx");
    EXPECT_TRUE(press("Right"));
    EXPECT_TRUE(press("Backspace"));
    EXPECT_TRUE(press("Home"));
    EXPECT_TRUE(press("Delete"));
    EXPECT_FALSE(press("Up")) << "a line has no line above";
    EXPECT_TRUE(press("Return"));
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(ended, 1);

    field->setSecureTextEntry(true);
    EXPECT_TRUE(press("Ctrl+A"));
    // In a secure field Ctrl+A still selects, but copying the selection is refused.
    EXPECT_FALSE(press("Ctrl+C"));

    // Tapping the canvas moves typing there.
    ASSERT_TRUE(frontend.tapAt({100, 100}));
    // Typing now reaches the canvas and leaves the field's text unchanged.
    EXPECT_TRUE(frontend.typeText("x"));
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(canvas->log, (Log { "insert x" }));
}

// Page keys and Ctrl with Home or End move as far as a document goes; Tab
// goes to the responder that takes it.
TEST_F(FrontendTest, PageKeysCtrlHomeAndTabReachAResponderThatEdits)
{
    ASSERT_TRUE(frontend.tapAt({100, 100}));
    // Modifiers are written Shift then Ctrl, as the KeyPress cases show. Shift with PageDown
    // extends, Ctrl with Home moves to the document start, and End alone moves to the line end.
    EXPECT_TRUE(frontend.pressKey(desktop::Key::PageDown, {true, false}));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Home, {false, true}));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::End));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Tab));
    auto move = [](ui::CaretMovement movement) { return "move " + std::to_string(int(movement)); };
    EXPECT_EQ(canvas->log, (Log { move(ui::CaretMovement::PageDown) + " extend", move(ui::CaretMovement::DocumentStart),
                               move(ui::CaretMovement::LineEnd), "tab" }));
    // A field that leaves Tab to others passes the focus on, here to the page.
    ASSERT_TRUE(frontend.tapAt({600, 20}));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Tab));
    EXPECT_TRUE(canvas->isFirstResponder());
}

TEST(KeyPress, NamesAreModifiersThenAKey)
{
    using desktop::Key;
    // Ctrl with a letter parses to an edit action and no key, while a named key parses to a key
    // and no edit action.
    struct Case { const char* name; std::optional<Key> key; std::optional<ui::EditAction> edit; desktop::KeyModifiers modifiers; };
    for (const auto& c : {Case{"Return", Key::Return, {}, {}}, Case{"Shift+Left", Key::Left, {}, {true, false}},
             Case{"Ctrl+Shift+End", Key::End, {}, {true, true}}, Case{"Ctrl+X", {}, ui::EditAction::Cut, {false, true}},
             Case{"Ctrl+A", {}, ui::EditAction::SelectAll, {false, true}}, Case{"Tab", Key::Tab, {}, {}},
             Case{"Shift+PageDown", Key::PageDown, {}, {true, false}}, Case{"Ctrl+Home", Key::Home, {}, {false, true}}}) {
        auto press = desktop::KeyPress::fromName(c.name);
        ASSERT_TRUE(press) << c.name;
        EXPECT_EQ(press->key, c.key) << c.name;
        EXPECT_EQ(press->editAction, c.edit) << c.name;
        EXPECT_EQ(press->modifiers, c.modifiers) << c.name;
    }
    // Each of these is refused: an unknown key, a bare letter, a letter with Shift, a letter with
    // Ctrl and Shift, no key after the plus, a repeated modifier, and a name in the wrong case.
    for (const char* unknown : {"F13", "A", "Shift+A", "Ctrl+Shift+A", "Ctrl+", "Shift+Shift+Left", "left"})
        EXPECT_FALSE(desktop::KeyPress::fromName(unknown)) << unknown;
}

// Return answers with the default action: the preferred one, or the only one,
// or else the cancel action; that one, and only that one, is drawn as the
// default. Escape answers with the cancel action, or the only one. An alert
// with none of these stays.
TEST_F(FrontendTest, AlertsAreAnsweredFromTheKeyboard)
{
    using Style = ui::AlertActionStyle;
    struct Action { const char* title; Style style; };
    struct Case {
        std::vector<Action> actions;
        const char* preferred;
        desktop::Key key;
        const char* chosen;
    };
    // For example, Delete with Cancel and no preferred action: there is more than one action, so
    // Return falls to Cancel. Keep with Discard has no cancel action and more than one action, so
    // both keys are refused and no handler runs.
    const std::vector<Case> cases {
        {{{"OK", Style::Default}}, nullptr, desktop::Key::Return, "OK"},
        {{{"OK", Style::Default}}, nullptr, desktop::Key::Escape, "OK"},
        {{{"Delete", Style::Destructive}, {"Cancel", Style::Cancel}}, nullptr, desktop::Key::Escape, "Cancel"},
        {{{"Delete", Style::Destructive}, {"Cancel", Style::Cancel}}, nullptr, desktop::Key::Return, "Cancel"},
        {{{"Save", Style::Default}, {"Cancel", Style::Cancel}}, "Save", desktop::Key::Return, "Save"},
        {{{"Save", Style::Default}, {"Discard", Style::Destructive}, {"Cancel", Style::Cancel}}, "Save",
            desktop::Key::Return, "Save"},
        {{{"Save", Style::Default}, {"Discard", Style::Destructive}, {"Cancel", Style::Cancel}}, "Save",
            desktop::Key::Escape, "Cancel"},
        {{{"Keep", Style::Default}, {"Discard", Style::Destructive}}, nullptr, desktop::Key::Escape, nullptr},
        {{{"Keep", Style::Default}, {"Discard", Style::Destructive}}, nullptr, desktop::Key::Return, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.actions.front().title) + (c.key == desktop::Key::Return ? " Return" : " Escape"));
        std::string chosen;
        auto alert = ui::AlertController::make("Question", std::nullopt, ui::AlertControllerStyle::Alert);
        for (const auto& a : c.actions) {
            // Each handler records its own title, so chosen shows which action the key triggered,
            // or stays empty if none did.
            auto action = ui::AlertAction::make(a.title, a.style, [&](ui::AlertAction& done) { chosen = done.title(); });
            alert->addAction(action);
            if (c.preferred && a.title == std::string(c.preferred))
                alert->setPreferredAction(action);
        }
        root->presentViewController(alert, false);
        ui.runUntilIdle();
        // Before Return is pressed, the only button drawn emphasised must be the one Return will
        // take; when no action answers, no button is emphasised.
        if (c.key == desktop::Key::Return) {
            for (const auto& a : c.actions) {
                auto button = ui.findViewByLabel(a.title);
                ASSERT_TRUE(button);
                EXPECT_EQ(desktop::PresentationPainter::isEmphasisedAlertButton(*button),
                    c.chosen && a.title == std::string(c.chosen))
                    << a.title << ": the button drawn as the default is the one Return takes";
            }
        }
        // pressKey reports success exactly when some action answers.
        EXPECT_EQ(frontend.pressKey(c.key), c.chosen != nullptr);
        ui.advance(1);
        EXPECT_EQ(chosen, c.chosen ? c.chosen : "");
        // An alert that no key answered is still presented, so it is dismissed and the next case
        // starts with nothing in front.
        if (root->presentedViewController()) {
            root->dismissViewController(false, {});
            ui.runUntilIdle();
        }
    }
}

// Escape goes to the view controllers on screen, a container before what it
// contains, until one has something open to close.
TEST_F(FrontendTest, EscapeClosesWhatTheScreensHaveOpen)
{
    struct Drawer : ui::ViewController {
        bool open = true;
        // exchange returns whether the drawer was open and leaves it closed, so a drawer takes
        // Escape once and later presses pass on to the next controller.
        bool accessibilityPerformEscape() override { return std::exchange(open, false); }
    };
    auto outer = std::make_shared<Drawer>();
    auto inner = std::make_shared<Drawer>();
    // outer is a child of root and inner a child of outer, each with its view inside its parent's
    // view, so the walk reaches outer before inner.
    root->addChildViewController(outer);
    root->view()->addSubview(outer->view());
    outer->addChildViewController(inner);
    outer->view()->addSubview(inner->view());

    EXPECT_TRUE(frontend.pressKey(desktop::Key::Escape));
    EXPECT_FALSE(outer->open);
    EXPECT_TRUE(inner->open);
    EXPECT_TRUE(frontend.pressKey(desktop::Key::Escape));
    EXPECT_FALSE(inner->open);
    EXPECT_FALSE(frontend.pressKey(desktop::Key::Escape));

    inner->open = true;
    // Hiding inner's view takes it out of the walk, even though inner is open again.
    inner->view()->setHidden(true);
    EXPECT_FALSE(frontend.pressKey(desktop::Key::Escape)) << "a screen out of sight keeps what it has open";
}

}  // namespace

TEST_F(FrontendTest, TheScrollViewLastPressedOrWheeledTakesTheScrollingKeys)
{
    auto list = std::make_shared<ui::ScrollView>();
    list->setFrame(ui::Rect(0, 420, 300, 200));
    list->setContentSize({ 300, 1000 });
    auto strip = std::make_shared<ui::ScrollView>();
    strip->setFrame(ui::Rect(300, 420, 300, 200));
    strip->setContentSize({ 1500, 200 });
    root->view()->addSubview(list);
    root->view()->addSubview(strip);
    ui.runUntilIdle();
    EXPECT_FALSE(frontend.pressKey(desktop::Key::PageDown)) << "no scroll view has been used yet";

    struct Case {
        desktop::Key key;
        ui::Point list;
    };
    // The point (100, 500) lies inside list, whose frame spans x 0 to 300 and y 420 to 620, so
    // list takes the scrolling keys.
    frontend.focusScrollAt({ 100, 500 });
    // An arrow moves 40, and a page is the visible height less one arrow, 200 − 40 = 160, so
    // PageDown from 40 reaches 200. End stops at 1000 − 200 = 800. Up and PageUp then come back by
    // 40 and 160 to 600.
    const Case upright[] = {
        { desktop::Key::Down, { 0, 40 } },
        { desktop::Key::PageDown, { 0, 200 } },
        { desktop::Key::End, { 0, 800 } },
        { desktop::Key::Up, { 0, 760 } },
        { desktop::Key::PageUp, { 0, 600 } },
        { desktop::Key::Home, { 0, 0 } },
    };
    for (const auto& c : upright) {
        EXPECT_TRUE(frontend.pressKey(c.key));
        EXPECT_EQ(list->contentOffset(), c.list) << static_cast<int>(c.key);
    }

    // A strip that moves only sideways pages sideways; the wheel gave it the keys.
    EXPECT_TRUE(frontend.scrollAt({ 400, 500 }, 0, 10));
    EXPECT_EQ(strip->contentOffset(), (ui::Point { 10, 0 }));
    // Across the strip a page is 300 − 40 = 260, so the offset goes from 10 to 270, and End stops
    // at 1500 − 300 = 1200. Meanwhile list stays where Home left it.
    EXPECT_TRUE(frontend.pressKey(desktop::Key::PageDown));
    EXPECT_EQ(strip->contentOffset(), (ui::Point { 270, 0 }));
    EXPECT_TRUE(frontend.pressKey(desktop::Key::End));
    EXPECT_EQ(strip->contentOffset(), (ui::Point { 1200, 0 }));
    EXPECT_EQ(list->contentOffset(), (ui::Point { 0, 0 }));

    // A text field being edited keeps the keys.
    ASSERT_TRUE(frontend.tapAt({ 550, 20 }));
    EXPECT_FALSE(frontend.pressKey(desktop::Key::PageUp));
    EXPECT_EQ(strip->contentOffset(), (ui::Point { 1200, 0 }));
}

// The keys go to the front-most screen only, and there the focus takes them:
// a scroll view or a typing page behind an alert hears nothing, and Return or
// Space answers with the focused button, whichever it is.
TEST_F(FrontendTest, KeysGoToTheFrontScreenWhereTheFocusedButtonTakesReturnAndSpace)
{
    auto list = std::make_shared<ui::ScrollView>();
    list->setFrame(ui::Rect(0, 420, 300, 200));
    list->setContentSize({ 300, 1000 });
    root->view()->addSubview(list);
    ui.runUntilIdle();
    ASSERT_TRUE(frontend.tapAt({ 100, 100 }));  // the page takes typing
    // Now the canvas takes typing and the list takes the scrolling keys, so the alert presented
    // next has to keep the keys from both.
    frontend.focusScrollAt({ 100, 500 });

    for (auto key : { desktop::Key::Return, desktop::Key::Space }) {
        SCOPED_TRACE(key == desktop::Key::Return ? "Return" : "Space");
        canvas->log.clear();
        std::string chosen;
        auto alert = ui::AlertController::make("Replace Notes.txt?", std::nullopt, ui::AlertControllerStyle::Alert);
        auto replace = ui::AlertAction::make("Replace", ui::AlertActionStyle::Destructive,
            [&](ui::AlertAction& a) { chosen = a.title(); });
        alert->addAction(replace);
        alert->addAction(ui::AlertAction::make("Save As", ui::AlertActionStyle::Default,
            [&](ui::AlertAction& a) { chosen = a.title(); }));
        alert->addAction(ui::AlertAction::make("Cancel", ui::AlertActionStyle::Cancel,
            [&](ui::AlertAction& a) { chosen = a.title(); }));
        alert->setPreferredAction(replace);
        root->presentViewController(alert, false);
        ui.runUntilIdle();

        // The first Down focuses Replace. The second Down moves to Save As, which the tested key
        // then answers, even though Replace is the preferred action.
        EXPECT_TRUE(frontend.pressKey(desktop::Key::Down)) << "the first button takes the focus";
        EXPECT_EQ(list->contentOffset().y, 0) << "the list behind the alert did not scroll";
        EXPECT_FALSE(frontend.typeText("x"));
        EXPECT_TRUE(canvas->log.empty()) << "the page behind the alert heard nothing";
        EXPECT_TRUE(frontend.pressKey(desktop::Key::Down));
        EXPECT_TRUE(frontend.pressKey(key));
        ui.advance(1);
        EXPECT_EQ(chosen, "Save As") << "the focused button answers, not the default";
        // Answering also dismisses the alert, so the next pass presents a fresh one.
        EXPECT_FALSE(root->presentedViewController());
    }
    // With the alert gone, no button is focused and the canvas handles its own spaces, so Space is
    // refused here.
    EXPECT_FALSE(frontend.pressKey(desktop::Key::Space)) << "nothing focused, and the page types its spaces itself";
}

// In a list (the one the mouse last used, else the first on the screen), Down
// starts on its first row shown rather than scrolling it, and Return opens
// the row the arrows reached.
TEST_F(FrontendTest, DownAndReturnOpenARowOfTheListTheMouseUsed)
{
    // Forty rows, and each selection is recorded by its row number.
    struct Rows : ui::TableViewDataSource, ui::TableViewDelegate {
        std::vector<int> chosen;
        int numberOfRowsInSection(ui::TableView&, int) override { return 40; }
        std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) override
        {
            return table.dequeueReusableCellWithIdentifier("row");
        }
        void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override { chosen.push_back(path.row()); }
    };
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<ui::TableView>();
    table->registerCellClass<ui::TableViewCell>("row");
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setFrame(ui::Rect(0, 420, 300, 300));
    root->view()->addSubview(table);
    ui.runUntilIdle();
    // An offset of 440 makes row 10 the first row shown.
    table->setContentOffset({ 0, 440 });  // the wheel went down ten rows
    for (bool wheeled : { false, true }) {
        SCOPED_TRACE(wheeled ? "the wheel was used on the list" : "the mouse never touched the list");
        // Only the second pass has the mouse use the table; in the first pass it is found as the
        // first list on the screen.
        if (wheeled)
            frontend.focusScrollAt({ 100, 500 });
        // The keyboard focus is cleared, so each pass starts with no row focused.
        ui.window()->keyboardFocus().clear();
        rows->chosen.clear();
        // The first Down lands on row 10, the first row shown, and the second on row 11, which
        // Return then selects.
        EXPECT_TRUE(frontend.pressKey(desktop::Key::Down));
        EXPECT_TRUE(frontend.pressKey(desktop::Key::Down));
        EXPECT_EQ(table->contentOffset().y, 440) << "the arrows moved the focus, not the list";
        EXPECT_TRUE(frontend.pressKey(desktop::Key::Return));
        EXPECT_EQ(rows->chosen, std::vector<int> { 11 });
    }
}
