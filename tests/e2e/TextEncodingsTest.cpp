#include "e2e/AutomatedProgram.h"
#include "e2e/HomeFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {
namespace {

// The locale the program is started in, for as long as this lives.
class Locale {
public:
    explicit Locale(const std::string& name)
    {
        if (const char* value = std::getenv("LC_ALL"))
            previous_ = value;
        setenv("LC_ALL", name.c_str(), 1);
    }
    ~Locale()
    {
        if (previous_)
            setenv("LC_ALL", previous_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> previous_;
};

std::string utf16le(const std::string& utf8Cyrillic)
{
    // Two-byte UTF-8 (Cyrillic) and ASCII to UTF-16LE.
    std::string out;
    for (std::size_t i = 0; i < utf8Cyrillic.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8Cyrillic[i]);
        unsigned point = c;
        if ((c >> 5) == 0x6 && i + 1 < utf8Cyrillic.size())
            point = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8Cyrillic[++i]) & 0x3F);
        out += static_cast<char>(point & 0xFF);
        out += static_cast<char>(point >> 8);
    }
    return out;
}

// A Windows-1251 CSV and a UTF-16 text file without a byte order mark, one
// cell or line edited with Cyrillic text and saved, under a C and under a
// UTF-8 locale: the edit is in the file's own encoding, in its own row or
// line, and every other byte is as it was.
TEST(TextEncodingsTest, LegacyAndWideFilesAreEditedInTheirOwnEncoding)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    // "Имя;Город;Сумма", "Анна;Москва;1.50", "Борис;Санкт-Петербург;2.25" in Windows-1251.
    const std::string header = "\xC8\xEC\xFF;\xC3\xEE\xF0\xEE\xE4;\xD1\xF3\xEC\xEC\xE0\r\n";
    const std::string anna = "\xC0\xED\xED\xE0;\xCC\xEE\xF1\xEA\xE2\xE0;1.50\r\n";
    const std::string boris = "\xC1\xEE\xF0\xE8\xF1;\xD1\xE0\xED\xEA\xF2-\xCF\xE5\xF2\xE5\xF0\xE1\xF3\xF0\xE3;2.25\r\n";
    // "первая строка", "second line\0" and "третья" in UTF-16LE.
    const std::string first = "\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB0\xD1\x8F \xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xBA\xD0\xB0";
    const std::string third = "\xD1\x82\xD1\x80\xD0\xB5\xD1\x82\xD1\x8C\xD1\x8F";
    const std::string wide = utf16le(first + "\r\n") + utf16le("second line") + std::string(2, '\0') + utf16le("\r\n")
        + utf16le(third + "\n");
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> keys;
        std::string typed;  // UTF-8
        std::string expected;
    };
    const std::vector<Case> cases {
        // "Вера" typed over "Борис".
        { "Names.csv", header + anna + boris, { "Down", "Down" }, "\xD0\x92\xD0\xB5\xD1\x80\xD0\xB0\n",
            header + anna + "\xC2\xE5\xF0\xE0;\xD1\xE0\xED\xEA\xF2-\xCF\xE5\xF2\xE5\xF0\xE1\xF3\xF0\xE3;2.25\r\n" },
        // " конец" at the end of the last line.
        { "Wide.txt", wide, { "Down", "Down", "End" }, " \xD0\xBA\xD0\xBE\xD0\xBD\xD0\xB5\xD1\x86",
            utf16le(first + "\r\n") + utf16le("second line") + std::string(2, '\0') + utf16le("\r\n")
                + utf16le(third + " \xD0\xBA\xD0\xBE\xD0\xBD\xD0\xB5\xD1\x86\n") },
    };
    for (std::string locale : { "C", "C.UTF-8" }) {
        Locale running(locale);
        for (auto& c : cases) {
            SCOPED_TRACE(locale + " " + c.name);
            TemporaryFolder home;
            std::filesystem::create_directories(home.file("Documents"));
            auto path = home.file("Documents/" + c.name);
            std::ofstream(path, std::ios::binary) << c.bytes;
            AutomatedProgram app(program, home.path());
            ASSERT_TRUE(app.openDocument(c.name));
            for (auto& key : c.keys)
                ASSERT_EQ(app.send({ { "cmd", "key" }, { "key", key } })["ok"], true) << key;
            ASSERT_EQ(app.send({ { "cmd", "type" }, { "text", c.typed } })["ok"], true);
            ASSERT_EQ(app.send({ { "cmd", "tap" }, { "target", { { "id", "saveButton" } } } })["ok"], true);
            std::string saved = c.bytes;
            for (int attempt = 0; attempt < 100 && saved == c.bytes; ++attempt) {
                app.idle();
                saved = readFile(path);
                if (saved == c.bytes)
                    app.send({ { "cmd", "wait" }, { "seconds", 0.1 } });
            }
            EXPECT_EQ(saved, c.expected);
            ASSERT_TRUE(app.tap({ { "id", "doneButton" } }));
            ASSERT_TRUE(app.idle());
            EXPECT_EQ(app.stop(), 0);
        }
    }
}

// Chinese typed into a Windows-1251 CSV: Save asks before the file leaves its
// encoding; Save in UTF-8 writes every row in UTF-8 as it reads.
TEST(TextEncodingsTest, TextTheEncodingCannotHoldIsSavedInUtf8OnlyWhenTheUserSaysSo)
{
    auto program = AutomatedProgram::builtProgram("orvanta");
    if (auto missing = AutomatedProgram::missingForOfficeTest(program))
        GTEST_SKIP() << *missing;
    // "Имя;Город" and "Анна;Москва" in Windows-1251.
    const std::string original = "\xC8\xEC\xFF;\xC3\xEE\xF0\xEE\xE4\r\n\xC0\xED\xED\xE0;\xCC\xEE\xF1\xEA\xE2\xE0\r\n";
    TemporaryFolder home;
    std::filesystem::create_directories(home.file("Documents"));
    auto path = home.file("Documents/Cities.csv");
    std::ofstream(path, std::ios::binary) << original;
    AutomatedProgram app(program, home.path());
    ASSERT_TRUE(app.openDocument("Cities.csv"));
    for (std::string key : { "Down", "Right" })
        ASSERT_EQ(app.send({ { "cmd", "key" }, { "key", key } })["ok"], true) << key;
    ASSERT_EQ(app.send({ { "cmd", "type" }, { "text", "\xE5\x8C\x97\xE4\xBA\xAC\n" } })["ok"], true);
    ASSERT_TRUE(app.idle() && app.tap({ { "id", "saveButton" } }) && app.idle());
    auto tree = app.treeHolding("Save in UTF-8");
    EXPECT_NE(tree.find("cannot hold some of the text"), std::string::npos) << tree;
    EXPECT_EQ(readFile(path), original) << "nothing written before the answer";
    ASSERT_TRUE(app.tap({ { "label", "Save in UTF-8" } }));
    std::string saved = original;
    for (int attempt = 0; attempt < 100 && saved == original; ++attempt) {
        app.idle();
        saved = readFile(path);
        if (saved == original)
            app.send({ { "cmd", "wait" }, { "seconds", 0.1 } });
    }
    EXPECT_EQ(saved,
        "\xEF\xBB\xBF\xD0\x98\xD0\xBC\xD1\x8F;\xD0\x93\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4\r\n"
        "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0;\xE5\x8C\x97\xE4\xBA\xAC\r\n");
    EXPECT_EQ(app.stop(), 0);
}

}  // namespace
}  // namespace orvanta::test
