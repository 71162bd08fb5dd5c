/*
 * Keeps all secrets in one AES-256-GCM file, with the random key in a second file beside it. Each
 * operation takes the mutex and decrypts the whole file into a map; a change then encrypts the
 * whole map again under a new nonce. The sealed file is the magic, the nonce, the ciphertext and
 * the tag, in that order. The plaintext is a count followed by length-prefixed names and secrets.
 * The key is created by the first write that has something to store, never by a read.
 */
#include "platform/credentials/file_credential_store.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/log.h"
#include "platform/files/file_system.h"

namespace platform {
namespace {

using base::ErrorKind;
using base::make_error;

constexpr size_t kKeyBytes = 32;    // AES-256
constexpr size_t kNonceBytes = 12;  // the GCM standard nonce
constexpr size_t kTagBytes = 16;
constexpr std::string_view kMagic = "V360CRD1";  // file format and version; also the authenticated data
constexpr uint64_t kFileLimit = 1024 * 1024;   // far above any real use

// Wipes a buffer that held a secret or the key when it goes away.
struct SecretBytes {
    std::vector<uint8_t> bytes;
    ~SecretBytes() {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

// The allocation can fail and leave null, so users test the pointer before the first EVP call.
// Freeing null is harmless.
struct CipherContext {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(context); }
};

// Writes the lowest byte first whatever the machine's byte order, so 258 becomes 02 01 00 00.
void append_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void append_text(std::vector<uint8_t>& out, std::string_view text) {
    append_u32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Reads what append_text wrote, never past the end.
class Reader {
public:
    // Keeps a reference, so the vector must outlive the reader and not change while it is read.
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool u32(uint32_t& value) {
        // at_ never passes the size, so the subtraction cannot wrap. Comparing with what is left
        // also avoids the overflow that at_ + size could have with a huge length.
        if (bytes_.size() - at_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return true;
    }
    bool text(std::string& value) {
        uint32_t size = 0;
        if (!u32(size) || bytes_.size() - at_ < size) return false;
        value.assign(reinterpret_cast<const char*>(bytes_.data() + at_), size);
        at_ += size;
        return true;
    }
    bool at_end() const { return at_ == bytes_.size(); }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

base::Error crypto_error(std::string_view what) { return make_error(ErrorKind::Internal, std::string(what)); }

}  // namespace

base::Result<std::unique_ptr<FileCredentialStore>> FileCredentialStore::open(const std::string& folder) {
    if (folder.empty()) return make_error(ErrorKind::InvalidArgument, "no folder for the credential store");
    // Makes the folder ahead of time because key() and write_secrets() place their files directly
    // in it.
    if (base::Status made = create_directories(folder); !made.ok()) return made.error();
    return std::unique_ptr<FileCredentialStore>(new FileCredentialStore(folder));
}

std::string FileCredentialStore::key_path() const { return folder_ + "/" + std::string(kCredentialKeyFileName); }
std::string FileCredentialStore::secrets_path() const { return folder_ + "/" + std::string(kCredentialFileName); }

// Returns the key, creating it if `create` is set and the file does not exist. Any other open
// error is reported and never leads to a new key, which would make the existing secrets
// unreadable.
base::Result<std::vector<uint8_t>> FileCredentialStore::key(bool create) const {
    const std::string path = key_path();
    // O_NOFOLLOW makes the open fail if the path is a symbolic link, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        // Made under a temporary name and linked into place, so that two
        // processes starting together agree on one key.
        SecretBytes fresh;
        fresh.bytes.resize(kKeyBytes);
        if (RAND_bytes(fresh.bytes.data(), static_cast<int>(kKeyBytes)) != 1)
            return crypto_error("no random bytes for the credential key");
        const std::string temporary = path + ".new-" + std::to_string(::getpid());
        ::unlink(temporary.c_str());
        if (base::Status written = write_bytes_atomic(temporary, fresh.bytes, kPrivateFileMode); !written.ok())
            return written.error();
        // Unlike a rename, link() does not replace an existing file. The process that comes second
        // gets EEXIST, drops its own key and reads the winner's below.
        const int linked = ::link(temporary.c_str(), path.c_str());
        // Saved at once, because the unlink that follows may overwrite errno.
        const int link_error = errno;
        ::unlink(temporary.c_str());
        if (linked != 0 && link_error != EEXIST)
            return make_error(ErrorKind::Io, "cannot store the credential key " + path + ": " + std::strerror(link_error));
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        const ErrorKind kind = errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Io;
        return make_error(kind, "cannot open the credential key " + path + ": " + std::strerror(errno));
    }
    struct stat info {};
    // Owner, mode and type are read from the open descriptor, so they describe the same file the
    // bytes come from even if the path changes meanwhile.
    const bool inspected = ::fstat(fd, &info) == 0;
    SecretBytes bytes;
    // One byte more than a key, so that a longer file shows: a 40-byte file yields 33 bytes and
    // fails the size check, where a 32-byte buffer would look right.
    bytes.bytes.resize(kKeyBytes + 1);
    const ssize_t got = inspected ? ::read(fd, bytes.bytes.data(), bytes.bytes.size()) : -1;
    ::close(fd);
    if (!inspected || !S_ISREG(info.st_mode))
        return make_error(ErrorKind::Io, "the credential key " + path + " is not a regular file");
    // A key others can read protects nothing: refuse it rather than use it.
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return make_error(ErrorKind::Io, "the credential key " + path + " is readable by others");
    if (got != static_cast<ssize_t>(kKeyBytes))
        return make_error(ErrorKind::Malformed, "the credential key " + path + " has the wrong size");
    bytes.bytes.resize(kKeyBytes);
    // Hands out a copy while the local buffer is wiped. Callers move the result into a SecretBytes
    // so that theirs is wiped too.
    return std::vector<uint8_t>(bytes.bytes);
}

base::Result<FileCredentialStore::Secrets> FileCredentialStore::read_secrets() const {
    const std::string path = secrets_path();
    // No file means nothing has been stored yet, which is an empty map and not an error.
    if (!path_exists(path)) return Secrets{};
    base::Result<std::vector<uint8_t>> file = read_bytes(path, kFileLimit);
    if (!file.ok()) return file.error();
    const std::vector<uint8_t>& sealed = *file;
    // At least 8 + 12 + 16 = 36 bytes are needed. This check also keeps the cipher_size
    // subtraction below from wrapping.
    if (sealed.size() < kMagic.size() + kNonceBytes + kTagBytes ||
        std::memcmp(sealed.data(), kMagic.data(), kMagic.size()) != 0)
        return make_error(ErrorKind::Malformed, "the credential file " + path + " is not ours");
    // Asks for the existing key only: a fresh one could not decrypt this file.
    base::Result<std::vector<uint8_t>> key_bytes = key(false);
    if (!key_bytes.ok()) return key_bytes.error();
    SecretBytes key_copy{std::move(*key_bytes)};

    const uint8_t* nonce = sealed.data() + kMagic.size();
    const uint8_t* cipher = nonce + kNonceBytes;
    // Whatever lies between the nonce and the tag. A 51-byte file holds 51 - 8 - 12 - 16 = 15
    // bytes of ciphertext.
    const size_t cipher_size = sealed.size() - kMagic.size() - kNonceBytes - kTagBytes;
    const uint8_t* tag = cipher + cipher_size;

    CipherContext context;
    SecretBytes plain;
    plain.bytes.resize(cipher_size + 16);
    int length = 0;
    int final_length = 0;
    // The order matters: cipher, nonce length, key with nonce, authenticated data, ciphertext,
    // then the expected tag. The null output marks the magic as data that is authenticated but not
    // decrypted; its length is overwritten by the ciphertext call.
    if (context.context == nullptr ||
        EVP_DecryptInit_ex(context.context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.context, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.context, nullptr, nullptr, key_copy.bytes.data(), nonce) != 1 ||
        EVP_DecryptUpdate(context.context, nullptr, &length, reinterpret_cast<const uint8_t*>(kMagic.data()),
                          static_cast<int>(kMagic.size())) != 1 ||
        EVP_DecryptUpdate(context.context, plain.bytes.data(), &length, cipher, static_cast<int>(cipher_size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.context, EVP_CTRL_GCM_SET_TAG, kTagBytes, const_cast<uint8_t*>(tag)) != 1)
        return crypto_error("cannot decrypt the credential file");
    // The tag is compared here, so nothing in `plain` may be used earlier. A wrong key and a
    // changed file both end in this error.
    if (EVP_DecryptFinal_ex(context.context, plain.bytes.data() + length, &final_length) != 1)
        return make_error(ErrorKind::Malformed, "the credential file " + path + " fails its authentication");
    plain.bytes.resize(static_cast<size_t>(length + final_length));

    Reader reader(plain.bytes);
    uint32_t count = 0;
    Secrets secrets;
    if (!reader.u32(count)) return make_error(ErrorKind::Malformed, "the credential file " + path + " is cut short");
    // The count is not used to reserve memory. One that is too large simply runs into the end of
    // the data and is reported as cut short.
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        std::string secret;
        if (!reader.text(name) || !reader.text(secret))
            return make_error(ErrorKind::Malformed, "the credential file " + path + " is cut short");
        secrets.insert_or_assign(std::move(name), std::move(secret));
    }
    // Bytes left over mean the count and the contents disagree, so the file is refused instead of
    // being partly accepted.
    if (!reader.at_end()) return make_error(ErrorKind::Malformed, "the credential file " + path + " runs on");
    return secrets;
}

base::Status FileCredentialStore::write_secrets(const Secrets& secrets) const {
    // An empty map is stored as no file at all, matching how read_secrets() treats a missing one.
    // The key file stays for later writes.
    if (secrets.empty()) {
        if (::unlink(secrets_path().c_str()) != 0 && errno != ENOENT)
            return make_error(ErrorKind::Io, "cannot delete " + secrets_path() + ": " + std::strerror(errno));
        return base::Status::success();
    }
    base::Result<std::vector<uint8_t>> key_bytes = key(true);
    if (!key_bytes.ok()) return key_bytes.error();
    SecretBytes key_copy{std::move(*key_bytes)};

    SecretBytes plain;
    append_u32(plain.bytes, static_cast<uint32_t>(secrets.size()));
    for (const auto& [name, secret] : secrets) {
        append_text(plain.bytes, name);
        append_text(plain.bytes, secret);
    }
    std::vector<uint8_t> sealed(kMagic.begin(), kMagic.end());
    sealed.resize(kMagic.size() + kNonceBytes);
    uint8_t* nonce = sealed.data() + kMagic.size();
    // A fresh random nonce for every write: with a 96-bit nonce and a handful
    // of writes per installation, a repeat is out of reach.
    if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) return crypto_error("no random bytes for a nonce");
    // Resizing may move the buffer, so `nonce` can no longer be used and the encryption call below
    // works out the address again. The 16 extra bytes are spare room for the cipher's output.
    sealed.resize(kMagic.size() + kNonceBytes + plain.bytes.size() + 16 + kTagBytes);
    uint8_t* cipher = sealed.data() + kMagic.size() + kNonceBytes;
    CipherContext context;
    int length = 0;
    int final_length = 0;
    if (context.context == nullptr ||
        EVP_EncryptInit_ex(context.context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.context, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.context, nullptr, nullptr, key_copy.bytes.data(),
                           sealed.data() + kMagic.size()) != 1 ||
        EVP_EncryptUpdate(context.context, nullptr, &length, reinterpret_cast<const uint8_t*>(kMagic.data()),
                          static_cast<int>(kMagic.size())) != 1 ||
        EVP_EncryptUpdate(context.context, cipher, &length, plain.bytes.data(),
                          static_cast<int>(plain.bytes.size())) != 1 ||
        EVP_EncryptFinal_ex(context.context, cipher + length, &final_length) != 1)
        return crypto_error("cannot encrypt the credentials");
    const size_t cipher_size = static_cast<size_t>(length + final_length);
    // The tag exists only after the final call and goes straight behind the ciphertext, where
    // read_secrets() looks for it.
    if (EVP_CIPHER_CTX_ctrl(context.context, EVP_CTRL_GCM_GET_TAG, kTagBytes, cipher + cipher_size) != 1)
        return crypto_error("cannot seal the credentials");
    // Cuts off the spare room. One entry with a 1-byte name and a 2-byte secret is 4 + 5 + 6 = 15
    // bytes of plaintext, so 67 bytes shrink to 51.
    sealed.resize(kMagic.size() + kNonceBytes + cipher_size + kTagBytes);
    return write_bytes_atomic(secrets_path(), sealed, kPrivateFileMode);
}

base::Status FileCredentialStore::store(std::string_view name, std::string_view secret) {
    // Held across both read and write; otherwise two threads could start from the same map and one
    // secret would be lost.
    std::lock_guard lock(mutex_);
    base::Result<Secrets> secrets = read_secrets();
    Secrets current;
    if (secrets.ok()) {
        current = std::move(*secrets);
    } else {
        // A file we cannot open any more (a lost key, a damaged file) must not
        // block remembering the password again: start afresh.
        base::log_warning("credentials: starting a new store, the old one is unreadable: " +
                          secrets.error().reason);
    }
    current.insert_or_assign(std::string(name), std::string(secret));
    // Starting afresh replaces a missing key, but one that exists and is refused by key() still
    // fails here, and that error goes to the caller.
    base::Status written = write_secrets(current);
    // Runs whether or not the write succeeded, as the status is returned only afterwards.
    for (auto& entry : current) OPENSSL_cleanse(entry.second.data(), entry.second.size());
    return written;
}

base::Result<std::optional<std::string>> FileCredentialStore::load(std::string_view name) const {
    std::lock_guard lock(mutex_);
    base::Result<Secrets> secrets = read_secrets();
    if (!secrets.ok()) return secrets.error();
    std::optional<std::string> found;
    auto entry = secrets->find(name);
    // Copied before the map is wiped, so the returned string is the caller's own to protect.
    if (entry != secrets->end()) found = entry->second;
    for (auto& item : *secrets) OPENSSL_cleanse(item.second.data(), item.second.size());
    return found;
}

base::Status FileCredentialStore::erase(std::string_view name) {
    std::lock_guard lock(mutex_);
    base::Result<Secrets> secrets = read_secrets();
    // Unlike store(), an unreadable file is an error here, since it cannot be known whether the
    // name was in it.
    if (!secrets.ok()) return secrets.error();
    auto entry = secrets->find(name);
    if (entry == secrets->end()) return base::Status::success();
    secrets->erase(entry);
    // Removing the last secret leaves an empty map, for which write_secrets() deletes the file.
    base::Status written = write_secrets(*secrets);
    for (auto& item : *secrets) OPENSSL_cleanse(item.second.data(), item.second.size());
    return written;
}

base::Status FileCredentialStore::erase_all() {
    std::lock_guard lock(mutex_);
    // Needs no decryption, so it also clears a damaged store. The secrets go before the key: if
    // the second deletion fails, what remains is a key with nothing to open. Files already missing
    // are accepted.
    for (const std::string& path : {secrets_path(), key_path()}) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return make_error(ErrorKind::Io, "cannot delete " + path + ": " + std::strerror(errno));
    }
    return base::Status::success();
}

}  // namespace platform
