#include "platform/base/Base64.h"

#include <gtest/gtest.h>

using platform::Base64;

TEST(Base64Test, KnownVectorsAndRejectedText)
{
    const std::pair<std::string, std::string> vectors[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
        { std::string("\xff\x00\xfe", 3), "/wD+" },
    };
    for (const auto& [plain, encoded] : vectors) {
        std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(Base64::encode(bytes), encoded);
        EXPECT_EQ(Base64::decode(encoded), bytes) << encoded;
    }
    for (const char* bad : { "Zg=", "Zg", "Z===", "=Zg=", "Zg==Zg==", "Zm9v!A==", "Zm=v" })
        EXPECT_FALSE(Base64::decode(bad)) << bad;
}
