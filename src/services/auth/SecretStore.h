#pragma once

#include "services/auth/MemorySecretBackend.h"
#include "services/auth/SecretBackend.h"

#include <memory>
#include <optional>
#include <string>

namespace services::auth {

// Keeps secrets (OAuth tokens) by service and account in the desktop's secret
// service, never in a file. When there is no secret service (no session bus, as
// on a headless machine) or it fails, the store keeps secrets in memory for the
// rest of the process instead: sign-ins then last until the program ends, and
// nothing is written anywhere.
//
// Main thread only. Secrets are never written to a log or an error text.
class SecretStore {
public:
    // primary may be null: memory only.
    explicit SecretStore(std::shared_ptr<SecretBackend> primary);

    // The store of the running program: the desktop's secret service when a
    // session bus exists. With ORVANTA_HOME set (tests, demos in a folder of
    // their own) it keeps to memory so the user's keyring is left alone, unless
    // ORVANTA_SECRET_SERVICE=1 asks for the real one.
    static SecretStore& shared();

    // Whether the secret is kept (in the secret service or, after a fallback,
    // in memory).
    bool store(const std::string& service, const std::string& account, const std::string& secret);
    std::optional<std::string> load(const std::string& service, const std::string& account);
    void remove(const std::string& service, const std::string& account);

    // Whether secrets outlast the process.
    bool isPersistent() const { return primary_ != nullptr; }
    const char* backendName() const { return primary_ ? primary_->name() : memory_.name(); }

private:
    void fallBack();

    std::shared_ptr<SecretBackend> primary_;
    MemorySecretBackend memory_;
};

}  // namespace services::auth
