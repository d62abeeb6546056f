#pragma once

#include "storage/AppFileFactory.h"

namespace orvanta {

// The Box storage kind's class operations. The Box client shows its own
// sign-in and reports straight back, so the view controller goes unused.
class AppFileBoxFactory final : public AppFileFactory {
public:
    std::shared_ptr<AppFile> root() override;
    void authenticateFromVc(std::shared_ptr<ui::ViewController> viewController, AuthenticateCompletion completion) override;
    void logOut() override;
};

}  // namespace orvanta
