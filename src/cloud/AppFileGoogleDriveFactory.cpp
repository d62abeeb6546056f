#include "cloud/AppFileGoogleDriveFactory.h"

#include "app/AppDelegate.h"
#include "cloud/AppFileGoogleDrive.h"

#include "platform/base/MainQueue.h"
#include "services/google/DriveService.h"
#include "services/google/GoogleSignIn.h"

#include <cerrno>

namespace orvanta {

std::shared_ptr<AppFile> AppFileGoogleDriveFactory::root()
{
    return AppFileGoogleDrive::root();
}

void AppFileGoogleDriveFactory::authenticateFromVc(std::shared_ptr<ui::ViewController> viewController,
    AuthenticateCompletion completion)
{
    auto service = AppFileGoogleDrive::service();
    if (service && service->canAuthorize()) {
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    auto app = AppFileGoogleDrive::app();
    if (!app) {
        // With no delegate of ours no sign-in can run; the caller still gets its answer.
        platform::MainQueue::main().async([completion = std::move(completion)] { completion(platform::Error::posix(EACCES)); });
        return;
    }
    // The delegate keeps the block in place of any earlier one.
    app->authenticateGoogleDriveFromVc(viewController,
        [completion = std::move(completion)](std::optional<platform::Error> error) { completion(error); });
}

void AppFileGoogleDriveFactory::logOut()
{
    services::google::GoogleSignIn::sharedInstance().signOut();
    if (auto service = AppFileGoogleDrive::service())
        service->setAuthorizer(nullptr);
}

}  // namespace orvanta
