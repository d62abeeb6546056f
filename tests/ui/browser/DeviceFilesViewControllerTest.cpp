/*
 * Tests the wrapper controller that embeds the device files table. It hands the table its
 * settings, passes filter and sort changes on to it, and shows or hides the empty-result warning
 * from the table's found reports without passing those reports to the client. It also keeps the
 * breadcrumb label in step with the open folder.
 */
#include "ui/browser/BrowserFixture.h"

#include "ui/browser/DeviceFilesTableViewController.h"

#include "platform/base/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

TEST(DeviceFilesViewControllerTest, EmbedsTheTableWithTheClientsSettingsAndRelaysAllButFoundReports)
{
    BrowserFixture browser(true);
    auto wrapper = browser.client->browser;
    ASSERT_NE(wrapper->tableViewController(), nullptr);
    EXPECT_TRUE(wrapper->tableViewController()->disableFileActions());
    EXPECT_EQ(wrapper->tableViewController()->delegate(), wrapper);
    EXPECT_TRUE(wrapper->tableViewController()->tableView()->isDescendantOfView(*wrapper->view()));

    wrapper->setFilter("x");
    EXPECT_EQ(wrapper->filter(), "x");
    wrapper->setSortOrder(5);
    EXPECT_EQ(wrapper->tableViewController()->sortOrder(), 5);

    // didFindFiles(false) shows the warning and true hides it; neither reaches the client, whose
    // events hold no 'found' entry.
    wrapper->didFindFiles(false);
    EXPECT_TRUE(browser.warningShown());
    wrapper->didFindFiles(true);
    EXPECT_FALSE(browser.warningShown());
    for (const auto& event : browser.client->events)
        EXPECT_EQ(event.find("found"), std::string::npos) << event;
}

TEST(DeviceFilesViewControllerTest, BreadcrumbReadsDeviceFilesUntilTheFirstAppearanceThenTheFolderPath)
{
    auto wrapper = std::make_shared<DeviceFilesViewController>();
    auto label = std::make_shared<ui::Label>();
    wrapper->setFilePathBreadcrumb(label);
    // A wrapper whose table never appears reads 'Device Files' right after loading.
    wrapper->viewDidLoad();
    EXPECT_EQ(label->text(), platform::localized("Device Files"));

    BrowserFixture browser;
    EXPECT_EQ(browser.breadcrumb(), "");
    browser.tapRow(1);
    // The breadcrumb follows a tap at once, before the queue is run.
    EXPECT_EQ(browser.breadcrumb(), "Google Drive");
}

TEST(DeviceFilesViewControllerTest, BreadcrumbTapAtTheListKeepsItAndReportsTheListAgain)
{
    BrowserFixture browser;
    browser.client->events.clear();
    browser.client->browser->breadcrumbWasTapped();
    // The places list is reported again as 'folder nil', and the four rows stay.
    EXPECT_EQ(browser.client->events, (std::vector<std::string> { "folder nil" }));
    EXPECT_FALSE(browser.warningShown());
    EXPECT_EQ(browser.table().explorerMode(), ExplorerModeProviders);
    EXPECT_EQ(browser.tableView().numberOfRowsInSection(0), 4);
}
