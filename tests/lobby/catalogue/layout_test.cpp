// The story bars' layout arithmetic and sliding, the panel stack with its
// Escape key, and the silent toggle set.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "catalogue_fixture.h"
#include "core/input/CardboardSwitcher.h"
#include "core/story/ScenesManager.h"
#include "core/story/story_xml_reader.h"
#include "lobby/catalogue/PanelSlider.h"
#include "lobby/catalogue/StoriesVerticalBar.h"
#include "lobby/catalogue/Tutorial.h"
#include "lobby/catalogue/preview_download_controls.h"
#include "platform/device/screen_orientation.h"

namespace catalogue_test {
namespace {

// Makes a story record in memory through the real XML reader. The paths follow the folder layout
// of a stored story, but nothing is written to them, so the default folder gives a record without
// a picture on disk.
std::shared_ptr<Story_MetaData> record(const std::string& id, const std::string& folder = "/nowhere") {
    StoryDoc doc;
    doc.title = "Story " + id;
    auto xml = story_xml::read_story_bytes(story_xml(doc));
    EXPECT_TRUE(xml.ok());
    return std::make_shared<Story_MetaData>(folder + "/" + id + "/thumb.jpg", *xml, id, folder + "/" + id,
                                            folder + "/" + id + "/Story.xml");
}

// The services are empty because these tests use no network: records go straight to the bar and
// the listing's queue is not involved.
class HorizontalBarTest : public ::testing::Test {
protected:
    CatalogueWorld w{catalogue::CatalogueServices{}};
    void add(int count) {
        // The ids are numbered like the positions, so the thumbnail at index 12 has the guid
        // "s12".
        for (int i = 0; i < count; ++i) w.bar->Add_New_Thumb(record("s" + std::to_string(i)));
    }
    // The position is relative to the content object, so it doesn't change when the slider moves.
    engine::Vec3 at(int i) { return w.bar->story_Thumbnails[static_cast<std::size_t>(i)]->transform().local_position(); }
};

// A block is three columns by two rows, filled along the top row first and then along the bottom
// one.
TEST_F(HorizontalBarTest, BlocksOfSixWithTheWiderFirstGap) {
    // Switched on by hand so that the check at the end proves that adding thumbnails hides it.
    w.listing->downloading_stories_label->set_active(true);
    add(13);
    // Columns are 210 apart, a width of 200 plus 10. Between the first and second block the step
    // is 220, from 530 to 750; between the second and third it is 210 again, from 1170 to 1380.
    // The rows lie at 110 and -110.
    const float expected[13][2] = {{110, 110},  {320, 110},  {530, 110},  {110, -110}, {320, -110},
                                   {530, -110}, {750, 110},  {960, 110},  {1170, 110}, {750, -110},
                                   {960, -110}, {1170, -110}, {1380, 110}};
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(at(i).x, expected[i][0]);
        EXPECT_FLOAT_EQ(at(i).y, expected[i][1]);
        EXPECT_EQ(w.bar->story_Thumbnails[static_cast<std::size_t>(i)]->id_in_list, i);
    }
    EXPECT_FALSE(w.listing->downloading_stories_label->active_self());
    // The thirteenth thumbnail opens the third block at x 1380, beyond the 1170 that ends the
    // second, so it is the rightmost.
    EXPECT_EQ(w.bar->last_thumb_with_greatest_x->guid, "s12");
}

// Fills the third block completely. Its columns are 1380, 1590 and 1800, so index 13 is the second
// column's top and index 17 the third column's bottom.
TEST_F(HorizontalBarTest, ThirdBlockColumnsAndTheSeventhStory) {
    add(18);
    EXPECT_FLOAT_EQ(at(6).x, 750);
    EXPECT_FLOAT_EQ(at(6).y, 110);
    EXPECT_FLOAT_EQ(at(13).x, 1590);
    EXPECT_FLOAT_EQ(at(17).x, 1800);
    EXPECT_FLOAT_EQ(at(17).y, -110);
}

TEST_F(HorizontalBarTest, ClearingDestroysHiddenThumbnailsToo) {
    add(3);
    // Weak handles are gathered beforehand because the bar's own list is emptied by the clearing,
    // and they alone can then show whether the objects are gone.
    std::vector<engine::Weak<engine::Object>> objects;
    for (auto& t : w.bar->story_Thumbnails) objects.push_back(t->object().weak());
    objects[1]->set_active(false);
    w.bar->Clear_The_Bar();
    // One frame passes before the handles are read, so that the destruction has taken effect.
    w.world.run_frame(1.0f / 60.0f);
    for (auto& o : objects) EXPECT_FALSE(o.get());
    EXPECT_TRUE(w.bar->story_Thumbnails.empty());
    EXPECT_FALSE(w.bar->last_thumb_with_greatest_x.get());
}

TEST_F(HorizontalBarTest, TheLastOpenedStoryOpensItsPreviewWhenAdded) {
    ScenesManager& scenes = w.world.create_object("ScenesManager").add_component<ScenesManager>();
    PreviewDownloadControls& controls = w.world.create_object("Controls").add_component<PreviewDownloadControls>();
    // Lets the two new components go through a frame before thumbnails are added that depend on
    // them.
    w.world.run_frame(1.0f / 60.0f);
    // The middle one of three is chosen, so opening simply the first or the last thumbnail would
    // fail the test.
    scenes.last_opened_guid = "s1";
    add(3);
    ASSERT_TRUE(controls.current_opened_thumbnail.get());
    EXPECT_EQ(controls.current_opened_thumbnail->guid, "s1");
    // The document's address ends in /play; the download address expected from it ends in /zip and
    // has a query added.
    EXPECT_EQ(controls.url, "https://cms.example.com/stories/1/zip?test_case=true");
}

// One thumbnail is followed in world coordinates. It starts at x -110 and moves 10 a frame,
// between a left reference at -95 and a right one at 5.
TEST_F(HorizontalBarTest, SlidingStopsAtTheReferencesAndOnPointerExit) {
    // The slider is turned half round, so its own right is the world's left.
    engine::Object& slider = *w.bar->Content_Slider.get();
    slider.transform().set_local_euler_angles({0, 180, 0});
    engine::Object& left_ref = w.world.create_object("Left");
    left_ref.add_component<engine::RectTransform>();
    left_ref.transform().set_position({-95, 0, 0});
    engine::Object& right_ref = w.world.create_object("Right");
    right_ref.add_component<engine::RectTransform>();
    right_ref.transform().set_position({5, 0, 0});
    w.bar->left_x_reference = engine::Weak<engine::RectTransform>(left_ref.get_component<engine::RectTransform>());
    w.bar->right_x_reference = engine::Weak<engine::RectTransform>(right_ref.get_component<engine::RectTransform>());
    // This is a distance per frame, as the numbers below show: twelve frames move the thumbnail by
    // 120.
    w.bar->slider_speed = 10.0f;
    w.bar->On_Right_Arrow();
    w.world.run_frames(5, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(slider.transform().position().x, 0.0f) << "no thumbnails: no motion";
    add(1);  // local x 110 under the turned slider: world x -110... mirrored back to the content
    const float start = w.bar->story_Thumbnails[0]->transform().position().x;
    // Fatal, because the frame counts and stopping points below are all worked out from this
    // start.
    ASSERT_FLOAT_EQ(start, -110.0f);
    w.bar->On_Left_Arrow();  // own left: world right, while the thumbnail is left of x 5
    int frames = 0;
    // The cap of 100 frames keeps the test from hanging if the slider doesn't move.
    while (frames < 100 && w.bar->story_Thumbnails[0]->transform().position().x < 5.0f) {
        w.world.run_frame(1.0f / 60.0f);
        ++frames;
    }
    // After eleven steps the thumbnail is at 0, still left of 5; the twelfth takes it to 10. The
    // five further frames below must leave it there.
    EXPECT_EQ(frames, 12);
    w.world.run_frames(5, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(w.bar->story_Thumbnails[0]->transform().position().x, 10.0f) << "stops at the first step past it";
    w.bar->On_Right_Arrow();  // back towards the left reference
    w.world.run_frames(3, 1.0f / 60.0f);
    // Three steps of 10 back from 10.
    EXPECT_FLOAT_EQ(w.bar->story_Thumbnails[0]->transform().position().x, -20.0f);
    w.bar->On_Pointer_Exit();
    w.world.run_frames(3, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(w.bar->story_Thumbnails[0]->transform().position().x, -20.0f);
    w.bar->On_Right_Arrow();
    w.world.run_frames(30, 1.0f / 60.0f);
    // From -20, seven steps reach -90, still right of -95, and the eighth reaches -100 and stops.
    // The remaining 22 of the 30 frames must change nothing.
    EXPECT_FLOAT_EQ(w.bar->story_Thumbnails[0]->transform().position().x, -100.0f);
}

// Sets up a column by hand: a start anchor at y 300, a container 400 high, a footer 60 high and
// its resting place at y -250. The expected positions are all derived from these numbers.
class VerticalBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Object& root = world.create_object("Root");
        root.add_component<engine::RectTransform>().size_delta = {600, 1000};
        engine::Object& container_object = world.create_object("Container", &root);
        container = &container_object.add_component<engine::RectTransform>();
        container->size_delta = {600, 400};
        engine::Object& anchor = world.create_object("Start Anchor", &root);
        anchor.add_component<engine::RectTransform>();
        anchor.transform().set_local_position({0, 300, 0});
        engine::Object& logo = world.create_object("Logo", &container_object);
        logo.add_component<engine::RectTransform>();
        engine::Object& footer = world.create_object("Footer", &container_object);
        footer.add_component<engine::RectTransform>().size_delta = {600, 60};
        // It has the same parent as the footer, so the local positions of the two can be compared
        // directly.
        engine::Object& footer_rest = world.create_object("Footer Rest", &container_object);
        footer_rest.add_component<engine::RectTransform>();
        footer_rest.transform().set_local_position({0, -250, 0});
        bar = &world.create_object("Bar").add_component<StoriesVerticalBar>();
        bar->stories_thumbnails_container = engine::Weak<engine::RectTransform>(container);
        bar->start_Y_Anchor_Ref = engine::Weak<engine::RectTransform>(anchor.get_component<engine::RectTransform>());
        bar->author_logo = engine::Weak<engine::Image>(logo.add_component<engine::Image>());
        bar->author_footer = engine::Weak<engine::Image>(footer.add_component<engine::Image>());
        bar->footer_start_anchor =
            engine::Weak<engine::RectTransform>(footer_rest.get_component<engine::RectTransform>());
        // A thumbnail is 100 high and the spacing 20, so one step down the column, and one growth
        // of the container, is 120.
        bar->story_thumbnail_template = fixed_thumbnail(500, 100);
        bar->y_spacing = 20;
        world.run_frame(1.0f / 60.0f);
    }
    float y(int i) { return bar->story_Thumbnails[static_cast<std::size_t>(i)]->transform().local_position().y; }
    float footer_y() { return bar->author_footer->transform().local_position().y; }

    engine::World world;
    engine::RectTransform* container = nullptr;
    StoriesVerticalBar* bar = nullptr;
};

// Follows the column through one, two and three thumbnails, then with one hidden, then cleared.
TEST_F(VerticalBarTest, ColumnGrowsAndTheFooterFollowsFromTheThirdThumbnail) {
    bar->Add_New_Thumb(record("a"));
    // The logo sits at the anchor (y 300); the first gap is -30.
    EXPECT_FLOAT_EQ(y(0), 300 - (100 - 30));
    EXPECT_FLOAT_EQ(footer_y(), -250) << "one thumbnail: the footer rests at its anchor";
    EXPECT_FLOAT_EQ(container->rect_height(), 400 + 120);
    bar->Add_New_Thumb(record("b"));
    // The first thumbnail is at 230, so a full step puts the second at 110. The shorter gap of 70
    // applies just below the logo.
    EXPECT_FLOAT_EQ(y(1), 230 - 120);
    EXPECT_FLOAT_EQ(footer_y(), -250);
    // Slid away, then a third: the container is back home first.
    container->transform().translate({0, 77, 0});
    bar->Add_New_Thumb(record("c"));
    // The container had been moved up by 77; adding a thumbnail brings it back to 0 before the
    // column is laid out.
    EXPECT_FLOAT_EQ(container->transform().position().y, 0);
    EXPECT_FLOAT_EQ(y(2), 110 - 120);
    // The third thumbnail is at -10. The footer goes below it by half a thumbnail, 50, and half
    // its own height, 30, which gives -90.
    EXPECT_FLOAT_EQ(footer_y(), -10 - (50 + 30));
    EXPECT_FLOAT_EQ(container->rect_height(), 400 + 3 * 120);
    // A hidden thumbnail is passed over.
    bar->story_Thumbnails[1]->object().set_active(false);
    bar->Order_Thumbnails_Y_Pos();
    // The third thumbnail takes the place that the hidden second one had.
    EXPECT_FLOAT_EQ(y(2), 110);
    EXPECT_FLOAT_EQ(footer_y(), -250) << "two placed: back at the anchor";
    bar->Clear_The_Bar();
    // Clearing also undoes the growth: the container had reached 760 with three thumbnails and is
    // back at its first height.
    EXPECT_FLOAT_EQ(container->rect_height(), 400);
}

// Notes the requested orientations in order instead of turning a screen, so a test can compare
// both their values and their number.
struct RecordingOrientation : platform::ScreenOrientation {
    void set_orientation(platform::Orientation o) override { calls.push_back(o); }
    std::vector<platform::Orientation> calls;
};

// Builds a panel stack with two anchors, the centre at x 0 and the hidden one at x 1000. Panels
// start at the hidden side.
class PanelSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ViewModeServices services;
        services.orientation = orientation;
        switcher = &world.create_object("Switcher").add_component<CardboardSwitcher>(services);
        controls = &world.create_object("Controls").add_component<PreviewDownloadControls>();
        // The three buttons are plain objects, since the tests look just at whether they are
        // active. The controls hold weak handles and the world owns the objects.
        for (auto* slot : {&controls->play_button, &controls->download_button, &controls->delete_button})
            *slot = world.create_object("Button").weak();
        slider = &world.create_object("PanelSlider").add_component<PanelSlider>();
        centre = &rect("Centre", 0);
        hidden = &rect("Hidden", 1000);
        slider->center_anchor = engine::Weak<engine::RectTransform>(centre);
        slider->hiden_anchor = engine::Weak<engine::RectTransform>(hidden);
        slider->close_button = world.create_object("Close").weak();
        slider->quit_panel = world.create_object("Quit").weak();
        // Starts hidden, so that seeing it active later means that the slider asked to quit.
        slider->quit_panel->set_active(false);
        // Fast enough for a panel to cover the 1000 units between the anchors within the six
        // frames a test allows.
        slider->lerp_speed = 300;
        world.run_frame(1.0f / 60.0f);
        // Discards whatever was requested during start-up, so a test's list holds its own changes
        // alone.
        orientation->calls.clear();
    }
    engine::RectTransform& rect(const char* name, float x) {
        engine::Object& o = world.create_object(name);
        auto& r = o.add_component<engine::RectTransform>();
        o.transform().set_position({x, 0, 0});
        return r;
    }
    // A key tap is seen by the components when a frame runs, so the two belong together.
    void escape() {
        world.input().tap_key(engine::Key::Escape);
        world.run_frame(1.0f / 60.0f);
    }

    // Declared before the world, and shared with the switcher's services, so the test can read the
    // calls while the components still use it.
    std::shared_ptr<RecordingOrientation> orientation = std::make_shared<RecordingOrientation>();
    engine::World world;
    CardboardSwitcher* switcher = nullptr;
    PreviewDownloadControls* controls = nullptr;
    PanelSlider* slider = nullptr;
    engine::RectTransform* centre = nullptr;
    engine::RectTransform* hidden = nullptr;
};

TEST_F(PanelSliderTest, EscapeClosesThePanelThenASecondEscapeAsksToQuit) {
    engine::RectTransform& panel = rect("Preview", 1000);
    slider->Open_Panel(&panel);
    world.run_frames(6, 1.0f / 60.0f);
    // Opening a panel changes the orientation as well, so the list is emptied again to leave just
    // what closing requests.
    orientation->calls.clear();
    EXPECT_FLOAT_EQ(panel.world_position().x, 0.0f) << "snapped to the centre anchor";
    EXPECT_FALSE(slider->left);
    EXPECT_TRUE(slider->close_button->active_self());

    escape();
    // Closing the last panel returns the screen to portrait. The first Escape must not bring up
    // the quit panel, because there was still a panel to close.
    EXPECT_EQ(orientation->calls, std::vector<platform::Orientation>{platform::Orientation::Portrait});
    EXPECT_FALSE(slider->close_button->active_self());
    EXPECT_FALSE(slider->quit_panel->active_self());
    // The closing layout: only the download control shows.
    EXPECT_FALSE(controls->play_button->active_self());
    EXPECT_FALSE(controls->delete_button->active_self());
    EXPECT_TRUE(controls->download_button->active_self());
    world.run_frames(6, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(panel.world_position().x, 1000.0f) << "slid out to the hidden anchor";

    // The stack is empty now, so the same key leads to the quit panel.
    escape();
    EXPECT_TRUE(slider->quit_panel->active_self());
}

TEST_F(PanelSliderTest, APanelOpenedTwiceIsStackedOnce) {
    engine::RectTransform& first = rect("First", 1000);
    engine::RectTransform& second = rect("Second", 1000);
    slider->Open_Panel(&first);
    slider->Open_Panel(&second);
    // Opening a panel that is already in the stack moves it to the top instead of adding a second
    // entry; a duplicate would need a third close to empty the stack.
    slider->Open_Panel(&first);
    ASSERT_EQ(slider->all_opened_panels.size(), 2u);
    EXPECT_EQ(slider->all_opened_panels.back().get(), &first);
    slider->Close_Panel();
    slider->Close_Panel();
    EXPECT_FALSE(slider->close_button->active_self()) << "two closes empty a stack of two";
    // Closing the last panel by method doesn't ask to quit; in the test above, that took an Escape
    // on an empty stack.
    EXPECT_FALSE(slider->quit_panel->active_self());
}

// The choice is made first and takes effect at the next Open_Panel, which is why the view mode is
// checked after opening. The same panel serves for both because opening it again is allowed.
TEST_F(PanelSliderTest, OpeningChoosesCardboardOrPanorama) {
    engine::RectTransform& panel = rect("Preview", 1000);
    slider->Cardboard();
    slider->Open_Panel(&panel);
    EXPECT_EQ(switcher->view_mode, View_Mode::VIRTUAL_REALITY);
    slider->Panorama();
    slider->Open_Panel(&panel);
    EXPECT_EQ(switcher->view_mode, View_Mode::PANORAMA);
    // Both view modes turn the screen automatically.
    EXPECT_EQ(orientation->calls, (std::vector<platform::Orientation>{platform::Orientation::AutoRotation,
                                                                       platform::Orientation::AutoRotation}));
    // Choosing Panorama has cleared the flag that the earlier Cardboard call concerned.
    EXPECT_FALSE(slider->carboard);
}

TEST(UISetExtensionsTest, TheChangeEventFiresOnlyWhenAskedFor) {
    struct Case {
        bool start, value, send;
        bool expect_on;
        int expect_calls;
    };
    // In all four rows the value differs from the start, so the toggle really changes and silence
    // can come only from the send argument. Both directions are covered, on and off.
    const Case cases[] = {{false, true, true, true, 1}, {false, true, false, true, 0},
                          {true, false, true, false, 1}, {true, false, false, false, 0}};
    for (const Case& c : cases) {
        engine::World world;
        engine::Toggle& toggle = world.create_object("Toggle").add_component<engine::Toggle>();
        // The start value is set silently and before the listener is added, so calls counts
        // nothing but what Set causes.
        toggle.set_without_notify(c.start);
        int calls = 0;
        toggle.on_value_changed.add_listener([&](bool) { ++calls; });
        UISetExtensions::Set(toggle, c.value, c.send);
        EXPECT_EQ(toggle.is_on(), c.expect_on);
        EXPECT_EQ(calls, c.expect_calls);
    }
}

// Drives the component through its keys: S writes Student.json in the data folder, and D fills the
// label. A frame must run after each tap for the key to be handled.
TEST(TutorialTest, SavesTheSampleRecordAndShowsItBack) {
    test_support::TempFolder data;
    engine::World world;
    engine::Object& object = world.create_object("Tutorial");
    Tutorial& tutorial = object.add_component<Tutorial>(data.path());
    tutorial.label = engine::Weak<engine::Text>(object.add_component<engine::Text>());
    world.input().tap_key(engine::Key::S);
    world.run_frame(1.0f / 60.0f);
    EXPECT_TRUE(std::filesystem::exists(data.path() + "/Student.json"));
    world.input().tap_key(engine::Key::D);
    world.run_frame(1.0f / 60.0f);
    // The friends come one to a line after their heading, with no line break after the last.
    EXPECT_EQ(tutorial.label->text, "Ana Novak\n Age 21\n Male False\n Friends \nIvo\nMara\nLuka");
    // The four numbers go to x, y, z and w in order, so the third is z and the fourth w.
    const Vector4 v = VectorUtil::ToVector({1, 2, 3, 4});
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 4.0f);
}

}  // namespace
}  // namespace catalogue_test
