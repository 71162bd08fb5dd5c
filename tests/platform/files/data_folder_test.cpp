/*
 * Exercises the object that confines deletes, moves and writes to one data folder, on a real
 * folder tree with real symbolic links. The fixture builds that tree and opens the folder; each
 * test then attacks or uses it and looks at what is left on disk. Files placed beside the data
 * folder act as witnesses, so an operation that escapes shows up as a missing or extra entry.
 * Refusals are checked together with their effects, since an error alone would not prove that
 * nothing was touched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files/data_folder.h"
#include "platform/files/file_system.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// p inside a sandbox, with a sibling "p2" and an outside folder beside it, so
// a prefix match or an escaping link would hit something that must survive.
class DataFolderTest : public ::testing::Test {
protected:
    // Folders are created before the files in them, because the atomic write does not create
    // parents. A failed ASSERT here also keeps the test body from running, so no test works on a
    // half-built tree.
    void SetUp() override {
        ASSERT_TRUE(platform::create_directories(sandbox_ / "p/Zarn360Data/Users/s1/media/Scene").ok());
        ASSERT_TRUE(platform::write_text_atomic(sandbox_ / "p/Zarn360Data/Users/s1/Story.xml", "<x/>").ok());
        ASSERT_TRUE(platform::write_text_atomic(sandbox_ / "p/Zarn360Data/story.zip", "zip").ok());
        ASSERT_TRUE(platform::create_directories(sandbox_ / "p2").ok());
        ASSERT_TRUE(platform::write_text_atomic(sandbox_ / "p2/keep", "k").ok());
        ASSERT_TRUE(platform::create_directories(sandbox_ / "outside").ok());
        ASSERT_TRUE(platform::write_text_atomic(sandbox_ / "outside/keep", "k").ok());
        // Opened with a trailing slash on purpose: the first test expects path() to report the
        // root without it.
        base::Result<platform::DataFolder> opened = platform::DataFolder::open(sandbox_ / "p/");
        ASSERT_TRUE(opened.ok());
        folder_.emplace(std::move(*opened));
    }

    // Looks only at whether the two files exist, not at their contents.
    bool outside_intact() const {
        return platform::file_exists(sandbox_ / "p2/keep") && platform::file_exists(sandbox_ / "outside/keep");
    }

    // Declared before folder_, so it is destroyed after it.
    TempFolder sandbox_;
    // Empty until SetUp has opened the root; the tests dereference it without checking and rely on
    // that.
    std::optional<platform::DataFolder> folder_;
};

TEST_F(DataFolderTest, OpenRefusesRelativeRootAndParentSteps) {
    EXPECT_EQ(folder_->path(), sandbox_ / "p");
    EXPECT_FALSE(platform::DataFolder::open("relative/p").ok());
    EXPECT_FALSE(platform::DataFolder::open("/").ok());
    EXPECT_FALSE(platform::DataFolder::open("//").ok());
    // The target exists, so the refusal comes from the ".." step and not from a missing folder.
    EXPECT_FALSE(platform::DataFolder::open(sandbox_ / "p/../outside").ok());
    // Opening creates what is missing, here two levels at once.
    EXPECT_TRUE(platform::DataFolder::open(sandbox_ / "fresh/p").ok());
    EXPECT_TRUE(platform::directory_exists(sandbox_ / "fresh/p"));
}

TEST_F(DataFolderTest, DestructiveOperationsRefusePathsNotStrictlyInside) {
    // The list covers the root in several spellings, its parent, a sibling with the same prefix,
    // and paths that climb out: "p/Zarn360Data/../../outside/keep" ends at "outside/keep" in the
    // sandbox.
    const std::string refused[] = {
        sandbox_ / "p",
        sandbox_ / "p/",
        sandbox_ / "p/.",
        sandbox_.path(),
        sandbox_ / "p2",
        sandbox_ / "p2/keep",
        sandbox_ / "outside",
        sandbox_ / "p/../outside",
        sandbox_ / "p/Zarn360Data/../../outside/keep",
        "relative/p/Zarn360Data",
        "/",
        "",
    };
    for (const std::string& path : refused) {
        EXPECT_FALSE(folder_->delete_tree(path).ok()) << path;
        EXPECT_FALSE(folder_->delete_file(path).ok()) << path;
        EXPECT_FALSE(folder_->empty_folder(path).ok()) << path;
        EXPECT_FALSE(folder_->move(path, sandbox_ / "p/moved").ok()) << path;
        // The source is a valid file here, so only the destination can cause the refusal. The file
        // must stay in place for the next round and for the check after the loop.
        EXPECT_FALSE(folder_->move(sandbox_ / "p/Zarn360Data/story.zip", path).ok()) << path;
    }
    EXPECT_TRUE(outside_intact());
    EXPECT_TRUE(platform::file_exists(sandbox_ / "p/Zarn360Data/story.zip"));
    EXPECT_TRUE(platform::file_exists(sandbox_ / "p/Zarn360Data/Users/s1/Story.xml"));
}

TEST_F(DataFolderTest, LinksInsideThatPointOutAreNeverFollowed) {
    fs::create_symlink(sandbox_ / "outside", sandbox_ / "p/Zarn360Data/Users/s2");
    // Through the link: refused, the target stays.
    EXPECT_FALSE(folder_->delete_file(sandbox_ / "p/Zarn360Data/Users/s2/keep").ok());
    // Naming the link itself is refused too, because emptying it would empty the folder it points
    // to.
    EXPECT_FALSE(folder_->empty_folder(sandbox_ / "p/Zarn360Data/Users/s2").ok());
    EXPECT_FALSE(folder_->empty_folder(sandbox_ / "p/Zarn360Data/Users/s2/").ok());
    EXPECT_FALSE(folder_->move(sandbox_ / "p/Zarn360Data/story.zip", sandbox_ / "p/Zarn360Data/Users/s2/x").ok());
    EXPECT_TRUE(outside_intact());
    // The link itself is inside p: deleting it removes the link only, also
    // when it is named with a trailing '/' (which the system would resolve).
    for (const char* name : {"p/Zarn360Data/Users/s2/", "p/Zarn360Data/Users/s2"}) {
        // Each round starts with a fresh link. In the second round the link is already gone, and
        // fs::remove then just returns false.
        fs::remove(sandbox_ / "p/Zarn360Data/Users/s2");
        fs::create_symlink(sandbox_ / "outside", sandbox_ / "p/Zarn360Data/Users/s2");
        ASSERT_TRUE(folder_->delete_tree(sandbox_ / name).ok()) << name;
        // symlink_status looks at the link itself; a plain exists would follow it and answer for
        // the target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(sandbox_ / "p/Zarn360Data/Users/s2")));
        EXPECT_TRUE(outside_intact());
    }
    // A link deep in a tree that is deleted is removed, not followed.
    fs::create_symlink(sandbox_ / "outside", sandbox_ / "p/Zarn360Data/Users/s1/media/Scene/out");
    ASSERT_TRUE(folder_->delete_tree(sandbox_ / "p/Zarn360Data/Users/s1/media").ok());
    EXPECT_TRUE(outside_intact());
}

// Writes are held to p like deletes: a planted link, also as the last part of
// the path, does not carry them out of it; links that stay inside are fine.
TEST_F(DataFolderTest, WritesDoNotFollowLinksOutOfTheDataFolder) {
    // Two links lead out of the data folder, at different depths, and "inner" leads to another
    // place within it. create_symlink takes the target first.
    fs::create_symlink(sandbox_ / "outside", sandbox_ / "p/Analytics");
    fs::create_symlink(sandbox_ / "outside", sandbox_ / "p/Zarn360Data/ClientLogos");
    fs::create_symlink(sandbox_ / "p/Zarn360Data/Users/s1", sandbox_ / "p/inner");
    struct Case {
        std::string path;
        bool allowed;
    };
    // A path is judged by where it really leads: "p/inner/media/new" is allowed because it lands
    // in Users/s1/media/new. Parts that do not exist yet are no obstacle, as with "s9".
    const Case cases[] = {
        {sandbox_ / "p/Analytics", false},
        {sandbox_ / "p/Analytics/new", false},
        {sandbox_ / "p/Analytics/a/b", false},
        {sandbox_ / "p/Zarn360Data/ClientLogos", false},
        {sandbox_ / "p/Zarn360Data/ClientLogos/logo", false},
        {sandbox_ / "p2/x", false},
        {sandbox_ / "p", false},
        {sandbox_ / "p/inner/media/new", true},
        {sandbox_ / "p/Zarn360Data/Users/s9/media", true},
    };
    for (const Case& c : cases) {
        // The check runs before the folders are made, so it has to judge paths that do not exist
        // yet, and both calls must agree on the same path.
        EXPECT_EQ(folder_->check_writable(c.path).ok(), c.allowed) << c.path;
        base::Status made = folder_->create_folders(c.path);
        EXPECT_EQ(made.ok(), c.allowed) << c.path;
        // The root itself is refused as well, but the kind of its error is left open.
        if (!c.allowed && c.path != sandbox_ / "p") {
            EXPECT_EQ(made.error().kind, base::ErrorKind::InvalidArgument) << c.path;
        }
    }
    // This sees only the first entry, in no fixed order; with the count of 1 on the next line it
    // proves that nothing was added.
    EXPECT_EQ(fs::directory_iterator(sandbox_ / "outside")->path().filename(), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(sandbox_ / "outside"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_directory(sandbox_ / "p/Zarn360Data/Users/s1/media/new"));
    EXPECT_TRUE(outside_intact());
}

TEST_F(DataFolderTest, DeleteEmptyMoveAndWipe) {
    const std::string story = sandbox_ / "p/Zarn360Data/Users/s1";
    // The delete-story action: media and the buffer go, the document stays.
    ASSERT_TRUE(folder_->delete_tree(story + "/media").ok());
    ASSERT_TRUE(folder_->delete_file(sandbox_ / "p/Zarn360Data/story.zip").ok());
    EXPECT_FALSE(platform::path_exists(story + "/media"));
    EXPECT_TRUE(platform::file_exists(story + "/Story.xml"));
    // Deleting what is already gone is reported as NotFound rather than as success, so a caller
    // that does not mind has to test for that kind.
    EXPECT_EQ(folder_->delete_file(sandbox_ / "p/Zarn360Data/story.zip").error().kind, base::ErrorKind::NotFound);
    EXPECT_EQ(folder_->delete_tree(story + "/media").error().kind, base::ErrorKind::NotFound);
    EXPECT_FALSE(folder_->delete_file(story).ok());  // a folder, not a file

    ASSERT_TRUE(folder_->move(story + "/Story.xml", story + "/Story_old.xml").ok());
    EXPECT_TRUE(platform::file_exists(story + "/Story_old.xml"));

    // Only the contents go, here the renamed document; the folder itself stays.
    ASSERT_TRUE(folder_->empty_folder(story).ok());
    EXPECT_TRUE(platform::directory_exists(story));
    EXPECT_TRUE(platform::list_folder(story)->empty());

    // wipe is how the root gets emptied, since delete_tree and empty_folder refuse the root. The
    // root folder itself remains.
    ASSERT_TRUE(folder_->wipe().ok());
    EXPECT_TRUE(platform::directory_exists(sandbox_ / "p"));
    EXPECT_TRUE(platform::list_folder(sandbox_ / "p")->empty());
    EXPECT_TRUE(outside_intact());
}

}  // namespace
