// Switches LC_NUMERIC to a locale whose decimal separator is a comma, for the
// tests that prove number parsing ignores the C locale. Where no such locale
// is installed it compiles one with `localedef` into the test's temp folder
// (glibc finds it through LOCPATH). The previous locale comes back, and the
// compiled one is removed, when the guard ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = previous ? previous : "C";
        active_ = switch_to_comma_locale() || (compile_locale() && switch_to_comma_locale());
    }
    ~DecimalCommaLocale() {
        std::setlocale(LC_NUMERIC, saved_.c_str());
        std::error_code ignored;
        if (!compiled_folder_.empty()) std::filesystem::remove_all(compiled_folder_, ignored);
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // False when neither an installed nor a compiled locale could be used.
    bool active() const { return active_; }

private:
    static bool switch_to_comma_locale() {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') return true;
        }
        return false;
    }

    bool compile_locale() {
        const std::string folder =
            (std::filesystem::path(::testing::TempDir()) / ("locales-" + std::to_string(::getpid()))).string();
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string command =
            "localedef -i de_DE -c -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        compiled_folder_ = folder;
        if (std::system(command.c_str()) != 0) return false;
        return ::setenv("LOCPATH", folder.c_str(), 1) == 0;
    }

    std::string saved_;
    std::string compiled_folder_;  // set when this guard compiled a locale; removed with the guard
    bool active_ = false;
};

}  // namespace test_support
