#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(ErrorTest, PosixErrorsCarryDomainCodeAndSystemText)
{
    auto error = platform::Error::posix(ENOENT);
    EXPECT_EQ(error.domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_EQ(error.localizedDescription(), "No such file or directory");
    EXPECT_FALSE(platform::Error::posix(-12345).localizedDescription().empty());
}
