#pragma once

#include "vexo/VEXODocSession.h"
#include "vexo/VEXOLib.h"

#include "platform/base/MainQueue.h"

#include <fstream>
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

// A three-page .docx of plain lines, written by the office from a text file.
inline std::string makeDocx(const std::shared_ptr<vexo::VEXOLib>& lib, const std::string& folder, const std::string& name)
{
    auto text = folder + "/" + name + ".txt";
    std::ofstream out(text);
    for (int line = 0; line < 150; ++line)
        out << "Line " << line << " of the benchmark document, long enough to be a line.\n";
    out.close();
    auto docx = folder + "/" + name + ".docx";
    auto session = openLoaded(lib, text);
    bool saved = false;
    session->saveTo(docx, [&](int, int) { saved = true; });
    platform::MainQueue::main().runUntil([&] { return saved; }, 120);
    session->close();
    return docx;
}
