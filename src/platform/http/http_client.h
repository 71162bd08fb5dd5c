// HttpClient: the platform's HTTP service (GET, form POST, downloads to a file,
// the synchronous bounded GET of the connectivity probe). Transfers move only
// inside pump(), which the frame loop calls once per frame on the main thread;
// no callback of this interface ever runs on another thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "platform/http/http_call.h"
#include "platform/http/http_types.h"

namespace platform {

// Appended to a download's target for the file its bytes go to until it is complete.
inline constexpr std::string_view kPartialDownloadSuffix = ".part";

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Starts a request whose reply body is kept in memory (up to
    // request.max_body_bytes). The client keeps the call alive until it ends,
    // so a caller may drop the handle of a request it does not wait for.
    virtual std::shared_ptr<HttpCall> send(HttpRequest request) = 0;

    // Starts a download to `target`. Bytes go to `target` + ".part" beside it,
    // renamed to `target` only after a complete 2xx transfer; a failed, cut-off
    // or cancelled download leaves no file at `target` (an older file there is
    // replaced only on success) and removes its ".part". A ".part" a killed
    // process left is replaced by the next download of the same target; one
    // that a running download still writes makes the new one fail (Io).
    // Memory use does not grow with the file.
    virtual std::shared_ptr<HttpCall> download(HttpRequest request, std::filesystem::path target) = 0;

    // Moves every transfer forward without blocking, then delivers progress
    // and completions. Call once per frame.
    virtual void pump() = 0;

    // Blocks up to `timeout` until some transfer can move (for tools, tests and
    // benchmarks that wait between pumps). Returns at once with nothing to do.
    virtual void wait(std::chrono::milliseconds timeout) = 0;

    // Transfers not yet ended.
    virtual std::size_t active_count() const = 0;

    // Synchronous GET on the calling thread: the status and the first
    // `max_bytes` of the body (reading until that many bytes or the end of
    // the body, whichever comes first). Fails on transport errors, time-outs
    // (request.timeouts.total bounds the whole call) and non-2xx statuses.
    virtual base::Result<HttpReply> get_prefix(const HttpRequest& request, std::size_t max_bytes) = 0;
};

// Removes the ".part" file a killed download to `target` left, unless a
// running download still writes it. True when one was removed.
base::Result<bool> remove_partial_download(const std::filesystem::path& target);

// Pumps `client` until `call` is done or `limit` passed; true when done.
// For tests and tools: the frame loop polls done() instead.
bool pump_until_done(HttpClient& client, const HttpCall& call, std::chrono::milliseconds limit);

}  // namespace platform

// The adapter's factory, which callers reach through this header.
#include "platform/http/curl_http_client.h"
