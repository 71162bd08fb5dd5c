/*
 * Checks that loading a scene with a DirectoryStructureCreation leaves the Zarn360Data tree on
 * disk with its Users and ClientLogos folders. The fixture holds one sandbox, one path p_ and one
 * world per test. SetUp only registers the scene; a test arranges the disk first and then calls
 * start_lobby, which loads the scene and runs one frame. Later steps reach the component through
 * the static handle DirectoryStructureCreation::ins. The last test does without the fixture and
 * uses paths that are not absolute.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lobby/DirectoryStructureCreation.h"
#include "base/log.h"
#include "engine/world.h"
#include "platform/files/data_folder.h"
#include "platform/files/file_system.h"
#include "support/temp_folder.h"

namespace {

// A lobby scene with one DirectoryStructureCreation on p.
class DataFolderLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        p_ = sandbox_ / "persistent";
        // The lambda runs when the scene is loaded, so a test can still change what lies under p_
        // before the component sees it. p_ itself is not created here.
        world_.register_scene(0, [this](engine::World& world) {
            world.create_object("DirectoryStructureCreation").add_component<DirectoryStructureCreation>(p_);
        });
    }
    void start_lobby() {
        ASSERT_TRUE(world_.load_scene_now(0).ok());
        world_.run_frame(1.0f / 60.0f);
    }
    bool tree_complete() const {
        return platform::directory_exists(p_ + "/Zarn360Data") && platform::directory_exists(p_ + "/Zarn360Data/Users") &&
               platform::directory_exists(p_ + "/Zarn360Data/ClientLogos");
    }

    test_support::TempFolder sandbox_;
    std::string p_;
    engine::World world_;
};

TEST_F(DataFolderLayoutTest, FirstStartCreatesTheTreeEvenWithoutP) {
    start_lobby();
    EXPECT_TRUE(tree_complete());
    ASSERT_TRUE(DirectoryStructureCreation::ins);
    EXPECT_EQ(DirectoryStructureCreation::ins->main_directory_path, p_);
}

// "Zarn360Data" present but incomplete: the missing folders are made, what is
// there is left alone.
TEST_F(DataFolderLayoutTest, MissingFoldersInsideAnExistingTreeAreCreated) {
    // One folder missing per round, on the same world and the same p_, so the second round loads
    // the scene again over the first round's tree.
    for (const char* missing : {"/Zarn360Data/ClientLogos", "/Zarn360Data/Users"}) {
        ASSERT_TRUE(platform::create_directories(p_ + "/Zarn360Data/Users/s1").ok());
        ASSERT_TRUE(platform::create_directories(p_ + "/Zarn360Data/ClientLogos").ok());
        ASSERT_TRUE(platform::write_text_atomic(p_ + "/Zarn360Data/Users/s1/Story.xml", "<export/>").ok());
        std::filesystem::remove_all(p_ + missing);
        start_lobby();
        EXPECT_TRUE(tree_complete()) << missing;
        // Story.xml lies under Users, so the round that removes Users has nothing left to compare.
        if (std::string(missing) != "/Zarn360Data/Users") {
            EXPECT_EQ(platform::read_text(p_ + "/Zarn360Data/Users/s1/Story.xml").value(), "<export/>");
        }
    }
}

TEST_F(DataFolderLayoutTest, RecreateFoldersAfterAWipe) {
    start_lobby();
    // Tells a rebuilt tree from an untouched one: this file must still be missing after
    // Recreate_Folders.
    ASSERT_TRUE(platform::write_text_atomic(p_ + "/Zarn360Data/story.zip", "zip").ok());
    platform::DataFolder folder = platform::DataFolder::open(p_).value();
    ASSERT_TRUE(folder.wipe().ok());
    EXPECT_FALSE(platform::path_exists(p_ + "/Zarn360Data"));
    DirectoryStructureCreation::ins->Recreate_Folders();
    EXPECT_TRUE(tree_complete());
    EXPECT_FALSE(platform::path_exists(p_ + "/Zarn360Data/story.zip"));
    // Also reachable by name, as the settings panel's reset calls it.
    std::filesystem::remove_all(p_ + "/Zarn360Data");
    EXPECT_TRUE(DirectoryStructureCreation::ins->call_method("Recreate_Folders"));
    EXPECT_TRUE(tree_complete());
}

TEST_F(DataFolderLayoutTest, ASecondInstanceRemovesItselfAfterOneMoreFolderTest) {
    start_lobby();
    engine::Weak<DirectoryStructureCreation> first = DirectoryStructureCreation::ins;  // a handle: a successor could reuse the address
    ASSERT_TRUE(first.alive());
    // No frame runs between here and the check of the tree, so a complete tree must come from
    // adding the second instance.
    std::filesystem::remove_all(p_ + "/Zarn360Data/Users");
    engine::Object& second_object = world_.create_object("SecondCreation");
    second_object.add_component<DirectoryStructureCreation>(p_);
    // Marked for destruction already, though the count of components is checked only after a frame
    // has run.
    EXPECT_TRUE(second_object.destroying());
    EXPECT_TRUE(tree_complete());  // the duplicate's folder test ran
    world_.run_frame(1.0f / 60.0f);
    EXPECT_EQ(DirectoryStructureCreation::ins.get(), first.get());
    EXPECT_EQ(world_.find_components<DirectoryStructureCreation>().size(), 1u);
}

// A "Zarn360Data" planted as a link to a folder outside p gets no folders
// made at its target.
TEST_F(DataFolderLayoutTest, ALinkedTreeOutsidePGetsNoFolders) {
    const std::string outside = sandbox_ / "outside";
    ASSERT_TRUE(platform::create_directories(outside).ok());
    // p_ has to exist before the link can be placed in it.
    ASSERT_TRUE(platform::create_directories(p_).ok());
    std::filesystem::create_directory_symlink(outside, p_ + "/Zarn360Data");
    start_lobby();
    EXPECT_FALSE(platform::path_exists(outside + "/Users"));
    EXPECT_FALSE(platform::path_exists(outside + "/ClientLogos"));
}

TEST(DirectoryStructureCreation, ARelativeOrEmptyPathCreatesNothing) {
    for (const char* path : {"", "relative/p"}) {
        base::LogCapture log;
        engine::World world;
        world.register_scene(0, [path](engine::World& w) {
            w.create_object("DirectoryStructureCreation").add_component<DirectoryStructureCreation>(path);
        });
        // No frame is run afterwards, so the message has to be logged during the load itself.
        ASSERT_TRUE(world.load_scene_now(0).ok());
        EXPECT_TRUE(log.contains("not an absolute folder")) << path;
        EXPECT_FALSE(platform::path_exists("relative/p"));
    }
}

}  // namespace
