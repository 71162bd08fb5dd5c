// Address helpers: encoding keeps outside text inside its own segment, and
// parsing splits what the transfers will use (host, port, path).
#include <gtest/gtest.h>

#include "platform/http/url.h"

namespace {

TEST(UrlEncoding, OutsideTextCannotLeaveItsSegment) {
    EXPECT_EQ(platform::url_encode_component("Acme Client"), "Acme%20Client");
    // The dots are legal in a segment and stay, while each of / ? = & # turns into an escape. Left
    // as they are, they would end the segment or open a query or fragment.
    EXPECT_EQ(platform::url_encode_component("../x?y=1&z#w"), "..%2Fx%3Fy%3D1%26z%23w");
    // Escaping works on bytes, not characters: the two UTF-8 bytes of one letter give two escapes
    // with upper-case digits.
    EXPECT_EQ(platform::url_encode_component("\xC3\xA9-_.~"), "%C3%A9-_.~");
    EXPECT_EQ(platform::url_encode_component(""), "");
    // Form encoding writes a space as +, so a real + has to become %2B or it would decode as a
    // space. Names are escaped as well as values.
    EXPECT_EQ(platform::form_encode({{"name", "a b"}, {"pass&", "=+%"}}), "name=a+b&pass%26=%3D%2B%25");

    // The bytes 0x01 and 0xFF check that low values keep two hex digits and that high ones are not
    // treated as negative.
    for (const std::string text : {"a b/c?d", "\xC3\xA9\x01\xFF", "+%"}) {
        auto back = platform::url_decode(platform::url_encode_component(text), false);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(*back, text);
    }
    EXPECT_EQ(*platform::url_decode("a+b%20c", true), "a b c");
    EXPECT_EQ(*platform::url_decode("a+b", false), "a+b");
    EXPECT_FALSE(platform::url_decode("%2", false).ok());
    EXPECT_FALSE(platform::url_decode("%zz", false).ok());
}

struct UrlCase {
    const char* url;
    bool ok;
    const char* host;
    int port;
    bool explicit_port;
    const char* path;
};

TEST(ParseUrl, SplitsHostPortAndPath) {
    // Without a port in the text the scheme supplies it, 443 or 80, and explicit_port stays false.
    // Ports 0 and 99999 fall outside the usable range.
    const UrlCase cases[] = {
        {"https://content.example.com/", true, "content.example.com", 443, false, "/"},
        {"http://host:8443/sub/", true, "host", 8443, true, "/sub/"},
        {"http://host", true, "host", 80, false, "/"},
        {"HTTPS://Host/a?b=c", true, "host", 443, false, "/a"},
        {"http://[::1]:8080/x", true, "::1", 8080, true, "/x"},
        {"http://127.0.0.1:0/", false, "", 0, false, ""},
        {"http://host:99999/", false, "", 0, false, ""},
        {"host/no/scheme", false, "", 0, false, ""},
        {"ftp://host/", false, "", 0, false, ""},
        {"http://ho st/", false, "", 0, false, ""},
        {"", false, "", 0, false, ""},
    };
    for (const UrlCase& c : cases) {
        auto parts = platform::parse_url(c.url);
        ASSERT_EQ(parts.ok(), c.ok) << c.url;
        // A refused address has no parts to read, so the remaining columns of those rows are
        // fillers.
        if (!c.ok) { continue; }
        EXPECT_EQ(parts->host, c.host) << c.url;
        EXPECT_EQ(parts->port, c.port) << c.url;
        EXPECT_EQ(parts->explicit_port, c.explicit_port) << c.url;
        EXPECT_EQ(parts->path, c.path) << c.url;
    }
    EXPECT_EQ(platform::parse_url("HTTPS://Host/a?b=c")->query, "b=c");
    EXPECT_EQ(platform::parse_url("file:///tmp/a.mp3")->path, "/tmp/a.mp3");
    // This is the reverse of parse_url, which strips the brackets from an IPv6 host.
    EXPECT_EQ(platform::host_for_url("::1"), "[::1]");
    EXPECT_EQ(platform::host_for_url("10.0.0.1"), "10.0.0.1");
}

}  // namespace
