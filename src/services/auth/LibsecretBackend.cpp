/*
 * Stores, looks up and removes secrets in the desktop's secret service through libsecret's
 * synchronous calls. Every call uses one schema with the same three attributes: application is
 * always "orvanta", and service and account come from the caller. Because of this, the item store
 * writes is the one load and remove find. Any GError becomes Result::Failed through failed().
 */
#include "services/auth/LibsecretBackend.h"

#include <libsecret/secret.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace services::auth {

namespace {

// Built once and shared by every call. The entry with a null name ends the attribute list. The
// flags leave out SECRET_SCHEMA_DONT_MATCH_NAME, so lookups and clears also match on the schema
// name.
const SecretSchema* schema()
{
    static const SecretSchema value = {
        "org.orvanta.Orvanta.Secret",
        SECRET_SCHEMA_NONE,
        {
            { "application", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

// Errors are dropped without their text: it may quote the item.
bool failed(GError* error)
{
    if (!error)
        return false;
    g_error_free(error);
    return true;
}

}  // namespace

bool LibsecretBackend::sessionBusExists()
{
    // A bus counts as present when DBUS_SESSION_BUS_ADDRESS is non-empty, or else when
    // $XDG_RUNTIME_DIR/bus exists and is a socket.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

SecretBackend::Result LibsecretBackend::store(
    const std::string& service, const std::string& account, const std::string& secret)
{
    const std::string label = "Orvanta: " + service + " (" + account + ")";
    GError* error = nullptr;
    gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
        nullptr, &error, "application", "orvanta", "service", service.c_str(), "account", account.c_str(), nullptr);
    return failed(error) || !stored ? Result::Failed : Result::Done;
}

std::optional<std::string> LibsecretBackend::load(
    const std::string& service, const std::string& account, Result& result)
{
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "application", "orvanta", "service",
        service.c_str(), "account", account.c_str(), nullptr);
    if (failed(error)) {
        result = Result::Failed;
        return std::nullopt;
    }
    result = Result::Done;
    // No error and no item gives Done with nothing, so a caller can tell an absent secret from a
    // failed lookup.
    if (!found)
        return std::nullopt;
    std::string secret(found);
    // The password is copied first because secret_password_free wipes the buffer as it frees it.
    secret_password_free(found);
    return secret;
}

SecretBackend::Result LibsecretBackend::remove(const std::string& service, const std::string& account)
{
    GError* error = nullptr;
    // The return value, which says whether anything was removed, is ignored, so clearing an absent
    // item still gives Done.
    secret_password_clear_sync(schema(), nullptr, &error, "application", "orvanta", "service", service.c_str(),
        "account", account.c_str(), nullptr);
    return failed(error) ? Result::Failed : Result::Done;
}

}  // namespace services::auth
