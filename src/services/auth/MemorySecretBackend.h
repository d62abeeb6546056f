#pragma once

#include "services/auth/SecretBackend.h"

#include <map>
#include <mutex>
#include <utility>

namespace services::auth {

// Secrets for the life of the process only: what is left when the desktop has
// no secret service, and what tests use.
class MemorySecretBackend : public SecretBackend {
public:
    const char* name() const override { return "memory"; }
    Result store(const std::string& service, const std::string& account, const std::string& secret) override;
    std::optional<std::string> load(const std::string& service, const std::string& account, Result& result) override;
    Result remove(const std::string& service, const std::string& account) override;

    std::size_t count() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

}  // namespace services::auth
