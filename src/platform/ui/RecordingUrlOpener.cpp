#include "platform/ui/RecordingUrlOpener.h"

#include "platform/base/MainQueue.h"

namespace ui {

bool RecordingUrlOpener::canOpenURL(const platform::Url& url)
{
    return schemes_.count(url.scheme()) > 0;
}

void RecordingUrlOpener::openURL(const platform::Url& url, Completion completion)
{
    bool ok = canOpenURL(url);
    if (ok)
        opened_.push_back(url);
    if (completion)
        platform::MainQueue::main().async([completion = std::move(completion), ok] { completion(ok); });
}

}  // namespace ui
