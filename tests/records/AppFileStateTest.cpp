#include "records/RecordsFixture.h"

#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"

#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Control.h"
#include "platform/base/Exception.h"
#include "platform/base/FailureReason.h"
#include "platform/base/Image.h"
#include "vexo/VEXODocSession.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <filesystem>
#include <fstream>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class AppFileStateTest : public RecordsFixture {
protected:
    struct Opening {
        int calls = 0;
        std::shared_ptr<vexo::VEXODocSession> session;
    };

    void open(const std::shared_ptr<AppFileState>& record, Opening& opening)
    {
        record->createSessionOnComplete(DocumentSettingsFactory::defaultDocumentSettings(),
            [&opening](std::shared_ptr<vexo::VEXODocSession> session) {
                ++opening.calls;
                opening.session = std::move(session);
            });
    }

    std::shared_ptr<ui::View> overlayView() const
    {
        for (const auto& view : window->subviews()) {
            if (view->accessibilityIdentifier().empty() && !view->subviews().empty()
                && view->subviews()[0]->accessibilityIdentifier() == "enclosingView")
                return view;
        }
        return nullptr;
    }

    std::shared_ptr<ui::AlertController> shownAlert() const
    {
        return std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    }
};

}  // namespace

TEST_F(AppFileStateTest, ExistingWorkingCopyOpensWithoutOverlayOrTransfer)
{
    FakeAppFile::store().contents["Dropbox/Plan.docx"] = "remote";
    auto record = database()->stateForPath(std::make_shared<FakeAppFile>("Dropbox/Plan.docx"));
    std::ofstream(record->absoluteInternalPath()) << "local edits";

    Opening opening;
    open(record, opening);
    EXPECT_TRUE(overlayView()) << "the overlay is added at once, still invisible";
    run();
    EXPECT_FALSE(overlayView()) << "and removed before its delayed appearance";
    EXPECT_EQ(opening.calls, 1);
    ASSERT_TRUE(opening.session);
    EXPECT_EQ(record->activeSession(), opening.session);
    EXPECT_EQ(FakeAppFile::store().downloads, 0);
    EXPECT_EQ(read(record->absoluteInternalPath()), "local edits");

    auto events = services::telemetry::AnalyticsClient::shared().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Open document");
    EXPECT_EQ(events[0].attributes.at("Document Type"), "docx");
    EXPECT_EQ(events[0].attributes.at("Document Location"), "dropbox");
}

TEST_F(AppFileStateTest, OpeningWaitsForTheOfficeUnderTheOverlay)
{
    for (bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "start fails" : "start succeeds");
        auto starting = std::make_shared<vexo::ScriptedBackend>();
        starting->holdStart();
        vexo::VEXOLib::setBackendFactory([starting](const vexo::TULKSettings&) { return starting; });
        AppDelegate::removeSharedLib();
        auto record = database()->stateForPath(document(fails ? "b.docx" : "a.docx"));
        std::ofstream(record->absoluteInternalPath()) << "w";

        Opening opening;
        open(record, opening);
        platform::MainQueue::main().advance(2);
        EXPECT_TRUE(overlayView()) << "the overlay covers the wait";
        EXPECT_EQ(opening.calls, 0);

        if (fails)
            starting->finishStart(platform::Exception("VEXOLibException", "LibreOffice could not be started."));
        else
            starting->finishStart();
        run();
        EXPECT_FALSE(overlayView());
        EXPECT_EQ(opening.calls, 1);
        EXPECT_EQ(opening.session != nullptr, !fails);
        auto alert = shownAlert();
        EXPECT_EQ(alert != nullptr, fails);
        if (alert) {
            EXPECT_EQ(alert->title(), "VEXOLibException");
        }
    }
}

TEST_F(AppFileStateTest, DocumentLocationWords)
{
    std::string handedPath = AppFileLocal::documentsPath() + "/Inbox/Mail.pdf";
    std::filesystem::create_directories(AppFileLocal::documentsPath() + "/Inbox");
    std::ofstream(handedPath) << "pdf";
    const std::pair<AppFileRef, std::string> cases[] = {
        { AppFileLocal::openInFilePath(platform::Url::fileURLWithPath(handedPath)), "open in" },
        { std::make_shared<AppFileLocal>(platform::Url::fileURLWithPath("/usr/share/Template.dotx"), true, false), "Template.dotx" },
        { document("Notes"), "file" },
    };
    for (const auto& [file, word] : cases) {
        services::telemetry::AnalyticsClient::shared().clearEvents();
        auto record = database()->stateForPath(file);
        std::ofstream(record->absoluteInternalPath()) << "x";
        record->createSession(DocumentSettingsFactory::defaultDocumentSettings());
        auto events = services::telemetry::AnalyticsClient::shared().events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].attributes.at("Document Location"), word);
    }
    EXPECT_EQ(services::telemetry::AnalyticsClient::shared().events()[0].attributes.at("Document Type"), "");
}

TEST_F(AppFileStateTest, CancelEndsTheOpeningOnceAndStopsItsDownload)
{
    FakeAppFile::store().holdTransfers = true;
    FakeAppFile::store().contents["Dropbox/Big.xlsx"] = "data";
    auto record = database()->stateForPath(std::make_shared<FakeAppFile>("Dropbox/Big.xlsx"));

    Opening opening;
    open(record, opening);
    platform::MainQueue::main().advance(0.6);
    auto overlay = overlayView();
    ASSERT_TRUE(overlay);
    // Press the overlay's cancel button.
    std::function<std::shared_ptr<ui::Control>(const std::shared_ptr<ui::View>&)> findCancel =
        [&](const std::shared_ptr<ui::View>& view) -> std::shared_ptr<ui::Control> {
        if (view->accessibilityIdentifier() == "cancelButton")
            return std::dynamic_pointer_cast<ui::Control>(view);
        for (const auto& sub : view->subviews())
            if (auto found = findCancel(sub))
                return found;
        return nullptr;
    };
    findCancel(overlay)->sendActionsForControlEvents(ui::ControlEvents::TouchUpInside);
    EXPECT_EQ(opening.calls, 1);
    EXPECT_FALSE(opening.session);
    EXPECT_FALSE(overlayView());

    // The download stops with the opening: no working copy arrives later.
    EXPECT_EQ(FakeAppFile::store().cancelled, std::vector<std::string> { "Dropbox/Big.xlsx" });
    FakeAppFile::finishPending(true);
    run();
    EXPECT_EQ(opening.calls, 1);
    EXPECT_FALSE(record->isActive());
    EXPECT_FALSE(std::filesystem::exists(record->absoluteInternalPath()));
}

TEST_F(AppFileStateTest, FailedDownloadDeletesThePartialCopyAndSaysSo)
{
    FakeAppFile::store().failTransfers = true;
    auto record = database()->stateForPath(std::make_shared<FakeAppFile>("Box/Lost.docx", AppFileTypeBox));
    Opening opening;
    open(record, opening);
    run();
    EXPECT_EQ(opening.calls, 1);
    EXPECT_FALSE(opening.session);
    EXPECT_FALSE(record->isActive());
    EXPECT_FALSE(overlayView());
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Download failed");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "Dismiss");
}

// Any name the file system takes opens, keeps its edits across a relaunch byte
// for byte, and copies back to the file of that very name.
TEST_F(AppFileStateTest, AnyFileNameOpensSurvivesARelaunchAndCopiesBack)
{
    std::string umlauts;
    for (int i = 0; i < 125; ++i)
        umlauts += "\xC3\xBC";
    const std::string names[] = {
        "Bericht f\xfcr M\xe4rz.docx",  // Latin-1, not UTF-8
        std::string(250, 'a') + ".docx",  // 255 bytes
        umlauts + ".docx",                // 255 bytes of UTF-8
        "Notes \xff" + std::string(245, 'n'),
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        FileDatabase::resetSharedForTesting();
        std::filesystem::remove_all(FileDatabase::databasePath());
        auto file = document(name, "original");
        auto record = database()->stateForPath(file);
        EXPECT_LE(record->relativeInternalPath().size(), 255u);
        EXPECT_EQ(platform::Path::pathExtension(record->relativeInternalPath()), platform::Path::pathExtension(name));
        bool prepared = false;
        record->prepareInternalFileWithProgress([&](double, TransferState state) { prepared = state == TransferStateSucceeded; });
        run();
        ASSERT_TRUE(prepared);
        std::ofstream(record->absoluteInternalPath()) << "edited";
        record->sessionDidSaveDoc(nullptr);
        database()->save();

        auto restored = relaunch()->recentFiles();
        ASSERT_EQ(restored.size(), 1u);
        auto again = restored[0];
        EXPECT_TRUE(again->relativeUserPath()->isEqual(*file));
        EXPECT_EQ(again->relativeInternalPath(), record->relativeInternalPath());
        EXPECT_TRUE(again->requiresCopyBack());
        EXPECT_EQ(read(again->absoluteInternalPath()), "edited");

        bool copied = false;
        again->sessionRequestedCopyBackOnCompletion([&](bool ok) { copied = ok; });
        run();
        EXPECT_TRUE(copied);
        EXPECT_EQ(read(file->url()->path()), "edited");
    }
}

// Nothing is downloaded for a file on this computer, so its failure does not
// say so; it names the file and why.
TEST_F(AppFileStateTest, AFileOnThisComputerThatCannotBeCopiedIsNotADownloadFailure)
{
    auto record = database()->stateForPath(document("Vanished.docx"));
    std::filesystem::remove(AppFileLocal::documentsPath() + "/Vanished.docx");
    Opening opening;
    open(record, opening);
    run();
    EXPECT_EQ(opening.calls, 1);
    EXPECT_FALSE(opening.session);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Cannot open document");
    EXPECT_EQ(alert->message(),
        std::optional<std::string>("\u201cVanished.docx\u201d could not be opened. The file is no longer there."));
}

TEST_F(AppFileStateTest, EngineEventsAndCopyBack)
{
    auto file = document("Letter.docx", "original");
    auto record = database()->stateForPath(file);
    std::ofstream(record->absoluteInternalPath()) << "edited";

    record->sessionDidShowDoc(nullptr);
    EXPECT_TRUE(record->lastViewed().has_value());

    record->sessionDidSaveDoc(nullptr);
    EXPECT_TRUE(record->requiresCopyBack());
    EXPECT_TRUE(record->safeToLoad());

    std::vector<bool> results;
    record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
    run();
    EXPECT_EQ(results, (std::vector<bool> { true }));
    EXPECT_FALSE(record->requiresCopyBack());
    EXPECT_EQ(read(file->url()->path()), "edited");

    // Nothing pending: no transfer, no completion.
    record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
    run();
    EXPECT_EQ(results.size(), 1u);
}

// A failed copy back keeps the flag, in memory and in the archive, so that a
// relaunch still knows the working copy holds changes the file lacks.
// A copy back the service refused because the file changed there is not sent
// again with the same stale revision at the next save: it is refused at once,
// with the same reason, until the user chooses to overwrite.
TEST_F(AppFileStateTest, ACopyBackRefusedForAChangeOnTheServiceWaitsForTheUsersChoice)
{
    auto record = database()->stateForPath(std::make_shared<FakeAppFile>("Dropbox/Sheet.xlsx"));
    std::ofstream(record->absoluteInternalPath()) << "edited";
    record->sessionDidSaveDoc(nullptr);
    FakeAppFile::store().failTransfers = true;
    FakeAppFile::store().failure = platform::FileError::onService(platform::FileError::ChangedOnService,
        "Dropbox answered: path/conflict/file/..");

    std::vector<bool> results;
    for (int save = 0; save < 2; ++save) {
        record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
        run();
        ASSERT_TRUE(record->copyBackError());
        EXPECT_EQ(record->copyBackError()->code(), platform::FileError::ChangedOnService);
        EXPECT_EQ(record->copyBackError()->localizedDescription(), "Dropbox answered: path/conflict/file/..");
    }
    EXPECT_EQ(results, (std::vector<bool> { false, false }));
    EXPECT_EQ(FakeAppFile::store().uploads, 1) << "the second save sent nothing";
    EXPECT_TRUE(record->requiresCopyBack());

    FakeAppFile::store().failTransfers = false;
    record->sessionOverwritesChangedFile();
    record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
    run();
    EXPECT_EQ(results.back(), true);
    EXPECT_EQ(FakeAppFile::store().uploads, 2);
    EXPECT_EQ(FakeAppFile::store().contents["Dropbox/Sheet.xlsx"], "edited");
    EXPECT_FALSE(record->requiresCopyBack());
}

TEST_F(AppFileStateTest, FailedCopyBackKeepsTheFlagAcrossARelaunch)
{
    auto record = database()->stateForPath(std::make_shared<FakeAppFile>("Dropbox/Sheet.xlsx"));
    std::ofstream(record->absoluteInternalPath()) << "edited";
    record->setRequiresCopyBack(false);
    record->sessionDidSaveDoc(nullptr);
    FakeAppFile::store().failTransfers = true;

    std::vector<bool> results;
    record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
    run();
    EXPECT_EQ(results, (std::vector<bool> { false }));
    EXPECT_TRUE(record->requiresCopyBack());
    auto restored = relaunch()->activeFiles();
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_TRUE(restored[0]->requiresCopyBack());
    EXPECT_TRUE(restored[0]->safeToLoad());
}

// One copy back of a document is under way at a time: a request while one
// runs waits for it, and then sends the working copy as it is by then, so the
// user's file ends with what the user saw last, whatever the first one's
// fate. Until then the document counts as unsaved.
TEST_F(AppFileStateTest, OneCopyBackAtATimeAndTheLastOneSendsTheNewest)
{
    struct Case {
        const char* name;
        bool earlierOk;
        bool savedBetween;
        int uploads;
    };
    const Case cases[] = {
        { "saved again while the first was under way", true, true, 2 },
        { "the first fails, saved again meanwhile", false, true, 2 },
        { "the first fails, nothing saved since", false, false, 2 },
        { "asked again with nothing new", true, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAppFile::resetStore();
        const std::string path = std::string("Dropbox/") + c.name + ".docx";
        auto record = database()->stateForPath(std::make_shared<FakeAppFile>(path));
        FakeAppFile::store().holdTransfers = true;
        std::ofstream(record->absoluteInternalPath()) << "first";
        record->sessionDidSaveDoc(nullptr);
        std::vector<bool> results;
        record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
        if (c.savedBetween) {
            std::ofstream(record->absoluteInternalPath()) << "second";
            record->sessionDidSaveDoc(nullptr);
        }
        record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
        run();
        EXPECT_EQ(FakeAppFile::store().pending.size(), 1u) << "the second waits";
        FakeAppFile::finishPending(c.earlierOk);
        run();
        EXPECT_TRUE(record->requiresCopyBack() || (c.earlierOk && !c.savedBetween)) << "unsent typing counts";
        FakeAppFile::finishPending(true);
        run();
        EXPECT_FALSE(record->requiresCopyBack());
        EXPECT_EQ(FakeAppFile::store().uploads, c.uploads);
        EXPECT_EQ(FakeAppFile::store().contents[path], c.savedBetween ? "second" : "first");
        EXPECT_EQ(results, (std::vector<bool> { c.earlierOk, true }));
    }
}

// Closing deletes the working copy only when nothing in it waits for a copy
// back; a discard is what lets such changes go.
TEST_F(AppFileStateTest, ClosingKeepsAPendingWorkingCopyUntilDiscarded)
{
    for (bool handedIn : { false, true }) {
        SCOPED_TRACE(handedIn ? "handed-in file" : "device file");
        std::shared_ptr<AppFile> file = document("Pending.docx");
        if (handedIn) {
            std::filesystem::create_directories(AppFileLocal::documentsPath() + "/Inbox");
            std::ofstream(AppFileLocal::documentsPath() + "/Inbox/Pending.docx") << "x";
            file = AppFileLocal::openInFilePath(
                platform::Url::fileURLWithPath(AppFileLocal::documentsPath() + "/Inbox/Pending.docx"));
        }
        auto record = database()->stateForPath(file);
        std::ofstream(record->absoluteInternalPath()) << "edited";
        record->sessionDidSaveDoc(nullptr);
        record->sessionDidClose();
        EXPECT_TRUE(record->isActive());
        auto restored = relaunch()->activeFiles();
        ASSERT_EQ(restored.size(), 1u) << "the record stays, and the archive says so";
        EXPECT_TRUE(restored[0]->requiresCopyBack());
        EXPECT_EQ(database()->stateForPath(file), restored[0]) << "the next opening finds the same working copy";
        EXPECT_EQ(read(restored[0]->absoluteInternalPath()), "edited");

        restored[0]->sessionDidDiscardChanges();
        restored[0]->sessionDidClose();
        EXPECT_FALSE(restored[0]->isActive());
        EXPECT_FALSE(restored[0]->requiresCopyBack());
        EXPECT_EQ(relaunch()->recentFiles().size(), handedIn ? 0u : 1u);
        std::filesystem::remove_all(FileDatabase::databasePath());
        FileDatabase::resetSharedForTesting();
    }
}

TEST_F(AppFileStateTest, ClosingKeepsDeviceRecordsAndRemovesHandedInOnes)
{
    auto device = database()->stateForPath(document("Keep.docx"));
    std::ofstream(device->absoluteInternalPath()) << "w";
    device->sessionDidClose();
    EXPECT_FALSE(device->isActive());
    EXPECT_EQ(database()->recentFiles().size(), 1u);

    std::filesystem::create_directories(AppFileLocal::documentsPath() + "/Inbox");
    std::ofstream(AppFileLocal::documentsPath() + "/Inbox/In.docx") << "x";
    auto handed = database()->stateForPath(
        AppFileLocal::openInFilePath(platform::Url::fileURLWithPath(AppFileLocal::documentsPath() + "/Inbox/In.docx")));
    std::ofstream(handed->absoluteInternalPath()) << "w";
    handed->sessionDidClose();
    EXPECT_EQ(database()->recentFiles().size(), 1u);
    EXPECT_EQ(relaunch()->recentFiles().size(), 1u) << "the removal was saved";
}

TEST_F(AppFileStateTest, RePointingAtAnEqualFileKeepsTheRecord)
{
    auto file = document("Same.docx");
    auto record = database()->stateForPath(file);
    record->setRelativeUserPath(file->copy());
    EXPECT_EQ(database()->dictionary().size(), 1u);
    EXPECT_EQ(database()->dictionary().begin()->second, record);
    EXPECT_TRUE(record->requiresCopyBack());

    auto other = document("Other.docx");
    record->setRelativeUserPath(other);
    EXPECT_EQ(database()->dictionary().count(other), 1u);
    EXPECT_EQ(database()->dictionary().count(file), 0u);
}

TEST_F(AppFileStateTest, ThumbnailsAreWrittenAsPngAndReadBack)
{
    auto record = database()->stateForPath(document("Pic.docx"));
    EXPECT_FALSE(record->thumbnail());
    auto image = std::make_shared<platform::Image>(4, 3);
    image->setPixel(1, 1, 0x336699ff);
    record->setThumbnail(image);
    auto stored = record->thumbnail();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width(), 4);
    EXPECT_EQ(stored->pixel(1, 1), 0x336699ffu);
}

TEST_F(AppFileStateTest, LibraryFailureIsShownOnceAndNoSessionIsMade)
{
    vexo::VEXOLib::setBackendFactory([](const vexo::TULKSettings&) -> std::shared_ptr<vexo::Backend> {
        throw platform::Exception("EngineUnavailable", "The office could not start.");
    });
    AppDelegate::removeSharedLib();
    auto record = database()->stateForPath(document("x.docx"));
    std::ofstream(record->absoluteInternalPath()) << "w";

    EXPECT_FALSE(record->createSession(DocumentSettingsFactory::defaultDocumentSettings()));
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "EngineUnavailable");
    EXPECT_EQ(alert->message(), "The office could not start.");
    EXPECT_EQ(alert->actions()[0]->title(), "Continue");
    platform::MainQueue::main().advance(1);
    EXPECT_TRUE(alert->chooseAction(alert->actions()[0]));
    platform::MainQueue::main().advance(1);
    EXPECT_FALSE(root->presentedViewController());

    EXPECT_FALSE(record->createSession(DocumentSettingsFactory::defaultDocumentSettings()));
    EXPECT_FALSE(root->presentedViewController()) << "no second alert";
    EXPECT_TRUE(services::telemetry::AnalyticsClient::shared().events().empty());
}

// A file that another program changed since this one read or last wrote it is
// not written over by a copy back until the user says so; the check outlives
// a relaunch.
TEST_F(AppFileStateTest, ACopyBackNeverWritesOverAFileAnotherProgramChanged)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        std::optional<platform::Error> refusal;
    };
    auto changed = platform::FileError::make(platform::FileError::ChangedByAnotherProgram);
    const Case cases[] = {
        { "unchanged", [](const std::string&) { }, std::nullopt },
        { "rewritten", [](const std::string& path) { std::ofstream(path) << "theirs, longer"; }, changed },
        { "touched", [](const std::string& path) {
             fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
         }, changed },
        { "replaced by a file of the same size and time", [](const std::string& path) {
             std::ofstream(path + ".new") << "THEIRS!!";
             fs::last_write_time(path + ".new", fs::last_write_time(path));
             fs::rename(path + ".new", path);
         }, changed },
        { "written in place with the same size and time", [](const std::string& path) {
             auto time = fs::last_write_time(path);
             std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << "THEIRS!!";
             fs::last_write_time(path, time);
         }, changed },
        { "deleted", [](const std::string& path) { fs::remove(path); },
            platform::FileError::make(platform::FileError::FileGone) },
    };
    for (bool relaunched : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (relaunched ? ", after a relaunch" : ""));
            auto name = std::string(c.name) + (relaunched ? " 2" : "") + ".docx";
            auto file = document(name, "original");
            auto record = database()->stateForPath(file);
            record->prepareInternalFileWithProgress([](double, TransferState) { });
            run();
            std::ofstream(record->absoluteInternalPath()) << "mine";
            record->sessionDidSaveDoc(nullptr);
            if (relaunched) {
                auto restored = relaunch()->activeFiles();
                auto found = std::find_if(restored.begin(), restored.end(),
                    [&](const auto& r) { return r->relativeUserPath()->isEqual(*file); });
                ASSERT_NE(found, restored.end());
                record = *found;
            }
            auto path = file->url()->path();
            c.change(path);
            std::string before = fs::exists(path) ? read(path) : "<none>";

            std::vector<bool> results;
            record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
            run();
            EXPECT_EQ(results, (std::vector<bool> { !c.refusal }));
            EXPECT_EQ(record->copyBackError(), c.refusal);
            if (c.refusal) {
                EXPECT_EQ(fs::exists(path) ? read(path) : "<none>", before) << "their version is kept";
                EXPECT_TRUE(record->requiresCopyBack());
                // The user chose to write over it.
                record->sessionOverwritesChangedFile();
                record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
                run();
                EXPECT_EQ(results.back(), true);
            }
            EXPECT_EQ(read(path), "mine");
            EXPECT_FALSE(record->requiresCopyBack());
            EXPECT_FALSE(record->copyBackError());
        }
    }
}

// A read-only file opens with a working copy the engine can save, and a copy
// back refuses to replace it, saying why.
TEST_F(AppFileStateTest, AReadOnlyFileIsEditedButNotWrittenOver)
{
    namespace fs = std::filesystem;
    auto file = document("Locked.docx", "original");
    auto path = file->url()->path();
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto record = database()->stateForPath(file);
    record->prepareInternalFileWithProgress([](double, TransferState) { });
    run();
    EXPECT_NE(fs::status(record->absoluteInternalPath()).permissions() & fs::perms::owner_write, fs::perms::none);

    std::ofstream(record->absoluteInternalPath()) << "typed";
    record->sessionDidSaveDoc(nullptr);
    std::vector<bool> results;
    record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
    run();
    EXPECT_EQ(results, (std::vector<bool> { false }));
    EXPECT_EQ(record->copyBackError(), platform::FileError::make(platform::FileError::ReadOnlyFile));
    EXPECT_EQ(read(path), "original");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0444));
    EXPECT_TRUE(record->requiresCopyBack());
    EXPECT_EQ(read(record->absoluteInternalPath()), "typed");
}

// A record archived before stamps were kept is still checked: a file changed
// after this program last looked it up is asked about.
TEST_F(AppFileStateTest, ARecordFromBeforeStampsIsCheckedByTime)
{
    namespace fs = std::filesystem;
    for (bool changed : { false, true }) {
        SCOPED_TRACE(changed ? "changed since" : "unchanged");
        auto file = document(changed ? "Changed.docx" : "Kept.docx", "original");
        auto path = file->url()->path();
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        auto record = database()->stateForPath(file);
        // Made as an older version made it: no stamp of the user's file.
        std::ofstream(record->absoluteInternalPath()) << "mine";
        record->sessionDidSaveDoc(nullptr);
        auto restored = relaunch()->activeFiles();
        ASSERT_EQ(restored.size(), 1u);
        if (changed) {
            std::ofstream(path) << "theirs";
            fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(5));
        }
        std::vector<bool> results;
        restored[0]->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
        run();
        EXPECT_EQ(results, (std::vector<bool> { !changed }));
        EXPECT_EQ(read(path), changed ? "theirs" : "mine");
        restored[0]->remove();
    }
}

// A renamed file is still checked for other programs' changes under its new name.
TEST_F(AppFileStateTest, TheCheckFollowsARenamedFile)
{
    for (bool changed : { false, true }) {
        SCOPED_TRACE(changed ? "changed after the rename" : "unchanged");
        auto name = std::string(changed ? "Changed" : "Kept");
        auto file = document(name + ".docx", "original");
        auto record = database()->stateForPath(file);
        record->prepareInternalFileWithProgress([](double, TransferState) { });
        run();
        std::ofstream(record->absoluteInternalPath()) << "mine";
        record->sessionDidSaveDoc(nullptr);
        auto renamed = AppFileLocal::documentFilePath(name + " renamed.docx");
        std::filesystem::rename(file->url()->path(), renamed->url()->path());
        record->setRelativeUserPath(renamed);
        if (changed)
            std::ofstream(renamed->url()->path()) << "theirs, longer";

        std::vector<bool> results;
        record->sessionRequestedCopyBackOnCompletion([&](bool ok) { results.push_back(ok); });
        run();
        EXPECT_EQ(results, (std::vector<bool> { !changed }));
        EXPECT_EQ(read(renamed->url()->path()), changed ? "theirs, longer" : "mine");
    }
}
