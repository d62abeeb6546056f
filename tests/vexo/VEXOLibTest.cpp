#include "vexo/VEXOLib.h"

#include "vexo/ScriptedBackend.h"

#include "platform/base/Exception.h"
#include "platform/base/MainQueue.h"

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

TEST_F(VEXOLibTest, EngineStartedAheadIsSharedAndWaitedForWithoutBlocking)
{
    auto backend = std::make_shared<ScriptedBackend>();
    backend->holdStart();
    int made = 0;
    VEXOLib::setBackendFactory([&](const TULKSettings&) {
        ++made;
        return backend;
    });
    auto& queue = platform::MainQueue::main();
    int started = 0;
    VEXOLib::whenEngineStarted([&] { ++started; });
    queue.runUntilIdle();
    EXPECT_EQ(started, 1) << "nothing to wait for before a start";

    VEXOLib::startEngine(TULKSettings {});
    VEXOLib::startEngine(TULKSettings {});
    VEXOLib::whenEngineStarted([&] { ++started; });
    VEXOLib lib { TULKSettings {} };
    EXPECT_EQ(lib.backend(), backend) << "a library made while the engine starts takes it as it is";
    EXPECT_EQ(made, 1);
    queue.runUntilIdle();
    EXPECT_EQ(started, 1);

    backend->finishStart(platform::Exception("VEXOLibException", "LibreOffice could not be started."));
    queue.runUntilIdle();
    EXPECT_EQ(started, 2);
    EXPECT_THROW(VEXOLib { TULKSettings {} }, platform::Exception) << "a failed start refuses later libraries";

    VEXOLib::setBackendFactory([](const TULKSettings&) { return std::make_shared<ScriptedBackend>(); });
    EXPECT_NE(VEXOLib { TULKSettings {} }.backend(), backend) << "a new factory forgets the old start";
}

}  // namespace
}  // namespace vexo
