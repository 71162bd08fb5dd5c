/*
 * Checks what deleting everything does to a settings store paired with a credential store. Each
 * test keeps shared pointers to both parts and hands them to the combined object, so it can act
 * through the combination and then inspect each part directly. Together they fix the rule for a
 * full delete: both parts end up empty, but the settings survive when the secrets could not be
 * erased.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/credentials/memory_credential_store.h"
#include "platform/credentials/settings_with_secrets.h"
#include "platform/settings/memory_settings.h"

namespace {

// A store whose erase_all always fails, as a locked secret service would.
class LockedStore : public platform::MemoryCredentialStore {
public:
    base::Status erase_all() override { return base::make_error(base::ErrorKind::Io, "store is locked"); }
};

TEST(SettingsWithSecrets, DeleteAllAlsoErasesTheSecrets) {
    auto settings = std::make_shared<platform::MemorySettings>();
    auto secrets = std::make_shared<platform::MemoryCredentialStore>();
    platform::SettingsWithSecrets stored(settings, secrets);

    ASSERT_TRUE(stored.set_string("user_name", "ana").ok());
    ASSERT_TRUE(secrets->store("user_password", "s3cret").ok());
    EXPECT_EQ(stored.get_string("user_name"), "ana");

    ASSERT_TRUE(stored.delete_all().ok());
    EXPECT_FALSE(settings->has("user_name"));
    // The result wraps an optional: ok without a value means the secret is absent, while a failed
    // load would only mean that the store could not answer.
    auto password = secrets->load("user_password");
    ASSERT_TRUE(password.ok());
    EXPECT_FALSE(password->has_value());
}

TEST(SettingsWithSecrets, AFailedSecretEraseKeepsTheSettings) {
    auto settings = std::make_shared<platform::MemorySettings>();
    auto secrets = std::make_shared<LockedStore>();
    platform::SettingsWithSecrets stored(settings, secrets);
    ASSERT_TRUE(stored.set_int("Remember_Me", 1).ok());

    base::Status result = stored.delete_all();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().reason, "store is locked");
    EXPECT_EQ(settings->get_int("Remember_Me"), 1);
}

}  // namespace
