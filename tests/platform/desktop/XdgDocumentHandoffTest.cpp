/*
 * Tests two parts of XdgDocumentHandoff: turning a desktop entry's Exec line into an argument
 * vector for one file, and finding which applications declare a file's type. The first part is a
 * table of Exec strings and the vectors they must produce. The second builds a private XDG data
 * folder with a globs2 file and three .desktop entries, and points XDG_DATA_HOME and XDG_DATA_DIRS
 * at it for the duration of the test.
 */
#include "platform/desktop/XdgDocumentHandoff.h"

#include "platform/base/Url.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using desktop::XdgDocumentHandoff;

TEST(XdgDocumentHandoffTest, ExecFieldCodesTakeTheFile)
{
    struct Case {
        std::string exec;
        std::vector<std::string> argv;
    };
    // %f and %F become the path and %U becomes a file URL with the space as %20, while %i and %c
    // produce nothing. A quoted program path stays one argument, %% becomes a single %, and a line
    // without a file code gets the path appended at the end.
    for (const auto& c : std::vector<Case>{
             {"writer %F", {"writer", "/d/a b.docx"}},
             {"\"/opt/my app/run\" --new %f", {"/opt/my app/run", "--new", "/d/a b.docx"}},
             {"viewer %U", {"viewer", "file:///d/a%20b.docx"}},
             {"editor %i %c", {"editor", "/d/a b.docx"}},
             {"tool --pct=100%%", {"tool", "--pct=100%", "/d/a b.docx"}},
         }) {
        EXPECT_EQ(XdgDocumentHandoff::commandLine(c.exec, "/d/a b.docx"), c.argv) << c.exec;
    }
}

TEST(XdgDocumentHandoffTest, OffersTheVisibleApplicationsThatDeclareTheFilesType)
{
    orvanta::test::TemporaryFolder data;
    std::filesystem::create_directories(data.path() + "/mime");
    std::filesystem::create_directories(data.path() + "/applications");
    // Each globs2 line is weight:type:pattern.
    std::ofstream(data.path() + "/mime/globs2") << "50:text/plain:*.txt\n"
                                                   "50:application/vnd.oasis.opendocument.text:*.odt\n";
    auto entry = [&](const std::string& file, const std::string& body) {
        std::ofstream(data.path() + "/applications/" + file) << "[Desktop Entry]\nType=Application\n" << body;
    };
    entry("writer.desktop", "Name=Writer\nExec=writer %U\nMimeType=application/vnd.oasis.opendocument.text;text/plain;\n");
    entry("notes.desktop", "Name=Notes\nExec=notes %f\nMimeType=text/plain;\n");
    // NoDisplay=true keeps this entry out of the offered list even though it declares text/plain.
    entry("hidden.desktop", "Name=Hidden\nExec=h %f\nNoDisplay=true\nMimeType=text/plain;\n");
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    // A data folder that does not exist keeps any system-wide entries out of the results.
    setenv("XDG_DATA_DIRS", "/nonexistent", 1);

    XdgDocumentHandoff handoff;
    // Extension matching ignores case, so .TXT maps to text/plain.
    EXPECT_EQ(XdgDocumentHandoff::mimeTypeOfPath("/x/Notes.TXT"), "text/plain");
    EXPECT_EQ(handoff.applicationsForUrl(platform::Url::fileURLWithPath("/x/a.txt")),
        (std::vector<std::string>{"Notes", "Writer"}));
    EXPECT_EQ(handoff.applicationsForUrl(platform::Url::fileURLWithPath("/x/a.odt")), std::vector<std::string>{"Writer"});
    // An extension with no glob yields no type, and so no applications.
    EXPECT_TRUE(handoff.applicationsForUrl(platform::Url::fileURLWithPath("/x/a.unknown")).empty());
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
}

}  // namespace
