// Helpers shared by every HttpClient implementation.
#include "platform/http/http_client.h"

#include "base/text.h"

namespace platform {

std::optional<std::string_view> HttpReply::header(std::string_view name) const {
    const std::string wanted = base::to_lower_ascii(name);
    for (const HttpField& field : headers) {
        if (base::to_lower_ascii(field.name) == wanted) return std::string_view(field.value);
    }
    return std::nullopt;
}

bool pump_until_done(HttpClient& client, const HttpCall& call, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    client.pump();
    while (!call.done() || HttpCallControl::completion_pending(call)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        client.wait(std::chrono::milliseconds(20));
        client.pump();
    }
    return true;
}

}  // namespace platform
