// The address and local-page checks every web view applies.
#include "platform/webview/web_content_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace {

TEST(WebContentPolicy, OnlyHttpAndHttpsAddressesArePages) {
    struct Case {
        const char* url;
        bool page;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/page", true}, {"https://example.org/", true}, {"HTTPS://EXAMPLE.ORG", true},
        {"http://", false},                   {"file:///etc/passwd", false},  {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},   {"about:blank", false},         {"", false},
        {" http://x", false},                 {"ftp://x/y", false},           {"httpx://x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::is_web_address(c.url), c.page) << c.url;
}

TEST(WebContentPolicy, LocalPagesMustBeRegularFilesInsideTheFolder) {
    test_support::TempFolder story;
    namespace fs = std::filesystem;
    fs::create_directories(story / "media/sub");
    // This sibling's path starts with the same characters as media, so comparing bare string
    // prefixes would let media-other/evil.html through.
    fs::create_directories(story / "media-other");
    std::ofstream(story / "media/quiz.html") << "<p>quiz</p>";
    std::ofstream(story / "media/sub/inner.html") << "<p>inner</p>";
    std::ofstream(story / "media-other/evil.html") << "<p>evil</p>";
    std::ofstream(story / "secret.html") << "<p>secret</p>";
    // The link's own path lies in media but its target does not, so containment has to be judged
    // after links are followed.
    fs::create_symlink(story / "secret.html", story / "media/link.html");
    const std::string media = story / "media";

    EXPECT_EQ(*platform::resolve_local_page(story / "media/quiz.html", media), story / "media/quiz.html");
    // The result is the normalised path, not the argument as given.
    EXPECT_EQ(*platform::resolve_local_page(story / "media/sub/../quiz.html", media), story / "media/quiz.html");
    EXPECT_TRUE(platform::resolve_local_page(story / "media/sub/inner.html", media).ok());

    struct Case {
        std::string page;
        base::ErrorKind kind;
    };
    // Leaving the folder, naming the folder itself or passing an empty page gives InvalidArgument;
    // NotFound is for paths inside it that hold no regular file.
    const Case refused[] = {
        {story / "media/../secret.html", base::ErrorKind::InvalidArgument},
        {story / "media/../media-other/evil.html", base::ErrorKind::InvalidArgument},
        {story / "media/link.html", base::ErrorKind::InvalidArgument},  // a link out of the folder
        {story / "media/missing.html", base::ErrorKind::NotFound},
        {story / "media/sub", base::ErrorKind::NotFound},  // a folder, not a file
        {media, base::ErrorKind::InvalidArgument},
        {"", base::ErrorKind::InvalidArgument},
    };
    for (const Case& c : refused) {
        base::Result<std::string> r = platform::resolve_local_page(c.page, media);
        ASSERT_FALSE(r.ok()) << c.page;
        EXPECT_EQ(r.error().kind, c.kind) << c.page;
    }
    EXPECT_EQ(platform::strip_file_scheme("file:///a/b.html"), "/a/b.html");
    EXPECT_EQ(platform::strip_file_scheme("/a/b.html"), "/a/b.html");
}

// Which addresses the near-network patterns take, as the engine writes them:
// this machine and the local network in every form a page can spell them,
// and never a public address or a name that only looks alike.
TEST(WebContentPolicy, NearNetworkPatternsTakeThisMachineAndTheLocalNetworkOnly) {
    using Reach = platform::NetworkReach;
    std::vector<std::pair<Reach, std::regex>> compiled;
    for (const platform::NetworkPattern& p : platform::near_network_patterns())
        compiled.emplace_back(p.reach, std::regex(p.url_regex, std::regex::icase | std::regex::optimize));
    const auto reach_of = [&](const std::string& url) -> std::optional<Reach> {
        std::optional<Reach> found;
        for (const auto& [reach, pattern] : compiled) {
            if (!std::regex_search(url, pattern)) continue;
            if (!found || reach == Reach::Loopback) found = reach;
        }
        return found;
    };
    struct Case {
        const char* url;
        std::optional<Reach> reach;
    };
    const Case cases[] = {
        {"http://127.0.0.1/", Reach::Loopback},
        {"http://127.0.0.1:8080/api/login", Reach::Loopback},
        {"https://127.255.3.4/x", Reach::Loopback},
        {"ws://127.0.0.1:9000/socket", Reach::Loopback},
        {"http://user:secret@127.0.0.1/", Reach::Loopback},
        {"http://0.0.0.0:80/", Reach::Loopback},
        {"http://localhost/", Reach::Loopback},
        {"http://localhost.:3000/", Reach::Loopback},
        {"http://app.localhost/", Reach::Loopback},
        {"http://[::1]:631/", Reach::Loopback},
        {"http://[::]/", Reach::Loopback},
        {"http://[::ffff:7f00:1]/", Reach::Loopback},
        {"http://10.0.0.1/", Reach::Private},
        {"http://172.16.0.1/", Reach::Private},
        {"http://172.31.255.255/", Reach::Private},
        {"http://192.168.1.1:8080/", Reach::Private},
        {"http://169.254.169.254/latest/meta-data/", Reach::Private},
        {"http://100.64.0.1/", Reach::Private},
        {"http://100.127.255.1/", Reach::Private},
        {"http://[fd12:3456::1]/", Reach::Private},
        {"http://[fe80::1]/", Reach::Private},
        {"https://example.com/", std::nullopt},
        {"https://cdn.example.org/lib.js", std::nullopt},
        {"http://8.8.8.8/", std::nullopt},
        {"http://172.15.0.1/", std::nullopt},
        {"http://172.32.0.1/", std::nullopt},
        {"http://100.63.0.1/", std::nullopt},
        {"http://100.128.0.1/", std::nullopt},
        {"http://11.0.0.1/", std::nullopt},
        {"http://192.169.0.1/", std::nullopt},
        {"http://1127.0.0.1.example.com/", std::nullopt},
        {"http://127.0.0.1.example.com/", std::nullopt},
        {"http://localhost.example.com/", std::nullopt},
        {"http://mylocalhost/", std::nullopt},
        {"https://example.com/http://127.0.0.1/", std::nullopt},
        {"https://example.com/?next=http://10.0.0.1/", std::nullopt},
        {"http://[2001:db8::1]/", std::nullopt},
        {"viewer-local:///story/media/page.html", std::nullopt},
        {"about:blank", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(reach_of(c.url), c.reach) << c.url;

    // One block rule per pattern, each letting pages from as near or nearer through.
    const std::string rules = platform::near_network_filter_rules();
    size_t blocks = 0;
    for (size_t at = rules.find("\"block\""); at != std::string::npos; at = rules.find("\"block\"", at + 1)) ++blocks;
    EXPECT_EQ(blocks, platform::near_network_patterns().size());
    EXPECT_NE(rules.find("\"unless-top-url\""), std::string::npos);
}

}  // namespace
