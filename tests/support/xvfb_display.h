// An X server of the test's own: starts Xvfb on the first free display
// number from 90 up and points DISPLAY at it, and stops it (by its process
// id) when the fixture ends. A machine without the Xvfb binary gets
// available() false, so the test can skip.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace test_support {

class XvfbDisplay {
public:
    XvfbDisplay() {
        const char* binary = "/usr/bin/Xvfb";
        if (::access(binary, X_OK) != 0) return;
        for (int number = 90 + static_cast<int>(::getpid() % 50); number < 400 && pid_ <= 0; number += 7) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
            const std::string display = ":" + std::to_string(number);
            const pid_t child = ::fork();
            if (child == 0) {
                ::execl(binary, binary, display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (child < 0) return;
            // Up to 10 s for the socket; a server that died lost the race for the number.
            for (int i = 0; i < 200; ++i) {
                if (std::filesystem::exists(socket)) {
                    pid_ = child;
                    display_ = display;
                    ::setenv("DISPLAY", display.c_str(), 1);
                    return;
                }
                int status = 0;
                if (::waitpid(child, &status, WNOHANG) == child) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ::kill(child, SIGTERM);
            ::waitpid(child, nullptr, 0);
        }
    }
    ~XvfbDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool available() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace test_support
