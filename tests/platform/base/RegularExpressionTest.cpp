#include "platform/base/RegularExpression.h"

#include <gtest/gtest.h>

using platform::RegularExpression;

TEST(RegularExpressionTest, SearchesAnywhereCaseSensitively)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        { "report", "Q3 report.docx", true },
        { "Report", "Q3 report.docx", false },
        { "^Q3", "Q3 report.docx", true },
        { "docx$", "Q3 report.docx", true },
        { "r.*t", "Q3 report.docx", true },
        { ".*", "", true },
        { "x", "", false },
        // Escaped file-name filters: every special character matches itself.
        { "a\\.b", "a.b", true },
        { "a\\.b", "axb", false },
        { "\\(1\\)\\/\\[x]", "copy (1)/[x]", true },
        { "a]", "a]", true },
        { "\\?\\+\\{\\}\\^\\$\\|\\\\", "?+{}^$|\\", true },
    };
    for (const auto& c : cases) {
        auto expression = RegularExpression::make(c.pattern);
        ASSERT_TRUE(expression) << c.pattern;
        EXPECT_EQ(expression->firstMatch(c.text), c.found) << c.pattern << " in " << c.text;
    }
    EXPECT_EQ(RegularExpression::make("o")->numberOfMatches("foo bar boo"), 4u);
    auto copy = *RegularExpression::make("b");
    EXPECT_EQ(copy.pattern(), "b");
    EXPECT_TRUE(copy.firstMatch("abc"));
}

TEST(RegularExpressionTest, InvalidPatternsGiveNoExpression)
{
    for (const char* pattern : { "(", "[a", "a{2", "*a", "a)", "\\" })
        EXPECT_FALSE(RegularExpression::make(pattern)) << pattern;
}
