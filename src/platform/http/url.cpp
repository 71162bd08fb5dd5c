// Address encoding by hand (it is simple and must not depend on a locale);
// address parsing through libcurl's URL parser, so that the addresses we read
// are split exactly as the transfers will use them.
#include "platform/http/url.h"

#include <curl/curl.h>

#include <memory>

#include "base/text.h"

namespace platform {
namespace {

// Encodes and decodes address text byte by byte, and splits whole addresses with libcurl into
// lower-cased scheme and host, port, path and query. Both encoders share append_encoded() and
// differ only in how a space is written. parse_url() leaves path and query percent-encoded, so
// callers decode the pieces with url_decode() after splitting them. It also strips IPv6 brackets,
// which host_for_url() puts back.
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void append_encoded(std::string& out, std::string_view text, bool space_as_plus) {
    for (char ch : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and index outside
        // kHexDigits. As unsigned it splits into 12 and 3 and gives %C3.
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c)) {
            out.push_back(ch);
        } else if (c == ' ' && space_as_plus) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHexDigits[c >> 4]);
            out.push_back(kHexDigits[c & 0x0F]);
        }
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Text from curl_url_get() belongs to libcurl's allocator, so it is copied and released with
// curl_free(), which accepts null. An absent part gives an empty string, and `present` is
// overwritten on each call.
std::string take_part(CURLU* url, CURLUPart part, unsigned flags, bool& present) {
    char* text = nullptr;
    present = curl_url_get(url, part, &text, flags) == CURLUE_OK && text != nullptr;
    std::string value = present ? std::string(text) : std::string();
    curl_free(text);
    return value;
}

}  // namespace

std::string url_encode_component(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    append_encoded(out, text, false);
    return out;
}

std::string form_encode(const std::vector<HttpField>& fields) {
    std::string out;
    for (const HttpField& field : fields) {
        // Even a field with an empty name and value leaves an '=' in out, so the separator is
        // missing only before the first field. Fields a="x y" and b="1&2" give a=x+y&b=1%262.
        if (!out.empty()) out.push_back('&');
        append_encoded(out, field.name, true);
        out.push_back('=');
        append_encoded(out, field.value, true);
    }
    return out;
}

base::Result<std::string> url_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" has size 3 and passes with 2 < 3, giving
            // 4 * 16 + 1 = 65, 'A', while "%4" is Malformed.
            const int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return base::make_error(base::ErrorKind::Malformed, "bad percent escape in address text");
            }
            // The decoded byte is not looked at again, so %2B stays a plus even when plus_is_space
            // is set. Bytes such as NUL may appear in the result.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

base::Result<UrlParts> parse_url(std::string_view url) {
    for (char c : url) {
        // Must come before c_str() below, where an embedded NUL would cut the address short. The
        // cast lets bytes from 0x80 up through, which as signed values would compare below a
        // space.
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
            return base::make_error(base::ErrorKind::Malformed, "address holds a space or control character");
        }
    }
    std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
    if (!handle) return base::make_error(base::ErrorKind::Internal, "out of memory parsing an address");
    const std::string text(url);
    // With no flags libcurl does not guess a scheme, so "example.org/x" is rejected.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return base::make_error(base::ErrorKind::Malformed, "not an absolute address: " + text);
    }
    UrlParts parts;
    bool present = false;
    parts.scheme = base::to_lower_ascii(take_part(handle.get(), CURLUPART_SCHEME, 0, present));
    if (parts.scheme != "http" && parts.scheme != "https" && parts.scheme != "file") {
        return base::make_error(base::ErrorKind::Malformed, "unsupported address scheme: " + parts.scheme);
    }
    parts.host = base::to_lower_ascii(take_part(handle.get(), CURLUPART_HOST, 0, present));
    // "[::1]" is stored as "::1".
    if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']') {
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    if (parts.scheme != "file" && parts.host.empty()) {
        return base::make_error(base::ErrorKind::Malformed, "address without a host: " + text);
    }
    std::string port = take_part(handle.get(), CURLUPART_PORT, 0, present);
    parts.explicit_port = present;
    if (!present && parts.scheme != "file") {
        port = take_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, present);
    }
    if (present) {
        auto number = base::parse_int32(port);
        if (!number.ok() || *number <= 0 || *number > 65535) {
            return base::make_error(base::ErrorKind::Malformed, "bad port in address: " + text);
        }
        parts.port = *number;
    }
    parts.path = take_part(handle.get(), CURLUPART_PATH, 0, present);
    if (parts.path.empty()) parts.path.push_back('/');
    // An address with no query and one ending in a bare '?' both give an empty string here.
    parts.query = take_part(handle.get(), CURLUPART_QUERY, 0, present);
    return parts;
}

std::string host_for_url(std::string_view host) {
    // A colon marks an IPv6 literal, so "::1" becomes "[::1]" and an already bracketed host is
    // left alone. Pass the host without a port, since "example.org:80" would be bracketed as well.
    if (host.find(':') != std::string_view::npos && !host.starts_with('[')) {
        std::string bracketed;
        bracketed.reserve(host.size() + 2);
        bracketed.push_back('[');
        bracketed.append(host);
        bracketed.push_back(']');
        return bracketed;
    }
    return std::string(host);
}

}  // namespace platform
