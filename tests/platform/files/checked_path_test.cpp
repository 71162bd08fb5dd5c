/*
 * Pins down the text rules for building and judging paths: which names may be joined to a folder,
 * which paths count as inside a root, and how a path becomes a file URL. The paths are plain
 * strings that need not exist on disk. Most tests run a table of cases, and a failure prints the
 * case that broke.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/files/checked_path.h"

namespace {

struct RefusedName {
    std::string name;
    const char* why;  // a fragment of the reason
};

TEST(CheckedPath, JoinRefusesNamesThatAreNotOneComponent) {
    // The explicit length 3 keeps the NUL inside the string; built from the bare literal it would
    // end after "a" and be an acceptable name.
    const RefusedName cases[] = {
        {"", "empty"},
        {".", "folder itself"},
        {"..", "folder itself"},
        {"a/b", "'/'"},
        {"/etc", "'/'"},
        {"/", "'/'"},
        {"media/", "'/'"},
        {"a\\b", "'\\'"},
        {"..\\evil", "'\\'"},
        {std::string("a\0b", 3), "NUL"},
        {"C:evil", "drive letter"},
        {"c:", "drive letter"},
    };
    for (const RefusedName& c : cases) {
        base::Result<std::string> joined = platform::join_checked("/data/Users", c.name);
        ASSERT_FALSE(joined.ok()) << "accepted \"" << c.name << "\"";
        EXPECT_EQ(joined.error().kind, base::ErrorKind::InvalidArgument);
        EXPECT_NE(joined.error().reason.find(c.why), std::string::npos) << joined.error().reason;
    }
}

TEST(CheckedPath, JoinAcceptsOrdinaryAndOddButHarmlessNames) {
    const std::string long_name(200, 'x');
    // These sit close to refused names: "a..b" only contains dots, and "1:2" has a colon after a
    // digit, where "c:" has one after a letter.
    const std::string cases[] = {"3f2a-guid", "image.jpg", "a..b", ".hidden", "page?x=1", "caf\xc3\xa9", long_name, "1:2"};
    for (const std::string& name : cases) {
        base::Result<std::string> joined = platform::join_checked("/data/Users", name);
        ASSERT_TRUE(joined.ok()) << name << ": " << joined.error().describe();
        EXPECT_EQ(*joined, "/data/Users/" + name);
    }
    // A folder that already ends in '/' gets no second one, and an empty folder is refused even
    // with a good name.
    EXPECT_EQ(platform::join_checked("/data/", "x").value(), "/data/x");
    EXPECT_FALSE(platform::join_checked("", "x").ok());
}

TEST(CheckedPath, StrictlyBelowIsLexicalAndExcludesTheRootItself) {
    struct Case {
        const char* root;
        const char* path;
        bool below;
    };
    // Whole components are compared, so "/p2/a" is not below "/p" despite the shared prefix. A
    // ".." rules a path out even when it would lead back inside, as in "/p/../p/a".
    const Case cases[] = {
        {"/p", "/p/a", true},
        {"/p", "/p/a/b/", true},
        {"/p", "/p//a", true},
        {"/p/", "/p/./a", true},
        {"/p", "/p", false},
        {"/p", "/p/", false},
        {"/p", "/p/.", false},
        {"/p", "/", false},
        {"/p", "/p2/a", false},
        {"/p", "/q/a", false},
        {"/p", "/p/../p/a", false},
        {"/p", "/p/a/..", false},
        {"/p", "p/a", false},
        {"p", "p/a", false},
        {"/p", "", false},
        {"", "/a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::is_strictly_below(c.root, c.path), c.below) << c.root << " / " << c.path;
}

TEST(CheckedPath, FileUrlPrefixesTheAbsolutePath) {
    EXPECT_EQ(platform::file_url("/data/Zarn360Data/a b.mp3"), "file:///data/Zarn360Data/a b.mp3");
}

}  // namespace
