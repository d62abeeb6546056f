#include "vexo/LokProfile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

// The version is the value the settings give, not the declaration of the
// setting that comes first in the file; anything else names no version.
TEST(LokProfileTest, ReadsTheOfficeVersionFromItsSettings)
{
    const std::string declaration = R"(<prop oor:name="ooSetupVersion" oor:type="xs:string" oor:nillable="false">
          <value/>
        </prop>)";
    struct Case {
        std::string settings;
        std::optional<std::string> version;
    };
    const std::vector<Case> cases {
        { declaration + R"(<prop oor:name="ooSetupVersion">
         <value>7.4</value>       </prop>)", "7.4" },
        { R"(<prop oor:name="ooSetupVersion"><value>24.2</value></prop>)", "24.2" },
        { declaration, std::nullopt },
        { R"(<prop oor:name="ooSetupVersion"><value/></prop>)", std::nullopt },
        { R"(<prop oor:name="ooSetupVersion"><value>7.4"/><x></value></prop>)", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(LokProfile::officeVersion(c.settings), c.version);
    }
}

}  // namespace
}  // namespace vexo::test
