// The same rules for the SQLite store and the in-memory fake, so tests that
// use the fake hold for the real thing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/settings/memory_settings.h"
#include "platform/settings/sqlite_settings.h"
#include "support/temp_folder.h"

namespace {

// Runs one set of checks against both settings stores. SetUp builds the store named by the test
// parameter and keeps it as a platform::Settings, so the test bodies work through the shared
// interface alone. Each test starts with a new store. The last test stands outside the suite
// because it needs set_fail_writes on MemorySettings itself.
enum class Backend { Sqlite, Memory };

class SettingsContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Memory) {
            settings_ = std::make_unique<platform::MemorySettings>();
            return;
        }
        auto opened = platform::SqliteSettings::open(folder_ / "settings.sqlite3");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a null settings_ is not
        // used.
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        settings_ = std::move(*opened);
    }

    // Declared before settings_, so the store is destroyed before the folder that holds its file.
    test_support::TempFolder folder_;
    std::unique_ptr<platform::Settings> settings_;
};

TEST_P(SettingsContract, TypedValuesWithDefaults) {
    platform::Settings& s = *settings_;
    EXPECT_FALSE(s.has("Remember_Me"));
    EXPECT_EQ(s.get_int("Remember_Me"), 0);
    EXPECT_EQ(s.get_int("Remember_Me", 7), 7);
    EXPECT_EQ(s.get_string("user_name", "none"), "none");
    EXPECT_EQ(s.get_float("speed", 1.5f), 1.5f);

    ASSERT_TRUE(s.set_int("Remember_Me", 1).ok());
    ASSERT_TRUE(s.set_int("min", std::numeric_limits<int32_t>::min()).ok());
    ASSERT_TRUE(s.set_float("speed", 0.1f).ok());
    ASSERT_TRUE(s.set_string("Resolution for 3f2a", "2160*").ok());
    ASSERT_TRUE(s.set_string("", "empty key").ok());
    ASSERT_TRUE(s.set_string("empty value", "").ok());
    // The length is given because a plain literal would end at the zero byte and store only "a".
    ASSERT_TRUE(s.set_string("k\xc3\xa9y", std::string("a\0b", 3)).ok());

    EXPECT_TRUE(s.has("Remember_Me"));
    EXPECT_EQ(s.get_int("Remember_Me"), 1);
    EXPECT_EQ(s.get_int("min"), std::numeric_limits<int32_t>::min());
    // Compared exactly: 0.1f must come back as the same float, not a rounded one.
    EXPECT_EQ(s.get_float("speed"), 0.1f);
    EXPECT_EQ(s.get_string("Resolution for 3f2a"), "2160*");
    EXPECT_EQ(s.get_string(""), "empty key");
    EXPECT_TRUE(s.has("empty value"));
    // A stored empty string is a value, so the default "x" is not used.
    EXPECT_EQ(s.get_string("empty value", "x"), "");
    EXPECT_EQ(s.get_string("k\xc3\xa9y"), std::string("a\0b", 3));
}

TEST_P(SettingsContract, AnotherTypeReadsAsTheDefaultAndASetReplacesTheType) {
    platform::Settings& s = *settings_;
    ASSERT_TRUE(s.set_int("autologin", 1).ok());
    // The stored 1 is not converted to 1.0; a read of another type acts as if the key were absent.
    EXPECT_EQ(s.get_float("autologin", -1.0f), -1.0f);
    EXPECT_EQ(s.get_string("autologin", "d"), "d");
    ASSERT_TRUE(s.set_string("autologin", "1").ok());
    EXPECT_EQ(s.get_int("autologin", -1), -1);
    EXPECT_EQ(s.get_string("autologin"), "1");
}

TEST_P(SettingsContract, DeleteKeyAndDeleteAll) {
    platform::Settings& s = *settings_;
    ASSERT_TRUE(s.set_string("user_name", "ann").ok());
    ASSERT_TRUE(s.set_string("client_name", "acme").ok());
    ASSERT_TRUE(s.delete_key("user_name").ok());
    // Deleting a key that is not there counts as success.
    ASSERT_TRUE(s.delete_key("never stored").ok());
    EXPECT_FALSE(s.has("user_name"));
    EXPECT_TRUE(s.has("client_name"));
    ASSERT_TRUE(s.delete_all().ok());
    EXPECT_FALSE(s.has("client_name"));
    ASSERT_TRUE(s.set_int("after", 2).ok());
    EXPECT_EQ(s.get_int("after"), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, SettingsContract, ::testing::Values(Backend::Sqlite, Backend::Memory),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Memory"; });

TEST(MemorySettings, FailedWritesChangeNothing) {
    platform::MemorySettings settings;
    ASSERT_TRUE(settings.set_int("a", 1).ok());
    // From here both kinds of write must fail before touching the stored 1.
    settings.set_fail_writes(true);
    EXPECT_FALSE(settings.set_int("a", 2).ok());
    EXPECT_FALSE(settings.delete_all().ok());
    EXPECT_EQ(settings.get_int("a"), 1);
}

}  // namespace
