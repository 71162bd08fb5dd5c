/*
 * Exercises the credential stores through store, load and the erase calls, and for the file-backed
 * one also alters the key and secrets files on disk between calls. A load returns a result around
 * an optional, so the tests keep three outcomes apart: an error, an unknown name and a secret.
 * Each test that needs a folder makes its own TempFolder. The umask and the environment belong to
 * the whole process, so the tests that change them put them back before their first fatal
 * assertion.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/credentials/file_credential_store.h"
#include "platform/credentials/memory_credential_store.h"
#include "platform/files/file_system.h"
#include "support/temp_folder.h"

namespace {

using test_support::TempFolder;

// A failed open marks the test as failed and gives null instead of moving from a result that holds
// no store.
std::unique_ptr<platform::FileCredentialStore> open_store(const std::string& folder) {
    auto store = platform::FileCredentialStore::open(folder);
    EXPECT_TRUE(store.ok());
    return store.ok() ? std::move(*store) : nullptr;
}

// Keeps only the nine permission bits, so a regular file's 0100600 compares equal to 0600.
unsigned mode_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// Compares raw bytes, so a zero byte in the file does not end the search early.
bool contains_bytes(const std::vector<uint8_t>& haystack, std::string_view needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(FileCredentialStore, SecretsRoundTripAcrossInstancesAndAreErasable) {
    TempFolder folder;
    auto store = open_store(folder / "cfg");
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->load("user_password").value().has_value());
    ASSERT_TRUE(store->store("user_password", "hunter2").ok());
    // An empty secret is a real entry: it must load back as an empty string, not as an absent one.
    ASSERT_TRUE(store->store("other", "").ok());
    ASSERT_TRUE(store->store("user_password", "correct horse").ok());

    // A second instance on the same folder, while the first is still open, can know the secrets
    // only from disk.
    auto again = open_store(folder / "cfg");
    EXPECT_EQ(again->load("user_password").value(), std::optional<std::string>("correct horse"));
    EXPECT_EQ(again->load("other").value(), std::optional<std::string>(""));
    ASSERT_TRUE(again->erase("other").ok());
    // Erasing an unknown name counts as success.
    ASSERT_TRUE(again->erase("never stored").ok());
    // The first instance must notice what the second erased, so a load may not answer from an old
    // copy.
    EXPECT_FALSE(store->load("other").value().has_value());
    EXPECT_EQ(store->backend_name(), "file");

    // The key file goes along with the secrets, so the store after the wipe has to work without
    // either file.
    ASSERT_TRUE(store->erase_all().ok());
    EXPECT_FALSE(store->load("user_password").value().has_value());
    EXPECT_FALSE(platform::path_exists(store->secrets_path()));
    EXPECT_FALSE(platform::path_exists(store->key_path()));
    ASSERT_TRUE(store->store("user_password", "after wipe").ok());
    EXPECT_EQ(store->load("user_password").value(), std::optional<std::string>("after wipe"));
}

// Even under a permissive umask both files are the owner's alone, and neither
// holds the password's bytes.
TEST(FileCredentialStore, FilesAreMode0600AndHoldNoPlainPassword) {
    TempFolder folder;
    // With a umask of 0 no permission bits are masked off, so 0600 can come only from the mode the
    // store itself sets.
    const mode_t previous = ::umask(0);
    auto store = open_store(folder.path());
    const std::string password = "Pa55word-in-the-clear";
    const base::Status stored = store->store("user_password", password);
    ::umask(previous);
    ASSERT_TRUE(stored.ok()) << stored.error().describe();
    EXPECT_EQ(mode_of(store->key_path()), 0600u);
    EXPECT_EQ(mode_of(store->secrets_path()), 0600u);
    for (const std::string& path : {store->key_path(), store->secrets_path()}) {
        const std::vector<uint8_t> bytes = platform::read_bytes(path).value();
        EXPECT_FALSE(contains_bytes(bytes, password)) << path;
        EXPECT_FALSE(contains_bytes(bytes, "Pa55word")) << path;
        EXPECT_FALSE(contains_bytes(bytes, "user_password")) << path;  // names are sealed too
    }
    EXPECT_EQ(platform::list_folder(folder.path())->size(), 2u);  // no temporary files left
}

TEST(FileCredentialStore, TamperedOrForeignFilesAreRefusedAndThenReplaced) {
    TempFolder folder;
    auto store = open_store(folder / "a");
    ASSERT_TRUE(store->store("user_password", "secret").ok());
    std::vector<uint8_t> sealed = platform::read_bytes(store->secrets_path()).value();

    // Any flipped byte of the sealed part fails authentication.
    for (size_t at : {size_t{8}, size_t{20}, sealed.size() - 1}) {
        // Each round starts from the intact bytes, so exactly one bit differs from a valid file.
        std::vector<uint8_t> tampered = sealed;
        tampered[at] ^= 0x01;
        ASSERT_TRUE(platform::write_bytes_atomic(store->secrets_path(), tampered, 0600).ok());
        base::Result<std::optional<std::string>> loaded = store->load("user_password");
        ASSERT_FALSE(loaded.ok()) << "byte " << at;
        EXPECT_EQ(loaded.error().kind, base::ErrorKind::Malformed);
    }
    // A file cut short to 20 bytes must give an error, not an empty result.
    std::vector<uint8_t> cut(sealed.begin(), sealed.begin() + 20);
    ASSERT_TRUE(platform::write_bytes_atomic(store->secrets_path(), cut, 0600).ok());
    EXPECT_FALSE(store->load("user_password").ok());

    // Another installation's key cannot open this one's file.
    auto other = open_store(folder / "b");
    // This gives the second folder files of its own; then only its secrets file is swapped, so its
    // key meets data sealed under another one.
    ASSERT_TRUE(other->store("x", "y").ok());
    ASSERT_TRUE(platform::write_bytes_atomic(other->secrets_path(), sealed, 0600).ok());
    EXPECT_FALSE(other->load("user_password").ok());

    // Remembering the password again still works: the store starts afresh.
    ASSERT_TRUE(store->store("user_password", "new").ok());
    // The first store's file was still the 20-byte stub, so store() must replace a file that
    // load() refuses.
    EXPECT_EQ(store->load("user_password").value(), std::optional<std::string>("new"));
}

TEST(FileCredentialStore, AKeyOthersCanReadIsRefused) {
    TempFolder folder;
    auto store = open_store(folder.path());
    ASSERT_TRUE(store->store("user_password", "secret").ok());
    // 0644 lets group and others read the key. The same instance has already used it, so the
    // permissions must be checked again on load.
    ASSERT_EQ(::chmod(store->key_path().c_str(), 0644), 0);
    base::Result<std::optional<std::string>> loaded = store->load("user_password");
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().reason.find("readable by others"), std::string::npos);
    // A link in place of the key is not followed.
    std::filesystem::remove(store->key_path());
    // /dev/zero has no end, so following the link could read without stopping; the load must fail
    // instead.
    std::filesystem::create_symlink("/dev/zero", store->key_path());
    EXPECT_FALSE(store->load("user_password").ok());
}

TEST(CredentialStoreFactory, WithoutASessionBusTheFileStoreIsUsed) {
    TempFolder folder;
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied before unsetenv, since the pointer from getenv may not survive a change to the
    // environment.
    const std::string saved_value = saved ? saved : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto store = platform::open_credential_store(folder.path());
    // A variable that was unset at the start stays unset.
    if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_value.c_str(), 1);
    ASSERT_TRUE(store.ok());
    EXPECT_EQ((*store)->backend_name(), "file");
    ASSERT_TRUE((*store)->store("user_password", "p").ok());
    EXPECT_EQ((*store)->load("user_password").value(), std::optional<std::string>("p"));
}

// Covers the same contract without files: an unknown name is an empty success, and erase_all
// forgets what was stored.
TEST(MemoryCredentialStore, BehavesLikeTheRealStores) {
    platform::MemoryCredentialStore store;
    EXPECT_FALSE(store.load("user_password").value().has_value());
    ASSERT_TRUE(store.store("user_password", "p").ok());
    EXPECT_EQ(store.load("user_password").value(), std::optional<std::string>("p"));
    ASSERT_TRUE(store.erase_all().ok());
    EXPECT_FALSE(store.load("user_password").value().has_value());
}

}  // namespace
