#include "storage/AppFileLocalFactory.h"

#include "storage/AppFileLocal.h"

#include "platform/base/MainQueue.h"

namespace orvanta {

std::shared_ptr<AppFile> AppFileLocalFactory::root()
{
    return AppFileLocal::documentFilePath("");
}

void AppFileLocalFactory::authenticateFromVc(std::shared_ptr<ui::ViewController>, AuthenticateCompletion completion)
{
    platform::MainQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
}

}  // namespace orvanta
