// The address and local-page checks every web view applies.
#include "platform/webview/web_content_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
