/*
 * Tests the swipe-revealed action strip on file browser rows. They cover how a cell styles its
 * name, slides its main view across the strip's width and back, and how the table keeps at most
 * one strip open, reported by actionOpenItem with -1 meaning none. Some tests build lone cells
 * from a prototype; others drive a whole browser through BrowserFixture or OpenedDrive, which
 * opens a cloud folder first. Strip buttons reach the fixture's recorded file actions, and the
 * strip closes only when an action reports back, after which the folder is listed once more.
 */
#include "ui/browser/BrowserFixture.h"

#include "ui/widgets/ThumbnailCell.h"

#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Google Drive opened, listing a.docx, b.docx, Sub (a folder) and c.docx.
struct OpenedDrive : BrowserFixture {
    // Adds three files and then the folder "Sub" to the drive's top folder, then taps row 1 to
    // open the place; runUntilIdle lets the listing finish before any test reads rows.
    explicit OpenedDrive(bool disableFileActions = false)
        : BrowserFixture(disableFileActions)
    {
        for (const char* name : { "a.docx", "b.docx", "c.docx" })
            drive.top->addChild(name);
        drive.top->addChild("Sub", true);
        tapRow(1);
        ui.runUntilIdle();
    }

    bool open(int row) const { return cell(row)->actionOpen(); }
    // Reads actionOpen from every row in section 0, so a test can compare the whole table's strip
    // state in one expectation.
    std::vector<bool> openRows() const
    {
        std::vector<bool> rows;
        for (int row = 0; row < tableView().numberOfRowsInSection(0); ++row)
            rows.push_back(open(row));
        return rows;
    }
};

}  // namespace

TEST(FileTableViewCellTest, NameShowsItsExtensionInLightGrey)
{
    // The split falls at the last dot, so "Report.final.docx" gives "Report.final" with no colour
    // and ".docx" in the secondary label colour; a name with no dot stays one run.
    auto styled = ThumbnailCell::grayExtension("Report.final.docx");
    ASSERT_EQ(styled.runs.size(), 2u);
    EXPECT_EQ(styled.runs[0].text, "Report.final");
    EXPECT_FALSE(styled.runs[0].foregroundColor.has_value());
    EXPECT_EQ(styled.runs[1].text, ".docx");
    EXPECT_EQ(styled.runs[1].foregroundColor, ui::Color::secondaryLabelColor());
    EXPECT_EQ(ThumbnailCell::grayExtension("README").runs.size(), 1u);

    // The label shows the styled text, while fileName hands back the plain name as it was set.
    auto cell = FileTableViewCell::fromPrototype(FileTableViewCell::Prototype::File);
    cell->setFileName("Report.final.docx");
    EXPECT_EQ(cell->fileName(), "Report.final.docx");
    EXPECT_EQ(cell->label()->attributedText(), styled);
}

TEST(FileTableViewCellTest, OpensOverAStripWidthAndClosesWithTheStripFollowingAfterTheSlide)
{
    auto cell = FileTableViewCell::fromPrototype(FileTableViewCell::Prototype::File);
    int asked = 0;
    // The predicate is asked on each left swipe and answers true only on its second call, so the
    // first swipe is refused and the second opens the strip.
    cell->setCanOpenAction([&] { return ++asked == 2; });
    cell->cellWasSwipedLeft();
    EXPECT_FALSE(cell->actionOpen());
    cell->cellWasSwipedLeft();
    EXPECT_TRUE(cell->actionOpen());
    const double width = cell->actionsView()->frame().width();
    // When open, both offsets equal the strip's width, which puts the main view's right edge
    // exactly at the strip's left edge.
    EXPECT_EQ(cell->mainViewOffset()->constant(), width);
    EXPECT_EQ(cell->actionsViewOffset()->constant(), width);
    EXPECT_EQ(cell->mainView()->frame().maxX(), cell->actionsView()->frame().x()) << "the strip ends the row";
    // The slide is the most recent recorded "animate" call: 0.3 seconds long, animating the main
    // view's frame.
    auto slide = ui::Animation::last("animate");
    ASSERT_TRUE(slide.has_value());
    EXPECT_DOUBLE_EQ(slide->duration, 0.3);
    EXPECT_TRUE(slide->changed(*cell->mainView(), ui::AnimatedProperty::Frame));

    // closeActions clears actionOpen at once, but the strip's offset is reset only after the main
    // queue advances by the slide's 0.3 seconds.
    cell->closeActions();
    EXPECT_FALSE(cell->actionOpen());
    EXPECT_EQ(cell->actionsViewOffset()->constant(), width) << "the strip stays while the row slides back";
    platform::MainQueue::main().advance(0.3);
    EXPECT_EQ(cell->actionsViewOffset()->constant(), 0);
}

// Whatever the width, the row keeps its file's icon and some of its name in
// view beside the open strip.
TEST(FileTableViewCellTest, AnOpenStripLeavesTheFileNameInView)
{
    // One narrow and one wide row width; the same layout rules must hold for both.
    for (double width : { 420.0, 968.0 }) {
        auto cell = FileTableViewCell::fromPrototype(FileTableViewCell::Prototype::File);
        cell->setFrame({ 0, 0, width, 70 });
        cell->setFileName("Quarterly report.docx");
        // The strip is opened directly, without a swipe, and both the cell and its content view
        // are laid out so the frames reflect the open constraints.
        cell->setActionOpen(true);
        cell->layoutIfNeeded();
        cell->contentView()->layoutIfNeeded();
        // Each rect is converted into window coordinates (nullptr target) so the name, icon and
        // strip can be compared on one axis.
        auto name = cell->label()->convertRectToView(cell->label()->bounds(), nullptr);
        auto icon = cell->image()->convertRectToView(cell->image()->bounds(), nullptr);
        auto strip = cell->actionsView()->convertRectToView(cell->actionsView()->bounds(), nullptr);
        EXPECT_EQ(strip.maxX(), width);
        EXPECT_GE(icon.x(), 0) << width;
        EXPECT_GE(name.x(), icon.maxX()) << width;
        EXPECT_GE(name.width(), 60) << width;
        EXPECT_LE(name.maxX(), strip.x()) << width;
    }
}

TEST(FileTableViewCellTest, ASwipeOnASubfolderDoesNothingAndOnAFileOpensItsStrip)
{
    OpenedDrive drive;
    ASSERT_EQ(drive.rowNames(), (std::vector<std::string> { "a.docx", "b.docx", "c.docx", "Sub" }));
    // Row 3 is the folder "Sub"; a left swipe on it leaves no row open.
    drive.cell(3)->cellWasSwipedLeft();
    EXPECT_EQ(drive.table().actionOpenItem(), -1);

    // Through the window's swipe, as a user does it.
    auto row = drive.cell(1);
    // The row's centre is converted into window coordinates so swipeAt hit-tests this row; its
    // true result means a recogniser handled the swipe.
    auto centre = row->convertPointToView(row->bounds().center(), nullptr);
    EXPECT_TRUE(drive.ui.window()->swipeAt(centre, ui::SwipeDirection::Left));
    EXPECT_EQ(drive.openRows(), (std::vector<bool> { false, true, false, false }));
    EXPECT_EQ(drive.table().actionOpenItem(), 1);
}

TEST(FileTableViewCellTest, OneRowOpenAtATime)
{
    OpenedDrive drive;
    // The swipe on row 1 only closes row 0's strip; a second swipe on row 1 then opens it, and a
    // third closes it again.
    drive.cell(0)->cellWasSwipedLeft();
    drive.cell(1)->cellWasSwipedLeft();
    EXPECT_EQ(drive.openRows(), (std::vector<bool> { false, false, false, false })) << "A closes, B stays closed";
    drive.cell(1)->cellWasSwipedLeft();
    EXPECT_EQ(drive.openRows(), (std::vector<bool> { false, true, false, false }));
    drive.cell(1)->cellWasSwipedLeft();
    EXPECT_EQ(drive.table().actionOpenItem(), -1) << "a left swipe on the open row closes it";

    // Row 2 is opened, then a right swipe on row 3 closes it.
    drive.cell(2)->cellWasSwipedLeft();
    drive.cell(3)->cellWasSwipedRight();
    EXPECT_EQ(drive.openRows(), (std::vector<bool> { false, false, false, false })) << "a right swipe elsewhere closes";

    drive.cell(0)->cellWasSwipedLeft();
    // Row 0's strip is closed by a tap on row 2, a different row.
    drive.tapRow(2);
    EXPECT_FALSE(drive.open(0)) << "a tap on any row closes the strip";
}

// A strip belongs to a row index, which a new order, a filter or a listing
// gives to another file; every one of them closes it, and so do Escape and a
// tap outside the row.
TEST(FileTableViewCellTest, RecomputedRowsCloseTheOpenStrip)
{
    // Each case pairs a name, used in failure messages, with one action that recomputes the rows
    // or dismisses the strip.
    struct Case {
        const char* name;
        std::function<void(OpenedDrive&)> recompute;
    };
    const std::vector<Case> cases {
        { "sort", [](OpenedDrive& d) { d.table().setSortOrder(d.table().sortOrder() == 0 ? 1 : 0); } },
        { "filter keystroke", [](OpenedDrive& d) { d.table().setFilter("c"); } },
        { "filter cleared", [](OpenedDrive& d) { d.table().setFilter(std::nullopt); } },
        { "re-list", [](OpenedDrive& d) { d.tableView().refreshControl()->pullToRefresh(); } },
        { "escape", [](OpenedDrive& d) { EXPECT_TRUE(d.table().accessibilityPerformEscape()); } },
        { "tap outside", [](OpenedDrive& d) {
             // The tap lands 5 points above the table's bottom edge, in window coordinates, away
             // from row 2.
             auto table = d.tableView().convertRectToView(d.tableView().bounds(), nullptr);
             d.ui.window()->tapAt({ table.midX(), table.maxY() - 5 });
         } },
    };
    for (const auto& c : cases) {
        OpenedDrive drive;
        auto row = drive.cell(2);
        ASSERT_TRUE(drive.ui.window()->swipeAt(row->convertPointToView(row->bounds().center(), nullptr),
            ui::SwipeDirection::Left));
        ASSERT_EQ(drive.table().actionOpenItem(), 2);
        // One second is advanced before and after the action so the opening slide and any closing
        // slide finish.
        drive.ui.advance(1);
        c.recompute(drive);
        drive.ui.advance(1);
        EXPECT_EQ(drive.table().actionOpenItem(), -1) << c.name;
        auto rows = drive.openRows();
        EXPECT_EQ(std::count(rows.begin(), rows.end(), true), 0) << c.name;
        // Escape reports false once no strip is left to close, which also shows the "escape" case
        // consumed it.
        EXPECT_FALSE(drive.table().accessibilityPerformEscape()) << c.name << ": nothing is left for Escape";
    }
}

TEST(FileTableViewCellTest, StripButtonsReachTheFileActionsAndOnlyCompletedOnesCloseAndRelist)
{
    OpenedDrive drive;
    auto& actions = *drive.actions;
    // The listing count is taken first, so the relist after the delete must add exactly one.
    const int listed = drive.drive.top->listings;

    drive.cell(1)->cellWasSwipedLeft();
    // Share records the file's full path and keeps the tapped cell as a weak anchor, checked here
    // with lock.
    drive.cell(1)->shareButtonWasTapped();
    EXPECT_EQ(actions.calls.back(), "share Google Drive/b.docx");
    EXPECT_EQ(actions.shareAnchor.lock(), drive.cell(1));
    // Log out on a file row adds no recorded call.
    drive.cell(1)->logOutButtonWasTapped();
    EXPECT_EQ(actions.calls.size(), 1u) << "log out means nothing on a file row";

    drive.cell(1)->deleteButtonWasTapped();
    EXPECT_EQ(actions.calls.back(), "delete Google Drive/b.docx") << "no cancel callback is given";
    EXPECT_TRUE(drive.open(1)) << "the strip waits for the delete";
    // The delete callback is invoked with false, and the strip closes; draining the queue then
    // relists the folder once without another sign-in.
    actions.deleted(false);
    EXPECT_EQ(drive.table().actionOpenItem(), -1);
    drive.ui.runUntilIdle();
    EXPECT_EQ(drive.drive.top->listings, listed + 1);
    EXPECT_EQ(drive.drive.signIns, 1) << "relisting after an action never signs in";

    drive.cell(0)->cellWasSwipedLeft();
    // Copy and rename are both recorded while the strip stays open; only the copied callback, here
    // given nullptr, closes it.
    drive.cell(0)->copyButtonWasTapped();
    drive.cell(0)->renameButtonWasTapped();
    EXPECT_EQ(actions.calls.back(), "rename Google Drive/a.docx");
    EXPECT_TRUE(drive.open(0)) << "a cancelled copy or rename leaves the strip open";
    actions.copied(nullptr);
    EXPECT_EQ(drive.table().actionOpenItem(), -1);
}

TEST(FileTableViewCellTest, InTheSaveDialogFileRowsNeverOpenButCloudPlacesStillOfferLogOut)
{
    // With file actions disabled, a left swipe on a file row opens nothing.
    OpenedDrive drive(true);
    drive.cell(0)->cellWasSwipedLeft();
    EXPECT_EQ(drive.table().actionOpenItem(), -1);

    // The breadcrumb returns to the places list, where rows 1 to 3 still open their strips and a
    // right swipe on the same row closes each.
    drive.client->browser->breadcrumbWasTapped();
    for (int row : { 1, 2, 3 }) {
        drive.cell(row)->cellWasSwipedLeft();
        EXPECT_TRUE(drive.open(row)) << row;
        drive.cell(row)->cellWasSwipedRight();
        EXPECT_EQ(drive.table().actionOpenItem(), -1);
    }
}

TEST(FileTableViewCellTest, DeviceFilesRowNeverOpensAndItsRightSwipeClosesNothing)
{
    BrowserFixture browser;
    // Row 0 of the places list never opens, and a right swipe on it leaves row 2's strip open.
    browser.cell(0)->cellWasSwipedLeft();
    EXPECT_EQ(browser.table().actionOpenItem(), -1);
    browser.cell(2)->cellWasSwipedLeft();
    browser.cell(0)->cellWasSwipedRight();
    EXPECT_TRUE(browser.cell(2)->actionOpen());
    // Each file action, fed straight into a place row's onAction, records no call and presents no
    // alert.
    for (auto action : { FileCellActionDelete, FileCellActionCopy, FileCellActionRename, FileCellActionShare })
        browser.cell(2)->onAction()(action);
    EXPECT_TRUE(browser.actions->calls.empty());
    EXPECT_EQ(browser.ui.presentedAlert(), nullptr);
}

TEST(FileTableViewCellTest, LogOutAsksThenSignsThePlaceOutAndKeepsTheList)
{
    BrowserFixture browser;
    browser.cell(1)->cellWasSwipedLeft();
    // Log out closes the strip first, then presents a two-action alert titled with the place's
    // name, destructive before cancel.
    browser.cell(1)->logOutButtonWasTapped();
    EXPECT_EQ(browser.table().actionOpenItem(), -1) << "the strip closes before the question";
    auto question = browser.ui.presentedAlert();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), "Log out from Google Drive");
    EXPECT_EQ(question->message(), platform::localized("Confirm log out or cancel"));
    ASSERT_EQ(question->actions().size(), 2u);
    EXPECT_EQ(question->actions()[0]->title(), platform::localized("Log out"));
    EXPECT_EQ(question->actions()[0]->style(), ui::AlertActionStyle::Destructive);
    EXPECT_EQ(question->actions()[1]->style(), ui::AlertActionStyle::Cancel);

    // Advancing 0.3 seconds lets the alert finish presenting before one of its actions is chosen.
    browser.ui.advance(0.3);
    EXPECT_TRUE(browser.ui.chooseAlertAction(platform::localized("Cancel")));
    EXPECT_EQ(browser.drive.logOuts, 0);
    // The confirmed log out on row 2 bumps the box place's counter while the list keeps all four
    // rows.
    browser.cell(2)->cellWasSwipedLeft();
    browser.cell(2)->logOutButtonWasTapped();
    browser.ui.advance(0.3);
    EXPECT_TRUE(browser.ui.chooseAlertAction(platform::localized("Log out")));
    EXPECT_EQ(browser.box.logOuts, 1);
    EXPECT_EQ(browser.rowNames().size(), 4u);
    EXPECT_EQ(browser.table().actionOpenItem(), -1);
}
