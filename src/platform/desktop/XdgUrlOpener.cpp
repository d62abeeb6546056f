/*
 * Hands http, https, mailto and file URLs to xdg-open as a detached process, and offers them only
 * while xdg-open is on the PATH.
 */
#include "platform/desktop/XdgUrlOpener.h"

#include "platform/base/MainQueue.h"
#include "platform/base/Url.h"
#include "platform/desktop/Process.h"

namespace desktop {

bool XdgUrlOpener::canOpenURL(const platform::Url& url)
{
    const auto& scheme = url.scheme();
    bool known = scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "file";
    return known && Process::isOnPath("xdg-open");
}

void XdgUrlOpener::openURL(const platform::Url& url, Completion completion)
{
    bool opened = canOpenURL(url) && Process::spawnDetached({"xdg-open", url.absoluteString()});
    // The completion runs later on the main queue, even when opening was refused.
    if (completion)
        platform::MainQueue::main().async([completion = std::move(completion), opened] { completion(opened); });
}

}  // namespace desktop
