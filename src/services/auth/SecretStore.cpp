#include "services/auth/SecretStore.h"

#include "services/auth/LibsecretBackend.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace services::auth {

namespace {

bool wantsSecretService()
{
    const char* home = std::getenv("ORVANTA_HOME");
    if (!home || !*home)
        return true;
    const char* explicitly = std::getenv("ORVANTA_SECRET_SERVICE");
    return explicitly && std::string_view(explicitly) == "1";
}

}  // namespace

SecretStore::SecretStore(std::shared_ptr<SecretBackend> primary)
    : primary_(std::move(primary))
{
}

SecretStore& SecretStore::shared()
{
    static SecretStore store(wantsSecretService() && LibsecretBackend::sessionBusExists()
            ? std::make_shared<LibsecretBackend>()
            : nullptr);
    return store;
}

void SecretStore::fallBack()
{
    primary_.reset();
    std::cerr << "orvanta: the desktop's secret service is not available; "
                 "sign-ins are kept until the program ends\n";
}

bool SecretStore::store(const std::string& service, const std::string& account, const std::string& secret)
{
    if (primary_ && primary_->store(service, account, secret) == SecretBackend::Result::Done)
        return true;
    if (primary_)
        fallBack();
    return memory_.store(service, account, secret) == SecretBackend::Result::Done;
}

std::optional<std::string> SecretStore::load(const std::string& service, const std::string& account)
{
    SecretBackend::Result result = SecretBackend::Result::Done;
    if (primary_) {
        auto secret = primary_->load(service, account, result);
        if (result == SecretBackend::Result::Done)
            return secret;
        fallBack();
    }
    return memory_.load(service, account, result);
}

void SecretStore::remove(const std::string& service, const std::string& account)
{
    memory_.remove(service, account);
    if (primary_ && primary_->remove(service, account) == SecretBackend::Result::Failed)
        fallBack();
}

}  // namespace services::auth
