#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

bool ok(const nlohmann::json& answer)
{
    return answer.value("ok", false);
}

// From the home screen into the document screen of a file of Documents,
// with the caret on the first page.
void openForEditing(AutomatedProgram& app, const std::string& path)
{
    ASSERT_TRUE(app.openDocument(path));
    ASSERT_TRUE(app.tap({{"id", "page0"}}));
}

// In the open Save As dialog: the top of Documents, and the name typed in
// place of the one offered (the dialog adds the extension).
void chooseName(AutomatedProgram& app, const std::string& name)
{
    ASSERT_NE(app.treeHolding("textFieldLabel").find("textFieldLabel"), std::string::npos) << "no Save As dialog";
    ASSERT_TRUE(app.idle() && app.tap({{"label", "Device Files"}}) && app.idle());
    ASSERT_TRUE(app.tap({{"id", "textField"}}));
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Ctrl+A"}})));
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", name}})));
    ASSERT_TRUE(app.tap({{"id", "saveButton"}}) && app.idle());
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

// Save As with the name of a folder is refused with a message, whatever the
// folder holds, and the dialog stays for another name; nothing is deleted.
TEST(SavingSafelyTest, SaveAsOntoAFolderIsRefusedAndTheFolderSurvives)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    fs::create_directories(home.file("Documents/Archive.docx"));
    std::ofstream(home.file("Documents/Archive.docx/inside.txt")) << "kept";
    fs::copy_file(AutomatedProgram::builtInDocument("document-letter.docx"), home.file("Documents/Letter.docx"));
    AutomatedProgram app(program, home.path());
    openForEditing(app, "Letter.docx");
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Zebra"}})));
    ASSERT_TRUE(app.idle() && app.tap({{"id", "saveAsButton"}}));
    chooseName(app, "Archive");

    auto tree = app.treeHolding("A folder has that name");
    EXPECT_NE(tree.find("is a folder. Choose another name or another place."), std::string::npos) << tree;
    EXPECT_EQ(tree.find("Overwrite"), std::string::npos) << "no overwrite is offered: " << tree;
    ASSERT_TRUE(app.tap({{"label", "Continue"}}) && app.idle());
    EXPECT_TRUE(fs::is_directory(home.file("Documents/Archive.docx")));
    std::ifstream inside(home.file("Documents/Archive.docx/inside.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(inside), {}), "kept");
    EXPECT_NE(app.send({{"cmd", "tree"}}).dump().find("textFieldLabel"), std::string::npos) << "the dialog stays";

    // Another name saves, with the typing.
    ASSERT_TRUE(app.tap({{"id", "textField"}}));
    ASSERT_TRUE(ok(app.send({{"cmd", "key"}, {"key", "Ctrl+A"}})));
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Letter copy"}})));
    ASSERT_TRUE(app.tap({{"id", "saveButton"}}) && app.idle());
    EXPECT_NE(documentBody(home.file("Documents/Letter copy.docx")).find("Zebra"), std::string::npos);
    EXPECT_EQ(app.stop(), 0);
}

// A file of mode 0444, edited by an ordinary user: the typing is taken, Save
// says the file is read-only and offers Save As, and Save As keeps every
// edit in the new file while the read-only one stays as it was.
TEST(SavingSafelyTest, AReadOnlyFileIsEditedAndSavedAsAnotherFile)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    auto letter = AutomatedProgram::builtInDocument("document-letter.docx");
    auto locked = home.file("Documents/Locked.docx");
    fs::create_directories(home.file("Documents"));
    fs::copy_file(letter, locked);
    fs::permissions(locked, fs::perms(0444));
    auto user = AutomatedProgram::unprivilegedUser();
    giveTo(home.path(), user);
    AutomatedProgram app(program, home.path(), {}, user);
    openForEditing(app, "Locked.docx");
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Zebra"}})));
    ASSERT_TRUE(app.idle() && app.tap({{"id", "saveButton"}}) && app.idle());

    auto tree = app.treeHolding("File could not be saved");
    EXPECT_NE(tree.find("The file is read-only."), std::string::npos) << tree;
    EXPECT_NE(tree.find("use Save As"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("the next time you save"), std::string::npos) << "no empty promise: " << tree;
    ASSERT_TRUE(app.tap({{"label", "Save As"}}));
    chooseName(app, "Unlocked");

    auto saved = documentBody(home.file("Documents/Unlocked.docx"));
    EXPECT_NE(saved.find("Zebra"), std::string::npos) << "the typing reached the new file";
    EXPECT_EQ(documentBody(locked), documentBody(letter)) << "the read-only file is untouched";
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all, fs::perms(0444));
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_EQ(tree.find("could not be"), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

// A folder that refuses writes to an ordinary user: Save names that cause,
// and since every later Save would meet it too, it promises no later copy
// back but offers Save As, which keeps the typing elsewhere.
TEST(SavingSafelyTest, SaveIntoAFolderThatRefusesWritesSaysSoAndOffersSaveAs)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    auto letter = AutomatedProgram::builtInDocument("document-letter.docx");
    auto shared = home.file("Documents/Shared");
    fs::create_directories(shared);
    fs::copy_file(letter, shared + "/Letter.docx");
    auto user = AutomatedProgram::unprivilegedUser();
    giveTo(home.path(), user);
    fs::permissions(shared, fs::perms(0555));
    AutomatedProgram app(program, home.path(), {}, user);
    openForEditing(app, "Shared/Letter.docx");
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Zebra"}})));
    ASSERT_TRUE(app.idle() && app.tap({{"id", "saveButton"}}) && app.idle());

    auto tree = app.treeHolding("File could not be saved");
    EXPECT_NE(tree.find("You do not have permission to write there."), std::string::npos) << tree;
    EXPECT_EQ(tree.find("the next time you save"), std::string::npos) << "no empty promise: " << tree;
    ASSERT_TRUE(app.tap({{"label", "Save As"}}));
    chooseName(app, "Letter mine");
    EXPECT_NE(documentBody(home.file("Documents/Letter mine.docx")).find("Zebra"), std::string::npos);
    EXPECT_EQ(documentBody(shared + "/Letter.docx"), documentBody(letter));
    EXPECT_EQ(app.stop(), 0);
    fs::permissions(shared, fs::perms(0755));
}

// Another program replaces the open file: Save asks first, Cancel keeps
// their file, Replace writes the edits over it. The leftover of a copy back
// cut off earlier in that folder goes with that save; the user's own hidden
// files stay, whatever their names look like.
TEST(SavingSafelyTest, AFileReplacedByAnotherProgramIsAskedAboutBeforeSaving)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    TemporaryFolder home;
    auto file = home.file("Documents/Letter.docx");
    auto theirs = AutomatedProgram::builtInDocument("document-report.docx");
    fs::create_directories(home.file("Documents"));
    fs::copy_file(AutomatedProgram::builtInDocument("document-letter.docx"), file);
    auto leftover = home.file("Documents/.~orvanta-save-Ab12Cd.tmp");
    const std::vector<std::string> usersOwn { home.file("Documents/.Letter.docx.tmp-Ab12Cd"),
        home.file("Documents/.thesis.tmp-backup") };
    for (const auto& path : std::vector<std::string> { leftover, usersOwn[0], usersOwn[1] }) {
        std::ofstream(path) << "half a document";
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }

    AutomatedProgram app(program, home.path());
    openForEditing(app, "Letter.docx");
    ASSERT_TRUE(ok(app.send({{"cmd", "type"}, {"text", "Zebra"}})));
    ASSERT_TRUE(app.idle());
    // Written beside it and renamed over it, as editors save.
    fs::copy_file(theirs, file + ".new");
    fs::rename(file + ".new", file);

    ASSERT_TRUE(app.tap({{"id", "saveButton"}}) && app.idle());
    auto tree = app.treeHolding("File changed by another program");
    ASSERT_NE(tree.find("was changed by another program"), std::string::npos) << tree;
    ASSERT_TRUE(app.tap({{"label", "Cancel"}}) && app.idle());
    EXPECT_EQ(documentBody(file), documentBody(theirs)) << "nothing was written over their file";

    ASSERT_TRUE(app.tap({{"id", "saveButton"}}) && app.idle());
    ASSERT_NE(app.treeHolding("File changed by another program").find("Replace"), std::string::npos);
    ASSERT_TRUE(app.tap({{"label", "Replace"}}) && app.idle());
    EXPECT_NE(documentBody(file).find("Zebra"), std::string::npos);
    EXPECT_FALSE(fs::exists(leftover)) << "the leftover of a cut-off copy back is gone";
    for (const auto& path : usersOwn)
        EXPECT_TRUE(fs::exists(path)) << path << " is the user's own";
    tree = app.send({{"cmd", "tree"}}).dump();
    EXPECT_EQ(tree.find("could not be"), std::string::npos) << tree;
    EXPECT_EQ(app.stop(), 0);
}

// Opening a file the user may not read, or a pipe that only looks like a
// document, from the browser or handed in by another program, says why
// instead of a sentence that fits every failure.
TEST(SavingSafelyTest, AFileThatCannotBeReadSaysWhyWhenOpened)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    auto user = AutomatedProgram::unprivilegedUser();
    TemporaryFolder home;
    fs::create_directories(home.file("Documents"));
    fs::create_directories(home.file("Elsewhere"));
    auto secret = home.file("Documents/Secret.docx");
    fs::copy_file(AutomatedProgram::builtInDocument("document-letter.docx"), secret);
    auto pipe = home.file("Elsewhere/Pipe.docx");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    giveTo(home.path(), user);
    fs::permissions(secret, fs::perms::none);
    AutomatedProgram app(program, home.path(), {}, user);
    ASSERT_TRUE(app.idle() && app.tap({{"label", "Device Files"}}) && app.idle());

    auto toldWhy = [&](const std::string& name, const std::string& reason) {
        auto tree = app.treeHolding("Cannot open document");
        EXPECT_NE(tree.find("\u201c" + name + "\u201d could not be opened. " + reason), std::string::npos) << tree;
        ASSERT_TRUE(app.tap({{"label", "Dismiss"}}) && app.idle());
    };
    ASSERT_TRUE(app.tap({{"label", "Secret.docx"}}));
    toldWhy("Secret.docx", "You do not have permission to read this file.");
    EXPECT_FALSE(ok(app.send({{"cmd", "open"}, {"path", secret}})));
    toldWhy("Secret.docx", "You do not have permission to read this file.");
    EXPECT_FALSE(ok(app.send({{"cmd", "open"}, {"path", pipe}})));
    toldWhy("Pipe.docx", "It is not a regular file.");
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
