/*
 * Tests the device files table controller: how a filter text picks rows, how rows are sorted, and
 * how the table moves between the list of storage places and the folders inside them. ListedTable
 * builds a bare table and hands it entries directly, so filtering and sorting are checked without
 * any listing. DocumentsItems writes real files into the Documents folder that the device storage
 * place lists, and removes them when it goes out of scope. The BrowserFixture tests drive the
 * embedded table through row taps, breadcrumb taps and the UI queue, then check the rows, the
 * events the client received and any alert shown.
 */
#include "ui/browser/BrowserFixture.h"

#include "storage/AppFileLocal.h"
#include "storage/DocType.h"
#include "storage/FileSortOrder.h"
#include "storage/FileSystemProvider.h"

#include "support/TestEnvironment.h"

#include "platform/base/FileManager.h"
#include "platform/base/Localization.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include "services/auth/OAuthError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A standalone table with rows listed from the given names (a trailing "/"
// makes a folder).
struct ListedTable {
    // Every entry is made a child of this one scripted folder, so its listings counter shows
    // whether the table ever listed anything on its own.
    std::shared_ptr<ScriptedFile> folder = std::make_shared<ScriptedFile>("Google Drive", true);
    std::shared_ptr<DeviceFilesTableViewController> table = std::make_shared<DeviceFilesTableViewController>();

    explicit ListedTable(const std::vector<std::string>& names)
    {
        table->loadViewIfNeeded();
        DeviceFilesTableViewController::FileEntries entries;
        // The name is taken by value so that a trailing slash can be stripped from the copy. An
        // empty name stays a file, because the emptiness check runs before back().
        for (auto name : names) {
            bool dir = !name.empty() && name.back() == '/';
            if (dir)
                name.pop_back();
            entries.push_back(FileEntry::entryWithFile(folder->addChild(name, dir)));
        }
        // updateDisplayedFiles follows setAllFiles so that shown() reflects the current filter and
        // sort from the start.
        table->setAllFiles(entries);
        table->updateDisplayedFiles();
    }

    // Returns the displayed rows' names in display order, so tests can check the order as well as
    // which rows are present.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> names;
        for (const auto& entry : table->displayedFiles())
            names.push_back(entry->name());
        return names;
    }
};

// Items written into the shared Documents folder, removed again at the end.
struct DocumentsItems {
    // Holds only the first path component of each write, for example 'Sub' for 'Sub/inner.pdf', so
    // that one removal in the destructor takes the whole folder and all it holds.
    std::vector<std::string> made;

    void write(const std::string& relativePath)
    {
        std::string path = platform::Path::appendingPathComponent(AppFileLocal::documentsPath(), relativePath);
        // The file's folder is created before writing, so nested paths such as
        // 'Deep/g-sub/inside.txt' can be written in one call.
        platform::FileManager::defaultManager().createDirectoryAtPath(platform::Path::deletingLastPathComponent(path), true);
        // The temporary stream writes one character and closes at the end of the statement, so the
        // file is complete before any listing reads it.
        std::ofstream(path) << "x";
        made.push_back(platform::Path::pathComponents(relativePath).front());
    }
    ~DocumentsItems()
    {
        for (const auto& top : made)
            platform::FileManager::defaultManager().removeItemAtPath(
                platform::Path::appendingPathComponent(AppFileLocal::documentsPath(), top));
    }
};

}  // namespace

TEST(DeviceFilesTableViewControllerTest, FilterTextMatchesItselfWithStarAsAnyRunCaseSensitivelyAnywhereInTheName)
{
    struct Case {
        std::optional<std::string> filter;
        std::string name;
        bool kept;
    };
    // The cases show the filter matched literally except for '*', which stands for any run of
    // characters. Characters such as '.', '+', '^', '$', '|', '[' and '\\' stand for themselves,
    // case counts, and a match anywhere in the name keeps the row. For 'a*z', 'Plaza.xlsx' is kept
    // because 'az' appears in it, while 'zebra a.xlsx' has no 'z' after any 'a'. An empty filter
    // and no filter both keep every row.
    const Case cases[] = {
        { "doc", "My doc.pdf", true },
        { "doc", "My Doc.pdf", false },
        { "DOC", "doc.pdf", false },
        { "a*z", "Plaza.xlsx", true },
        { "a*z", "zebra a.xlsx", false },
        { "report (1)", "report (1).docx", true },
        { "report (1)", "report 1.docx", false },
        { "*", "anything.docx", true },
        { ".", "no full stop", false },
        { ".", "a.b", true },
        { "\\", "back\\slash.txt", true },
        { "\\", "plain.txt", false },
        { "a+b", "a+b.txt", true },
        { "a+b", "aab.txt", false },
        { "^x$", "a^x$b.txt", true },
        { "{1}|[x]?", "{1}|[x]?.txt", true },
        { "{1}|[x]?", "1x.txt", false },
        { "", "shown.txt", true },
        { std::nullopt, "shown.txt", true },
    };
    for (const auto& c : cases) {
        // Each case gets a fresh table, so one case's filter never carries over to the next.
        ListedTable listed({ c.name, "folder/" });
        listed.table->setFilter(c.filter);
        auto shown = listed.shown();
        // Only whether the named row is present is checked; whether the folder row survives the
        // filter does not matter here.
        bool kept = std::find(shown.begin(), shown.end(), c.name) != shown.end();
        EXPECT_EQ(kept, c.kept) << "filter " << c.filter.value_or("(none)") << " on " << c.name;
    }
}

TEST(DeviceFilesTableViewControllerTest, FiltersFoldersLikeFilesAndCompilesThePatternOncePerChange)
{
    ListedTable listed({ "Reports/", "report.docx", "Budget.xlsx" });
    // 'port' is found in both 'report.docx' and the folder 'Reports', while 'Budget.xlsx' drops
    // out. The expected order puts 'report.docx' first, which fits a comparison that ignores case,
    // since '.' sorts before 's'.
    listed.table->setFilter("port");
    EXPECT_EQ(listed.shown(), (std::vector<std::string> { "report.docx", "Reports" }));
    // The stored expression shows how the filter is translated: 'port' stays as it is, and for
    // 'a.*' below the dot is escaped and the star becomes '.*'.
    EXPECT_EQ(listed.table->filterRegExp()->pattern(), "port");
    listed.table->setFilter("a.*");
    EXPECT_EQ(listed.table->filterRegExp()->pattern(), "a\\..*");
    listed.table->setFilter("");
    // An empty filter clears the expression rather than compiling an empty one, and all three rows
    // come back.
    EXPECT_FALSE(listed.table->filterRegExp().has_value());
    EXPECT_EQ(listed.shown().size(), 3u);
}

TEST(DeviceFilesTableViewControllerTest, SortsFoldersAmongFilesAndResortsWithoutListingAgainKeepingTheFilter)
{
    ListedTable listed({ "c.docx", "B/", "a.docx", "skip.pdf" });
    // With no sort set, the folder 'B' falls between 'a.docx' and 'c.docx'. So folders are sorted
    // among files by name rather than ahead of them, and upper case does not sort first.
    EXPECT_EQ(listed.shown(), (std::vector<std::string> { "a.docx", "B", "c.docx", "skip.pdf" }));
    // '*c' keeps any name holding a 'c': 'c.docx', and 'a.docx' through its extension. 'B' and
    // 'skip.pdf' drop out, and sorting down then puts 'c.docx' first.
    listed.table->setFilter("*c");
    listed.table->setSortOrder(FileSortOrderNameDown);
    EXPECT_EQ(listed.shown(), (std::vector<std::string> { "c.docx", "a.docx" }));
    // The scripted folder was never listed; the filter and the new order were applied to the
    // entries already held.
    EXPECT_EQ(listed.folder->listings, 0);
    // With an order the table does not know, the rows come back ascending by name and the '*c'
    // filter still applies.
    listed.table->setSortOrder(42);
    EXPECT_EQ(listed.shown(), (std::vector<std::string> { "a.docx", "c.docx" })) << "an unknown order must not break";
}

TEST(DeviceFilesTableViewControllerTest, StartsAtTheFourStoragePlacesWhichAreNeverFilteredOrSorted)
{
    BrowserFixture browser;
    // At the start the table is in providers mode with no refresh control, so the place list
    // cannot be pulled to refresh.
    EXPECT_EQ(browser.table().explorerMode(), ExplorerModeProviders);
    EXPECT_EQ(browser.tableView().refreshControl(), nullptr);
    const std::vector<std::string> places { platform::localized("Device Files"), "Google Drive", "Box", "Dropbox" };
    EXPECT_EQ(browser.rowNames(), places);
    // The client is told once, at the start, that no folder is open.
    EXPECT_EQ(browser.client->events, (std::vector<std::string> { "folder nil" }));
    EXPECT_EQ(browser.breadcrumb(), "");

    // Filter and sort go through the wrapper. In providers mode the four places stay as they are
    // and no empty-result warning appears, even though 'Box' would match only one of them.
    browser.client->browser->setFilter("Box");
    browser.client->browser->setSortOrder(FileSortOrderNameDown);
    EXPECT_EQ(browser.rowNames(), places);
    EXPECT_FALSE(browser.warningShown());
}

TEST(DeviceFilesTableViewControllerTest, OpeningDeviceFilesSignsInListsKnownTypesAndSelectsFiles)
{
    // Declared before the fixture, so the written items are removed only after the browser has
    // been destroyed.
    DocumentsItems items;
    items.write("b.docx");
    items.write("Archive.zip");
    items.write("Sub/inner.pdf");
    BrowserFixture browser;
    // Row 0 is the device storage place.
    browser.tapRow(0);
    EXPECT_EQ(browser.table().explorerMode(), ExplorerModeFolder);
    EXPECT_NE(browser.tableView().refreshControl(), nullptr);
    // The listing runs on the UI queue, so the control stays refreshing until the queue is run.
    EXPECT_TRUE(browser.tableView().refreshControl()->isRefreshing());
    browser.ui.runUntilIdle();
    EXPECT_FALSE(browser.tableView().refreshControl()->isRefreshing());
    const std::string storage = platform::localized("Device Files");
    EXPECT_EQ(browser.breadcrumb(), storage);
    EXPECT_NE(browser.rowNamed("b.docx"), -1);
    // The zip file is written but not listed, while the '.docx' file and the folder 'Sub' are.
    EXPECT_EQ(browser.rowNamed("Archive.zip"), -1);
    ASSERT_NE(browser.rowNamed("Sub"), -1);

    browser.tapRow(browser.rowNamed("Sub"));
    browser.ui.runUntilIdle();
    EXPECT_EQ(browser.breadcrumb(), storage + "/Sub");
    EXPECT_EQ(browser.rowNames(), (std::vector<std::string> { "inner.pdf" }));
    browser.tapRow(0);
    EXPECT_EQ(browser.client->events.back(), "select " + storage + "/Sub/inner.pdf");

    // The first tap goes up from 'Sub' to the storage root and needs the queue run to list it; the
    // second tap leaves the storage for the places list.
    browser.client->browser->breadcrumbWasTapped();
    browser.ui.runUntilIdle();
    browser.client->browser->breadcrumbWasTapped();
    EXPECT_EQ(browser.table().explorerMode(), ExplorerModeProviders);
    EXPECT_EQ(browser.tableView().refreshControl(), nullptr);
    // Every folder change is reported to the client, including each step up, ending with 'folder
    // nil' for the places list.
    EXPECT_EQ(browser.client->events,
        (std::vector<std::string> { "folder nil", "folder " + storage, "folder " + storage + "/Sub",
            "select " + storage + "/Sub/inner.pdf", "folder " + storage, "folder nil" }));
    EXPECT_EQ(browser.rowNames().size(), 4u);
}

TEST(DeviceFilesTableViewControllerTest, ListsTypesUpToElevenAndEveryFolder)
{
    BrowserFixture browser;
    auto& top = browser.drive.top;
    // Each child gets a forced document type; only types 0 and 11 are listed, so 12, 13 and -1
    // fall outside the listed range.
    for (int type : { 0, 11, 12, 13, -1 })
        top->addChild("type" + std::to_string(type))->docTypeOverride = type;
    // A folder is listed even when its type is unknown.
    top->addChild("folder", true)->docTypeOverride = DocTypeUnknown;
    // Row 1 is 'Google Drive', whose top folder is the fixture's scripted drive.
    browser.tapRow(1);
    browser.ui.runUntilIdle();
    EXPECT_EQ(browser.rowNames(), (std::vector<std::string> { "folder", "type0", "type11" }));
}

TEST(DeviceFilesTableViewControllerTest, AStoragePlaceWithoutAFactoryDoesNothingWhenTapped)
{
    BrowserFixture browser;
    // Row 3 is 'Dropbox', which has no factory to open it; row 7 lies past the four rows.
    browser.tapRow(3);
    browser.tapRow(7);
    browser.ui.runUntilIdle();
    EXPECT_EQ(browser.table().explorerMode(), ExplorerModeProviders);
    EXPECT_EQ(browser.client->events, (std::vector<std::string> { "folder nil" }));
    // The tapped place is still recorded as the provider, though nothing was opened and no folder
    // was reported.
    EXPECT_EQ(browser.table().provider()->name(), "Dropbox");
}

TEST(DeviceFilesTableViewControllerTest, FailedOpeningOfAPlaceReturnsToTheListWithTheErrorAlert)
{
    struct Case {
        const char* name;
        bool signInFails;
    };
    // One case fails at sign-in; the other signs in but fails at the first listing.
    for (const Case& c : { Case { "sign-in", true }, Case { "listing", false } }) {
        BrowserFixture browser;
        platform::Error error("test", 7, std::string("No ") + c.name);
        if (c.signInFails)
            browser.drive.signInError = error;
        else
            browser.drive.top->listingError = error;
        browser.tapRow(1);
        browser.ui.runUntilIdle();
        EXPECT_EQ(browser.table().explorerMode(), ExplorerModeProviders) << c.name;
        EXPECT_EQ(browser.table().currentDir(), nullptr);
        // Either way the client sees the drive reported as opened and then the list again, and the
        // current folder is cleared.
        EXPECT_EQ(browser.client->events,
            (std::vector<std::string> { "folder nil", "folder Google Drive", "folder nil" }));
        // A failed sign-in never reaches the listing; a failed listing is tried exactly once.
        EXPECT_EQ(browser.drive.top->listings, c.signInFails ? 0 : 1);
        auto alert = browser.ui.presentedAlert();
        ASSERT_NE(alert, nullptr) << c.name;
        EXPECT_EQ(alert->title(), platform::localized("Error"));
        EXPECT_EQ(alert->message(), error.localizedDescription());
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), platform::localized("OK"));
        EXPECT_EQ(alert->actions()[1]->title(), platform::localized("Try Again"));
        browser.ui.advance(0.3);
        EXPECT_TRUE(browser.ui.chooseAlertAction(platform::localized("OK")));
        EXPECT_EQ(browser.ui.presentedAlert(), nullptr);
    }
}

TEST(DeviceFilesTableViewControllerTest, ACancelledSignInIsNoFailureAndARevokedOneOffersToSignInAgainOnce)
{
    using services::auth::OAuthError;
    {
        BrowserFixture browser;
        // A cancelled sign-in returns to the list without any alert.
        browser.drive.signInError = OAuthError::make(OAuthError::Cancelled);
        browser.tapRow(1);
        browser.ui.runUntilIdle();
        EXPECT_EQ(browser.table().explorerMode(), ExplorerModeProviders);
        EXPECT_EQ(browser.ui.presentedAlert(), nullptr) << "a cancel is not an error";
    }

    BrowserFixture browser;
    browser.drive.top->addChild("a.docx");
    // An invalid grant from the listing brings up an alert offering a new sign-in, titled with the
    // storage name, instead of the general error alert.
    browser.drive.top->listingError = OAuthError::make(OAuthError::InvalidGrant);
    browser.tapRow(1);
    browser.ui.runUntilIdle();
    auto alert = browser.ui.presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Signed out of Google Drive");
    EXPECT_EQ(alert->message(), OAuthError::make(OAuthError::InvalidGrant).localizedDescription());
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[1]->title(), "Cancel");

    // The error is cleared before 'Sign In' is chosen, so the second sign-in lists the folder and
    // shows 'a.docx'.
    browser.drive.top->listingError.reset();
    browser.ui.advance(0.3);
    EXPECT_TRUE(browser.ui.chooseAlertAction("Sign In"));
    browser.ui.runUntilIdle();
    // signIns counts the first sign-in and the one chosen from the alert, and no further alert
    // follows.
    EXPECT_EQ(browser.drive.signIns, 2);
    EXPECT_EQ(browser.table().currentDir(), browser.drive.top);
    EXPECT_EQ(browser.rowNames(), (std::vector<std::string> { "a.docx" }));
    EXPECT_EQ(browser.ui.presentedAlert(), nullptr);
}

TEST(DeviceFilesTableViewControllerTest, PullToRefreshSignsInAgainAndOnFailureStaysInTheFolderWithTheWarning)
{
    BrowserFixture browser;
    browser.drive.top->addChild("a.docx");
    browser.tapRow(1);
    browser.ui.runUntilIdle();
    EXPECT_EQ(browser.drive.signIns, 1);
    EXPECT_FALSE(browser.warningShown());

    // Pulling to refresh signs in again rather than only listing, so signIns goes from 1 to 2.
    browser.tableView().refreshControl()->pullToRefresh();
    browser.ui.runUntilIdle();
    EXPECT_EQ(browser.drive.signIns, 2);
    EXPECT_EQ(browser.rowNames(), (std::vector<std::string> { "a.docx" }));
    EXPECT_EQ(browser.ui.presentedAlert(), nullptr);

    // Now the refresh's listing fails. The table stays in the drive's top folder, its files are
    // cleared, the empty-result warning shows, and the error text becomes the alert message.
    browser.drive.top->listingError = platform::Error("test", 1, "Gone");
    browser.tableView().refreshControl()->pullToRefresh();
    browser.ui.runUntilIdle();
    EXPECT_EQ(browser.table().currentDir(), browser.drive.top);
    EXPECT_TRUE(browser.warningShown());
    EXPECT_TRUE(browser.table().allFiles().empty());
    ASSERT_NE(browser.ui.presentedAlert(), nullptr);
    EXPECT_EQ(browser.ui.presentedAlert()->message(), "Gone");
}

// A sub-folder that cannot be listed says why and offers to try again; it
// never passes for an empty folder without a word.
TEST(DeviceFilesTableViewControllerTest, AFailedSubFolderListingIsToldWithTryAgain)
{
    BrowserFixture browser;
    auto sub = browser.drive.top->addChild("Sub", true);
    sub->addChild("inner.docx");
    sub->listingError = platform::Error("test", 1, "Gone");
    browser.tapRow(1);
    browser.ui.runUntilIdle();
    // Row 0 of the drive's top folder is 'Sub', its only child.
    browser.tapRow(0);
    browser.ui.runUntilIdle();
    // The failed listing still leaves 'Sub' as the current folder, which is what 'Try Again' lists
    // again.
    EXPECT_EQ(browser.table().currentDir(), sub);
    auto alert = browser.ui.presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Gone");
    EXPECT_EQ(browser.drive.signIns, 1) << "entering a folder never signs in";

    sub->listingError.reset();
    browser.ui.advance(0.3);
    EXPECT_TRUE(browser.ui.chooseAlertAction(platform::localized("Try Again")));
    browser.ui.runUntilIdle();
    EXPECT_EQ(browser.rowNames(), (std::vector<std::string> { "inner.docx" }));
}

TEST(DeviceFilesTableViewControllerTest, AListingThatCompletesAfterTheUserMovedOnLeavesTheRowsAlone)
{
    BrowserFixture browser;
    auto sub = browser.drive.top->addChild("Sub", true);
    sub->addChild("late.docx");
    // holdListings keeps the listing of 'Sub' from finishing until releaseHeldListings is called.
    sub->holdListings = true;
    browser.tapRow(1);
    browser.ui.runUntilIdle();
    browser.tapRow(0);
    browser.ui.runUntilIdle();
    // Going up lists the top folder, which is not held, so it completes when the queue runs.
    browser.client->browser->breadcrumbWasTapped();
    browser.ui.runUntilIdle();
    ASSERT_EQ(browser.table().currentDir(), browser.drive.top);
    // The late result for 'Sub' arrives after the table has moved on. The rows stay those of the
    // top folder, and the refresh control does not start spinning again.
    sub->releaseHeldListings();
    EXPECT_EQ(browser.rowNames(), (std::vector<std::string> { "Sub" }));
    EXPECT_FALSE(browser.tableView().refreshControl()->isRefreshing());
}

TEST(DeviceFilesTableViewControllerTest, WhileAListingRunsAFilterChangeReportsNoRows)
{
    BrowserFixture browser;
    browser.drive.top->addChild("a.docx");
    browser.drive.top->holdListings = true;
    browser.tapRow(1);
    browser.ui.runUntilIdle();
    // The listing is still held, so the filter applies to no files and the empty-result warning
    // appears.
    browser.client->browser->setFilter("a");
    EXPECT_TRUE(browser.warningShown());
    // Once the listing completes, 'a.docx' matches 'a' and the warning goes away.
    browser.drive.top->releaseHeldListings();
    EXPECT_FALSE(browser.warningShown());
}

TEST(DeviceFilesTableViewControllerTest, RemembersTheTopRowOfTheFolderLeftDownwardAndForgetsItGoingUp)
{
    DocumentsItems items;
    // Files f00 to f59 plus the folder 'g-sub' make 61 rows, and 'g-sub' sorts after every 'f'
    // name, so it is row 60.
    for (int i = 0; i < 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Deep/f%02d.txt", i);
        items.write(name);
    }
    items.write("Deep/g-sub/inside.txt");
    BrowserFixture browser;
    browser.tapRow(0);
    browser.ui.runUntilIdle();
    browser.tapRow(browser.rowNamed("Deep"));
    browser.ui.runUntilIdle();
    auto& view = browser.tableView();
    const double row = view.rowHeight();
    ASSERT_EQ(view.numberOfRowsInSection(0), 61);

    // The view is scrolled 40 rows down before entering the subfolder; coming back up must restore
    // that offset.
    view.setContentOffset({ 0, 40 * row });
    browser.tapRow(60);  // g-sub
    browser.ui.runUntilIdle();
    EXPECT_EQ(browser.table().displayedFiles().size(), 1u);
    browser.client->browser->breadcrumbWasTapped();
    browser.ui.runUntilIdle();
    EXPECT_DOUBLE_EQ(view.contentOffset().y, 40 * row);

    // Going into the subfolder again starts at its top: it forgot its own row.
    browser.tapRow(60);
    browser.ui.runUntilIdle();
    EXPECT_DOUBLE_EQ(view.contentOffset().y, 0);

    // A remembered row that the folder no longer has is ignored.
    browser.client->browser->breadcrumbWasTapped();
    browser.ui.runUntilIdle();
    view.setContentOffset({ 0, 40 * row });
    browser.tapRow(60);
    // The subfolder is tapped without running the queue, and the filter 'inside' matches no name
    // in 'Deep'. Back in 'Deep' no row is shown, so the remembered offset of 40 rows cannot be
    // used and the view sits at its top.
    browser.client->browser->setFilter("inside");
    browser.client->browser->breadcrumbWasTapped();
    browser.ui.runUntilIdle();
    EXPECT_EQ(browser.table().displayedFiles().size(), 0u);
    EXPECT_DOUBLE_EQ(view.contentOffset().y, 0);
}

TEST(DeviceFilesTableViewControllerTest, EveryAppearanceListsTheFolderAgainAndRestoresItsTopRow)
{
    DocumentsItems items;
    // Zero-padded names keep f00 to f29 in numeric order, so row 14 is 'f14.txt'.
    for (int i = 0; i < 30; ++i)
        items.write("Appear/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt");
    BrowserFixture browser;
    browser.tapRow(0);
    browser.ui.runUntilIdle();
    browser.tapRow(browser.rowNamed("Appear"));
    browser.ui.runUntilIdle();
    auto& view = browser.tableView();
    view.setContentOffset({ 0, 12 * view.rowHeight() });
    browser.tapRow(14);
    auto& table = browser.table();
    // A disappear-and-reappear cycle without animation. The offset is reset in between, so only
    // the restore can bring it back to 12 rows.
    table.beginAppearanceTransition(false, false);
    table.endAppearanceTransition();
    view.setContentOffset({ 0, 0 });
    table.beginAppearanceTransition(true, false);
    table.endAppearanceTransition();
    // Right after appearing the rows are empty, because the folder is being listed again on the
    // queue.
    EXPECT_TRUE(table.displayedFiles().empty());
    browser.ui.runUntilIdle();
    EXPECT_EQ(table.displayedFiles().size(), 30u);
    EXPECT_DOUBLE_EQ(view.contentOffset().y, 12 * view.rowHeight());
    // The reappearance reports the folder to the client again.
    EXPECT_EQ(browser.client->events.back(), "folder " + platform::localized("Device Files") + "/Appear");
}

TEST(DeviceFilesTableViewControllerTest, RowHeightIsSeventyOnlyWhenNeitherSizeClassIsCompact)
{
    struct Case {
        ui::Size window;
        double height;
    };
    // A 1024x768 window gives 70; making either the width or the height 400 gives 50.
    for (const Case& c : { Case { { 1024, 768 }, 70 }, Case { { 400, 768 }, 50 }, Case { { 1024, 400 }, 50 } }) {
        BrowserFixture browser(false, c.window);
        EXPECT_EQ(browser.tableView().rowHeight(), c.height) << c.window.width << "x" << c.window.height;
    }
    BrowserFixture browser;
    // Resizing the window of a browser already shown updates the row height as well.
    browser.ui.window()->setSize({ 400, 768 });
    EXPECT_EQ(browser.tableView().rowHeight(), 50);
}
