// The viewer's command line: the options it takes and the ones it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "app/app_options.h"

namespace {

// Puts the program name in front, as in the argv of main, so the tests list only the real options.
// The vector is taken by value, which keeps the insertion away from the caller's list, and the
// count includes the added name.
base::Result<app::AppOptions> parse(std::vector<const char*> args) {
    args.insert(args.begin(), "viewer360");
    return app::parse_app_options(static_cast<int>(args.size()), args.data());
}

TEST(AppOptions, TakesFramesAndBothFoldersInAnyOrder) {
    auto none = parse({});
    ASSERT_TRUE(none.ok());
    // -1 means that no frame count was given. That leaves 0 free as a real request, which the last
    // case here checks.
    EXPECT_EQ(none->frames, -1);
    EXPECT_FALSE(none->data_dir.has_value());
    EXPECT_FALSE(none->config_dir.has_value());

    auto all = parse({"--config-dir", "cfg", "--frames", "120", "--data-dir", "/tmp/v360-data"});
    ASSERT_TRUE(all.ok()) << all.error().describe();
    EXPECT_EQ(all->frames, 120);
    EXPECT_EQ(all->data_dir, "/tmp/v360-data");
    EXPECT_EQ(all->config_dir, "cfg");

    auto story = parse({"--story", "guid-7"});
    ASSERT_TRUE(story.ok());
    EXPECT_EQ(story->story, "guid-7");
    EXPECT_FALSE(none->story.has_value());

    auto zero = parse({"--frames", "0"});
    ASSERT_TRUE(zero.ok());
    EXPECT_EQ(zero->frames, 0);
}

TEST(AppOptions, RefusesWhatItCannotUse) {
    const std::vector<std::vector<const char*>> refused = {
        {"--frames"},                 // no value
        {"--frames", "x"},            // not a number
        {"--frames", "-1"},           // negative
        {"--frames", "1.5"},          // not whole
        {"--frames", " 3"},           // blanks are not trimmed
        {"--data-dir"},               // no value
        {"--data-dir", ""},           // empty folder
        {"--config-dir", ""},         // empty folder
        {"--story", ""},              // empty id
        {"--window"},                 // unknown
        {"120"},                      // a bare value
    };
    for (const auto& args : refused) {
        auto parsed = parse(args);
        // Joins the arguments into a label, so a failure in the loop names its case.
        std::string shown;
        for (const char* a : args) shown += std::string(a) + " ";
        EXPECT_FALSE(parsed.ok()) << shown;
        // The error is read only after a refusal. EXPECT lets the loop go on, so one wrongly
        // accepted case does not hide the others.
        if (!parsed.ok()) {
            EXPECT_EQ(parsed.error().kind, base::ErrorKind::InvalidArgument) << shown;
        }
    }
}

}  // namespace

namespace {

// Addresses come back exactly as typed, including the slash at the end.
TEST(AppOptions, TakesTheContentServerAddresses) {
    auto given = parse({"--lookup-url", "http://127.0.0.1:8080/lookup/", "--probe-url", "https://h/probe"});
    ASSERT_TRUE(given.ok()) << given.error().describe();
    EXPECT_EQ(given->lookup_url, "http://127.0.0.1:8080/lookup/");
    EXPECT_EQ(given->probe_url, "https://h/probe");
    // In order: no value, a scheme other than http or https, an empty value, and a path without
    // scheme or host.
    for (std::vector<const char*> bad : {std::vector<const char*>{"--lookup-url"}, {"--lookup-url", "ftp://h/"},
                                         {"--probe-url", ""}, {"--lookup-url", "/lookup/"}}) {
        EXPECT_FALSE(parse(bad).ok()) << bad.size();
    }
}

}  // namespace
