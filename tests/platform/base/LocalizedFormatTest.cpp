#include "platform/base/LocalizedFormat.h"

#include <gtest/gtest.h>

namespace {

// A locale that groups digits by three with a dot, as German does.
struct DotGrouping : std::numpunct<char> {
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(LocalizedFormatTest, FillsEachNumberInTurnInTheLocalesWriting)
{
    std::locale german(std::locale::classic(), new DotGrouping);
    struct Case {
        std::string format;
        std::initializer_list<std::int64_t> numbers;
        std::string expected;
    };
    const Case cases[] = {
        { "PAGE %d OF %d", { 3, 12 }, "PAGE 3 OF 12" },
        { "PAGE %d OF %d", { 1200, 12345 }, "PAGE 1.200 OF 12.345" },
        { "SEITE %d VON %d", { -1000, 7 }, "SEITE -1.000 VON 7" },
        // A number that itself reads "%d" is never filled again.
        { "%d%d", { 5 }, "5%d" },
        { "no numbers", { 1, 2 }, "no numbers" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::localizedStringWithFormat(c.format, c.numbers, german), c.expected) << c.format;
    EXPECT_EQ(platform::localizedStringWithFormat("PAGE %d OF %d", { 1200, 2 }, std::locale::classic()),
        "PAGE 1200 OF 2");
}

TEST(LocalizedFormatTest, FillsEachTextInTurnAsItIs)
{
    struct Case {
        std::string format;
        std::initializer_list<std::string> texts;
        std::string expected;
    };
    const Case cases[] = {
        { "\u201c%@\u201d could not be opened.", { "Report.docx" }, "\u201cReport.docx\u201d could not be opened." },
        { "%@ holds %@.", { "Documents", "a folder" }, "Documents holds a folder." },
        // A name that itself reads "%@" is never filled again.
        { "%@ and %@", { "50%@", "x" }, "50%@ and x" },
        { "%@ stays", {}, "%@ stays" },
        { "no texts", { "a" }, "no texts" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::stringWithTexts(c.format, c.texts), c.expected) << c.format;
}
