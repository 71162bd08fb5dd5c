// HttpCall: the caller's handle on one request in flight (a reply kept in
// memory or a download to a file). Main thread only. Progress and completion
// are delivered by the client's pump(), between frames, never from inside a
// caller's own call into the client.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/result.h"
#include "platform/http/http_types.h"

namespace platform {

class HttpCall {
public:
    using ProgressHandler = std::function<void(const HttpProgress&)>;
    using CompletionHandler = std::function<void(const HttpCall&)>;

    HttpCall() = default;
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;

    // The transfer has ended (success, failure or cancel). Routines wait on this.
    bool done() const { return done_; }
    // Done with a 2xx reply (a whole file for file://) and, for a download, the
    // file is in place. Any other end is an error in outcome(), never success.
    bool ok() const { return done_ && outcome_.ok(); }
    // The result once done(): Network, Timeout, HttpStatus, Cancelled, Io, TooLarge.
    const base::Status& outcome() const { return outcome_; }
    // Status, headers and (memory replies only) body. Kept for HttpStatus
    // failures too, so the caller can read a server's error text.
    const HttpReply& reply() const { return reply_; }
    HttpProgress progress() const { return progress_; }
    // Downloads only: where the file lands when the call succeeds.
    const std::filesystem::path& target() const { return target_; }

    // Runs in pump() whenever bytes arrived since the last pump.
    void on_progress(ProgressHandler handler) { progress_handler_ = std::move(handler); }
    // Runs once in the pump() after the call ended; at once when that pump already happened.
    void on_complete(CompletionHandler handler);

    // Ends the transfer now: done() becomes true with a Cancelled outcome and a
    // download's partial file is removed. The completion arrives in the next pump().
    void cancel();

private:
    friend class HttpCallControl;

    bool done_ = false;
    bool completion_delivered_ = false;
    base::Status outcome_;
    HttpReply reply_;
    HttpProgress progress_;
    HttpProgress delivered_progress_;
    bool progress_delivered_once_ = false;
    std::filesystem::path target_;
    ProgressHandler progress_handler_;
    CompletionHandler completion_handler_;
    std::function<void()> canceller_;  // set by the client while the transfer runs
};

// The side of HttpCall that HttpClient implementations (the libcurl adapter and
// the fake) use. Callers never need it.
class HttpCallControl {
public:
    static void set_target(HttpCall& call, std::filesystem::path target) { call.target_ = std::move(target); }
    static void set_canceller(HttpCall& call, std::function<void()> canceller) {
        call.canceller_ = std::move(canceller);
    }
    static void set_progress(HttpCall& call, HttpProgress progress) { call.progress_ = progress; }
    static HttpReply& reply(HttpCall& call) { return call.reply_; }
    // Marks the call done; the completion handler waits for deliver_completion().
    static void finish(HttpCall& call, base::Status outcome);
    // Calls the progress handler when the progress changed since the last delivery.
    static void deliver_progress(HttpCall& call);
    // Calls the completion handler once, after a last progress delivery.
    static void deliver_completion(HttpCall& call);
    static bool completion_pending(const HttpCall& call) { return call.done_ && !call.completion_delivered_; }
};

}  // namespace platform
