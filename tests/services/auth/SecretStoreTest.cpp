/*
 * Tests SecretStore over ScriptedBackend, a MemorySecretBackend that counts its calls and can be
 * switched to fail every one of them. Secrets are keyed by service and account, storing again
 * replaces the old value, and removing a missing key does no harm. When the backend fails, the
 * store keeps secrets in its own memory for the process and stops calling the backend. The shared
 * store is checked to use the memory backend while a test home is set.
 */
#include "services/auth/SecretStore.h"

#include <gtest/gtest.h>

namespace services::auth {
namespace {

// A secret service that works until told to fail, counting its calls.
class ScriptedBackend : public MemorySecretBackend {
public:
    const char* name() const override { return "scripted"; }
    Result store(const std::string& service, const std::string& account, const std::string& secret) override
    {
        ++calls;
        // While failing, nothing reaches the memory base, so only the store's own memory can hold
        // the secret.
        return failing ? Result::Failed : MemorySecretBackend::store(service, account, secret);
    }
    std::optional<std::string> load(const std::string& service, const std::string& account, Result& result) override
    {
        ++calls;
        if (!failing)
            return MemorySecretBackend::load(service, account, result);
        // load reports failure through the out parameter and returns nothing.
        result = Result::Failed;
        return std::nullopt;
    }
    Result remove(const std::string& service, const std::string& account) override
    {
        ++calls;
        return failing ? Result::Failed : MemorySecretBackend::remove(service, account);
    }

    bool failing = false;
    int calls = 0;
};

TEST(SecretStoreTest, KeepsSecretsByServiceAndAccountInTheSecretService)
{
    auto backend = std::make_shared<ScriptedBackend>();
    SecretStore store(backend);

    EXPECT_TRUE(store.store("dropbox", "default", "one"));
    EXPECT_TRUE(store.store("dropbox", "other", "two"));
    EXPECT_TRUE(store.store("box", "default", "three"));
    EXPECT_TRUE(store.store("dropbox", "default", "four"));

    EXPECT_EQ(store.load("dropbox", "default"), "four");
    EXPECT_EQ(store.load("dropbox", "other"), "two");
    EXPECT_EQ(store.load("box", "default"), "three");
    EXPECT_EQ(store.load("google", "default"), std::nullopt);
    // Four stores over three distinct keys: the fourth replaces the first, so the backend holds
    // three entries.
    EXPECT_EQ(backend->count(), 3u);

    store.remove("dropbox", "default");
    // Removing twice must neither fail nor touch the other account.
    store.remove("dropbox", "default");
    EXPECT_EQ(store.load("dropbox", "default"), std::nullopt);
    EXPECT_EQ(store.load("dropbox", "other"), "two");
    EXPECT_TRUE(store.isPersistent());
    EXPECT_STREQ(store.backendName(), "scripted");
}

TEST(SecretStoreTest, AFailingSecretServiceLeavesSecretsInMemoryForTheProcess)
{
    auto backend = std::make_shared<ScriptedBackend>();
    backend->failing = true;
    SecretStore store(backend);

    EXPECT_TRUE(store.store("google", "default", "token"));
    // After the first failure the store reports itself not persistent and serves the secret from
    // memory.
    EXPECT_FALSE(store.isPersistent());
    EXPECT_EQ(store.load("google", "default"), "token");
    const int callsAfterFallback = backend->calls;
    store.remove("google", "default");
    EXPECT_EQ(store.load("google", "default"), std::nullopt);
    // The unchanged call count shows that remove and load no longer reach the backend.
    EXPECT_EQ(backend->calls, callsAfterFallback);
    EXPECT_EQ(backend->count(), 0u);
}

TEST(SecretStoreTest, TheSharedStoreLeavesTheUsersKeyringAloneUnderATestHome)
{
    ASSERT_NE(std::getenv("ORVANTA_HOME"), nullptr);
    EXPECT_FALSE(SecretStore::shared().isPersistent());
    EXPECT_STREQ(SecretStore::shared().backendName(), "memory");
}

}  // namespace
}  // namespace services::auth
