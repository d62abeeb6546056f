#pragma once

#include "storage/AppFileFactory.h"

namespace orvanta {

// The Dropbox storage kind's class operations. Sign-in goes through the
// browser; its outcome comes back as an incoming URL, which the application
// delegate turns into a call of the completion stored with it.
class AppFileDropboxFactory final : public AppFileFactory {
public:
    std::shared_ptr<AppFile> root() override;
    void authenticateFromVc(std::shared_ptr<ui::ViewController> viewController, AuthenticateCompletion completion) override;
    void logOut() override;
};

}  // namespace orvanta
