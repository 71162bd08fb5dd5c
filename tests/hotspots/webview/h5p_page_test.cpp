// Where an H5P hotspot's page lies, and the checks that keep it inside the
// story's media folder.
#include "hotspots/webview/H5P_Page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace {

// Without a dash the whole text is the name, and every ".h5p" in it becomes ".html", not just the
// last. "1234-a.h5p.h5p" loses "1234-" and ends as "a.html.html", while "1234-page" has no
// extension to change.
TEST(H5PPage, ThePathIsTheRestOfTheAddressAfterItsFirstDash) {
    struct Case {
        const char* download_url;
        const char* path;  // after "<story>/media/"
    };
    const Case cases[] = {
        {"1234-quiz.h5p", "quiz.html"},
        {"https://cdn.example/s/1234-quiz.h5p", "quiz.html"},
        {"https://my-cdn.example/s/1234-quiz.h5p", "cdn.example/s/1234-quiz.html"},  // a dash in the host
        {"quiz.h5p", "quiz.html"},
        {"1234-a.h5p.h5p", "a.html.html"},
        {"1234-page", "page"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hotspots::H5P_Local_Path("/s", c.download_url), std::string("/s/media/") + c.path) << c.download_url;
}

TEST(H5PPage, OnlyARegularFileInsideTheMediaFolderIsAPage) {
    test_support::TempFolder story;
    namespace fs = std::filesystem;
    fs::create_directories(story / "media/pack");
    std::ofstream(story / "media/quiz.html") << "<p>quiz</p>";
    // This file does exist, so "1234-../secret.h5p" is refused for where it lies and not because
    // nothing is there.
    std::ofstream(story / "secret.html") << "<p>secret</p>";
    std::ofstream(story / "media/pack/inner.html") << "<p>inner</p>";

    base::Result<hotspots::H5P_Page> page = hotspots::Find_H5P_Page(story.path(), "1234-quiz.h5p");
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->address, "file://" + (story / "media/quiz.html"));
    // The folder is returned beside the address; a panel takes such a folder as h5p_folder to
    // confine the local pages it loads.
    EXPECT_EQ(page->folder, story / "media");
    EXPECT_TRUE(hotspots::Find_H5P_Page(story.path(), "1-pack/inner.h5p").ok());

    // Each of these is the missing-page error, "15".
    for (const char* url : {"1234-../secret.h5p", "1234-../../../../etc/passwd", "1234-missing.h5p", "1234-pack",
                            "1234-", "1234-pack/../../secret.h5p"})
        EXPECT_FALSE(hotspots::Find_H5P_Page(story.path(), url).ok()) << url;
    EXPECT_STREQ(hotspots::kH5PMissingErrorCode, "15");
}

}  // namespace
