#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "platform/base/Bundle.h"
#include "platform/base/Image.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

bool ok(const nlohmann::json& answer)
{
    return answer.value("ok", false);
}

const std::string Letter = "document-letter.docx";
const std::string Report = "document-report.docx";

std::string databaseFolder(const TemporaryFolder& home)
{
    return home.file("Library/Application Support/fileDatabase");
}

// The names in the working-copy folder.
std::vector<std::string> workingFolderNames(const TemporaryFolder& home)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(databaseFolder(home) + "/files", ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

bool anyOfficeLock(const TemporaryFolder& home)
{
    for (const auto& name : workingFolderNames(home)) {
        if (name.starts_with(".~lock."))
            return true;
    }
    return false;
}

unsigned modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

// Hands the home, and everything in it, to the account the program runs as.
void giveTo(const std::string& home, std::optional<uid_t> user)
{
    if (!user)
        return;
    ASSERT_EQ(::chown(home.c_str(), *user, *user), 0);
    for (const auto& entry : fs::recursive_directory_iterator(home))
        ASSERT_EQ(::lchown(entry.path().c_str(), *user, *user), 0) << entry.path();
}

// In the open Save As or Save as PDF dialog: the top of Documents, and the
// name typed in place of the one offered (the dialog adds the extension).
void chooseName(AutomatedProgram& app, const std::string& name)
{
    ASSERT_NE(app.treeHolding("textFieldLabel").find("textFieldLabel"), std::string::npos) << "no save dialog";
    ASSERT_TRUE(app.idle() && app.tap({{"label", "Device Files"}}) && app.idle());
    ASSERT_TRUE(app.tap({{"id", "textField"}}));
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Ctrl+A"}})));
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", name}})));
    ASSERT_TRUE(app.tap({{"id", "saveButton"}}) && app.idle());
}

// Back in the list of places after a document closed: into Device Files,
// until its listing shows the file. The first tap after the screen went can
// meet the list still settling.
bool enterDeviceFiles(AutomatedProgram& app, const std::string& name)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!app.idle())
            return false;
        app.tap({{"label", "Device Files"}});
        if (!app.idle())
            return false;
        if (app.send({{"cmd", "tree"}}).dump().find("\"" + name + "\"") != std::string::npos)
            return true;
    }
    return false;
}

// A one-page PDF with a line of text, its cross-reference table counted out.
std::string smallPdf()
{
    std::vector<std::string> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length 44 >>\nstream\nBT /F1 18 Tf 30 100 Td (Hello PDF) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::ostringstream pdf;
    pdf << "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(std::size_t(pdf.tellp()));
        pdf << i + 1 << " 0 obj\n" << objects[i] << "\nendobj\n";
    }
    auto xref = std::size_t(pdf.tellp());
    pdf << "xref\n0 " << objects.size() + 1 << "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf << line;
    }
    pdf << "trailer\n<< /Size " << objects.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
    return pdf.str();
}

std::vector<std::uint8_t> smallPng()
{
    std::vector<std::uint8_t> rgba(64 * 48 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = std::uint8_t(i % 251);
        rgba[i + 1] = 120;
        rgba[i + 2] = 200;
        rgba[i + 3] = 255;
    }
    return platform::Image(64, 48, rgba).pngData().value_or(std::vector<std::uint8_t> {});
}

// A file only previewed, then changed or deleted by another program while the
// program was not running: the next launch neither reopens the old copy nor
// calls it saved changes, and nothing is written over the newer file or puts
// the deleted one back.
TEST(UsersFilesOnlyTest, APreviewedFileChangedElsewhereIsLeftAsTheOtherProgramLeftIt)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    for (bool deleted : { false, true }) {
        SCOPED_TRACE(deleted ? "deleted" : "changed");
        TemporaryFolder home;
        fs::create_directories(home.file("Documents"));
        auto file = home.file("Documents/Notes.docx");
        fs::copy_file(AutomatedProgram::builtInDocument(Letter), file);
        {
            AutomatedProgram app(program, home.path());
            ASSERT_TRUE(app.openPreview("Notes.docx"));
            EXPECT_EQ(app.stop(), 0);
        }
        if (deleted)
            fs::remove(file);
        else
            fs::copy_file(AutomatedProgram::builtInDocument(Report), file, fs::copy_options::overwrite_existing);

        AutomatedProgram app(program, home.path());
        ASSERT_TRUE(app.idle());
        auto tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_EQ(tree.find("\"page0\""), std::string::npos) << "the old copy is not reopened: " << tree;
        EXPECT_EQ(tree.find("Save changes?"), std::string::npos) << tree;
        EXPECT_EQ(app.stop(), 0);
        if (deleted)
            EXPECT_FALSE(fs::exists(file)) << "the deleted file is not brought back";
        else
            EXPECT_EQ(readFile(file), readFile(AutomatedProgram::builtInDocument(Report)));
        EXPECT_TRUE(workingFolderNames(home).empty()) << "the untouched copy went";
    }
}

// Edits saved into a document's working copy wait for their copy back while
// another document is handed in; a rename from the preview takes them along,
// and the next save writes them into the renamed file.
TEST(UsersFilesOnlyTest, RenameFromThePreviewKeepsPendingEdits)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    fs::create_directories(home.file("Documents"));
    fs::create_directories(home.file("Elsewhere"));
    fs::copy_file(AutomatedProgram::builtInDocument(Letter), home.file("Documents/Draft.docx"));
    fs::copy_file(AutomatedProgram::builtInDocument(Report), home.file("Elsewhere/Other.docx"));
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Draft.docx"));
    ASSERT_TRUE(app.tap({{"id", "page0"}}));
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Zebra"}})));
    ASSERT_TRUE(app.idle());
    // Going to the background saves the working copy, not the user's file.
    ASSERT_TRUE(ok(app.send({{"cmd", "background"}})) && app.idle());
    ASSERT_TRUE(ok(app.send({{"cmd", "open"}, {"path", home.file("Elsewhere/Other.docx")}})));
    ASSERT_TRUE(app.waitForShown("page0"));
    ASSERT_TRUE(app.tap({{"id", "doneButton"}}) && app.waitForShown("page0", false));
    ASSERT_EQ(documentBody(home.file("Documents/Draft.docx")), documentBody(AutomatedProgram::builtInDocument(Letter)));

    ASSERT_TRUE(enterDeviceFiles(app, "Draft.docx"));
    ASSERT_TRUE(app.tap({{"label", "Draft.docx"}}));
    ASSERT_NE(app.treeHolding("\"renameButton\"").find("\"renameButton\""), std::string::npos);
    ASSERT_TRUE(app.idle() && app.tap({{"id", "renameButton"}}) && app.idle());
    ASSERT_TRUE(app.tap({{"label", "Device Files"}}) && app.idle());
    ASSERT_TRUE(app.tap({{"id", "textField"}}));
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Ctrl+A"}})));
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Final"}})));
    ASSERT_TRUE(app.tap({{"id", "saveButton"}}) && app.idle());
    ASSERT_TRUE(fs::exists(home.file("Documents/Final.docx")));
    // Leaving the preview closes it; the edits stay with the record.
    ASSERT_TRUE(app.tap({{"id", "backButton"}}) && app.idle());

    ASSERT_NE(app.treeHolding("\"Final.docx\"").find("\"Final.docx\""), std::string::npos);
    ASSERT_TRUE(app.tap({{"label", "Final.docx"}}) && app.waitForShown("previewPage0"));
    ASSERT_TRUE(app.tap({{"id", "previewPage0"}}) && app.waitForShown("page0"));
    ASSERT_TRUE(app.tap({{"id", "saveButton"}}) && app.idle());
    ASSERT_TRUE(app.tap({{"id", "doneButton"}}) && app.waitForShown("page0", false));
    EXPECT_NE(documentBody(home.file("Documents/Final.docx")).find("Zebra"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

// A document made private while it is open stays private when saved, and
// what is made from it (its PDF, a copy under a new name) is as private; so
// are the program's own records of it. Run as an ordinary account.
TEST(UsersFilesOnlyTest, APrivateDocumentStaysPrivateWhenSavedAndExported)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    auto user = AutomatedProgram::unprivilegedUser();
    TemporaryFolder home;
    fs::create_directories(home.file("Documents"));
    auto file = home.file("Documents/Diary.docx");
    auto sheet = home.file("Documents/Accounts.csv");
    fs::copy_file(AutomatedProgram::builtInDocument(Letter), file);
    std::ofstream(sheet) << "a,b\n1,2\n";
    fs::permissions(file, fs::perms(0644));
    fs::permissions(sheet, fs::perms(0640));
    giveTo(home.path(), user);
    AutomatedProgram app(program, home.path(), {}, user);

    ASSERT_TRUE(app.openDocument("Diary.docx"));
    fs::permissions(file, fs::perms(0600));
    ASSERT_TRUE(app.tap({{"id", "page0"}}));
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Zebra"}})));
    ASSERT_TRUE(app.idle() && app.tap({{"id", "saveButton"}}) && app.idle());
    EXPECT_NE(documentBody(file).find("Zebra"), std::string::npos);
    EXPECT_EQ(modeOf(file), 0600u) << "made private while open";
    ASSERT_TRUE(app.tap({{"id", "savePdfButton"}}));
    chooseName(app, "Diary");
    ASSERT_TRUE(fs::exists(home.file("Documents/Diary.pdf")));
    EXPECT_EQ(modeOf(home.file("Documents/Diary.pdf")), 0600u);
    ASSERT_TRUE(app.tap({{"id", "saveAsButton"}}));
    chooseName(app, "Diary copy");
    ASSERT_TRUE(fs::exists(home.file("Documents/Diary copy.docx")));
    EXPECT_EQ(modeOf(home.file("Documents/Diary copy.docx")), 0600u);
    ASSERT_TRUE(app.tap({{"id", "doneButton"}}) && app.waitForShown("page0", false));

    ASSERT_TRUE(enterDeviceFiles(app, "Accounts.csv"));
    ASSERT_TRUE(app.tap({{"label", "Accounts.csv"}}) && app.waitForShown("previewPage0"));
    ASSERT_TRUE(app.tap({{"id", "previewPage0"}}) && app.waitForShown("page0"));
    ASSERT_TRUE(app.tap({{"id", "page0"}}));
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "7"}})));
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Return"}})));
    ASSERT_TRUE(app.idle() && app.tap({{"id", "saveButton"}}) && app.idle());
    EXPECT_NE(readFile(sheet).find('7'), std::string::npos) << readFile(sheet);
    EXPECT_EQ(modeOf(sheet), 0640u);
    ASSERT_TRUE(app.tap({{"id", "doneButton"}}) && app.waitForShown("page0", false));
    EXPECT_EQ(app.stop(), 0);

    auto database = databaseFolder(home);
    EXPECT_EQ(modeOf(database), 0700u);
    EXPECT_EQ(modeOf(database + "/dictionary"), 0600u);
    for (const auto& entry : fs::recursive_directory_iterator(database)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(modeOf(entry.path()) & 077, 0u) << entry.path() << " is private";
        }
    }
}

// A name of 255 bytes, the longest the disk takes, opens, is edited and
// saved; the office's lock files go when the document closes and when the
// program quits with the document open.
TEST(UsersFilesOnlyTest, TheLongestNameOpensEditsAndSavesAndLeavesNoLockFile)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    fs::create_directories(home.file("Documents"));
    const std::string name = std::string(250, 'n') + ".docx";
    ASSERT_EQ(name.size(), 255u);
    auto file = home.file("Documents/" + name);
    fs::copy_file(AutomatedProgram::builtInDocument(Letter), file);
    fs::copy_file(AutomatedProgram::builtInDocument(Report), home.file("Documents/Short.docx"));
    {
        AutomatedProgram app(program, home.path());
        ASSERT_TRUE(app.openDocument(name));
        ASSERT_TRUE(app.tap({{"id", "page0"}}));
        ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Zebra"}})));
        ASSERT_TRUE(app.idle() && app.tap({{"id", "saveButton"}}) && app.idle());
        auto tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_EQ(tree.find("could not be saved"), std::string::npos) << tree;
        EXPECT_NE(documentBody(file).find("Zebra"), std::string::npos);
        ASSERT_TRUE(app.tap({{"id", "doneButton"}}) && app.waitForShown("page0", false));
        EXPECT_FALSE(anyOfficeLock(home)) << testing::PrintToString(workingFolderNames(home));

        ASSERT_TRUE(app.tap({{"label", "Device Files"}}) && app.idle());
        ASSERT_TRUE(app.openDocument("Short.docx"));
        EXPECT_EQ(app.stop(), 0);
    }
    EXPECT_FALSE(anyOfficeLock(home)) << testing::PrintToString(workingFolderNames(home));
}

// A picture and a PDF are shown, not edited: typing does nothing, Save is
// off, Save as PDF still works (a PDF as the file it is), and the file is
// never rewritten.
TEST(UsersFilesOnlyTest, APictureAndAPdfAreShownNotEdited)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    fs::create_directories(home.file("Documents"));
    auto png = smallPng();
    ASSERT_FALSE(png.empty());
    std::ofstream(home.file("Documents/Photo.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::ofstream(home.file("Documents/Form.pdf"), std::ios::binary) << smallPdf();
    const std::map<std::string, std::string> before { { "Photo.png", readFile(home.file("Documents/Photo.png")) },
        { "Form.pdf", readFile(home.file("Documents/Form.pdf")) } };

    AutomatedProgram app(program, home.path());
    for (const auto& [name, content] : before) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(app.openDocument(name));
        ASSERT_TRUE(app.tap({{"id", "page0"}}));
        app.send({{"cmd", "type"}, {"text", "Zebra"}});
        app.send({{"cmd", "key"}, {"key", "Return"}});
        ASSERT_TRUE(app.idle());
        EXPECT_FALSE(app.shows("saveButton")) << "Save is off";
        ASSERT_TRUE(app.tap({{"id", "savePdfButton"}}));
        chooseName(app, name + " printed");
        auto pdf = readFile(home.file("Documents/" + name + " printed.pdf"));
        EXPECT_TRUE(pdf.starts_with("%PDF")) << "Save as PDF works";
        if (name.ends_with(".pdf")) {
            EXPECT_EQ(pdf, content) << "a PDF is saved as the file it is";
        }
        ASSERT_TRUE(app.tap({{"id", "doneButton"}}) && app.waitForShown("page0", false));
        auto tree = app.send({{"cmd", "tree"}}).dump();
        EXPECT_EQ(tree.find("Save changes?"), std::string::npos) << "nothing to ask about: " << tree;
        EXPECT_EQ(readFile(home.file("Documents/" + name)), content) << "the file is never rewritten";
        ASSERT_TRUE(app.tap({{"label", "Device Files"}}) && app.idle());
    }
    EXPECT_EQ(app.stop(), 0);
    for (const auto& [name, content] : before)
        EXPECT_EQ(readFile(home.file("Documents/" + name)), content) << name;
}

// After Save met a read-only file, Done does not call the changes saved nor
// offer a Save that would fail again: it says why and offers Save As, after
// which the document closes. Run as an ordinary account.
TEST(UsersFilesOnlyTest, DoneAfterAFailedSaveOffersARoadThatWorks)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    auto user = AutomatedProgram::unprivilegedUser();
    TemporaryFolder home;
    fs::create_directories(home.file("Documents"));
    auto locked = home.file("Documents/Locked.docx");
    fs::copy_file(AutomatedProgram::builtInDocument(Letter), locked);
    fs::permissions(locked, fs::perms(0444));
    giveTo(home.path(), user);
    AutomatedProgram app(program, home.path(), {}, user);
    ASSERT_TRUE(app.openDocument("Locked.docx"));
    ASSERT_TRUE(app.tap({{"id", "page0"}}));
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Zebra"}})));
    ASSERT_TRUE(app.idle() && app.tap({{"id", "saveButton"}}) && app.idle());
    ASSERT_NE(app.treeHolding("File could not be saved").find("File could not be saved"), std::string::npos);
    ASSERT_TRUE(app.tap({{"label", "Dismiss"}}) && app.idle());

    ASSERT_TRUE(app.tap({{"id", "doneButton"}}));
    auto tree = app.treeHolding("Save changes?");
    EXPECT_NE(tree.find("The document has changes that have not been saved to its file yet. The file is read-only."),
        std::string::npos)
        << tree;
    EXPECT_EQ(tree.find("saved changes"), std::string::npos) << tree;
    ASSERT_TRUE(app.idle() && app.tap({{"label", "Save As"}}) && app.idle());
    chooseName(app, "Unlocked");
    ASSERT_TRUE(app.waitForShown("page0", false)) << "Done carries on once saved";
    EXPECT_NE(documentBody(home.file("Documents/Unlocked.docx")).find("Zebra"), std::string::npos);
    EXPECT_EQ(readFile(locked), readFile(AutomatedProgram::builtInDocument(Letter)));
    EXPECT_EQ(app.stop(), 0);
}

// A damaged list of documents at launch: the working copies it named are set
// aside, and the window says where.
TEST(UsersFilesOnlyTest, EditsSetAsideAtLaunchAreToldInTheWindow)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    fs::create_directories(databaseFolder(home) + "/files");
    std::ofstream(databaseFolder(home) + "/dictionary") << "not an archive";
    std::ofstream(databaseFolder(home) + "/files/Thesis0.docx") << "edits";

    AutomatedProgram app(program, home.path());
    auto tree = app.treeHolding("could not be read");
    EXPECT_NE(tree.find("Edits not yet saved to their files are kept in"), std::string::npos) << tree;
    EXPECT_NE(tree.find(databaseFolder(home) + "/recovered-"), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

// A checkout that only its owner may enter (a root home is 0700): the runs as
// an ordinary account still start the program, from a copy it can reach.
TEST(UsersFilesOnlyTest, AProgramInAFolderOnlyItsOwnerEntersStillRunsAsAnotherAccount)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    auto user = AutomatedProgram::unprivilegedUser();
    if (!user)
        GTEST_SKIP() << "only a test run as root runs the program as another account";
    TemporaryFolder closed;
    fs::permissions(closed.path(), fs::perms(0700));
    auto copy = closed.file("orvanta");
    fs::copy_file(program, copy);
    fs::copy(platform::Bundle::mainBundle().resourcePath(), closed.file("resources"), fs::copy_options::recursive);
    // The later tests of this program find their resources where they were.
    struct Restore {
        std::optional<std::string> before;
        ~Restore()
        {
            if (before)
                ::setenv("ORVANTA_RESOURCES", before->c_str(), 1);
            else
                ::unsetenv("ORVANTA_RESOURCES");
        }
    } restore;
    if (const char* before = std::getenv("ORVANTA_RESOURCES"))
        restore.before = before;
    ::setenv("ORVANTA_RESOURCES", closed.file("resources").c_str(), 1);
    TemporaryFolder home;
    fs::create_directories(home.file("Documents"));
    fs::copy_file(AutomatedProgram::builtInDocument(Letter), home.file("Documents/Letter.docx"));
    giveTo(home.path(), user);
    {
        AutomatedProgram app(copy, home.path(), {}, user);
        EXPECT_TRUE(app.openDocument("Letter.docx"));
        EXPECT_EQ(app.stop(), 0);
    }
}

}  // namespace
}  // namespace orvanta::test
