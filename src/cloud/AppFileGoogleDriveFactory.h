#pragma once

#include "storage/AppFileFactory.h"

namespace orvanta {

// The Google Drive storage kind's class operations. Sign-in goes through the
// application delegate's Google sign-in glue, which sets the Drive service's
// authorizer when it succeeds.
class AppFileGoogleDriveFactory final : public AppFileFactory {
public:
    std::shared_ptr<AppFile> root() override;
    void authenticateFromVc(std::shared_ptr<ui::ViewController> viewController, AuthenticateCompletion completion) override;
    void logOut() override;
};

}  // namespace orvanta
