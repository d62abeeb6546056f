/*
 * Provides a test base that points VEXOLib's backend factory at one ScriptedBackend and builds a
 * library on a temporary folder. It also makes a FakeFileState over a working copy that holds
 * "hello". open scripts the backend for that copy and then makes the session, and run drains the
 * main queue until idle.
 */
#pragma once

#include "vexo/FakeFileState.h"

#include "vexo/ScriptedBackend.h"
#include "vexo/VEXODocSession.h"
#include "vexo/VEXODocumentSettings.h"
#include "vexo/VEXOLib.h"

#include "platform/base/MainQueue.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace vexo::test {

// A library on a scripted backend and a working copy in a temporary folder.
class SessionFixture : public testing::Test {
protected:
    SessionFixture()
    {
        // The factory is set through a static call and captures this fixture's backend, so each
        // document the library opens reaches the same scripted object.
        VEXOLib::setBackendFactory([backend = backend](const TULKSettings&) { return backend; });
        TULKSettings settings;
        settings.setTemporaryPath(folder.path());
        lib = std::make_shared<VEXOLib>(settings);
        std::ofstream(workingCopy) << "hello";
        fileState = std::make_shared<FakeFileState>(workingCopy);
    }

    // Resetting the factory keeps later tests from reaching this test's scripted backend.
    ~SessionFixture() override { VEXOLib::setBackendFactory(VEXOLib::libreOfficeKitFactory()); }

    std::shared_ptr<VEXODocSession> open(ScriptedDocumentScript script = {})
    {
        // The script is stored before the session is made, so it is in place when the session asks
        // the backend for the working copy.
        backend->script(workingCopy, std::move(script));
        return VEXODocSession::sessionForFileState(fileState, lib, std::make_shared<VEXODocumentSettings>());
    }

    static void run() { platform::MainQueue::main().runUntilIdle(); }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members start in declaration order, so folder exists before workingCopy names a file inside
    // it.
    orvanta::test::TemporaryFolder folder;
    std::string workingCopy = folder.file("Working.docx");
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    std::shared_ptr<VEXOLib> lib;
    std::shared_ptr<FakeFileState> fileState;
};

}  // namespace vexo::test
