/*
 * Sends each line to stderr, filtered by level and by repetition, and to each live capture without
 * a filter. One process-wide state holds the level, the texts already written and the list of
 * captures, under one mutex. Captures add and remove themselves in their constructor and
 * destructor, and each guards its own lines with a second mutex.
 */
#include "base/log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace base {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<LogCapture*> captures;
    // Read from the environment once, when the state is first used. An unset or unrecognised value
    // gives Warning.
    LogLevel stderr_level = initial_level();

    static LogLevel initial_level() {
        const char* env = std::getenv("VIEWER_LOG_LEVEL");
        if (env && std::strcmp(env, "debug") == 0) return LogLevel::Debug;
        if (env && std::strcmp(env, "error") == 0) return LogLevel::Error;
        return LogLevel::Warning;
    }

    // The warnings and errors written so far. Bounded: past the bound a
    // repeat is written again rather than memory growing with odd texts.
    std::set<std::string, std::less<>> written;
    static constexpr std::size_t kMaxRemembered = 4096;

    // Debug lines may repeat freely. Others are compared by text alone, so a text written as a
    // warning is not written again as an error.
    bool first_time(LogLevel level, std::string_view text) {
        if (level == LogLevel::Debug) return true;
        if (written.find(text) != written.end()) return false;
        if (written.size() < kMaxRemembered) written.emplace(text);
        return true;
    }
};

// Made on the first call, so logging also works from the static initialisers of other files.
LogState& state() {
    static LogState instance;
    return instance;
}

const char* prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
    }
    return "";
}

}  // namespace

void log(LogLevel level, std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The level is tested first, so a line it holds back is not remembered and can still be
    // written once the level is lowered.
    if (level >= s.stderr_level && s.first_time(level, text))
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    for (LogCapture* capture : s.captures) {
        // Taken while the state's mutex is held. The capture's readers take only this one, so the
        // two are never locked in the opposite order.
        std::lock_guard capture_lock(capture->mutex_);
        capture->lines_.push_back(LogLine{level, std::string(text)});
    }
}

void set_stderr_level(LogLevel level) {
    std::lock_guard lock(state().mutex);
    state().stderr_level = level;
}

LogCapture::LogCapture() {
    std::lock_guard lock(state().mutex);
    state().captures.push_back(this);
}

LogCapture::~LogCapture() {
    // Waits for a log call in progress, which may be appending to this capture; once it is off the
    // list, no later call can reach it.
    std::lock_guard lock(state().mutex);
    auto& captures = state().captures;
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const LogLine& line : lines_) out.push_back(line.text);
    return out;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& line) { return line.text.find(fragment) != std::string::npos; });
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace base
