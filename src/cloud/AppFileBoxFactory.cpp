/*
 * Sends the Box storage kind's root, sign-in and sign-out to AppFileBox and the shared Box client.
 */
#include "cloud/AppFileBoxFactory.h"

#include "cloud/AppFileBox.h"

#include "services/box/BoxClient.h"

namespace orvanta {

std::shared_ptr<AppFile> AppFileBoxFactory::root()
{
    return AppFileBox::root();
}

void AppFileBoxFactory::authenticateFromVc(std::shared_ptr<ui::ViewController>, AuthenticateCompletion completion)
{
    // The client's optional error reaches the caller just as it came.
    services::box::BoxClient::shared().authenticate(
        [completion = std::move(completion)](std::optional<platform::Error> error) { completion(error); });
}

void AppFileBoxFactory::logOut()
{
    services::box::BoxClient::shared().logOutAll();
}

}  // namespace orvanta
