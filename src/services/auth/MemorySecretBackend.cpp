/*
 * Keeps secrets in a map keyed by the (service, account) pair. Every call holds the one mutex, so
 * calls from different threads do not interleave.
 */
#include "services/auth/MemorySecretBackend.h"

namespace services::auth {

SecretBackend::Result MemorySecretBackend::store(
    const std::string& service, const std::string& account, const std::string& secret)
{
    std::lock_guard lock(mutex_);
    secrets_[{ service, account }] = secret;
    return Result::Done;
}

std::optional<std::string> MemorySecretBackend::load(
    const std::string& service, const std::string& account, Result& result)
{
    std::lock_guard lock(mutex_);
    result = Result::Done;
    auto it = secrets_.find({ service, account });
    // A missing pair gives no value but still reports Done, because absence is not a failure here.
    if (it == secrets_.end())
        return std::nullopt;
    return it->second;
}

SecretBackend::Result MemorySecretBackend::remove(const std::string& service, const std::string& account)
{
    std::lock_guard lock(mutex_);
    // Erasing a pair that was never stored is no error and still returns Done.
    secrets_.erase({ service, account });
    return Result::Done;
}

std::size_t MemorySecretBackend::count() const
{
    std::lock_guard lock(mutex_);
    return secrets_.size();
}

}  // namespace services::auth
