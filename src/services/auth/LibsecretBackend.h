#pragma once

#include "services/auth/SecretBackend.h"

namespace services::auth {

// The desktop's secret service (GNOME Keyring, KWallet and others) over
// libsecret. Items carry the attributes "application" ("orvanta"), "service"
// and "account", and a label a person can recognize in the keyring's manager.
class LibsecretBackend : public SecretBackend {
public:
    // Whether a session bus is there to ask at all; without one every call
    // would fail (or try to start a bus), so callers skip the backend.
    static bool sessionBusExists();

    const char* name() const override { return "libsecret"; }
    Result store(const std::string& service, const std::string& account, const std::string& secret) override;
    std::optional<std::string> load(const std::string& service, const std::string& account, Result& result) override;
    Result remove(const std::string& service, const std::string& account) override;
};

}  // namespace services::auth
