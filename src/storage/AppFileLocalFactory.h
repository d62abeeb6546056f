#pragma once

#include "storage/AppFileFactory.h"

namespace orvanta {

// The device needs no sign-in: authentication succeeds on the next turn of the
// main queue and logging out does nothing.
class AppFileLocalFactory final : public AppFileFactory {
public:
    std::shared_ptr<AppFile> root() override;
    void authenticateFromVc(std::shared_ptr<ui::ViewController> viewController, AuthenticateCompletion completion) override;
    void logOut() override { }
};

}  // namespace orvanta
