// The navigation map and list on the player fixture: map layout numbers, the
// pin table (bad pins skipped without orphans), a missing map image, the
// drop-down, the list rows and sliding, gaze arming and scene selection.
#include <gtest/gtest.h>

#include <cmath>

#include "base/log.h"
#include "core/player/player_fixture.h"
#include "platform/image/image_codec.h"
#include "platform/image/texture.h"

namespace {

using player_test::kFrame;
using player_test::PlayerFixture;
using player_test::rect_object;

// A null lng, lat, transition or color leaves that field absent, which is a different case from
// text that does not parse. Texts are stored as given, so bad numbers reach the map code under
// test unchanged.
std::shared_ptr<pin> make_pin(const char* lng, const char* lat, const char* transition, story_text color,
                              const char* number = "1") {
    auto p = std::make_shared<pin>();
    p->lng = lng ? story_text(lng) : std::nullopt;
    p->lat = lat ? story_text(lat) : std::nullopt;
    p->transition = transition ? story_text(transition) : std::nullopt;
    p->color = std::move(color);
    p->number = number;
    return p;
}

// Builds a story with scenes 11 and 12 and two map pictures, and hands the player a bare
// navigation panel. A test first adds items and adjusts the record, then calls set_up_scene, and
// only after that uses map() or list().
class NavigationFixture : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        add_scene(11, "IMAGE", "a.jpg");
        add_scene(12, "IMAGE", "b.jpg");
        write_png("map1.png", 1000, 500);
        write_png("map2.png", 400, 800);
        record()._navigation->_itemsList = std::make_shared<items>();
        // Only stored here. The hook has to be in place before load() runs in set_up_scene, since
        // it supplies the panel objects and templates that the tests read back.
        decorate_ = [this](engine::World& w, Offline_Player_Manager& opm) { decorate(w, opm); };
    }

    // Only the size of the picture matters to these tests, so the pixels are left as created.
    // Writing to an existing name replaces the file, which the decoding test relies on. The
    // function returns void because gtest's ASSERT macros need that.
    void write_png(const std::string& name, int width, int height) {
        auto texture = platform::Texture::create(width, height, platform::PixelFormat::Rgb8);
        ASSERT_TRUE(texture.ok());
        auto bytes = platform::encode_png(texture.value());
        ASSERT_TRUE(bytes.ok());
        std::ofstream out(story_path_ + "/media/Media/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.value().data()),
                  static_cast<std::streamsize>(bytes.value().size()));
    }

    std::shared_ptr<item> add_item(const std::string& name, const std::string& media_path, int scene,
                                   std::vector<std::shared_ptr<pin>> pin_list, bool with_pins = true) {
        auto it = std::make_shared<item>();
        it->name = name;
        it->media_path = media_path;
        it->vrmedia_id = scene;
        // With with_pins left true, an empty pin list still gives the item a pins object. Passing
        // false leaves that pointer null, as the list tests do.
        if (with_pins) {
            it->pins = std::make_shared<::pins>();
            it->pins->_pin = std::move(pin_list);
        }
        record()._navigation->_itemsList->items_List.push_back(it);
        return it;
    }

    // Supplies the smallest set of objects the map and the list need: images, labels, colliders
    // and the templates their rows and pins are made from. The tests find these objects again
    // through the fields filled in here.
    void decorate(engine::World& w, Offline_Player_Manager& opm) {
        NavigationMap& map = *opm.navigation_map;
        engine::Object& panel = opm.nav_map_rect_transform->object();
        engine::RectTransform& image = rect_object(w, "Map Image", &panel);
        map.navigation_map_image = &image.object().add_component<engine::RawImage>();
        engine::Object& header = w.create_object("Header", &panel);
        map.dropdown_collider = &header.add_component<engine::BoxCollider>();
        map.dropdown_label = &header.add_component<engine::Text>();
        map.drop_down_content = &rect_object(w, "Drop Down", &panel);
        map.legacy_panel = w.create_object("Legacy", &panel).weak();
        map.pin_template = [](engine::World& tw) -> engine::Object& {
            engine::Object& root = tw.create_object("Pin");
            root.add_component<engine::RectTransform>();
            auto& node = root.add_component<NavMapNode>();
            node.label = &tw.create_object("Number", &root).add_component<engine::Text>();
            node.pin_bg = &tw.create_object("Disc", &root).add_component<engine::Image>();
            // Grey is the starting colour of the disc, and it is also what the colour test expects
            // for a pin whose colour is absent or unknown.
            node.bg_color = engine::Color::grey();
            node.pin_bg->color = engine::Color::grey();
            return root;
        };
        map.drop_down_row_template = [](engine::World& tw) -> engine::Object& {
            engine::Object& root = tw.create_object("Map Row");
            root.add_component<engine::RectTransform>();
            auto& thumb = root.add_component<ThumbNavigationMap>();
            thumb.collider = &root.add_component<engine::BoxCollider>();
            thumb.text_label = &tw.create_object("Label", &root).add_component<engine::Text>();
            return root;
        };

        NavigationList& list = *opm.navigation_list;
        engine::Object& list_panel = opm.nav_list_rect_transform->object();
        list.content = &rect_object(w, "Content", &list_panel, {300.0f, 10.0f});
        // The slider is the same object as the content, so moving it carries the rows along.
        list.Content_Slider = list.content->object().weak();
        list.top_Y_reference = w.create_object("Top", &list_panel).weak();
        list.top_Y_reference->transform().set_local_position({0.0f, 0.0f, 0.0f});
        list.bottom_Y_reference = w.create_object("Bottom", &list_panel).weak();
        // The references span 200 units of height, from 0 down to -200. Sliding is measured
        // against the top one.
        list.bottom_Y_reference->transform().set_local_position({0.0f, -200.0f, 0.0f});
        // The sliding test uses this value as the largest permitted overshoot past the top
        // reference.
        list.slider_speed = 10.0f;
        list.row_template = [](engine::World& tw) -> engine::Object& {
            engine::Object& root = tw.create_object("List Row");
            root.add_component<engine::RectTransform>().set_size({300.0f, 45.0f});
            auto& thumb = root.add_component<ThumbNavigationList>();
            thumb.text_label = &root.add_component<engine::Text>();
            return root;
        };
    }

    // Looked up through player() on every call, so a test that loads another scene does not go on
    // with a reference from the scene before.
    NavigationMap& map() { return *player().navigation_map; }
    NavigationList& list() { return *player().navigation_list; }
    engine::RectTransform& map_image() {
        return *map().navigation_map_image->object().get_component<engine::RectTransform>();
    }

    void set_up_scene() {
        load();
        // The wait gives media set-up time to finish. The check after it stops a test from reading
        // maps or rows that are not there yet.
        world_.run_for(0.6f, kFrame);
        ASSERT_TRUE(player().media_set_up());
    }
};

// The tolerance absorbs rounding, as the sizes come from a scale factor.
void expect_size(engine::RectTransform& rect, float w, float h) {
    EXPECT_NEAR(rect.rect_width(), w, 1e-3);
    EXPECT_NEAR(rect.rect_height(), h, 1e-3);
}

TEST_F(NavigationFixture, MapLayoutScalesIntoTheBox) {
    // The first path is an address and the second a bare file name. Both must find their file in
    // the media folder, so the last path segment is what counts.
    add_item("First", "https://cms/storage/map1.png", 11, {});
    add_item("Second", "map2.png", 12, {});
    set_up_scene();
    ASSERT_EQ(player().navigation_type, Navigation_Type::MAP);
    ASSERT_EQ(map().nav_maps.size(), 2u);
    EXPECT_EQ(map().nav_maps[0].texture_width, 1000);
    EXPECT_EQ(map().nav_maps[1].texture_height, 800);
    EXPECT_EQ(map().dropdown_label->text, "First");
    EXPECT_EQ(map().dropdown_collider->size.x, 1200.0f);

    map().Open_Navigation_Map();
    // The tighter side decides: 500 / 1000 is 0.5 and 400 / 500 is 0.8, so the picture is scaled
    // by 0.5 to 500 x 250.
    EXPECT_NEAR(map().ratio, 0.5f, 1e-6);
    expect_size(map_image(), 500.0f, 250.0f);
    // The panel is the picture plus 200 across and 300 down: 500 + 200 and 250 + 300.
    expect_size(*player().nav_map_rect_transform, 700.0f, 550.0f);
    EXPECT_EQ(map().dropdown_collider->size.x, 700.0f);
    EXPECT_EQ(map().dropdown_collider->size.y, 40.0f);
    EXPECT_EQ(map().dropdown_collider->size.z, 20.0f);
    ASSERT_EQ(map().navigation_thumbs.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        auto& row =
            *map().navigation_thumbs[static_cast<std::size_t>(k)]->object().get_component<engine::RectTransform>();
        expect_size(row, 700.0f, 60.0f);
        // Rows are 60 high but step by 45, and the first already sits one step down: -45, then
        // -90.
        EXPECT_EQ(row.anchored_position().y, -45.0f * static_cast<float>(k + 1));
        EXPECT_EQ(map().navigation_thumbs[static_cast<std::size_t>(k)]->collider->size.y, 60.0f);
    }
    // The global flag must read false while the map is open.
    EXPECT_EQ(rotate, false);

    map().Select_Map(1);  // 400 x 800 in 500 x 400: by 0.5
    expect_size(map_image(), 200.0f, 400.0f);
    EXPECT_EQ(map().dropdown_label->text, "Second");
    EXPECT_EQ(map().current_nav_map_index, 1);
}

TEST_F(NavigationFixture, MapsAreDecodedOncePerDocumentAcrossSceneLoads) {
    add_item("First", "map1.png", 11, {});
    set_up_scene();
    engine::TextureHandle first = map().nav_maps[0].texture;
    ASSERT_NE(first, nullptr);
    player().Load_Next_Scene(12);
    world_.run_frame(kFrame);
    world_.run_for(0.6f, kFrame);
    // Loading scene 12 under the same document must hand back the very same texture, not an equal
    // one decoded again.
    EXPECT_EQ(map().nav_maps[0].texture, first);

    write_png("map1.png", 500, 250);  // the story was updated: a new document and a new file
    auto updated = std::make_shared<Export>();
    // The story object is shared with the old document, so the document's identity and the file
    // are all that change. The new width of 500 shows that the file was read again.
    updated->_story = session_->scene_export->_story;
    session_->scene_export = updated;
    player().Load_Next_Scene(11);
    world_.run_frame(kFrame);
    world_.run_for(0.6f, kFrame);
    ASSERT_NE(map().nav_maps[0].texture, nullptr);
    EXPECT_NE(map().nav_maps[0].texture, first);
    EXPECT_EQ(map().nav_maps[0].texture_width, 500);
}

TEST_F(NavigationFixture, ThePopupBoxScalesBySevenTenths) {
    // With this set, the 1000 x 500 picture is scaled by 0.7 to 700 x 350, where the plain map
    // gives 500 x 250.
    record()._navigation->open_popup = 1;
    add_item("First", "map1.png", 11, {});
    set_up_scene();
    map().Open_Navigation_Map();
    expect_size(map_image(), 700.0f, 350.0f);
}

TEST_F(NavigationFixture, PinsArePlacedInBoxUnitsWithTheirColours) {
    const engine::Color grey = engine::Color::grey();
    add_item(
        "First", "map1.png", 11,
        {make_pin("62.5", "50", "12", std::nullopt, "7"), make_pin("0", "0", "11", "1"), make_pin("0", "0", "11", "2"),
         make_pin("0", "0", "11", "3"), make_pin("0", "0", "11", "4"), make_pin("0", "0", "11", "5"),
         make_pin("0", "0", "11", "6"), make_pin("0", "0", "11", ""), make_pin("0", "0", "11", "x")});
    set_up_scene();
    map().Open_Navigation_Map();
    ASSERT_EQ(map().navMapNodes.size(), 9u);
    NavMapNode& first = *map().navMapNodes[0];
    engine::Vec3 at = first.object().get_component<engine::RectTransform>()->anchored_position_3d();
    // Both coordinates come out times 4: 62.5 gives 250 and 50 gives 200. The drawn picture is
    // only 250 high, so its own height does not set the vertical scale.
    EXPECT_NEAR(at.x, 250.0f, 1e-3);
    EXPECT_NEAR(at.y, 200.0f, 1e-3);
    EXPECT_EQ(first.label->text, "7");
    EXPECT_EQ(first.scene_id, 12);
    // In pin order: absent is grey, "1" to "5" are yellow, red, blue, magenta and green, and "6",
    // the empty text and "x" fall back to grey.
    const engine::Color expected[] = {grey,
                                      {1.0f, 0.92156863f, 0.015686275f, 1.0f},
                                      {1.0f, 0.0f, 0.0f, 1.0f},
                                      {0.0f, 0.0f, 1.0f, 1.0f},
                                      {1.0f, 0.0f, 1.0f, 1.0f},
                                      {0.0f, 1.0f, 0.0f, 1.0f},
                                      grey,
                                      grey,
                                      grey};
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map().navMapNodes[i]->pin_bg->color, expected[i]);
    }
}

TEST_F(NavigationFixture, ABadPinIsLeftOutAloneAndLeavesNoObjectBehind) {
    add_item("First", "map1.png", 11,
             {make_pin("10", "10", "11", "2"), make_pin("10", "4,5", "12", "2"), make_pin("20", nullptr, "12", "2"),
              make_pin("10", "10", "twelve", "2"), make_pin("nan", "10", "12", "2"), make_pin("30", "30", "12", "3")});
    set_up_scene();
    // Capture starts after set-up because pins are placed, and refused, when the map opens.
    base::LogCapture log;
    map().Open_Navigation_Map();
    ASSERT_EQ(map().navMapNodes.size(), 2u);
    // The last pin follows four bad ones, so finding it here shows that a bad pin does not end the
    // loop.
    EXPECT_EQ(map().navMapNodes[1]->scene_id, 12);
    EXPECT_EQ(map().navMapNodes[1]->pin_bg->color, engine::Color::blue());
    EXPECT_TRUE(log.contains("left out"));
    map().Close_Navigation_Map();
    map().Open_Navigation_Map();
    world_.run_frame(kFrame);  // the first showing's pins are gone at the end of the frame
    // Two good pins give two children. Objects left from bad pins or from the first showing would
    // raise the count.
    EXPECT_EQ(map().navigation_map_image->object().child_count(), 2);
}

TEST_F(NavigationFixture, AMissingMapImageShowsNothingAndPlacesNoPins) {
    add_item("Gone", "https://cms/storage/none.png", 11, {make_pin("10", "10", "11", "2")});
    // These two paths have no usable file name: one ends in an empty segment, the other in "..".
    // Neither may be taken for a picture.
    add_item("Empty segment", "https://cms/storage/", 11, {});
    add_item("Dots", "https://cms/storage/..", 11, {});
    // Capture starts before set-up here, because the missing picture is reported while the maps
    // are loaded, not when one is shown.
    base::LogCapture log;
    set_up_scene();
    EXPECT_TRUE(log.contains("Navigation map img is missing"));
    for (int id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(map().nav_maps[static_cast<std::size_t>(id)].texture, nullptr);
        map().Change_Nav_Map(id);
        // There is no picture size to divide by, and an infinite or NaN ratio would spread into
        // the sizes checked next.
        EXPECT_TRUE(std::isfinite(map().ratio));
        expect_size(map_image(), 0.0f, 0.0f);
        // With a picture of 0 x 0, only the panel's fixed 200 and 300 remain.
        expect_size(*player().nav_map_rect_transform, 200.0f, 300.0f);
        EXPECT_TRUE(map().navMapNodes.empty());
    }
}

TEST_F(NavigationFixture, DropDownTogglesAndSelectMapHidesTheListKeepingTheFlag) {
    add_item("First", "map1.png", 11, {});
    add_item("Second", "map2.png", 12, {});
    set_up_scene();
    engine::Object& content = map().drop_down_content->object();
    map().Open_Close_Drop_Down();
    EXPECT_TRUE(map().drop_down_open_close);
    EXPECT_TRUE(content.active_self());
    map().navigation_thumbs[1]->Select_Nav_Map();
    EXPECT_EQ(map().current_nav_map_index, 1);
    EXPECT_FALSE(content.active_self());
    // Selecting hides the content but leaves the flag set, so flag and visibility now disagree.
    // The next toggle turns the flag off with nothing to hide, and it takes one more to show the
    // list again.
    EXPECT_TRUE(map().drop_down_open_close);
    map().Open_Close_Drop_Down();  // only clears the flag
    EXPECT_FALSE(content.active_self());
    map().Open_Close_Drop_Down();
    EXPECT_TRUE(content.active_self());
}

TEST_F(NavigationFixture, APinSelectsItsSceneFromTheStartOfItsVideo) {
    add_item("First", "map1.png", 11, {make_pin("10", "10", "12", "2")});
    set_up_scene();
    map().Open_Navigation_Map();
    // Stands for a jump time left over from an earlier transition. Selecting a pin must reset it
    // to 0, or the next video would start 4 seconds in.
    session_->jump_time_for_next_scene = 4.0f;
    base::LogCapture log;
    map().navMapNodes[0]->Transit_To_Scene();
    // An index into the story's scenes, not an id: scene 12 was added second.
    EXPECT_EQ(session_->current_scene_index, 1);
    EXPECT_EQ(session_->jump_time_for_next_scene, 0.0f);
    EXPECT_TRUE(log.contains("LOADING 12"));
    world_.run_frame(kFrame);
    world_.run_for(0.6f, kFrame);
    EXPECT_EQ(calls.back(), "Load_Image " + scene_folder() + "b.jpg");
}

TEST_F(NavigationFixture, GazeOnAPinArmsOnlyWhenFreeAndGazeIsOn) {
    add_item("First", "map1.png", 11, {make_pin("10", "10", "12", "2")});
    set_up_scene();
    map().Open_Navigation_Map();
    NavMapNode& node = *map().navMapNodes[0];
    ReticleAndFillbar& reticle = *ReticleAndFillbar::ins;
    // Any delegate that is not empty will do here. It plays the part of another control that
    // already holds the reticle.
    Callback_Delegate other = Callback_Delegate(map(), &NavigationMap::Close_Navigation_Map);
    reticle.callback_delegate = other;
    node.On_Hover();
    EXPECT_TRUE(reticle.callback_delegate == other);
    node.Off_Hovering();
    // Leaving the pin empties the slot even though the pin never armed it, and that is what lets
    // the next hover arm.
    EXPECT_TRUE(reticle.callback_delegate.empty());
    node.On_Hover();
    EXPECT_TRUE(reticle.callback_delegate == Callback_Delegate(node, &NavMapNode::Transit_To_Scene));
    node.Off_Hovering();

    auto& check = world_.create_object("Oculus_Check").add_component<Oculus_Check>();
    // With gaze off the slot stays empty although it is free, so hovering alone must not start a
    // transition.
    check.use_gaze = false;
    node.On_Hover();
    EXPECT_TRUE(reticle.callback_delegate.empty());
}

TEST_F(NavigationFixture, AlwaysOpenBelongsToTheCurrentStory) {
    record()._navigation->always_open = 1;
    add_item("First", "map1.png", 11, {});
    set_up_scene();
    EXPECT_TRUE(session_->nav_always_opened);
    record()._navigation->always_open = 0;
    // The session keeps its flag between calls, so Init has to write false as well as true.
    // Otherwise one story's setting would carry over into the next.
    map().Init();
    EXPECT_FALSE(session_->nav_always_opened);
}

// ---- The list ----

class NavigationListTest : public NavigationFixture {
protected:
    void make_list(int rows) {
        // Rows have no media path and no pins object, and the player must then choose the list
        // over the map. Scene ids alternate 11, 12, 11 and so on, so they lead to scenes that
        // exist.
        for (int i = 0; i < rows; ++i) add_item("Row " + std::to_string(i), "", 11 + i % 2, {}, false);
        set_up_scene();
        ASSERT_EQ(player().navigation_type, Navigation_Type::LIST);
    }
    // Read as a world position, so it follows the slider and can be compared with the top
    // reference.
    float first_row_y() { return list().navigation_thumbs.front()->transform().position().y; }
};

TEST_F(NavigationListTest, RowsSitFortyFiveApartInContentOfFiftyPerRow) {
    make_list(3);
    // Content takes 50 per row, so 3 rows make 150, while the rows themselves step by 45.
    EXPECT_EQ(list().content_size, 150.0f);
    EXPECT_NEAR(list().content->rect_height(), 150.0f, 1e-4);
    EXPECT_NEAR(list().content->rect_width(), 300.0f, 1e-4);
    ASSERT_EQ(list().navigation_thumbs.size(), 3u);
    // Row i sits at -25 - 45 * i: -25, -70, -115.
    const float ys[] = {-25.0f, -70.0f, -115.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        auto& thumb = *list().navigation_thumbs[i];
        EXPECT_EQ(thumb.object().get_component<engine::RectTransform>()->anchored_position().y, ys[i]);
        EXPECT_EQ(thumb.text_label->text, "Row " + std::to_string(i));
        EXPECT_EQ(thumb.id, 11 + static_cast<int>(i) % 2);
    }
    list().navigation_thumbs[1]->Transit_To_Scene();
    EXPECT_EQ(session_->current_scene_index, 1);
}

TEST_F(NavigationListTest, FiveRowsNeverSlide) {
    make_list(5);
    float before = first_row_y();
    list().On_Up_Arrow();
    world_.run_frames(20, kFrame);
    // Exact comparison is fine, as the rows must not move at all, even with the arrow held for 20
    // frames.
    EXPECT_EQ(first_row_y(), before);
}

TEST_F(NavigationListTest, HoldingTheUpArrowMovesTheRowsDownToTheTopReference) {
    make_list(8);
    // Start with the rows lifted above the window.
    list().Content_Slider->transform().translate({0.0f, 95.0f, 0.0f});
    float top = list().top_Y_reference->transform().position().y;
    ASSERT_GT(first_row_y(), top);
    list().navigation_thumbs.front()->object().send_message("Up");  // no arrow there: nothing
    EXPECT_EQ(list().slide_Direction, Slide_Direction::NONE);
    auto& arrow = world_.create_object("Up Arrow").add_component<NavListArrow>();
    // The arrow passes its messages on to this list, so the link must be set before the first one
    // is sent.
    arrow.nav_list = &list();
    EXPECT_EQ(arrow.object().send_message("Up"), 1);
    // Arrow and movement run opposite ways: the up arrow moves the rows down, bringing earlier
    // ones into view, and the down arrow moves them up.
    EXPECT_EQ(list().slide_Direction, Slide_Direction::DOWN);
    // Long enough to slide the whole way: the content sits where the panel
    // draws it, centred in the panel above its bottom pivot.
    world_.run_frames(60, kFrame);
    EXPECT_LE(first_row_y(), top);
    // Sliding goes in steps and stops once the first row has reached the reference, so it may end
    // up to one slider_speed, here 10, below it.
    EXPECT_GT(first_row_y(), top - list().slider_speed - 1e-3f);
    // Hovering out has to end the slide just as letting go would, or the list would run on with
    // nobody pointing at the arrow.
    arrow.object().send_message("Oculus_Go_Hover_Out");
    EXPECT_EQ(list().slide_Direction, Slide_Direction::NONE);
    arrow.object().send_message("Down");
    EXPECT_EQ(list().slide_Direction, Slide_Direction::UP);
}

}  // namespace
