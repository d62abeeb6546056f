/*
 * Opens every built-in document, one after another, with the engine library's own backend rather
 * than a scripted one. For each case the file must exist and report the expected docType. Its
 * record from the shared database is asked to prepare an internal file, and the main queue runs
 * until that succeeds. A session is then created with default settings, and its progress and error
 * callbacks record the page count and whether loading finished. Before the next case, the record
 * is told that the session closed.
 */
#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"
#include "records/AppFileState.h"
#include "records/FileDatabase.h"
#include "storage/AppFileLocal.h"

#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include <gtest/gtest.h>

using namespace orvanta;

// Every built-in document opens with the engine as the kind its extension says;
// templates of the kinds that have pages, slides or sheets have several.
TEST(ResourcesLokTest, EveryBuiltInDocumentOpensWithTheEngine)
{
    // Without this the library would use whatever factory an earlier test in the same program left
    // set.
    vexo::VEXOLib::setBackendFactory(vexo::VEXOLib::libreOfficeKitFactory());
    struct Case {
        const char* file;
        int docType;
        bool several;
    };
    // Each row gives a file, the docType it must report, and whether it must load with more than
    // one page.
    const Case cases[] = {
        { "document-blank.docx", 5, false },
        { "presentation-blank.pptx", 3, false },
        { "spreadsheet-blank.xlsx", 1, false },
        { "document-office2003.doc", 4, false },
        { "presentation-office2003.ppt", 2, false },
        { "spreadsheet-office2003.xls", 0, false },
        { "template-docx-a.docx", 5, true },
        { "template-docx-b.docx", 5, true },
        { "template-pptx-a.pptx", 3, true },
        { "template-pptx-b.pptx", 3, true },
        { "template-xlsx-a.xlsx", 1, true },
        { "template-xlsx-b.xlsx", 1, true },
        { "document-letter.docx", 5, true },
        { "document-report.docx", 5, true },
        { "presentation-dark-amber.pptx", 3, true },
        { "presentation-light-bubbles.pptx", 3, true },
        { "spreadsheet-chart-data.xlsx", 1, true },
        { "spreadsheet-expense-budget.xlsx", 1, true },
        { "Getting Started.pdf", 6, true },
        { "User Guide.pdf", 6, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto file = AppFileLocal::templateFilePath(c.file);
        ASSERT_TRUE(file->exists());
        EXPECT_EQ(file->docType(), c.docType);
        auto record = FileDatabase::sharedFileDatabase()->stateForPath(file);
        bool prepared = false;
        // Only a report of TransferStateSucceeded ends the wait; a failed preparation leaves
        // prepared false until runUntil gives up at its limit of 30, and the ASSERT then ends the
        // whole test.
        record->prepareInternalFileWithProgress([&](double, TransferState state) { prepared = state == TransferStateSucceeded; });
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return prepared; }, 30));
        auto session = record->createSession(DocumentSettingsFactory::defaultDocumentSettings());
        ASSERT_TRUE(session);
        std::int64_t pages = 0;
        bool loaded = false;
        int error = 0;
        // Each report overwrites pages with the latest count, and done turns loaded true once the
        // engine finishes.
        session->setProgressBlock([&](std::int64_t count, bool done) {
            pages = count;
            loaded = done;
        });
        session->setErrorBlock([&](int code) { error = code; });
        // A nonzero error also ends the wait, so a failed load is reported by the EXPECT below
        // rather than by a timeout.
        ASSERT_TRUE(platform::MainQueue::main().runUntil([&] { return loaded || error; }, 90));
        EXPECT_EQ(error, 0);
        EXPECT_GE(pages, 1);
        if (c.several) {
            EXPECT_GT(pages, 1);
        }
        // Tells the record its session ended before the next case opens another document.
        record->sessionDidClose();
    }
}
