#include "platform/base/Date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using platform::Date;

TEST(DateTest, NowComparisonAndIntervals)
{
    Date before = Date::fromSecondsSince1970(1000.5);
    Date later = Date::fromSecondsSince1970(1010);
    EXPECT_LT(before, later);
    EXPECT_EQ(before, Date::fromSecondsSince1970(1000.5));
    EXPECT_DOUBLE_EQ(later.timeIntervalSince(before), 9.5);
    EXPECT_DOUBLE_EQ(before.timeIntervalSince(later), -9.5);
    // Some time in 2024 or later, and never going backwards.
    Date now = Date::now();
    EXPECT_GT(now.secondsSince1970(), 1.7e9);
    EXPECT_LE(now, Date::now());
}

TEST(DateTest, ShortDateStringHasTheDateAndNoTime)
{
    const char* savedTz = std::getenv("TZ");
    std::string saved = savedTz ? savedTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-03-15 23:30:00 UTC.
    Date date = Date::fromSecondsSince1970(1710545400);
    std::string text = date.shortDateString();
    EXPECT_NE(text.find("15"), std::string::npos) << text;
    EXPECT_EQ(text.find("23"), std::string::npos) << text;
    EXPECT_EQ(text.find(":"), std::string::npos) << text;
    EXPECT_EQ(Date::fromSecondsSince1970(1e300).shortDateString(), "");
    if (savedTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
