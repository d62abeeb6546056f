#pragma once

#include <optional>
#include <string>

namespace services::auth {

// Where secrets live, keyed by a service name and an account within it.
// Calls may fail (no secret service, a locked keyring); a failure is reported
// as such and never as "no secret", so a caller can tell the two apart.
class SecretBackend {
public:
    enum class Result { Done, Failed };

    virtual ~SecretBackend() = default;

    virtual const char* name() const = 0;
    virtual Result store(const std::string& service, const std::string& account, const std::string& secret) = 0;
    // Nothing and Done when there is no such secret.
    virtual std::optional<std::string> load(const std::string& service, const std::string& account, Result& result) = 0;
    // Done also when there was nothing to remove.
    virtual Result remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace services::auth
