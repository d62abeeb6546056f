// The AppFile contract, run over every storage place. Each place supplies a
// fresh folder to work in and a way to put and read items behind the object's
// back; what only one place does stays in that place's own test file.

#include "storage/AppFile.h"
#include "storage/AppFileLocal.h"

#include "app/AppDelegate.h"
#include "cloud/AppFileBox.h"
#include "cloud/AppFileDropbox.h"
#include "cloud/AppFileGoogleDrive.h"
#include "records/AppFileState.h"
#include "services/ServiceSettings.h"
#include "services/auth/SecretStore.h"
#include "services/box/BoxClient.h"
#include "services/box/FakeBoxService.h"
#include "services/dropbox/DropboxClient.h"
#include "services/dropbox/FakeDropboxService.h"
#include "services/google/DriveService.h"
#include "services/google/FakeGoogleDriveService.h"
#include "support/TestEnvironment.h"
#include "vexo/ScriptedBackend.h"
#include "vexo/VEXOLib.h"

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <typeinfo>
#include <unordered_map>

namespace orvanta {
namespace {

using platform::MainQueue;
using namespace std::string_literals;

constexpr double Timeout = 10;
// How long to keep running the queue after a final report, to catch late ones
// that worker threads might still post.
constexpr double Linger = 0.1;

std::string readLocal(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeLocal(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string nameOf(const AppFile& file)
{
    return platform::Path::lastPathComponent(file.displayPath().value_or(""));
}

// The device: a folder inside Documents.
class LocalPlace {
public:
    static constexpr const char* Name = "Local";

    LocalPlace()
        : base_(platform::Path::appendingPathComponent(AppFileLocal::documentsPath(), "Conformance"))
    {
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_);
    }
    ~LocalPlace() { std::filesystem::remove_all(base_); }

    AppFileRef root() const { return AppFileLocal::documentFilePath("Conformance"); }
    AppFileRef existing(const std::string& name) const { return root()->childWithName(name); }
    void addFile(const std::string& name, const std::string& content) const { writeLocal(at(name), content); }
    void addFolder(const std::string& name) const { std::filesystem::create_directory(at(name)); }
    std::optional<std::string> content(const std::string& name) const
    {
        if (!std::filesystem::is_regular_file(at(name)))
            return std::nullopt;
        return readLocal(at(name));
    }

private:
    std::string at(const std::string& name) const { return platform::Path::appendingPathComponent(base_, name); }

    std::string base_;
};

// Dropbox: a folder of a linked account on the fake service.
class DropboxPlace {
public:
    static constexpr const char* Name = "Dropbox";

    DropboxPlace()
    {
        auto& client = services::dropbox::DropboxClient::shared();
        client.setEndpoints(fake_.endpoints());
        client.setupWithAppKey(test::FakeDropboxService::AppKey);
        test::FakeDropboxService::link(services::auth::SecretStore::shared());
        fake_.addFolder("/Conformance");
    }
    ~DropboxPlace()
    {
        auto& client = services::dropbox::DropboxClient::shared();
        client.unlinkAndResetClients();
        client.setEndpoints(
            services::dropbox::DropboxEndpoints::fromSettings(services::ServiceSettings::shared()));
    }

    AppFileRef root() const { return std::make_shared<AppFileDropbox>(std::vector<std::string> { "Conformance" }); }
    AppFileRef existing(const std::string& name) const { return root()->childWithName(name); }
    void addFile(const std::string& name, const std::string& content) { fake_.addFile(at(name), content); }
    void addFolder(const std::string& name) { fake_.addFolder(at(name)); }
    std::optional<std::string> content(const std::string& name) const
    {
        auto item = fake_.item(at(name));
        if (!item || item->folder)
            return std::nullopt;
        return item->content;
    }

private:
    static std::string at(const std::string& name) { return "/Conformance/" + name; }

    test::FakeDropboxService fake_;
};

// Box: a folder of a signed-in account on the fake service. Box knows items by
// their ids, so an object for an item that exists carries the item's id.
class BoxPlace {
public:
    static constexpr const char* Name = "Box";

    BoxPlace()
    {
        auto& client = services::box::BoxClient::shared();
        client.setEndpoints(fake_.endpoints());
        client.setClientIdAndSecret(test::FakeBoxService::ClientId, test::FakeBoxService::ClientSecret);
        test::FakeBoxService::signIn(services::auth::SecretStore::shared());
        folderId_ = fake_.addFolder(AppFileBox::RootFolderId, "Conformance");
    }
    ~BoxPlace()
    {
        auto& client = services::box::BoxClient::shared();
        client.logOutAll();
        client.setEndpoints(services::box::BoxEndpoints::fromSettings(services::ServiceSettings::shared()));
    }

    AppFileRef root() const
    {
        return std::make_shared<AppFileBox>(std::vector<std::string> { folderId_ }, std::vector<std::string> { "Conformance" });
    }
    AppFileRef existing(const std::string& name) const
    {
        auto [parentId, last] = locate(name);
        auto ids = std::vector<std::string> { folderId_ };
        auto names = std::vector<std::string> { "Conformance" };
        if (parentId != folderId_) {
            ids.push_back(parentId);
            names.push_back(name.substr(0, name.find('/')));
        }
        ids.push_back(fake_.idOf(parentId, last));
        names.push_back(last);
        return std::make_shared<AppFileBox>(std::move(ids), std::move(names));
    }
    void addFile(const std::string& name, const std::string& content)
    {
        auto [parentId, last] = locate(name);
        fake_.addFile(parentId, last, content);
    }
    void addFolder(const std::string& name) { fake_.addFolder(folderId_, name); }
    std::optional<std::string> content(const std::string& name) const
    {
        auto [parentId, last] = locate(name);
        auto item = fake_.item(fake_.idOf(parentId, last));
        if (!item || item->folder)
            return std::nullopt;
        return item->content;
    }

private:
    // The folder that holds the item ("Sub/deep.docx" lies in Sub) and its name.
    std::pair<std::string, std::string> locate(const std::string& name) const
    {
        auto slash = name.find('/');
        if (slash == std::string::npos)
            return { folderId_, name };
        return { fake_.idOf(folderId_, name.substr(0, slash)), name.substr(slash + 1) };
    }

    test::FakeBoxService fake_;
    std::string folderId_;
};

// Google Drive: a folder of a signed-in account on the fake service, reached
// through the application's Drive service as at launch. Like Box, Drive knows
// items by their ids.
class GoogleDrivePlace {
public:
    static constexpr const char* Name = "GoogleDrive";

    GoogleDrivePlace()
    {
        vexo::VEXOLib::setBackendFactory(
            [backend = std::make_shared<vexo::ScriptedBackend>()](const vexo::TULKSettings&) { return backend; });
        AppDelegate::removeSharedLib();
        ui::Application::shared().reset();
        window_ = std::make_shared<ui::Window>(ui::Rect { 0, 0, 1024, 768 });
        window_->setRootViewController(std::make_shared<ui::ViewController>());
        window_->makeKeyAndVisible();
        app_ = std::make_shared<AppDelegate>();
        app_->setWindow(window_);
        ui::Application::shared().setDelegate(app_);
        app_->didFinishLaunchingWithOptions(ui::Application::shared(), {});
        app_->googleDriveService()->setEndpoints(fake_.endpoints());
        app_->googleDriveService()->setAuthorizer(std::make_shared<test::FakeGoogleDriveService::TokenAuthorizer>());
        fake_.add(FolderId, { "Conformance", AppFileGoogleDrive::FolderMimeType, "root", "" });
    }
    ~GoogleDrivePlace()
    {
        AppDelegate::removeSharedLib();
        vexo::VEXOLib::setBackendFactory(vexo::VEXOLib::libreOfficeKitFactory());
        ui::Application::shared().reset();
    }

    AppFileRef root() const
    {
        return std::make_shared<AppFileGoogleDrive>(std::vector<std::string> { FolderId }, std::vector<std::string> { "Conformance" });
    }
    AppFileRef existing(const std::string& name) const
    {
        auto id = idOf(name);
        return std::make_shared<AppFileGoogleDrive>(std::vector<std::string> { FolderId, id.value_or("none") },
            std::vector<std::string> { "Conformance", name });
    }
    void addFile(const std::string& name, const std::string& content)
    {
        auto slash = name.find('/');
        const std::string parent = slash == std::string::npos ? FolderId : "folder-" + name.substr(0, slash);
        fake_.add("file-" + name, { name.substr(slash == std::string::npos ? 0 : slash + 1), "application/octet-stream",
                                      parent, content });
    }
    void addFolder(const std::string& name)
    {
        fake_.add("folder-" + name, { name, AppFileGoogleDrive::FolderMimeType, FolderId, "" });
    }
    std::optional<std::string> content(const std::string& name) const
    {
        auto id = idOf(name);
        auto item = id ? fake_.item(*id) : std::nullopt;
        if (!item || item->trashed)
            return std::nullopt;
        return item->content;
    }

private:
    static constexpr const char* FolderId = "conformance-folder";

    // Items this place added have ids it chose; those the object under test
    // created have the service's, found by their name in the folder.
    std::optional<std::string> idOf(const std::string& name) const
    {
        for (const char* prefix : { "file-", "folder-" }) {
            if (fake_.item(prefix + name))
                return prefix + name;
        }
        for (int i = 1; i <= 20; ++i) {
            const auto id = "new-" + std::to_string(i);
            if (auto item = fake_.item(id); item && item->name == name && item->parent == FolderId)
                return id;
        }
        return std::nullopt;
    }

    test::FakeGoogleDriveService fake_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<AppDelegate> app_;
};

// Runs the queue after a completion or final report has come, so that a late
// or second one has its chance to show.
void linger()
{
    MainQueue::main().runUntilIdle();
    MainQueue::main().runUntil([] { return false; }, Linger);
    MainQueue::main().runUntilIdle();
}

// Every report of one transfer, checked against the TransferState sequence.
struct Transfer {
    std::vector<std::pair<double, TransferState>> reports;
    bool returned = false;

    TransferProgress progress()
    {
        return [this](double percent, TransferState state) {
            EXPECT_TRUE(returned) << "reported before the call returned";
            EXPECT_TRUE(reports.empty() || reports.back().second == TransferStateInProgress)
                << "reported after the final report";
            reports.emplace_back(percent, state);
        };
    }
    bool finished() const { return !reports.empty() && reports.back().second != TransferStateInProgress; }

    // Call right after the transfer call returns; gives the final state.
    TransferState finish()
    {
        returned = true;
        EXPECT_TRUE(reports.empty()) << "reported before the call returned";
        EXPECT_TRUE(MainQueue::main().runUntil([this] { return finished(); }, Timeout)) << "no final report";
        linger();
        if (reports.empty())
            return TransferStateInProgress;
        double last = 0;
        for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
            EXPECT_EQ(reports[i].second, TransferStateInProgress);
            EXPECT_GE(reports[i].first, last) << "progress went backwards";
            EXPECT_LE(reports[i].first, 100);
            last = reports[i].first;
        }
        EXPECT_EQ(reports.back().first, 100) << "the final report is not at 100";
        return reports.back().second;
    }
};

template <typename Place>
class AppFileConformanceTest : public testing::Test {
protected:
    AppFileConformanceTest() { AppFileState::registerArchiveClasses(); }

    std::string local(const std::string& name) const { return work.file(name); }

    TransferState upload(AppFile& file, const std::string& content)
    {
        writeLocal(local("upload"), content);
        Transfer transfer;
        file.updateFromLocalFile(local("upload"), transfer.progress());
        return transfer.finish();
    }

    // Downloads into a path where nothing lies yet.
    TransferState download(AppFile& file, const std::string& localPath)
    {
        std::filesystem::remove(localPath);
        Transfer transfer;
        file.copyToLocalFile(localPath, transfer.progress());
        return transfer.finish();
    }

    std::optional<bool> remove(AppFile& file)
    {
        int calls = 0;
        bool returned = false;
        std::optional<bool> result;
        file.deleteFileOnCompletion([&](bool ok) {
            EXPECT_TRUE(returned) << "completed before the call returned";
            ++calls;
            result = ok;
        });
        returned = true;
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(MainQueue::main().runUntil([&] { return calls > 0; }, Timeout));
        linger();
        EXPECT_EQ(calls, 1) << "the completion came more than once";
        return result;
    }

    std::vector<AppFileRef> list(AppFile& folder, std::optional<platform::Error>* error)
    {
        int calls = 0;
        bool returned = false;
        std::vector<AppFileRef> children;
        folder.enumerateDir([&](std::vector<AppFileRef> found, std::optional<platform::Error> e) {
            EXPECT_TRUE(returned) << "completed before the call returned";
            ++calls;
            children = std::move(found);
            *error = std::move(e);
        });
        returned = true;
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(MainQueue::main().runUntil([&] { return calls > 0; }, Timeout));
        linger();
        EXPECT_EQ(calls, 1) << "the completion came more than once";
        return children;
    }

    Place place;
    test::TemporaryFolder work;
};

struct PlaceNames {
    template <typename Place>
    static std::string GetName(int) { return Place::Name; }
};

using Places = testing::Types<LocalPlace, DropboxPlace, BoxPlace, GoogleDrivePlace>;
TYPED_TEST_SUITE(AppFileConformanceTest, Places, PlaceNames);

TYPED_TEST(AppFileConformanceTest, ListingGivesEachChildOnceAsTheFolderClass)
{
    this->place.addFile("a.docx", "12345");
    this->place.addFile("b.xlsx", "xy");
    this->place.addFolder("Sub");
    this->place.addFile("Sub/deep.docx", "not a child of the root");
    auto root = this->place.root();

    std::optional<platform::Error> error;
    auto children = this->list(*root, &error);
    EXPECT_FALSE(error);
    ASSERT_EQ(children.size(), 3u);
    std::map<std::string, AppFileRef> byName;
    for (const auto& child : children) {
        ASSERT_TRUE(child);
        EXPECT_EQ(typeid(*child), typeid(*root));
        EXPECT_EQ(child->type(), root->type());
        ASSERT_TRUE(child->parentDir());
        EXPECT_TRUE(child->parentDir()->isEqual(*root));
        byName[nameOf(*child)] = child;
    }
    ASSERT_EQ(byName.size(), 3u) << "a child came twice";
    ASSERT_TRUE(byName.count("a.docx") && byName.count("b.xlsx") && byName.count("Sub"));
    EXPECT_FALSE(byName["a.docx"]->isDir());
    EXPECT_EQ(byName["a.docx"]->fileSize(), 5);
    EXPECT_EQ(byName["b.xlsx"]->fileSize(), 2);
    EXPECT_TRUE(byName["Sub"]->isDir());
    EXPECT_TRUE(byName["a.docx"]->isEqual(*this->place.existing("a.docx")));

    auto deep = this->list(*byName["Sub"], &error);
    EXPECT_FALSE(error);
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(nameOf(*deep[0]), "deep.docx");
}

TYPED_TEST(AppFileConformanceTest, AnEmptyFolderListsNothing)
{
    this->place.addFolder("Empty");
    std::optional<platform::Error> error;
    EXPECT_TRUE(this->list(*this->place.existing("Empty"), &error).empty());
    EXPECT_FALSE(error);
}

TYPED_TEST(AppFileConformanceTest, ANewNameTakesAnUploadAndGivesItBack)
{
    auto file = this->place.root()->childWithName("new.docx");
    ASSERT_TRUE(file);
    EXPECT_EQ(nameOf(*file), "new.docx");
    EXPECT_FALSE(file->isDir());
    EXPECT_FALSE(this->place.content("new.docx"));

    std::string content = "first\0content"s;
    content += std::string(100000, 'z');
    EXPECT_EQ(this->upload(*file, content), TransferStateSucceeded);
    EXPECT_EQ(this->place.content("new.docx"), content);

    // A separate object for the same item reads what the first one wrote.
    auto again = this->place.existing("new.docx");
    EXPECT_EQ(this->download(*again, this->local("back.docx")), TransferStateSucceeded);
    EXPECT_EQ(readLocal(this->local("back.docx")), content);
}

TYPED_TEST(AppFileConformanceTest, AnUploadReplacesTheContentItWasOpenedWith)
{
    // The usual round: open (copy out), edit, save (upload), save again.
    this->place.addFile("a.docx", "original");
    auto file = this->place.existing("a.docx");
    EXPECT_EQ(this->download(*file, this->local("open.docx")), TransferStateSucceeded);
    EXPECT_EQ(readLocal(this->local("open.docx")), "original");

    EXPECT_EQ(this->upload(*file, "edited once"), TransferStateSucceeded);
    EXPECT_EQ(this->place.content("a.docx"), "edited once");
    EXPECT_EQ(this->upload(*file, "edited twice, and longer"), TransferStateSucceeded);
    EXPECT_EQ(this->place.content("a.docx"), "edited twice, and longer");

    // An object that created a file replaces it in turn.
    auto created = this->place.root()->childWithName("made.docx");
    EXPECT_EQ(this->upload(*created, "v1"), TransferStateSucceeded);
    EXPECT_EQ(this->upload(*created, "v2"), TransferStateSucceeded);
    EXPECT_EQ(this->place.content("made.docx"), "v2");
}

TYPED_TEST(AppFileConformanceTest, CopyingOutAMissingFileFailsOnce)
{
    auto missing = this->place.root()->childWithName("missing.docx");
    EXPECT_EQ(this->download(*missing, this->local("out.docx")), TransferStateFailed);
    EXPECT_FALSE(this->place.content("missing.docx")) << "a failed copy out made the item";
}

TYPED_TEST(AppFileConformanceTest, AnUploadFromAMissingLocalFileFailsAndLeavesTheItem)
{
    this->place.addFile("a.docx", "kept");
    auto file = this->place.existing("a.docx");
    EXPECT_EQ(this->download(*file, this->local("open.docx")), TransferStateSucceeded);

    Transfer transfer;
    file->updateFromLocalFile(this->local("no such file"), transfer.progress());
    EXPECT_EQ(transfer.finish(), TransferStateFailed);
    EXPECT_EQ(this->place.content("a.docx"), "kept");
}

TYPED_TEST(AppFileConformanceTest, DeleteSucceedsOnceThenReportsNothingToDelete)
{
    this->place.addFile("a.docx", "x");
    this->place.addFile("b.docx", "y");
    auto file = this->place.existing("a.docx");
    EXPECT_EQ(this->remove(*file), true);
    EXPECT_FALSE(this->place.content("a.docx"));
    EXPECT_EQ(this->place.content("b.docx"), "y") << "delete touched a sibling";
    EXPECT_EQ(this->remove(*file), false);
    EXPECT_EQ(this->remove(*this->place.root()->childWithName("a.docx")), false);
}

TYPED_TEST(AppFileConformanceTest, ObjectsForOneItemAreEqualValues)
{
    this->place.addFile("a.docx", "x");
    auto root = this->place.root();
    auto a = this->place.existing("a.docx");
    auto same = this->place.existing("a.docx");
    ASSERT_NE(a, same);
    EXPECT_TRUE(a->isEqual(*same));
    EXPECT_TRUE(same->isEqual(*a));
    EXPECT_EQ(a->hash(), same->hash());
    EXPECT_FALSE(a->isEqual(*root->childWithName("b.docx")));
    EXPECT_FALSE(a->isEqual(*root));
    EXPECT_TRUE(a->parentDir()->isEqual(*root));

    auto twin = a->copy();
    ASSERT_TRUE(twin);
    EXPECT_NE(twin.get(), a.get());
    EXPECT_EQ(typeid(*twin), typeid(*a));
    EXPECT_TRUE(twin->isEqual(*a));
    EXPECT_EQ(twin->hash(), a->hash());

    // The file database keys its records by files and copies each key.
    std::unordered_map<AppFileRef, int, AppFileHash, AppFileEqual> records;
    records[twin] = 1;
    EXPECT_EQ(records.count(same), 1u);
    EXPECT_EQ(records.count(root->childWithName("b.docx")), 0u);

    // The copy is independent: a transfer through it changes nothing about the
    // original's identity, and the original still works afterwards.
    EXPECT_EQ(this->download(*twin, this->local("via-copy.docx")), TransferStateSucceeded);
    EXPECT_TRUE(twin->isEqual(*a));
    EXPECT_EQ(this->download(*a, this->local("via-original.docx")), TransferStateSucceeded);
    EXPECT_EQ(readLocal(this->local("via-original.docx")), "x");
}

TYPED_TEST(AppFileConformanceTest, FilesAndFoldersSurviveTheArchive)
{
    this->place.addFile("a.docx", "archived");
    this->place.addFolder("Sub");
    std::optional<platform::Error> error;
    auto children = this->list(*this->place.root(), &error);
    ASSERT_EQ(children.size(), 2u);

    for (const auto& original : children) {
        SCOPED_TRACE(nameOf(*original));
        auto data = platform::KeyedArchiver::archivedDataWithRootObject(*original);
        auto back = std::dynamic_pointer_cast<AppFile>(platform::KeyedUnarchiver::unarchiveRootObject(data));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->className(), original->className());
        EXPECT_TRUE(back->isEqual(*original));
        EXPECT_EQ(back->hash(), original->hash());
        EXPECT_EQ(back->isDir(), original->isDir());
        EXPECT_EQ(back->displayPath(), original->displayPath());
    }

    // A restored file still reaches its content.
    auto file = std::dynamic_pointer_cast<AppFile>(platform::KeyedUnarchiver::unarchiveRootObject(
        platform::KeyedArchiver::archivedDataWithRootObject(*this->place.existing("a.docx"))));
    ASSERT_TRUE(file);
    EXPECT_EQ(this->download(*file, this->local("restored.docx")), TransferStateSucceeded);
    EXPECT_EQ(readLocal(this->local("restored.docx")), "archived");
}

TYPED_TEST(AppFileConformanceTest, TheFinalReportComesWhenTheCallerDropsTheObject)
{
    this->place.addFile("a.docx", "content");
    Transfer transfer;
    this->place.existing("a.docx")->copyToLocalFile(this->local("out.docx"), transfer.progress());
    EXPECT_EQ(transfer.finish(), TransferStateSucceeded);
    EXPECT_EQ(readLocal(this->local("out.docx")), "content");

    int calls = 0;
    this->place.existing("a.docx")->deleteFileOnCompletion([&](bool ok) {
        ++calls;
        EXPECT_TRUE(ok);
    });
    EXPECT_TRUE(MainQueue::main().runUntil([&] { return calls > 0; }, Timeout));
    linger();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orvanta
