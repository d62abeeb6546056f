/*
 * Checks VEXODocSession against a scripted backend from SessionFixture. Each test opens a session,
 * usually on a ScriptedDocumentScript that fixes load steps, page sizes and save or export
 * results. It then calls run() to let queued work finish before checking results. The fake file
 * record logs each notification it receives into fileState->calls, so tests compare that list to
 * see which record calls a step caused and in what order. Progress, error and completion blocks
 * are captured into local vectors and checked only after run(), since the tests expect none of
 * them to fire synchronously.
 */
#include "vexo/SessionFixture.h"

#include "vexo/VEXODoc.h"

#include "platform/base/Image.h"

#include <utility>
#include <vector>

namespace vexo::test {
namespace {

using Calls = std::vector<std::string>;
using Reports = std::vector<std::pair<std::int64_t, bool>>;

class VEXODocSessionTest : public SessionFixture {};

TEST_F(VEXODocSessionTest, MakesNoSessionWithoutRecordLibraryOrWorkingCopyPath)
{
    // Each call lacks one input (the record, the library, or a usable working copy path), and each
    // must yield null.
    EXPECT_EQ(VEXODocSession::sessionForFileState(nullptr, lib, nullptr), nullptr);
    EXPECT_EQ(VEXODocSession::sessionForFileState(fileState, nullptr, nullptr), nullptr);
    EXPECT_EQ(VEXODocSession::sessionForFileState(std::make_shared<FakeFileState>(""), lib, nullptr), nullptr);
    // A zero open count shows that every refusal happens before a backend document is opened.
    EXPECT_EQ(backend->openCount(), 0);
}

TEST_F(VEXODocSessionTest, ReportsLoadingInStepsAndTheFirstPageOnce)
{
    ScriptedDocumentScript script;
    // Load steps 0, 1, 3 and then the page count 5 are expected as four reports, with loaded true
    // only on the last.
    script.loadSteps = { 0, 1, 3 };
    script.pageCount = 5;
    auto session = open(script);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->fileState(), fileState);
    EXPECT_EQ(session->doc()->docType(), DocTypeDocx);
    Reports reports;
    Calls callsAtReports;
    session->setProgressBlock([&](std::int64_t pages, bool loaded) {
        reports.emplace_back(pages, loaded);
        callsAtReports = fileState->calls;
    });
    // Setting the block reports nothing at once; reports arrive only when the queue runs.
    EXPECT_TRUE(reports.empty());
    run();
    EXPECT_EQ(reports, (Reports { { 0, false }, { 1, false }, { 3, false }, { 5, true } }));
    // The record hears firstPage exactly once, although four progress reports were made.
    EXPECT_EQ(fileState->calls, Calls { "firstPage" });
    EXPECT_EQ(session->doc()->pageCount(), 5);
    EXPECT_TRUE(session->doc()->isLoaded());
}

TEST_F(VEXODocSessionTest, ProgressBlockSetAfterLoadingGetsTheStateOnALaterTurn)
{
    ScriptedDocumentScript script;
    script.pageCount = 12;
    auto session = open(script);
    // Loading finishes before any progress block exists.
    run();
    Reports reports;
    session->setProgressBlock([&](std::int64_t pages, bool loaded) { reports.emplace_back(pages, loaded); });
    // A block set late still gets the final state, 12 pages and loaded, but on the next run rather
    // than inside setProgressBlock.
    EXPECT_TRUE(reports.empty());
    run();
    EXPECT_EQ(reports, (Reports { { 12, true } }));
}

TEST_F(VEXODocSessionTest, PageSizeComesFromGetPageAndUpdatesWhenThePageLoads)
{
    ScriptedDocumentScript script;
    // holdLoading keeps the document unloaded until advanceLoading, so getPage can be observed
    // before the size is known.
    script.holdLoading = true;
    script.pageSizes = { { 600, 800 } };
    auto session = open(script);
    std::vector<VEXOPage> updates;
    auto before = session->doc()->getPage(0, [&](const VEXOPage& page) { updates.push_back(page); });
    EXPECT_FALSE(before.loaded);
    // Before loading, getPage returns an unloaded page of size 0 by 0.
    EXPECT_EQ(before.size, (PageSize { 0, 0 }));
    backend->lastDocument()->advanceLoading();
    // advanceLoading calls the update callback without any run().
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].size, (PageSize { 600, 800 }));
    // Once loaded, getPage with no callback returns the loaded size directly.
    EXPECT_EQ(session->doc()->getPage(0, nullptr).size, (PageSize { 600, 800 }));
}

TEST_F(VEXODocSessionTest, ThumbnailIsPageZeroFittedOnceItHasLoaded)
{
    ScriptedDocumentScript script;
    script.holdLoading = true;
    script.pageSize = { 600, 300 };
    auto session = open(script);
    std::shared_ptr<platform::Image> thumbnail;
    bool called = false;
    session->createThumbnail([&](std::shared_ptr<platform::Image> image) {
        called = true;
        thumbnail = std::move(image);
    });
    run();
    // The thumbnail waits for page 0 to load, even after the queue has run.
    EXPECT_FALSE(called);
    backend->lastDocument()->advanceLoading();
    run();
    ASSERT_TRUE(thumbnail);
    // A 600 by 300 page fitted to width 320 is scaled by 320/600, so its height 300 becomes 160,
    // keeping the 2:1 ratio.
    EXPECT_EQ(thumbnail->width(), 320);
    EXPECT_EQ(thumbnail->height(), 160);
    // Two differing pixels show that the page was drawn rather than left blank.
    EXPECT_NE(thumbnail->pixel(120, 60), thumbnail->pixel(300, 150)) << "a blank thumbnail";
}

TEST_F(VEXODocSessionTest, MissingWorkingCopyReportsAnErrorEvenToALateErrorBlock)
{
    // Without a working copy the open fails with ErrorFileNotFound, yet sessionForFileState still
    // returns a session.
    std::filesystem::remove(workingCopy);
    auto session = VEXODocSession::sessionForFileState(fileState, lib, nullptr);
    ASSERT_NE(session, nullptr);
    bool thumbnailCalled = false;
    // Starts non-null so the test can see that the callback really passes a null image.
    std::shared_ptr<platform::Image> thumbnail = std::make_shared<platform::Image>(1, 1);
    session->createThumbnail([&](std::shared_ptr<platform::Image> image) {
        thumbnailCalled = true;
        thumbnail = image;
    });
    run();
    std::vector<int> errors;
    // The error happened before this block existed; it is still delivered on the next run.
    session->setErrorBlock([&](int code) { errors.push_back(code); });
    run();
    EXPECT_EQ(errors, std::vector<int> { ErrorFileNotFound });
    EXPECT_TRUE(thumbnailCalled);
    EXPECT_EQ(thumbnail, nullptr);
    // A failed open tells the record nothing, not even firstPage.
    EXPECT_TRUE(fileState->calls.empty());
}

TEST_F(VEXODocSessionTest, ErrorsDuringTheSessionReachTheErrorBlock)
{
    auto session = open();
    std::vector<int> errors;
    session->setErrorBlock([&](int code) { errors.push_back(code); });
    run();
    // An error reported after loading reaches the block only when the queue runs.
    backend->lastDocument()->reportError(ErrorCannotOpen);
    run();
    EXPECT_EQ(errors, std::vector<int> { ErrorCannotOpen });
}

TEST_F(VEXODocSessionTest, SaveInternalSavesTheWorkingCopyWithoutCopyBack)
{
    ScriptedDocumentScript script;
    script.content = "edited text";
    auto session = open(script);
    run();
    // Clears the load-time calls so that only save notifications remain.
    fileState->calls.clear();
    std::vector<bool> results;
    session->saveInternalAndOnCompletion([&](bool saved) {
        results.push_back(saved);
        // The record is told of the save before the completion runs.
        EXPECT_EQ(fileState->calls, Calls { "saved" }) << "the record hears of the save first";
    });
    EXPECT_TRUE(results.empty());
    run();
    EXPECT_EQ(results, std::vector<bool> { true });
    // The scripted content lands in the working copy itself, and no copyBack appears in the calls.
    EXPECT_EQ(read(workingCopy), "edited text");
    EXPECT_EQ(fileState->calls, Calls { "saved" });
}

TEST_F(VEXODocSessionTest, FailedSaveReportsResultAndCodeAndNothingToTheRecord)
{
    ScriptedDocumentScript script;
    // Save results are used in order: the internal save gets Failed, and saveTo gets Refused with
    // code 7.
    script.saveResults = { { SaveResultFailed, ErrorSaveFailed }, { SaveResultRefused, 7 } };
    auto session = open(script);
    run();
    fileState->calls.clear();
    std::vector<bool> internal;
    std::vector<std::pair<int, int>> results;
    session->saveInternalAndOnCompletion([&](bool saved) { internal.push_back(saved); });
    session->saveTo(folder.file("Other.docx"), [&](int result, int error) { results.emplace_back(result, error); });
    run();
    EXPECT_EQ(internal, std::vector<bool> { false });
    EXPECT_EQ(results, (std::vector<std::pair<int, int>> { { SaveResultRefused, 7 } }));
    // Neither failure reaches the record, and the refused saveTo writes no file.
    EXPECT_TRUE(fileState->calls.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.file("Other.docx")));
}

TEST_F(VEXODocSessionTest, SaveToCountsAsASaveOnlyForTheWorkingCopy)
{
    auto session = open();
    run();
    // The edit makes the document modified, so a later clearing can be attributed to a save.
    backend->lastDocument()->typeText(" world");
    fileState->calls.clear();
    std::vector<std::pair<int, int>> results;
    auto record = [&](int result, int error) { results.emplace_back(result, error); };
    session->saveTo(folder.file("Copy.docx"), record);
    run();
    // A save to another path neither notifies the record nor clears the modified state.
    EXPECT_TRUE(fileState->calls.empty());
    EXPECT_TRUE(session->doc()->hasBeenModified());
    // A save to the working copy path counts as the session's own save: the record hears saved and
    // the modified state clears.
    session->saveTo(workingCopy, record);
    run();
    EXPECT_EQ(results, (std::vector<std::pair<int, int>> { { 0, 0 }, { 0, 0 } }));
    EXPECT_EQ(fileState->calls, Calls { "saved" });
    // The typed " world" follows the working copy's "hello".
    EXPECT_EQ(read(folder.file("Copy.docx")), "hello world");
    EXPECT_FALSE(session->doc()->hasBeenModified());
}

// The modified state is the edits taken against the edits the last completed
// save of the working copy took: typing while a save runs stays unsaved.
// Steps: e an edit, s a save of the working copy, f one that fails, o a save
// elsewhere, r the queue runs (saves complete).
TEST_F(VEXODocSessionTest, ASaveClearsTheModifiedStateOnlyOfTheEditsItTook)
{
    struct Case {
        const char* steps;
        bool modified;
        const char* saved;
    };
    // For example, eser: edit 1, the save takes it, edit 2, then the run completes the save; the
    // file holds hello1, but edit 2 keeps modified true. In eserrsr, the second save writes
    // hello12 and clears it.
    const Case cases[] = {
        { "esr", false, "hello1" },
        { "eser", true, "hello1" },
        { "esre", true, "hello1" },
        { "esesr", false, "hello12" },
        { "eserr", true, "hello1" },
        { "eserrsr", false, "hello12" },
        { "efr", true, "hello" },
        { "eor", true, "hello" },
        { "sr", false, "hello" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        // Each case starts again from a working copy holding hello.
        std::ofstream(workingCopy) << "hello";
        ScriptedDocumentScript script;
        // One successful save by default; any case with f scripts a failure instead, so f and s
        // call the same method.
        script.saveResults = { { SaveResultSaved, ErrorNone } };
        if (std::string(c.steps).find('f') != std::string::npos)
            script.saveResults = { { SaveResultFailed, ErrorSaveFailed } };
        auto session = open(script);
        run();
        // Typing goes straight to the backend document, not through the session.
        auto& document = session->doc()->backendDocument();
        int edits = 0;
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            // Each edit appends the next number, so the saved text shows which edits a save took.
            case 'e': document.typeText(std::to_string(++edits)); break;
            case 's':
            case 'f': session->saveInternalAndOnCompletion([](bool) {}); break;
            case 'o': session->saveTo(folder.file("Elsewhere.docx"), [](int, int) {}); break;
            case 'r': run(); break;
            }
        }
        EXPECT_EQ(session->doc()->hasBeenModified(), c.modified);
        EXPECT_EQ(read(workingCopy), c.saved);
        // Closing and running ends this session's work before the next case opens another.
        session->close();
        run();
    }
}

TEST_F(VEXODocSessionTest, UserSaveAsksForCopyBackOnlyWhenOneIsPending)
{
    auto session = open();
    run();
    fileState->calls.clear();
    std::vector<bool> copied;
    // With the default record, each user save sends saved then copyBack, and copiedBack follows
    // copyBackSucceeds: true, then false.
    session->saveAndCopyBack([&](int result, int, bool copiedBack) {
        EXPECT_EQ(result, SaveResultSaved);
        copied.push_back(copiedBack);
    });
    run();
    EXPECT_EQ(fileState->calls, (Calls { "saved", "copyBack" }));

    fileState->calls.clear();
    fileState->copyBackSucceeds = false;
    session->saveAndCopyBack([&](int, int, bool copiedBack) { copied.push_back(copiedBack); });
    run();
    EXPECT_EQ(fileState->calls, (Calls { "saved", "copyBack" }));
    EXPECT_EQ(copied, (std::vector<bool> { true, false }));
}

TEST_F(VEXODocSessionTest, UserSaveWithoutPendingCopyBackDoesNotAskForOne)
{
    struct NoCopyBackState : FakeFileState {
        using FakeFileState::FakeFileState;
        // Overrides sessionDidSaveDoc so that it only logs saved.
        void sessionDidSaveDoc(const std::shared_ptr<TULKDocSession>&) override { calls.push_back("saved"); }
    };
    // Assigned before opening so that the session works with this record.
    fileState = std::make_shared<NoCopyBackState>(workingCopy);
    auto session = open();
    run();
    bool copiedBack = false;
    session->saveAndCopyBack([&](int, int, bool copied) { copiedBack = copied; });
    run();
    // With no copy back asked for, copiedBack still reports true.
    EXPECT_TRUE(copiedBack);
    EXPECT_EQ(fileState->calls, (Calls { "firstPage", "saved" }));
}

TEST_F(VEXODocSessionTest, ShownAndClosedReachTheRecordAndClosingEndsTheSession)
{
    auto session = open();
    Reports reports;
    session->setProgressBlock([&](std::int64_t pages, bool loaded) { reports.emplace_back(pages, loaded); });
    session->documentWasShown();
    session->close();
    // The second close adds nothing: the record hears closed once.
    session->close();
    run();
    EXPECT_EQ(fileState->calls, (Calls { "shown", "closed" }));
    // Loading still completes on run, but a closed session sends no progress.
    EXPECT_TRUE(reports.empty()) << "no progress after closing";
    std::vector<std::pair<int, int>> results;
    // After close, both saveTo and exportPDFTo answer Refused with ErrorSessionClosed.
    session->saveTo(workingCopy, [&](int result, int error) { results.emplace_back(result, error); });
    session->doc()->exportPDFTo(folder.file("Out.pdf"), 0, [&](int result, int error) { results.emplace_back(result, error); });
    run();
    EXPECT_EQ(results, (std::vector<std::pair<int, int>> { { SaveResultRefused, ErrorSessionClosed }, { SaveResultRefused, ErrorSessionClosed } }));
}

TEST_F(VEXODocSessionTest, ExportPdfWritesThePdfAndPassesFailures)
{
    ScriptedDocumentScript script;
    // Export results are used in order: A.pdf gets success, B.pdf the failure.
    script.exportResults = { { SaveResultSaved, ErrorNone }, { SaveResultFailed, ErrorExportFailed } };
    auto session = open(script);
    run();
    std::vector<std::pair<int, int>> results;
    auto record = [&](int result, int error) { results.emplace_back(result, error); };
    session->doc()->exportPDFTo(folder.file("A.pdf"), 0, record);
    session->doc()->exportPDFTo(folder.file("B.pdf"), 0, record);
    run();
    EXPECT_EQ(results, (std::vector<std::pair<int, int>> { { 0, 0 }, { SaveResultFailed, ErrorExportFailed } }));
    // The successful export starts with the PDF header.
    EXPECT_EQ(read(folder.file("A.pdf")).substr(0, 5), "%PDF-");
    // A failed export leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.file("B.pdf")));
}

TEST_F(VEXODocSessionTest, DroppingTheSessionClosesTheDocumentWithoutTellingTheRecord)
{
    auto session = open();
    run();
    // Weak, so the test holds no ownership of the backend document.
    std::weak_ptr<ScriptedDocument> document = backend->lastDocument();
    // Dropping the session without close() must free the document, yet the record gets nothing
    // beyond firstPage.
    session.reset();
    run();
    EXPECT_EQ(fileState->calls, Calls { "firstPage" });
    EXPECT_TRUE(document.expired());
}

}  // namespace
}  // namespace vexo::test
