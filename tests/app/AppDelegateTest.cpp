/*
 * Tests the app delegate against the records fixture's database and scripted engine backend. The
 * cases cover files handed in through the Inbox, the question asked before a modified session is
 * replaced, restoring surviving working copies at launch, background saves, failure alerts and the
 * setup of the cloud service clients. Each test drives a delegate bound to the fixture's window
 * and root, either by delivering URLs or by calling the delegate directly. It then steps the main
 * queue with settle or runUntilIdle before it looks at what is presented over the root.
 * Presentations and dismissals run on that queue, so a check made before stepping sees the screens
 * as they were.
 */
#include "records/RecordsFixture.h"

#include "cloud/AppFileBox.h"
#include "cloud/AppFileDropbox.h"
#include "cloud/AppFileGoogleDrive.h"
#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "storage/FileSystemProvider.h"

#include "platform/base/Exception.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "services/dropbox/DropboxClient.h"
#include "services/google/Authorizer.h"
#include "services/google/DriveService.h"
#include "services/google/GoogleSignIn.h"
#include "services/google/GoogleUser.h"
#include "services/helpdesk/HelpDeskClient.h"
#include "services/telemetry/CrashReporter.h"
#include "vexo/TULKDocErrorHandler.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentViewController.h"

#include <set>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Launches a fresh delegate for each test and gives helpers to hand files in, find the document
// screen and its question, check records and step the queue.
class AppDelegateTest : public RecordsFixture {
protected:
    AppDelegateTest()
    {
        // The delegate gets the window before launch finishes, the same order the tests that
        // launch a second delegate by hand follow.
        delegate->setWindow(window);
        delegate->didFinishLaunchingWithOptions(ui::Application::shared(), {});
    }

    // A file handed in by another program, as the platform delivers it.
    platform::Url handIn(const std::string& name, const std::string& content = "handed in")
    {
        // Files go to Documents/Inbox, the drop-off for handed-in files; their records later show
        // as "Device Files/Inbox/<name>". The content defaults to a short text; the typing test
        // passes an empty one so the saved copy holds only what was typed.
        std::string inbox = AppFileLocal::documentsPath() + "/Inbox";
        std::filesystem::create_directories(inbox);
        std::ofstream(inbox + "/" + name) << content;
        return platform::Url::fileURLWithPath(inbox + "/" + name);
    }

    // Goes through openURL as the platform would; the result is what the platform gets back, and
    // for a handed-in file it is false even when the file opens.
    bool deliver(const platform::Url& url) { return delegate->openURL(ui::Application::shared(), url, {}); }

    std::shared_ptr<vexo::VEXODocumentViewController> documentScreen() const
    {
        // Only a document screen presented straight over the root counts; with another screen in
        // between, as in the support-screen test, this gives null.
        return std::dynamic_pointer_cast<vexo::VEXODocumentViewController>(root->presentedViewController());
    }

    std::shared_ptr<ui::AlertController> question() const
    {
        auto screen = documentScreen();
        // The replace question is presented by the document screen itself, so with no document
        // screen there is none to find.
        return screen ? std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController()) : nullptr;
    }

    // Advances the main queue one step; tests that need a dismissal and a new presentation to both
    // finish call this twice.
    void settle() { platform::MainQueue::main().advance(1); }

    bool hasRecordFor(const std::string& name)
    {
        // Matches on the last path component only, so a record counts whatever folder its display
        // path names.
        for (const auto& record : database()->recentFiles())
            if (platform::Path::lastPathComponent(record->displayPath()) == name)
                return true;
        return false;
    }

    void chooseInQuestion(const std::string& title)
    {
        auto alert = question();
        ASSERT_TRUE(alert);
        // Fails the test if no action has that title or choosing it is refused.
        ASSERT_TRUE(alert->chooseAction(alert->actionWithTitle(title)));
    }

    std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
};

}  // namespace

TEST_F(AppDelegateTest, HandedInFileOpensOverTheHiddenRootWithoutAnimation)
{
    EXPECT_EQ(AppDelegate::rootVC(), root);
    // The platform's answer is false even though the file is taken and opened later.
    EXPECT_FALSE(deliver(handIn("Letter.docx"))) << "a handed-in file answers NO even when it opens";
    // Nothing is presented until the working copy is ready, which needs the queue to run.
    EXPECT_FALSE(documentScreen()) << "nothing shows before the working copy is ready";

    // Runs the queue until nothing is left, so the preparation, the presentation over the hidden
    // root and its completion all happen.
    platform::MainQueue::main().runUntilIdle();
    auto screen = documentScreen();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(root->view()->isHidden()) << "the root view shows again once the presentation completed";
    EXPECT_EQ(AppDelegate::topViewController(), screen);
    // A file opened from the Inbox is opened read-only.
    EXPECT_TRUE(screen->session()->fileState()->isReadonly());
    // A "present" record in the animation history would mean the screen slid in over the root.
    auto history = ui::Animation::history();
    EXPECT_TRUE(std::none_of(history.begin(), history.end(), [](const auto& record) { return record.kind == "present"; }))
        << "presented without animation";
}

TEST_F(AppDelegateTest, RootStaysHiddenOnlyWhileTheDocumentScreenComesUp)
{
    // A root screen that notes whether its view was hidden when the document
    // screen began to cover it, and when that cover was complete.
    struct WatchedRoot : ui::ViewController {
        std::vector<bool> hiddenWhenCovered;
        void viewWillDisappear(bool animated) override
        {
            ui::ViewController::viewWillDisappear(animated);
            // Noted after the base call, for both the start and the end of the cover, so the
            // vector gets one entry for each.
            hiddenWhenCovered.push_back(view()->isHidden());
        }
        void viewDidDisappear(bool animated) override
        {
            ui::ViewController::viewDidDisappear(animated);
            hiddenWhenCovered.push_back(view()->isHidden());
        }
    };
    auto watched = std::make_shared<WatchedRoot>();
    // The watched controller becomes the window's root, and a second delegate is launched so that
    // it works with this root.
    root = watched;
    window->setRootViewController(root);
    delegate = std::make_shared<AppDelegate>();
    delegate->setWindow(window);
    delegate->didFinishLaunchingWithOptions(ui::Application::shared(), {});

    deliver(handIn("Letter.docx"));
    platform::MainQueue::main().runUntilIdle();
    ASSERT_TRUE(documentScreen());
    // Both true: the root was hidden when the cover began and still hidden when it was complete,
    // and is shown only after that.
    EXPECT_EQ(watched->hiddenWhenCovered, (std::vector<bool> { true, true }))
        << "the home screen never flashes under a document being opened";
    EXPECT_FALSE(root->view()->isHidden()) << "and shows again once it is covered";
}

TEST_F(AppDelegateTest, AnUnmodifiedScreenIsReplacedWithoutAQuestion)
{
    deliver(handIn("First.docx"));
    settle();
    auto first = documentScreen();
    ASSERT_TRUE(first);

    // The first document has no changes, so the second replaces it at once and no question is
    // raised.
    EXPECT_FALSE(deliver(handIn("Second.docx")));
    EXPECT_FALSE(question());
    settle();
    auto second = documentScreen();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->session()->fileState()->displayPath(), "Device Files/Inbox/Second.docx");
    // last gives the latest animation record of that kind, if there is one.
    auto dismissal = ui::Animation::last("dismiss");
    EXPECT_TRUE(dismissal.has_value()) << "the old screen is dismissed with animation";
}

TEST_F(AppDelegateTest, AModifiedScreenAsksAndContinuingKeepsEverything)
{
    deliver(handIn("Draft.docx"));
    settle();
    auto first = documentScreen();
    ASSERT_TRUE(first);
    // Marking the backend's document modified is what makes the next hand-in ask instead of
    // replacing.
    backend->lastDocument()->setModified(true);
    settle();

    deliver(handIn("Other.docx"));
    settle();
    auto alert = question();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Edit session in progress");
    EXPECT_EQ(alert->message(),
        "Opening this new document will discard any unsaved changes made to the document in the existing edit session"
        "\n\nUnsaved changes: Draft.docx\nNew document: Other.docx")
        << "the question names the document it would close and the one it would open";
    // The destructive answer comes first and the cancel one second; chooseInQuestion picks by
    // title, so the tests after this do not depend on that order.
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Open document in new edit session");
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Destructive);
    EXPECT_EQ(alert->actions()[1]->title(), "Continue with existing edit session");
    EXPECT_EQ(alert->actions()[1]->style(), ui::AlertActionStyle::Cancel);
    // The delegate keeps the question it is asking; either answer clears it, as checked after the
    // choice.
    EXPECT_EQ(delegate->openInAlert(), alert);

    chooseInQuestion("Continue with existing edit session");
    settle();
    EXPECT_EQ(documentScreen(), first);
    EXPECT_FALSE(delegate->openInAlert());
    // Continuing must leave no trace of the declined file, neither a record nor its copy in the
    // drop-off folder.
    EXPECT_FALSE(hasRecordFor("Other.docx")) << "no record is made for the file that was not opened";
    EXPECT_FALSE(std::filesystem::exists(AppFileLocal::dropOffPath() + "/Other.docx"))
        << "the declined hand-in leaves the drop-off folder";
}

TEST_F(AppDelegateTest, OpeningInANewSessionReplacesTheModifiedScreen)
{
    deliver(handIn("Draft.docx"));
    settle();
    backend->lastDocument()->setModified(true);
    deliver(handIn("Newer.docx"));
    settle();
    // Choosing the destructive answer replaces the modified screen with one for the newer file.
    chooseInQuestion("Open document in new edit session");
    settle();
    ASSERT_TRUE(documentScreen());
    EXPECT_EQ(documentScreen()->session()->fileState()->displayPath(), "Device Files/Inbox/Newer.docx");
    EXPECT_FALSE(delegate->openInAlert());
}

TEST_F(AppDelegateTest, ASecondFileWhileAskingAsksAgainForTheNewerFile)
{
    deliver(handIn("Draft.docx"));
    settle();
    backend->lastDocument()->setModified(true);
    deliver(handIn("Second.docx"));
    settle();
    auto firstQuestion = question();
    ASSERT_TRUE(firstQuestion);

    // A third file arriving while the second is asked about replaces the question at once, without
    // a step of the queue; the new question names the newest file.
    deliver(handIn("Third.docx"));
    auto secondQuestion = question();
    ASSERT_TRUE(secondQuestion);
    EXPECT_NE(secondQuestion, firstQuestion);
    settle();
    chooseInQuestion("Open document in new edit session");
    settle();
    ASSERT_TRUE(documentScreen());
    EXPECT_EQ(documentScreen()->session()->fileState()->displayPath(), "Device Files/Inbox/Third.docx");
    // The superseded second file gets no record and its drop-off copy is removed, as if it had
    // been declined.
    EXPECT_FALSE(hasRecordFor("Second.docx"));
    EXPECT_FALSE(std::filesystem::exists(AppFileLocal::dropOffPath() + "/Second.docx"))
        << "the superseded hand-in leaves the drop-off folder";
}

TEST_F(AppDelegateTest, UrlsThatAreNeitherFilesNorClaimedRedirectsAreRefusedWithoutARecord)
{
    auto& dropbox = services::dropbox::DropboxClient::shared();
    // The app key sets the Dropbox redirect scheme the third URL uses; no sign-in is waiting for
    // its state, so it is refused.
    dropbox.setupWithAppKey("k3y");
    const char* refused[] = {
        "https://example.com/Report.docx",
        "mailto:someone@example.com",
        // The Dropbox scheme, but no sign-in of this client waits for that state.
        "db-k3y://1/connect?state=stale&code=abc",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        auto url = platform::Url::parse(text);
        ASSERT_TRUE(url);
        EXPECT_FALSE(deliver(*url));
        settle();
        EXPECT_FALSE(documentScreen());
        // A refused URL makes no record in the file database, and nothing is presented.
        EXPECT_TRUE(database()->recentFiles().empty());
    }
}

TEST_F(AppDelegateTest, AnotherScreenOverTheRootIsNoDocumentScreen)
{
    auto support = std::make_shared<ui::ViewController>();
    // A plain controller over the root, so what the root presents is no document screen.
    root->presentViewController(support, false);
    settle();
    deliver(handIn("Note.docx"));
    settle();
    // No replace question comes up on that screen, as there was no document screen to replace.
    EXPECT_FALSE(std::dynamic_pointer_cast<ui::AlertController>(support->presentedViewController()));
    EXPECT_TRUE(hasRecordFor("Note.docx")) << "the opening went on as with no document screen";
    // The document screen is presented by the screen that was on top, not by the root.
    auto shown = std::dynamic_pointer_cast<vexo::VEXODocumentViewController>(support->presentedViewController());
    ASSERT_TRUE(shown) << "the document comes up over the screen that was showing";
    EXPECT_EQ(shown->session()->fileState()->displayPath(), "Device Files/Inbox/Note.docx");
}

// The replaced screen's session ends as Done ends it: its working copy goes,
// unless it holds saved changes still waiting for their copy back.
TEST_F(AppDelegateTest, ReplacingClosesTheOldSessionAndKeepsOnlyPendingChanges)
{
    // asks says whether the replace question comes up; oldStaysActive says whether the old record
    // keeps its working copy, which in these cases only a pending copy back does.
    struct Case {
        const char* name;
        bool modified;
        bool pendingCopyBack;
        bool asks;
        bool oldStaysActive;
    };
    const Case cases[] = {
        { "unmodified", false, false, false, false },
        { "modified, new session chosen", true, false, true, false },
        { "copy back pending", false, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto oldName = std::string("Old ") + c.name + ".docx";
        deliver(handIn(oldName));
        settle();
        auto old = documentScreen();
        ASSERT_TRUE(old);
        // Kept as an AppFileState so the copy-back flag can be set and the record's state read
        // after its screen has gone.
        auto oldRecord = std::dynamic_pointer_cast<AppFileState>(old->session()->fileState());
        if (c.pendingCopyBack)
            oldRecord->setRequiresCopyBack(true);
        backend->lastDocument()->setModified(c.modified);
        settle();

        deliver(handIn(std::string("New ") + c.name + ".docx"));
        settle();
        EXPECT_EQ(question() != nullptr, c.asks);
        if (c.asks)
            chooseInQuestion("Open document in new edit session");
        settle();
        ASSERT_TRUE(documentScreen());
        EXPECT_NE(documentScreen(), old);
        // In every case, including the one that is not asked about, the old session is closed once
        // it is replaced.
        EXPECT_TRUE(old->session()->isClosed());
        EXPECT_EQ(oldRecord->isActive(), c.oldStaysActive);
        std::set<std::string> active;
        for (const auto& record : database()->activeFiles())
            active.insert(record->displayPath());
        // Only the new file's record is active, plus the old one when its copy back is pending.
        std::set<std::string> expected { "Device Files/Inbox/New " + std::string(c.name) + ".docx" };
        if (c.oldStaysActive)
            expected.insert("Device Files/Inbox/" + oldName);
        EXPECT_EQ(active, expected);

        // The next case starts with no screen and no active record.
        backend->lastDocument()->setModified(false);
        // The screen is dismissed without animation and every record still active is closed by
        // hand, so the next case starts with none.
        root->dismissViewController(false);
        for (const auto& record : database()->activeFiles()) {
            record->sessionDidDiscardChanges();
            record->sessionDidClose();
        }
        settle();
    }
}

// A file handed in while the document's own "Save changes?" is up is not
// dropped: the question about it comes up over that one.
TEST_F(AppDelegateTest, AHandInWhileTheDocumentAsksIsAskedAboutOverTheQuestion)
{
    deliver(handIn("Draft.docx"));
    settle();
    auto first = documentScreen();
    ASSERT_TRUE(first);
    backend->lastDocument()->setModified(true);
    settle();
    // Done on a modified document brings up the document's own "Save changes?" question.
    first->done();
    settle();
    auto saveQuestion = question();
    ASSERT_TRUE(saveQuestion);
    ASSERT_EQ(saveQuestion->title(), "Save changes?");

    deliver(handIn("Arriving.docx"));
    settle();
    // This question is presented by the save question, not by the document screen, so question()
    // would not find it.
    auto asked = std::dynamic_pointer_cast<ui::AlertController>(saveQuestion->presentedViewController());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title(), "Edit session in progress");
    ASSERT_TRUE(asked->chooseAction(asked->actionWithTitle("Open document in new edit session")));
    settle();
    settle();
    ASSERT_TRUE(documentScreen());
    EXPECT_EQ(documentScreen()->session()->fileState()->displayPath(), "Device Files/Inbox/Arriving.docx");
    // Replacing closes the first session even though its save question was still up.
    EXPECT_TRUE(first->session()->isClosed());
}

// A file handed in while the document's "Save changes?" is on its way out
// (Done, then Cancel) is asked about once that alert has gone, and every
// answer leaves the home screen showing once the document screen goes.
TEST_F(AppDelegateTest, AHandInWhileAnAlertGoesAwayIsAskedAboutAndTheHomeShowsAfterwards)
{
    // Each answer runs the same steps, and each iteration ends with no document screen, so the
    // next starts clean.
    for (const char* answer : { "Continue with existing edit session", "Open document in new edit session" }) {
        SCOPED_TRACE(answer);
        deliver(handIn("Draft.docx"));
        settle();
        auto first = documentScreen();
        ASSERT_TRUE(first);
        backend->lastDocument()->setModified(true);
        settle();
        first->done();
        settle();
        // Cancel sends the save question on its way out, and the hand-in arrives before a step of
        // the queue, while it is still leaving.
        chooseInQuestion("Cancel");
        deliver(handIn("Arriving.docx"));
        settle();
        auto asked = question();
        ASSERT_TRUE(asked) << "the hand-in is not dropped";
        EXPECT_EQ(asked->title(), "Edit session in progress");
        chooseInQuestion(answer);
        settle();
        settle();
        auto screen = documentScreen();
        ASSERT_TRUE(screen);
        // Continuing keeps the first screen; opening in a new session gives a different one.
        EXPECT_EQ(screen == first, std::string(answer) == "Continue with existing edit session");
        EXPECT_FALSE(root->view()->isHidden());

        // Done, Discard: the home screen is what shows.
        backend->lastDocument()->setModified(true);
        // Done then Discard on whichever screen is left must leave the root shown and still in the
        // window.
        screen->done();
        settle();
        chooseInQuestion("Discard");
        settle();
        EXPECT_FALSE(documentScreen());
        EXPECT_FALSE(root->view()->isHidden());
        EXPECT_EQ(root->view()->window(), window);
    }
}

TEST_F(AppDelegateTest, LaunchRestoreReopensWhatTheEngineSavedOrWhatAwaitsItsCopyBack)
{
    // hasWorkingCopy writes the file the engine would have saved, the next two flags set the
    // record, and opens and keepsWorkingCopy are the outcomes expected.
    struct Case {
        bool hasWorkingCopy;
        bool safeToLoad;
        bool requiresCopyBack;
        bool opens;
        bool keepsWorkingCopy;
    };
    // A working copy alone is not enough: it reopens only when marked safe to load or awaiting
    // copy back, and any other record is dropped.
    const Case cases[] = {
        { false, false, false, false, false },
        { true, false, false, false, false },
        { true, true, false, true, true },
        { true, false, true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasWorkingCopy << c.safeToLoad << c.requiresCopyBack);
        // The database file is removed and the shared instance reset so each case starts with just
        // its one record.
        std::filesystem::remove_all(FileDatabase::databasePath());
        FileDatabase::resetSharedForTesting();
        auto record = database()->stateForPath(document("Report.docx"));
        if (c.hasWorkingCopy)
            std::ofstream(record->absoluteInternalPath()) << "saved by the engine";
        record->setSafeToLoad(c.safeToLoad);
        record->setRequiresCopyBack(c.requiresCopyBack);
        database()->save();
        relaunch();
        // Anything already over the root after relaunch is taken down, so what the launch below
        // presents is what gets checked.
        if (root->presentedViewController()) {
            root->dismissViewController(false);
            settle();
        }

        auto launched = std::make_shared<AppDelegate>();
        launched->setWindow(window);
        launched->didFinishLaunchingWithOptions(ui::Application::shared(), {});
        settle();
        EXPECT_EQ(documentScreen() != nullptr, c.opens);
        EXPECT_EQ(database()->activeFiles().size(), c.keepsWorkingCopy ? 1u : 0u);
        EXPECT_TRUE(launched->initFileDatabaseDone());
        if (c.opens) {
            // A copy opened because it was safe to load is not marked as awaiting copy back.
            EXPECT_EQ(database()->activeFiles()[0]->requiresCopyBack(), c.requiresCopyBack)
                << "a copy only viewed is no saved change";
        }

        // A second restore does nothing.
        auto before = database()->activeFiles().size();
        // Running the restore a second time must keep no more records.
        launched->initFileDatabase();
        EXPECT_EQ(database()->activeFiles().size(), before);
    }
}

// Several working copies survived: the one used last of those worth reopening
// opens; another awaiting its copy back keeps it; the rest are dropped.
TEST_F(AppDelegateTest, LaunchRestoreTakesTheLatestAndKeepsOthersPendingChanges)
{
    struct Survivor {
        const char* name;
        double accessed;
        bool safeToLoad;
        bool requiresCopyBack;
    };
    // Unsaved is newest but neither safe to load nor awaiting copy back, so Latest opens; Pending
    // keeps its copy for its copy back; Older, though safe to load, is dropped as not the newest
    // of those.
    const Survivor survivors[] = {
        { "Unsaved.docx", 400, false, false },
        { "Latest.docx", 300, true, false },
        { "Pending.docx", 200, false, true },
        { "Older.docx", 100, true, false },
    };
    std::filesystem::remove_all(FileDatabase::databasePath());
    FileDatabase::resetSharedForTesting();
    for (const auto& survivor : survivors) {
        auto record = database()->stateForPath(document(survivor.name));
        std::ofstream(record->absoluteInternalPath()) << "working copy";
        // The times are small numbers of seconds since 1970 that only set the order.
        record->setAccessTime(platform::Date::fromSecondsSince1970(survivor.accessed));
        record->setSafeToLoad(survivor.safeToLoad);
        record->setRequiresCopyBack(survivor.requiresCopyBack);
    }
    database()->save();
    relaunch();

    auto launched = std::make_shared<AppDelegate>();
    launched->setWindow(window);
    launched->didFinishLaunchingWithOptions(ui::Application::shared(), {});
    settle();
    ASSERT_TRUE(documentScreen());
    EXPECT_EQ(documentScreen()->session()->fileState()->displayPath(), "Device Files/Latest.docx");
    std::set<std::string> active;
    for (const auto& record : database()->activeFiles())
        active.insert(record->displayPath());
    EXPECT_EQ(active, (std::set<std::string> { "Device Files/Latest.docx", "Device Files/Pending.docx" }));
}

// Only documents with unsaved changes are saved: saving an untouched one would
// mark it as changed, with a question about changes nobody made.
TEST_F(AppDelegateTest, GoingToTheBackgroundSavesEveryActiveSessionWithChanges)
{
    // With no session open, going to the background opens nothing in the backend.
    delegate->didEnterBackground(ui::Application::shared());
    EXPECT_EQ(backend->openCount(), 0);

    deliver(handIn("Open.docx"));
    settle();
    auto document = backend->lastDocument();
    ASSERT_TRUE(document);
    // Taken after opening, so only saves made for going to the background are compared.
    int saves = document->saveCount();
    delegate->didEnterBackground(ui::Application::shared());
    settle();
    EXPECT_EQ(document->saveCount(), saves) << "nothing to save";
    // A background pass that saves nothing marks nothing as awaiting copy back.
    EXPECT_FALSE(database()->activeFiles()[0]->requiresCopyBack());

    document->setModified(true);
    delegate->didEnterBackground(ui::Application::shared());
    settle();
    EXPECT_EQ(document->saveCount(), saves + 1);
    // Checked on the database relaunch returns, so the mark must outlast this launch.
    EXPECT_TRUE(relaunch()->activeFiles()[0]->safeToLoad()) << "the next launch reopens it";
}

// Typing taken while the background save runs is not counted as saved by it:
// the document stays modified, and the next background save (quitting) writes
// it too.
TEST_F(AppDelegateTest, TypingWhileABackgroundSaveRunsIsSavedByTheNextOne)
{
    // Empty content, so the saved copy holds only what was typed.
    deliver(handIn("Typed.docx", ""));
    settle();
    auto screen = documentScreen();
    ASSERT_TRUE(screen);
    auto document = backend->lastDocument();
    screen->insertText("first");
    delegate->didEnterBackground(ui::Application::shared());
    // Typed after the background save is asked for but before the queue runs it, so the save does
    // not count it.
    screen->insertText(" second");
    settle();
    EXPECT_TRUE(screen->documentHasBeenModified()) << "the save took only the first word";

    delegate->didEnterBackground(ui::Application::shared());
    settle();
    EXPECT_FALSE(screen->documentHasBeenModified());
    auto record = database()->activeFiles().at(0);
    // The second save wrote both words into the working copy.
    EXPECT_EQ(read(record->absoluteInternalPath()), "first second");
}

// The document on the document screen when the program ends without closing
// it reopens at the next launch, changed or not; one only previewed (a session
// with no document screen) does not.
TEST_F(AppDelegateTest, TheDocumentOnScreenAtACrashReopensAndAPreviewDoesNot)
{
    struct Case {
        const char* name;
        bool onScreen;
        bool typed;
        bool reopens;
    };
    const Case cases[] = {
        { "on screen, unchanged", true, false, true },
        { "on screen, typed and saved in the background", true, true, true },
        { "previewed only", false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(FileDatabase::databasePath());
        relaunch();
        auto file = document("Shown.docx");
        if (c.onScreen) {
            // This branch brings a document screen up; the other prepares a working copy and a
            // session with no screen, a preview.
            ASSERT_TRUE(delegate->openDocument(file, DocumentSettingsFactory::defaultDocumentSettings()));
            settle();
            ASSERT_TRUE(documentScreen());
            if (c.typed) {
                documentScreen()->insertText("typed");
                delegate->didEnterBackground(ui::Application::shared());
                settle();
            }
        } else {
            auto record = database()->stateForPath(file);
            // The progress callback is ignored; only the prepared working copy matters here.
            record->prepareInternalFileWithProgress([](double, TransferState) {});
            settle();
            ASSERT_TRUE(record->createSession(DocumentSettingsFactory::defaultDocumentSettings()));
            settle();
        }
        // The program ends here without closing anything.
        if (root->presentedViewController()) {
            // Only the screen goes; the session and its record stay as they are before the
            // relaunch.
            root->dismissViewController(false);
            settle();
        }
        relaunch();
        auto launched = std::make_shared<AppDelegate>();
        launched->setWindow(window);
        launched->didFinishLaunchingWithOptions(ui::Application::shared(), {});
        settle();
        ASSERT_EQ(documentScreen() != nullptr, c.reopens);
        if (c.reopens) {
            EXPECT_EQ(documentScreen()->session()->fileState()->displayPath(), "Device Files/Shown.docx");
            // A copy reopened with typing saved to it counts as unsaved work; one never typed in
            // does not, so closing it raises no question.
            EXPECT_EQ(documentScreen()->hasUnsavedWork(), c.typed) << "no question about changes nobody made";
            root->dismissViewController(false);
            settle();
        } else {
            EXPECT_TRUE(database()->activeFiles().empty());
        }
    }
}

// A document reopened at launch that the engine cannot load is told with the
// reason, and its working copy, with the edits it holds, stays for a later try.
TEST_F(AppDelegateTest, ARestoreThatCannotOpenItsDocumentTellsWhyAndKeepsTheWorkingCopy)
{
    auto record = database()->stateForPath(document("Report.docx"));
    std::ofstream(record->absoluteInternalPath()) << "pending edits";
    // Marks the record as holding saved edits, which is why it later waits for its copy back.
    record->sessionDidSaveDoc(nullptr);
    database()->save();
    relaunch();
    vexo::ScriptedDocumentScript damaged;
    damaged.openError = vexo::ErrorCannotOpen;
    // Opening that working copy in the scripted backend fails with ErrorCannotOpen.
    backend->script(record->absoluteInternalPath(), damaged);

    auto launched = std::make_shared<AppDelegate>();
    launched->setWindow(window);
    launched->didFinishLaunchingWithOptions(ui::Application::shared(), {});
    settle();
    auto screen = documentScreen();
    ASSERT_TRUE(screen);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), vexo::TULKDocErrorHandler::messageForError(vexo::ErrorCannotOpen));
    // Answering the alert must leave the working copy, its edits and its record in place.
    ASSERT_TRUE(alert->chooseAction(alert->actions()[0]));
    settle();

    EXPECT_EQ(read(record->absoluteInternalPath()), "pending edits");
    ASSERT_EQ(database()->activeFiles().size(), 1u);
    EXPECT_TRUE(database()->activeFiles()[0]->requiresCopyBack());
}

// Opening a file on this computer that is gone, with no working copy, does not
// go on and says why.
TEST_F(AppDelegateTest, OpeningAFileThatIsGoneSaysWhy)
{
    auto gone = AppFileLocal::documentFilePath("Gone.docx");
    EXPECT_FALSE(delegate->openDocument(gone, DocumentSettingsFactory::defaultDocumentSettings()));
    settle();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Cannot open document");
    // The message names the file and says it is gone; value_or lets find run even when there is no
    // message.
    EXPECT_NE(alert->message().value_or("").find("Gone.docx"), std::string::npos);
    EXPECT_NE(alert->message().value_or("").find("no longer there"), std::string::npos) << *alert->message();
}

TEST_F(AppDelegateTest, AfterTheLibraryFailedNothingOpensAndNothingMoreIsShown)
{
    // Each backend the factory is asked for throws, so the library cannot start.
    vexo::VEXOLib::setBackendFactory([](const vexo::TULKSettings&) -> std::shared_ptr<vexo::Backend> {
        throw platform::Exception("EngineUnavailable", "No office.");
    });
    // Removing the shared library means no library built earlier is used for the next opening.
    AppDelegate::removeSharedLib();
    deliver(handIn("A.docx"));
    settle();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->chooseAction(alert->actions()[0]));
    settle();

    deliver(handIn("B.docx"));
    settle();
    // After the failure was told once, a later hand-in presents nothing at all, not even another
    // alert.
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(AppDelegateTest, LaunchConfiguresTheServiceClients)
{
    EXPECT_TRUE(services::telemetry::CrashReporter::shared().isStarted());
    EXPECT_TRUE(services::helpdesk::HelpDeskClient::shared().isInitialized());
    EXPECT_TRUE(services::dropbox::DropboxClient::shared().isSetUp());
    auto& google = services::google::GoogleSignIn::sharedInstance();
    EXPECT_EQ(google.delegate().get(), static_cast<services::google::GoogleSignInDelegate*>(delegate.get()));
    EXPECT_EQ(google.presentingDelegate().get(), static_cast<services::google::GoogleSignInUIDelegate*>(delegate.get()));
    // Sign-in asks for the Drive scope only.
    EXPECT_EQ(google.scopes(), (std::vector<std::string> { "https://www.googleapis.com/auth/drive" }));
    ASSERT_TRUE(delegate->googleDriveService());
    EXPECT_TRUE(delegate->googleDriveService()->shouldFetchNextPages());
    EXPECT_TRUE(delegate->googleDriveService()->retryEnabled());
    // Providers 1 to 3 are checked against the Google Drive, Box and Dropbox factories in that
    // order.
    EXPECT_EQ(FileSystemProvider::providers()[1]->factory(), &AppFileGoogleDrive::googleDriveFactory());
    EXPECT_EQ(FileSystemProvider::providers()[2]->factory(), &AppFileBox::boxFactory());
    EXPECT_EQ(FileSystemProvider::providers()[3]->factory(), &AppFileDropbox::dropboxFactory());
}

TEST_F(AppDelegateTest, GoogleSignInResultsGoToTheLatestRequester)
{
    std::vector<std::string> told;
    auto first = std::make_shared<ui::ViewController>();
    auto second = std::make_shared<ui::ViewController>();
    // The second request replaces the first, so only its callback hears the sign-in results below.
    delegate->authenticateGoogleDriveFromVc(first, [&](auto) { told.push_back("first"); });
    delegate->authenticateGoogleDriveFromVc(root, [&](auto error) { told.push_back(error ? "second failed" : "second"); });
    // Lets both requests start, then clears whatever they reported so only sign-in results are
    // counted.
    run();
    told.clear();

    auto authorizer = std::make_shared<services::google::Authorizer>();
    // A successful sign-in also hands its authorizer to the Drive service.
    delegate->didSignInForUser(std::make_shared<services::google::GoogleUser>("id", "a@b.c", authorizer), std::nullopt);
    EXPECT_EQ(told, (std::vector<std::string> { "second" }));
    EXPECT_EQ(delegate->googleDriveService()->authorizer(), authorizer);

    // A failed sign-in reaches the same latest requester and removes the authorizer from the
    // service.
    delegate->didSignInForUser(nullptr, platform::Error("GoogleSignIn", -5, "cancelled"));
    EXPECT_EQ(told, (std::vector<std::string> { "second", "second failed" }));
    EXPECT_FALSE(delegate->googleDriveService()->authorizer()) << "a failed sign-in leaves no authorizer";

    // The client's screen is presented by the requester, and dismissed by its presenter.
    auto screen = std::make_shared<ui::ViewController>();
    // The client's screen comes up over the root, the latest requester.
    delegate->presentViewController(screen);
    settle();
    EXPECT_EQ(root->presentedViewController(), screen);
    delegate->dismissViewController(screen);
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

// The list of documents cannot be saved while a handed-in file opens: the
// notice is not left hidden under the document but shows over it.
TEST_F(AppDelegateTest, ANoticeThatComesUpWhileADocumentOpensShowsOverIt)
{
    std::filesystem::remove(FileDatabase::dictionaryFile());
    // A folder where the dictionary file goes makes saving the list of documents fail.
    std::filesystem::create_directory(FileDatabase::dictionaryFile());
    deliver(handIn("A.docx"));
    settle();
    settle();
    auto screen = documentScreen();
    ASSERT_TRUE(screen);
    auto notice = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title(), "Your list of documents could not be saved: A folder has that name.");
    // Dismissing the notice leaves the document screen in place with nothing over it.
    ASSERT_TRUE(notice->chooseAction(notice->actions()[0]));
    settle();
    EXPECT_EQ(documentScreen(), screen);
    EXPECT_FALSE(screen->presentedViewController());
}
