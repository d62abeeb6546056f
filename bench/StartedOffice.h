#pragma once

#include "vexo/Backend.h"
#include "vexo/VEXOLib.h"

#include "platform/base/Exception.h"
#include "platform/base/MainQueue.h"

#include <cstdio>
#include <memory>
#include <string>

// The engine library with its office started, its scratch files in
// `temporaryPath`; null (with the reason on standard error) when the office
// cannot be had. The library returns at once and the office starts on the
// engine thread, so this waits for its report on the real-clock main queue.
inline std::shared_ptr<vexo::VEXOLib> startedOffice(const std::string& temporaryPath)
{
    vexo::TULKSettings settings;
    settings.setTemporaryPath(temporaryPath);
    std::shared_ptr<vexo::VEXOLib> lib;
    try {
        lib = std::make_shared<vexo::VEXOLib>(settings);
    } catch (const platform::Exception& failure) {
        std::fprintf(stderr, "%s: %s\n", failure.name().c_str(), failure.reason().c_str());
        return nullptr;
    }
    bool started = false;
    lib->backend()->whenStarted([&started] { started = true; });
    platform::MainQueue::main().runUntil([&started] { return started; }, 120);
    return lib;
}
