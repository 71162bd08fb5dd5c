// The debug log: leveled lines to stderr, and to any capture that a test has
// installed. Many behaviours are specified as log lines, so tests read them here.
// Not thread-safe by design beyond the mutex around sinks: lines from worker
// threads are allowed but their order against the main thread is not defined.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class LogLevel { Debug, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Debug;
    std::string text;
};

void log(LogLevel level, std::string_view text);
inline void log_debug(std::string_view text) { log(LogLevel::Debug, text); }
inline void log_warning(std::string_view text) { log(LogLevel::Warning, text); }
inline void log_error(std::string_view text) { log(LogLevel::Error, text); }

// Lines below this level are not written to stderr (captures still see all).
// Default: Warning, what a user should read; the environment variable
// VIEWER_LOG_LEVEL says "debug" for every line, or "error".
// A warning or error reaches stderr once: the same text again is not
// written (captures still see every one).
void set_stderr_level(LogLevel level);

// LogCapture records every line logged while it lives. Captures nest; each sees
// all lines logged during its own lifetime.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    std::vector<std::string> texts() const;
    bool contains(std::string_view fragment) const;  // any line holds the fragment
    void clear();

private:
    friend void log(LogLevel, std::string_view);
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace base
