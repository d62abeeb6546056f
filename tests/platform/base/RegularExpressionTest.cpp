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
    EXPECT_EQ(RegularExpression::make("x*")->numberOfMatches("ab"), 3u);
    auto copy = *RegularExpression::make("b");
    EXPECT_EQ(copy.pattern(), "b");
    EXPECT_TRUE(copy.firstMatch("abc"));
}

TEST(RegularExpressionTest, InvalidPatternsGiveNoExpression)
{
    for (const char* pattern : { "(", "[a", "a**", "*a", "a)", "\\", "(?<=a)b" })
        EXPECT_FALSE(RegularExpression::make(pattern)) << pattern;
}

TEST(RegularExpressionTest, NestedRunsDoNotBacktrack)
{
    // A backtracking matcher needs longer than any test run for this; the
    // filter of a file browser builds such patterns from "a*a*a*...b".
    std::string pattern;
    for (int i = 0; i < 20; ++i)
        pattern += "a.*";
    auto expression = RegularExpression::make(pattern + "b");
    ASSERT_TRUE(expression);
    EXPECT_FALSE(expression->firstMatch(std::string(5000, 'a')));
    EXPECT_TRUE(expression->firstMatch(std::string(5000, 'a') + "b"));
}

TEST(RegularExpressionTest, MatchesNamesByteForByte)
{
    // A name need not be valid UTF-8; a UTF-8 name still matches its own text.
    EXPECT_TRUE(RegularExpression::make("caf\xe9")->firstMatch("caf\xe9.txt"));
    EXPECT_FALSE(RegularExpression::make("caf\xe9")->firstMatch("cafe.txt"));
    EXPECT_TRUE(RegularExpression::make("é.*ü")->firstMatch("Café Müller.docx"));
}
