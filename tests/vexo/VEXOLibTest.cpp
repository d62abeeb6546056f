#include "vexo/VEXOLib.h"

#include "vexo/ScriptedBackend.h"

#include "platform/base/Exception.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

class VEXOLibTest : public testing::Test {
protected:
    ~VEXOLibTest() override { VEXOLib::setBackendFactory(VEXOLib::libreOfficeKitFactory()); }
};

TEST_F(VEXOLibTest, UsesTheInstalledBackendAndKeepsTheTemporaryPath)
{
    auto backend = std::make_shared<ScriptedBackend>();
    std::string seenPath;
    VEXOLib::setBackendFactory([&](const TULKSettings& settings) {
        seenPath = settings.temporaryPath();
        return backend;
    });
    TULKSettings settings;
    settings.setTemporaryPath("/tmp/somewhere/VEXOLib");
    VEXOLib lib(settings);
    EXPECT_EQ(lib.backend(), backend);
    EXPECT_EQ(lib.temporaryPath(), "/tmp/somewhere/VEXOLib");
    EXPECT_EQ(seenPath, "/tmp/somewhere/VEXOLib");
}

TEST_F(VEXOLibTest, ThrowsANamedExceptionWhenNoEngineStarts)
{
    VEXOLib::setBackendFactory([](const TULKSettings&) -> std::shared_ptr<Backend> {
        throw platform::Exception("VEXOLibException", "LibreOffice could not be started.");
    });
    try {
        VEXOLib lib { TULKSettings {} };
        FAIL() << "no exception";
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "VEXOLibException");
        EXPECT_EQ(exception.reason(), "LibreOffice could not be started.");
    }
    VEXOLib::setBackendFactory([](const TULKSettings&) { return std::shared_ptr<Backend>(); });
    EXPECT_THROW(VEXOLib { TULKSettings {} }, platform::Exception);
}

}  // namespace
}  // namespace vexo
