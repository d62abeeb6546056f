#include "e2e/AutomatedProgram.h"
#include "platform/base/EnvironmentOverride.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> everythingIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.push_back(entry.path().string());
    return found;
}

// A run that opens a document, as an ordinary user without a runtime folder,
// leaves nothing in the shared temporary folder nor in the cache folder: the
// office's temporary files and its settings cache stay in the home's private
// folder, and its temporary files are gone at quit.
TEST(OfficeTemporaryFilesTest, NothingIsLeftInSharedPlacesAfterARun)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    auto user = AutomatedProgram::unprivilegedUser();
    TemporaryFolder home, shared, cache;
    // Places others could read, as the shared temporary folder is.
    chmod(shared.path().c_str(), 01777);
    chmod(cache.path().c_str(), 0777);
    fs::create_directories(home.file("Documents"));
    fs::copy_file(AutomatedProgram::builtInDocument("document-letter.docx"), home.file("Documents/Letter.docx"));
    if (user) {
        ASSERT_EQ(chown(home.path().c_str(), *user, *user), 0);
        for (const auto& entry : fs::recursive_directory_iterator(home.path()))
            ASSERT_EQ(lchown(entry.path().c_str(), *user, *user), 0);
    }
    EnvironmentOverride noRuntime("XDG_RUNTIME_DIR", nullptr);
    EnvironmentOverride sharedTemporary("TMPDIR", shared.path().c_str());
    EnvironmentOverride cacheFolder("XDG_CACHE_HOME", cache.path().c_str());

    AutomatedProgram app(program, home.path(), {}, user);
    ASSERT_TRUE(app.openDocument("Letter.docx"));
    ASSERT_TRUE(app.type("Zebra"));
    ASSERT_TRUE(app.idle());
    EXPECT_EQ(app.stop(), 0);

    EXPECT_EQ(everythingIn(shared.path()), std::vector<std::string> {});
    EXPECT_EQ(everythingIn(cache.path()), std::vector<std::string> {});
    for (const auto& entry : fs::directory_iterator(home.file("tmp/VEXOLib")))
        EXPECT_FALSE(entry.path().filename().string().starts_with("office-tmp-")) << entry.path();
}

}  // namespace
}  // namespace orvanta::test
