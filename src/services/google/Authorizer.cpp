/*
 * Base authorizer, which supplies no access token and no error.
 */
#include "services/google/Authorizer.h"

#include "platform/base/MainQueue.h"

namespace services::google {

void Authorizer::accessToken(TokenCompletion completion)
{
    platform::MainQueue::main().async([completion = std::move(completion)] { completion(std::nullopt, std::nullopt); });
}

}  // namespace services::google
