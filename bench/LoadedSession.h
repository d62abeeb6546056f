#pragma once

#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include "platform/base/MainQueue.h"

#include <memory>
#include <string>

#include "PlainFileState.h"

// A session of the document at `path`, once its pages are loaded (at most
// two minutes) on the real-clock main queue.
inline std::shared_ptr<vexo::VEXODocSession> openLoaded(const std::shared_ptr<vexo::VEXOLib>& lib, const std::string& path)
{
    auto session = vexo::VEXODocSession::sessionForFileState(std::make_shared<PlainFileState>(path), lib, nullptr);
    platform::MainQueue::main().runUntil([&] { return session->loadingComplete(); }, 120);
    return session;
}
