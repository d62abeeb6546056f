#include "ui/browser/BrowserFixture.h"

#include "ui/browser/BrowserScenes.h"

#include "storage/AppFileLocal.h"
#include "storage/FileSystemProvider.h"
#include "vexo/VEXODoc.h"

#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TableView.h"

namespace orvanta::test {

namespace {

constexpr const char* StoryboardName = "browserTest";

void registerStoryboard()
{
    if (ui::Storyboard::isRegistered(StoryboardName))
        return;
    ui::StoryboardDefinition definition;
    definition.initialScene = "client";
    definition.scenes.emplace("client", ui::StoryboardScene::of<BrowserClient>({}, { BrowserScenes::embedSegue() }));
    BrowserScenes::addTo(definition);
    ui::Storyboard::registerStoryboard(StoryboardName, std::move(definition));
}

}  // namespace

ScriptedFile::ScriptedFile(std::string displayPath, bool isDir, std::shared_ptr<ScriptedFile> parent)
    : displayPath_(std::move(displayPath))
    , isDir_(isDir)
    , parent_(std::move(parent))
{
}

std::shared_ptr<ScriptedFile> ScriptedFile::addChild(const std::string& name, bool isDir)
{
    auto child = std::make_shared<ScriptedFile>(platform::Path::appendingPathComponent(displayPath_, name), isDir,
        shared_from_this());
    children.push_back(child);
    return child;
}

void ScriptedFile::enumerateDir(EnumerateCompletion completion)
{
    ++listings;
    if (holdListings) {
        held.push_back(std::move(completion));
        return;
    }
    platform::MainQueue::main().async([completion, children = children, error = listingError] {
        completion(children, error);
    });
}

void ScriptedFile::releaseHeldListings()
{
    auto pending = std::move(held);
    held.clear();
    for (auto& completion : pending)
        completion(children, listingError);
}

AppFileRef ScriptedFile::childWithName(const std::string& name)
{
    return std::make_shared<ScriptedFile>(platform::Path::appendingPathComponent(displayPath_, name), false);
}

int ScriptedFile::docType() const
{
    return docTypeOverride.value_or(vexo::VEXODoc::docTypeFromFileExtension(displayPath_));
}

AppFileFactory& ScriptedFile::factory() const
{
    return AppFileLocal::localFactory();
}

bool ScriptedFile::isEqual(const AppFile& other) const
{
    auto* scripted = dynamic_cast<const ScriptedFile*>(&other);
    return scripted && scripted->displayPath_ == displayPath_;
}

std::size_t ScriptedFile::hash() const
{
    return std::hash<std::string> {}(displayPath_);
}

AppFileRef ScriptedFile::copy() const
{
    return std::make_shared<ScriptedFile>(displayPath_, isDir_, parent_.lock());
}

ScriptedPlace::ScriptedPlace(std::string name)
    : top(std::make_shared<ScriptedFile>(std::move(name), true))
{
}

void ScriptedPlace::authenticateFromVc(std::shared_ptr<ui::ViewController>, AuthenticateCompletion completion)
{
    ++signIns;
    platform::MainQueue::main().async([completion, error = signInError] { completion(error); });
}

void RecordingFileAction::deleteFile(const AppFileRef& file, DeleteCompletion onCompletion, CancelCallback onCancel)
{
    calls.push_back("delete " + file->displayPath().value_or("") + (onCancel ? " with cancel" : ""));
    deleted = std::move(onCompletion);
}

void RecordingFileAction::copyFile(const AppFileRef& file, FileCompletion onCompletion)
{
    calls.push_back("copy " + file->displayPath().value_or(""));
    copied = std::move(onCompletion);
}

void RecordingFileAction::renameFile(const AppFileRef& file, FileCompletion onCompletion)
{
    calls.push_back("rename " + file->displayPath().value_or(""));
    copied = std::move(onCompletion);
}

void RecordingFileAction::shareFile(const AppFileRef& file, const std::shared_ptr<ui::View>& sender)
{
    calls.push_back("share " + file->displayPath().value_or(""));
    shareAnchor = sender;
}

void BrowserClient::prepareForSegue(ui::StoryboardSegue& segue, const ui::Sender&)
{
    if (segue.identifier() != "embed")
        return;
    browser = std::dynamic_pointer_cast<DeviceFilesViewController>(segue.destinationViewController());
    browser->setDelegate(selfAs<BrowserClient>());
    browser->setDisableFileActions(disableFileActions);
}

void BrowserClient::didFindFiles(bool found)
{
    events.push_back(found ? "found" : "not found");
}

void BrowserClient::didSelectFile(const AppFileRef& file)
{
    events.push_back("select " + file->displayPath().value_or(""));
}

void BrowserClient::didChangeFolder(const AppFileRef& folder)
{
    events.push_back("folder " + (folder ? folder->displayPath().value_or("") : std::string("nil")));
}

BrowserFixture::BrowserFixture(bool disableFileActions, ui::Size windowSize)
    : ui(windowSize)
{
    FileSystemProvider::setCloudFactories(&drive, &box, nullptr);
    registerStoryboard();
    client = std::static_pointer_cast<BrowserClient>(
        ui::Storyboard::storyboardWithName(StoryboardName)->instantiateInitialViewController());
    client->disableFileActions = disableFileActions;
    client->loadViewIfNeeded();
    actions = std::make_shared<RecordingFileAction>(client->browser->tableViewController());
    table().setFileAction(actions);
    ui.show(client);
    ui.runUntilIdle();
}

BrowserFixture::~BrowserFixture()
{
    FileSystemProvider::setCloudFactories(nullptr, nullptr, nullptr);
}

ui::TableView& BrowserFixture::tableView() const
{
    return *table().tableView();
}

std::shared_ptr<FileTableViewCell> BrowserFixture::cell(int row) const
{
    return std::dynamic_pointer_cast<FileTableViewCell>(tableView().cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
}

std::vector<std::string> BrowserFixture::rowNames() const
{
    std::vector<std::string> names;
    auto offset = tableView().contentOffset();
    int rows = tableView().numberOfRowsInSection(0);
    for (int row = 0; row < rows; ++row) {
        tableView().scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::None, false);
        auto shown = cell(row);
        names.push_back(shown ? shown->fileName() : "?");
    }
    tableView().setContentOffset(offset);
    return names;
}

void BrowserFixture::tapRow(int row)
{
    table().didSelectRowAtIndexPath(tableView(), ui::IndexPath::forRow(row, 0));
}

int BrowserFixture::rowNamed(const std::string& name) const
{
    const auto& rows = table().displayedFiles();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row]->name() == name)
            return static_cast<int>(row);
    }
    return -1;
}

bool BrowserFixture::warningShown() const
{
    return !client->browser->noDocumentsWarning()->isHidden();
}

std::string BrowserFixture::breadcrumb() const
{
    return client->browser->filePathBreadcrumb()->text();
}

}  // namespace orvanta::test
