// A fresh folder under the test's temporary directory, removed with its
// contents when the fixture ends; the one temporary-folder helper of every
// test. Unique per process and per instance, so parallel ctest runs never
// share one.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace test_support {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = std::filesystem::path(::testing::TempDir()).string();
        if (pattern.empty() || pattern.back() != '/') pattern += '/';
        pattern += "viewer360-XXXXXX";
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << "mkdtemp failed for " << pattern;
        // Resolve links (a /tmp that is a link) so paths compare as the code sees them.
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace test_support
