// Helpers shared by every HttpClient implementation.
#include "platform/http/http_client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/text.h"

namespace platform {

// Gives HTTP clients and their callers reply header look-up, clean-up of leftover partial
// downloads and a bounded pump loop. The look-up returns a view into the reply's own field, so it
// must not outlive or survive changes to headers.
std::optional<std::string_view> HttpReply::header(std::string_view name) const {
    const std::string wanted = base::to_lower_ascii(name);
    for (const HttpField& field : headers) {
        if (base::to_lower_ascii(field.name) == wanted) return std::string_view(field.value);
    }
    return std::nullopt;
}

base::Result<bool> remove_partial_download(const std::filesystem::path& target) {
    const std::filesystem::path part = target.string() + std::string(kPartialDownloadSuffix);
    // O_NONBLOCK keeps a FIFO at this path from blocking the open. With O_NOFOLLOW a symbolic link
    // fails to open, and unlink() below then removes the link, not its destination.
    const int fd = ::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) { return false; }
    if (fd >= 0) {
        // A running download holds the lock on its file.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        if (held) { return false; }
    }
    if (::unlink(part.c_str()) != 0) {
        if (errno == ENOENT) { return false; }
        return base::make_error(base::ErrorKind::Io, "cannot remove " + part.string() + ": " + std::strerror(errno));
    }
    return true;
}

bool pump_until_done(HttpClient& client, const HttpCall& call, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    client.pump();
    // Being done is not enough: the loop goes on until the completion handler has run. A limit of
    // zero still gets the one pump above.
    while (!call.done() || HttpCallControl::completion_pending(call)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        client.wait(std::chrono::milliseconds(20));
        client.pump();
    }
    return true;
}

}  // namespace platform
