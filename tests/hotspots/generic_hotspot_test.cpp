// Inject_Data and its helpers, through the creator on the code-built
// template: additional data, popup sizes, offsets, colours, the page style,
// the title and font, the polygon colour, icons and the time window.
#include <gtest/gtest.h>

#include "base/log.h"
#include "hotspot_fixture.h"
#include "render/text/FontManagerZarn.h"

namespace hotspot_test {
namespace {

using Additional = HotspotScene;

// Each row clears the scene's records, adds one and builds again. The creator's own list is not
// emptied by that: it grows by one a row, so the row's hotspot is the one at the back. The rows
// map ids 0 and 1 to the same fade, 2 to the zoom, and both 3 and the unlisted 7 to no transition.
// The jump time is taken from a JSON string or a JSON number, and text that is no number gives 0
// without an error line.
TEST_F(Additional, AnimationAndJumpTimeTable) {
    struct Case {
        const char* data;
        Hotspot_Transition_Type type;
        float time;
        // True where the text is expected to log one deserialisation error. The hotspot is built
        // all the same, with no transition and time 0.
        bool logs;
    } cases[] = {
        {R"({"animation_id":"0","to_time":"12.5"})", Hotspot_Transition_Type::FADE_TO_BLACK, 12.5f, false},
        {R"({"animation_id":"1"})", Hotspot_Transition_Type::FADE_TO_BLACK, 0.0f, false},
        {R"({"animation_id":"2"})", Hotspot_Transition_Type::ZOOM_IN_AND_OUT, 0.0f, false},
        {R"({"animation_id":"3"})", Hotspot_Transition_Type::NONE, 0.0f, false},
        {R"({"animation_id":"7"})", Hotspot_Transition_Type::NONE, 0.0f, false},
        {R"({"to_time":"abc"})", Hotspot_Transition_Type::NONE, 0.0f, false},
        {R"({"to_time":12.5})", Hotspot_Transition_Type::NONE, 12.5f, false},
        // A size and a gallery's caption list are forms of their own: no error.
        {"400|300", Hotspot_Transition_Type::NONE, 0.0f, false},
        {"[1,2]", Hotspot_Transition_Type::NONE, 0.0f, false},
        {"{\"animation_id\":", Hotspot_Transition_Type::NONE, 0.0f, true},
        {R"("x")", Hotspot_Transition_Type::NONE, 0.0f, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        base::LogCapture capture;
        scene().hotspots.clear();
        add("1", "T" + std::to_string(n))->additional_data = c.data;
        // Taken before the build, so that the check below proves this row's record made a hotspot
        // and back() is not the previous row's.
        const size_t before = creator->hotspots.size();
        build();
        ASSERT_EQ(creator->hotspots.size(), before + 1) << c.data;
        Generic_Hotspot& hs = *creator->hotspots.back()->get_component<Generic_Hotspot>();
        EXPECT_EQ(hs.hotspot_transition_type, c.type) << c.data;
        EXPECT_FLOAT_EQ(hs.jump_to_time, c.time) << c.data;
        int lines = 0;
        // rfind with position 0 matches only at the start of the text, so other log lines, and
        // ones that merely mention the message, are not counted.
        for (const auto& t : capture.texts())
            if (t.rfind("ERROR - ADDITIONAL DATA JSON DESERIALISATION ", 0) == 0) ++lines;
        EXPECT_EQ(lines, c.logs ? 1 : 0) << c.data;
        ++n;
    }
}

// Inject_Data alone, before any kind's set-up (which may size again).
Generic_Hotspot& injected(engine::World& world, const Hotspot& r) {
    // The world owns the clone, so the returned reference must not outlive the world passed in.
    Generic_Hotspot& hs = *world.instantiate(hotspots::make_hotspot_template()).get_component<Generic_Hotspot>();
    // An EXPECT, since gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failed fill the caller still gets the hotspot and its own
    // checks run.
    EXPECT_TRUE(hs.Inject_Data(Inject_Data_Args::from(r)).ok());
    return hs;
}

// The size comes from a different text for each kind. Codes 22 and 1 take width|height as given,
// with or without quotes around it. Code 100 ends at width 300, and its height changes between
// 349, which is kept, and 350, which becomes 250. Code 97 reads its list height first, so [315,
// 560, 7] is 560 wide and 315 high, and an empty text gives 500 by 315. Code 13 takes its width
// from the third part of the popup text, and code 98 reads the iframe's attributes.
TEST(InjectData, PopupSizeByKindTable) {
    struct Case {
        const char* code;
        const char* data;
        const char* popup;
        int w, h;
    } cases[] = {
        {"100", "400|300", "", 300, 300},
        {"100", "400|350", "", 300, 250},
        {"100", "400|349", "", 300, 349},
        {"22", "400|300", "", 400, 300},
        {"1", "120|40", "", 120, 40},
        {"97", "", "", 500, 315},
        {"97", "", "[315, 560, 7]", 560, 315},
        {"13", "", "7|x|600", 600, 0},
        {"22", "\"400|300\"", "", 400, 300},
        {"98", "", R"(<iframe width="560" height="315" src="media/video/42?show_controls=1">)", 560, 315},
    };
    engine::World world;
    for (const Case& c : cases) {
        // The record goes straight to the fill and is not added to a scene, so no creator takes
        // part in this table.
        auto r = record(c.code, "");
        r->additional_data = c.data;
        r->popup_text = c.popup;
        Generic_Hotspot& hs = injected(world, *r);
        EXPECT_EQ(hs.width, c.w) << c.code << " " << c.data << " " << c.popup;
        EXPECT_EQ(hs.height, c.h) << c.code << " " << c.data << " " << c.popup;
        // Picks the one gallery row that has a list: the fill also strips the square brackets from
        // the stored text.
        if (std::string(c.code) == "97" && std::string(c.popup) != "") {
            EXPECT_EQ(hs.popup_text, "315, 560, 7");
        }
        // The id is the number at the end of the src path; the query after the question mark is
        // not part of it.
        if (std::string(c.code) == "98") {
            EXPECT_EQ(hs.video_id, 42);
        }
    }
}

// Six records each break one field: a coordinate that is no number, a title size that is no
// number, a question without its third part, a size without its height, an offset with a single
// number, and a colour without its alpha. The good records stand first and last, so the test also
// shows that a failure does not stop the records after it.
TEST_F(HotspotScene, BadNumbersAndMissingPartsFailOnlyThatHotspot) {
    add("1", "before");
    add("1", "bad x")->x = "abc";
    add("22", "big")->title_size = "big";
    add("13", "short question")->popup_text = "7|x";
    add("22", "half size")->additional_data = "400|";
    add("2", "one offset")->open_position = "[10]";
    add("1", "rgb")->polygon_rgba = "rgb(1, 2, 3)";
    add("1", "after");
    base::LogCapture capture;
    build();
    std::vector<std::string> titles;
    // Titles are compared as an ordered list, which checks at once which hotspots survived and
    // that they keep the order of their records.
    for (Generic_Hotspot* hs : built()) titles.push_back(hs->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"before", "after"}));
    int failures = 0;
    for (const auto& t : capture.texts())
        if (t.find("set-up failed") != std::string::npos) ++failures;
    // Eight records less the two that survive; one failure line is expected for each broken
    // record.
    EXPECT_EQ(failures, 6);
}

// The offsets are scaled on the way to the panel: x and y by 0.2, so [10,20] lands at (2, 4). A
// missing third number gives z 0, while a 3 there lands at 33. The same x and y hold for the four
// kinds, though each moves a panel of its own.
TEST_F(HotspotScene, OffsetsPlaceTheKindsPanel) {
    struct Case {
        const char* code;
        const char* open;
        engine::Vec3 at;
    } cases[] = {{"2", "[10,20]", {2, 4, 0}},  {"2", "[10,20,3]", {2, 4, 33}}, {"2", "[0,0]", {0, 0, 0}},
                 {"97", "[10,20]", {2, 4, 0}}, {"98", "[10,20]", {2, 4, 0}},   {"13", "[10,20]", {2, 4, 0}}};
    for (const Case& c : cases) {
        scene().hotspots.clear();
        auto r = add(c.code, "t");
        r->open_position = c.open;
        // Code 13 fails its set-up without a third part in the popup text, and back() would then
        // not be this row's hotspot.
        r->popup_text = std::string(c.code) == "13" ? "a|b|300" : "";
        build();
        Generic_Hotspot& hs = *creator->hotspots.back()->get_component<Generic_Hotspot>();
        // The chain mirrors which panel each code places; a new code in the table needs its own
        // branch here, or it falls through to the question panel.
        engine::RectTransform* panel = std::string(c.code) == "2"    ? hs.info_22_panel_rect.get()
                                       : std::string(c.code) == "97" ? hs.image_gallery_bg.get()
                                       : std::string(c.code) == "98" ? hs.video_plane_bg.get()
                                                                     : hs.question_popup_panel.get();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(engine::approx_equal(panel->anchored_position_3d(), c.at)) << c.code << " " << c.open;
        // Code 2 has two panels that can show its content, and both must stand at the same place.
        if (std::string(c.code) == "2") {
            EXPECT_TRUE(engine::approx_equal(hs.webview_panel_rect->anchored_position_3d(), c.at));
        }
    }
}

TEST_F(HotspotScene, PlacementMirrorsXAndAFaceAtTheOriginKeepsItsRotation) {
    add("1", "placed")->x = "1";
    // back() is the record just added, so these lines must come before the next add.
    scene().hotspots.back()->y = "2";
    scene().hotspots.back()->z = "3";
    add("1", "at origin");
    add("1", "above")->y = "5";
    build();
    auto all = built();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(engine::approx_equal(all[0]->transform().position(), {-1, 2, 3}));
    // From (-1, 2, 3) the way to the origin is (1, -2, -3), so this checks that a placed hotspot
    // faces the origin. The vector is normalized because forward has length 1.
    const engine::Vec3 forward = all[0]->transform().forward();
    EXPECT_TRUE(engine::approx_equal(forward, engine::Vec3{1, -2, -3}.normalized(), 1e-3f));
    // At the origin there is no direction to face, and straight above it the direction runs along
    // the up axis. Either could turn a look-at rotation into NaN, so both are expected to keep the
    // identity.
    for (Generic_Hotspot* degenerate : {all[1], all[2]}) {
        const engine::Quat q = degenerate->transform().rotation();
        EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.w));
        EXPECT_TRUE(engine::approx_equal(q, engine::Quat::identity()));
    }
    EXPECT_TRUE(engine::approx_equal(all[0]->starting_position, {-1, 2, 3}));
}

// Short forms double each digit, so the 8 in #F008 is 0x88, or 136 of 255; in the long form the
// last pair is the alpha. Empty text, a lone #, digits that are not hex, a bare number and an
// absent value all give the fallback.
TEST(Text_To_Color, EveryFormAndTheFallback) {
    engine::World world;
    engine::Object& o = world.instantiate(hotspots::make_hotspot_template());
    Generic_Hotspot& hs = *o.get_component<Generic_Hotspot>();
    const engine::Color fallback{0.1f, 0.2f, 0.3f, 1.0f};
    // The fallback is set to a colour that no parsed row expects, so a row that falls back by
    // mistake cannot pass.
    hs.default_close_button_bg_color = fallback;
    struct Case {
        story_text text;
        engine::Color expected;
    } cases[] = {
        {"#F00", {1, 0, 0, 1}},    {"#F008", {1, 0, 0, 0x88 / 255.0f}},
        {"#FF0000", {1, 0, 0, 1}}, {"#FF000080", {1, 0, 0, 128 / 255.0f}},
        {"red", {1, 0, 0, 1}},     {"", fallback},
        {"#", fallback},           {"#GGG", fallback},
        {"12345", fallback},       {std::nullopt, fallback},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(engine::approx_equal(hs.Text_To_Color(c.text), c.expected)) << c.text.value_or("(absent)");
}

// The source of the background depends on the code. Code 22 takes the body colour but replaces its
// alpha with the separate alpha field, giving 0.5; code 2 keeps the 0x80 written in the colour,
// 128/255; code 100 reads the title's background fields instead. For the icon tint a lone # means
// white, while the unreadable #F gives the close button's default colour.
TEST_F(HotspotScene, BackgroundColourByCodeAndIconTint) {
    auto info_only = add("22", "a");
    info_only->body_bg = "#FF000080";
    info_only->body_bg_alpha = "0.5";
    info_only->title_size = "1";
    auto info = add("2", "b");
    info->body_bg = "#FF000080";
    info->body_bg_alpha = "0.5";
    auto canvas = add("100", "c");
    canvas->title_bg_color = "#00FF00";
    canvas->title_bg_alpha = "0.25";
    canvas->title_size = "1";
    add("1", "d")->icon_color = "#";
    add("1", "e")->icon_color = "#F";
    build();
    auto all = built();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_TRUE(engine::approx_equal(all[0]->bg_rgb_color, {1, 0, 0, 0.5f}));
    EXPECT_TRUE(engine::approx_equal(all[1]->bg_rgb_color, {1, 0, 0, 128 / 255.0f}));
    EXPECT_TRUE(engine::approx_equal(all[2]->bg_rgb_color, {0, 1, 0, 0.25f}));
    EXPECT_TRUE(engine::approx_equal(all[3]->hotspot_icon->color, engine::Color::white()));
    EXPECT_TRUE(engine::approx_equal(all[4]->hotspot_icon->color, all[4]->default_close_button_bg_color));
}

// One row of the page style table: the platform, the record's texts as a story would give them,
// and the whole style attribute expected from them.
struct StyleCase {
    hotspots::HotspotPlatform platform;
    const char* code;
    const char* body;
    const char* alpha;
    const char* size;
    const char* colour;
    const char* expected;
};

TEST_F(HotspotScene, PageStyleExactStrings) {
    using P = hotspots::HotspotPlatform;
    // The Windows rows show a font size of 24 times the title size: 1.5 gives 36px and 1 gives
    // 24px. The Android and iOS rows give 20px, even for size 3 or an empty one, and the Oculus
    // row gives 80px for size 1. Code 100 does not show the red body colour, as its background
    // comes from the title's fields. An empty alpha on code 2 is written as 1.
    const StyleCase cases[] = {
        {P::ANDROID, "2", "#FF0000", "", "3", "#FF0000",
         R"(style=" background: rgba(255,0,0,1);font-size:20px; color:#FF0000 !important;">)"},
        {P::OCULUS, "100", "#FF0000", "", "1", "white",
         R"(style=" background: rgba(51,51,51,1);font-size:80px; color:white !important;">)"},
        {P::IOS, "1", "#FF0000", "0.5", "", "#000",
         R"(style=" background: rgba(255,0,0,0.5);font-size:20px; color:#000 !important;">)"},
        {P::WINDOWS, "22", "#808080", "1", "1.5", "red",
         R"(style=" background: rgba(128,128,128,1);font-size:36px; color:red !important;">)"},
        // A colour text that would leave the attribute is replaced by the fallback in hex.
        {P::WINDOWS, "22", "#FF0000", "1", "1", R"(red" onload="x)",
         R"(style=" background: rgba(255,0,0,1);font-size:24px; color:#333333FF !important;">)"},
    };
    for (const StyleCase& c : cases) {
        // Must be set before build(), as the style is written while the hotspot is filled.
        creator->services.platform = c.platform;
        scene().hotspots.clear();
        auto r = add(c.code, "t");
        r->body_bg = c.body;
        r->body_bg_alpha = c.alpha;
        r->title_size = c.size;
        r->title_color = c.colour;
        // Code 100 takes its alpha from this field and not from the body's, so the row for it
        // needs a value here.
        r->title_bg_alpha = "1";
        build();
        Generic_Hotspot& hs = *creator->hotspots.back()->get_component<Generic_Hotspot>();
        // The style follows directly after "<html><body ", and the comparison is of the whole
        // text, so a changed space or semicolon fails it.
        EXPECT_EQ(hs.html_prefix, std::string("<html><body ") + c.expected) << c.code;
    }
}

TEST(PageStyle, HalfChannelsRoundToEven) {
    engine::World world;
    engine::Object& o = world.instantiate(hotspots::make_hotspot_template());
    Generic_Hotspot& hs = *o.get_component<Generic_Hotspot>();
    // Filled by hand instead of from a record, so the type is set both as text and as the enum. No
    // body colour is given, which makes the fill use the default colour set below.
    Inject_Data_Args args;
    args._hotspot_type = "22";
    args._hotspot_type_enum = Hotspot_Type::INFO_TXT_ONLY;
    args._body_bg_alpha = "1";
    // 0.5 exactly: 127.5 rounds to 128; 0.5/255*253 style values are not exact, so build it by hand.
    hs.default_close_button_bg_color = {0.5f, 0.5f, 0.5f, 1.0f};
    ASSERT_TRUE(hs.Inject_Data(args).ok());
    // 0.5 times 255 is 127.5, halfway between two integers; the even one is 128. Truncating would
    // print 127.
    EXPECT_NE(hs.html_prefix.find("rgba(128,128,128,1)"), std::string::npos) << hs.html_prefix;
}

// Font numbers in a story count from 1: "2" selects fonts[1]. Both "0" and text that is no number
// select the first family, while a number past the last family fails the set-up. A <br> is taken
// out of the title with nothing put in its place.
TEST_F(HotspotScene, TitleSizeFontAndBreaks) {
    add("1", "Hall<br>way");
    add("13", "Quiz")->popup_text = "a|b|600";
    add("1", "font zero")->title_font = "0";
    add("1", "font abc")->title_font = "abc";
    add("1", "font two")->title_font = "2";
    add("1", "font beyond")->title_font = "4";
    build();
    auto all = built();
    ASSERT_EQ(all.size(), 5u);  // "4" with 3 families fails
    // Without a size in its data this hotspot gets width 350, and the expanded title takes the
    // same width. The quiz below takes 600, the third part of its popup text.
    EXPECT_EQ(all[0]->width, 350);
    EXPECT_EQ(all[0]->expanded_title->rect_size().x, 350.0f);
    EXPECT_EQ(all[0]->expanded_title->rect_size().y, 70.0f);
    EXPECT_EQ(all[0]->expanded_title_txt->text, "Hallway");
    EXPECT_EQ(all[1]->expanded_title->rect_size().x, 600.0f);
    EXPECT_EQ(all[2]->expanded_title_txt->font, fonts->fonts[0].font[0]);
    EXPECT_EQ(all[3]->expanded_title_txt->font, fonts->fonts[0].font[0]);
    EXPECT_EQ(all[4]->expanded_title_txt->font, fonts->fonts[1].font[0]);
    // The chosen font must reach both titles, the expanded one and the one in the top bar.
    EXPECT_EQ(all[4]->top_bar_title_over->font, fonts->fonts[1].font[0]);
}

TEST_F(HotspotScene, PolygonColour) {
    // The first three numbers are parts of 255, but the alpha is already between 0 and 1 and is
    // not divided.
    add("1", "poly")->polygon_rgba = "rgba(255, 0, 0, 0.5)";
    build();
    EXPECT_TRUE(engine::approx_equal(only().poly_material->color, {1, 0, 0, 0.5f}));
}

// An icon is reduced to 45 by 45 only when both sides are greater than 45: 100 by 100 and 46 by 46
// are, while 100 by 40 and 45 by 200 keep their size. A missing or undecodable file, a folder and
// a path that climbs out with .. all end at the default icon, and the hotspot is still built.
TEST_F(HotspotScene, IconSetupTable) {
    write_png("big.png", 100, 100);
    write_png("wide.png", 100, 40);
    write_png("tall.png", 45, 200);
    write_png("just.png", 46, 46);
    // The upper-case ending checks that the GIF test ignores case. The file holds just a
    // signature, so the row checks which way the icon goes, not any decoding.
    write_file("spin.GIF", "GIF89a");
    write_file("broken.png", "not a png");
    // A folder with this name really exists, so a test for existence alone would take it for an
    // icon.
    std::filesystem::create_directories(media_folder() + "/dir");
    struct Case {
        const char* icon;
        int w, h;  // 0: default icon
        bool gif;
    } cases[] = {{"", 0, 0, false},
                 {"missing.png", 0, 0, false},
                 {"big.png", 45, 45, false},
                 {"wide.png", 100, 40, false},
                 {"tall.png", 45, 200, false},
                 {"just.png", 45, 45, false},
                 {"spin.GIF", 0, 0, true},
                 {"../x.png", 0, 0, false},
                 {"../../etc/passwd", 0, 0, false},
                 {"dir", 0, 0, false},
                 {"broken.png", 0, 0, false}};
    for (const Case& c : cases) {
        scene().hotspots.clear();
        // Emptied for each row, so that a size of 1 below counts this row's GIF alone.
        gifs.clear();
        add("1", "t")->custom_icon_path = c.icon;
        build();
        Generic_Hotspot& hs = *creator->hotspots.back()->get_component<Generic_Hotspot>();
        if (c.gif) {
            EXPECT_EQ(gifs.size(), 1u);
            EXPECT_TRUE(hs.is_gif_icon);
        } else if (c.w == 0) {
            // The default has to reach three places: the closed icon, the expanded icon and the
            // top bar, which holds a texture and not a sprite.
            EXPECT_EQ(hs.hotspot_icon->sprite, creator->default_icon_sprites[0]) << c.icon;
            EXPECT_EQ(hs.expanded_hotspot_icon->sprite, creator->default_icon_sprites[0]) << c.icon;
            EXPECT_EQ(hs.popup_top_bar_icon->texture, creator->default_icon_sprites[0]->texture) << c.icon;
        } else {
            ASSERT_TRUE(hs.texture) << c.icon;
            EXPECT_EQ(hs.texture->width, c.w) << c.icon;
            EXPECT_EQ(hs.texture->height, c.h) << c.icon;
            EXPECT_EQ(hs.hotspot_icon->sprite, hs.sprite);
            EXPECT_EQ(hs.popup_top_bar_icon->texture, hs.texture);
            // The first byte of the pixels tells that the picture itself arrived, not just a
            // texture of the right size.
            EXPECT_EQ(hs.texture->pixels[0], 200);
        }
    }
}

// Thousands of hotspots of one icon file decode it once: they show one
// texture, which the renderer then draws in one go. A file changed since is
// read again.
TEST_F(HotspotScene, HotspotsOfOneIconFileShareItsTexture) {
    // All the sizes used here stay under 45, so no icon is resized and the width tells which file
    // was read.
    write_png("door.png", 30, 30);
    write_png("info.png", 20, 20);
    for (const char* icon : {"door.png", "door.png", "info.png"}) add("1", "t")->custom_icon_path = icon;
    build();
    std::vector<Generic_Hotspot*> all = built();
    ASSERT_EQ(all.size(), 3u);
    ASSERT_TRUE(all[0]->texture);
    // Compares the textures' identity, not their pixels: two equal copies would fail.
    EXPECT_EQ(all[0]->texture, all[1]->texture);
    EXPECT_NE(all[0]->texture, all[2]->texture);
    EXPECT_EQ(all[2]->texture->width, 20);

    // Same name, new content: a cache that went by path alone would still give width 30.
    write_png("door.png", 40, 40);
    scene().hotspots.clear();
    add("1", "t")->custom_icon_path = "door.png";
    build();
    Generic_Hotspot& again = *creator->hotspots.back()->get_component<Generic_Hotspot>();
    ASSERT_TRUE(again.texture);
    EXPECT_EQ(again.texture->width, 40);
}

// The folder's name holds "gif", so a search through the whole path would take the PNG for a GIF.
// The icon set-up is called directly, with just the story path and the icon name filled in, and it
// looks under media/Media in the story folder.
TEST(IconSetup, AStoryFolderNamedGifStillShowsAPng) {
    test_support::TempFolder root;
    const std::string story = root / "gifford";
    std::filesystem::create_directories(story + "/media/Media");
    platform::Texture t = platform::Texture::create(10, 10, platform::PixelFormat::Rgba8).value();
    auto png = platform::encode_png(t).value();
    std::ofstream(story + "/media/Media/icon.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    engine::World world;
    Generic_Hotspot& hs = *world.instantiate(hotspots::make_hotspot_template()).get_component<Generic_Hotspot>();
    hs.story_path = story;
    hs.custom_icon_path = "icon.png";
    hs.Hotspot_Icon_Setup();
    EXPECT_FALSE(hs.is_gif_icon);
    ASSERT_TRUE(hs.texture);
    EXPECT_EQ(hs.texture->width, 10);
}

// A multiplier of 2 doubles both the background and the expanded icon, but 0.5 does not shrink
// them.
TEST_F(HotspotScene, IconScaleMultiplier) {
    add("1", "double")->icone_scale_multiplier = "2";
    add("1", "half")->icone_scale_multiplier = "0.5";
    build();
    auto all = built();
    EXPECT_FLOAT_EQ(all[0]->hotspot_bg->transform().local_scale().x, 2.0f);
    EXPECT_FLOAT_EQ(all[0]->expanded_hotspot_icon->transform().local_scale().x, 2.0f);
    EXPECT_FLOAT_EQ(all[1]->hotspot_bg->transform().local_scale().x, 1.0f);  // the template's default, 1
    EXPECT_FLOAT_EQ(all[1]->expanded_hotspot_icon->transform().local_scale().x, 1.0f);
}

// Without keyframes, just the hotspot with a fade time is registered, and as fade-only. Once the
// story has keyframes, all three are registered, including those no keyframe names.
TEST_F(HotspotScene, KeyframesRegisterEveryHotspotOrOnlyTimedOnes) {
    add("1", "timed", "3")->fade_in_start = "2";
    add("1", "plain", "7");
    add("1", "plain too", "8");
    build();
    ASSERT_EQ(creator->registries.dynamic_hotspots.size(), 1u);
    EXPECT_TRUE(creator->registries.dynamic_hotspots[0].fade_only);

    // Destroys the built hotspots and empties the registry but leaves the scene's records, so the
    // second build makes the same three again.
    creator->Destroy_Hotspots();
    EXPECT_TRUE(creator->registries.dynamic_hotspots.empty());
    auto keyframe = [](const char* id) {
        auto k = std::make_shared<hotspots_keyframe>();
        k->hotspot_id = id;
        k->time = "1000";
        k->x = k->y = k->z = "1";
        return k;
    };
    // Ids are compared as text: of these three keyframes two belong to hotspot 7 and the "07" to
    // none. Hotspot 3 is registered with a count of 0.
    session->current_story->_hotspotKeyframes->keyframes_list = {keyframe("7"), keyframe("07"), keyframe("7")};
    build();
    ASSERT_EQ(creator->registries.dynamic_hotspots.size(), 3u);
    EXPECT_EQ(creator->registries.dynamic_hotspots[0].keyframe_count, 0);
    EXPECT_EQ(creator->registries.dynamic_hotspots[1].keyframe_count, 2);  // "07" is not 7
    EXPECT_FALSE(creator->registries.dynamic_hotspots[1].fade_only);
}

// A hotspot with a fade-in time is built with both children and its collider off, and Fade_In
// turns the children on. The collider comes back for code 1 but stays off for the image-only code
// 101. With auto_open set, fading in also opens the hotspot.
TEST_F(HotspotScene, TimeWindowHidesShowsAndOpens) {
    add("1", "late")->fade_in_start = "2";
    auto img = add("101", "image only");
    img->fade_in_start = "2";
    auto opens = add("2", "opens");
    opens->fade_in_start = "2";
    opens->auto_open = "1";
    opens->fade_out_start = "5";
    build();
    auto all = built();
    ASSERT_EQ(all.size(), 3u);
    for (Generic_Hotspot* hs : all) {
        EXPECT_FALSE(hs->first_child()->active_self());
        EXPECT_FALSE(hs->second_child()->active_self());
        EXPECT_FALSE(hs->my_collider->enabled());
        hs->Fade_In();
        EXPECT_TRUE(hs->first_child()->active_self());
        EXPECT_TRUE(hs->second_child()->active_self());
    }
    EXPECT_TRUE(all[0]->my_collider->enabled());
    EXPECT_FALSE(all[1]->my_collider->enabled());
    EXPECT_EQ(all[2]->hotspot_status, Hotspot_Status::OPEN);
    EXPECT_TRUE(all[2]->faded_in);
    video_length = 4.0f;  // not longer than fade_out_start 5
    all[2]->Fade_Out();
    EXPECT_TRUE(all[2]->first_child()->active_self());
    // Now longer than the fade-out start of 5, so the same call hides the hotspot that it left
    // showing at length 4.
    video_length = 6.0f;
    all[2]->Fade_Out();
    EXPECT_FALSE(all[2]->first_child()->active_self());
}

// Turned on with the video time (every hotspot of a keyframed story is),
// a kind that shows no icon still takes no click: a guide standing where its
// finish is would take the finish's clicks.
TEST_F(HotspotScene, FadingInLeavesTheIconlessKindsUnclicked) {
    struct Case {
        const char* code;
        const char* kind;
        bool clicked;
    };
    const Case cases[] = {{"1", "transition", true}, {"6", "guide", false}, {"3", "point of view", false}};
    // All kinds go into one build, so the hotspots line up with the table by index; the size check
    // below guards that pairing.
    for (const Case& c : cases) add(c.code, c.kind)->fade_in_start = "2";
    build();
    auto all = built();
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].kind);
        all[i]->Fade_In();
        EXPECT_EQ(all[i]->my_collider->enabled(), cases[i].clicked);
    }
}

// A step is the speed times the frame time: 2 times 0.2 adds 0.4. The limit is tested before the
// step and not after it, so the alpha goes 0, 0.4, 0.8 past a maximum of 0.5 and then stays.
TEST(Fade_Elements, StepsOvershootAndCaptureOnce) {
    engine::World world;
    engine::Object& o = world.create_object("w");
    auto& image = o.add_component<engine::Image>();
    image.color = {1, 0, 0, 0.0f};
    Fade_Elements e;
    e.image_to_fade = image;
    e.max_alpha_value = 0.5f;
    e.fade_speed = 2.0f;
    e.Fade_In(0.2f);
    EXPECT_FLOAT_EQ(image.color.a, 0.4f);
    image.color.r = 0.0f;  // captured colour stays
    e.Fade_In(0.2f);
    EXPECT_FLOAT_EQ(image.color.a, 0.8f);  // past the maximum, no clamp
    EXPECT_FLOAT_EQ(image.color.r, 1.0f);
    e.Fade_In(0.2f);
    EXPECT_FLOAT_EQ(image.color.a, 0.8f);  // above the maximum: no step
    e.Fade_Out(0.3f);
    EXPECT_FLOAT_EQ(image.color.a, 0.2f);
    e.Fade_Out(0.3f);
    // 0.2 less a step of 0.6 is about -0.4: fading out does not stop at 0 either.
    EXPECT_LT(image.color.a, 0.0f);
}

}  // namespace
}  // namespace hotspot_test

namespace hotspot_test {
namespace {

// Hostile texts in every field of every kind: each hotspot is built or fails
// its set-up, and nothing reads past a split text (the sanitizers watch).
TEST_F(HotspotScene, HostileTextsInEveryFieldNeverReadOutOfRange) {
    const char* codes[] = {"1",  "2",  "3",  "4",  "5",  "6",  "8",  "9",   "11",
                           "12", "13", "14", "22", "30", "97", "98", "100", "101"};
    // Separators with nothing between them, brackets and quotes left open, numbers too large for a
    // 32-bit int or a float, and paths that climb out of the folder.
    const char* texts[] = {"",      "|",         "||",          "[", "]",   "[,]",         "\"",
                           "rgba(", "rgba(1,2)", "<iframe",     "=", "a|b", "99999999999", "-1",
                           "1e40",  "..",        "../../x.png", "#", "{",   "[0,0]",       "\"400|300\""};
    for (const char* code : codes) {
        for (const char* t : texts) {
            auto r = add(code, t, "1");
            // Sets every listed field of the record to the same text through pointers to its
            // members. A new text field that the set-up reads should be added here, or this test
            // does not reach it.
            for (story_text* field :
                 {&r->title_bg_color, &r->title_bg_alpha, &r->additional_data, &r->title_color, &r->type_description,
                  &r->target_media_id, &r->icone_scale_multiplier, &r->polygon_rgba, &r->popup_text, &r->fade_in_start,
                  &r->x, &r->open_position, &r->title_size, &r->title_font, &r->icon_color, &r->custom_icon_path,
                  &r->body_bg, &r->body_bg_alpha, &r->next_sphere_media_AT})
                *field = t;
        }
    }
    build();
    // Runs five steps of 0.1 seconds, so that the per-frame code also meets whatever values the
    // set-up let through.
    world.run_for(0.5f, 0.1f);
    // How many hotspots fail is left open; the bound only says that no record makes more than one.
    EXPECT_LE(built().size(), scene().hotspots.size());
}

}  // namespace
}  // namespace hotspot_test

namespace hotspot_test {
namespace {

// The style is written right after "body" in the prefix, so a prefix without that word gives it no
// place to go.
TEST(HotspotTemplate, APagePrefixWithoutBodyIsRefusedLoudly) {
    base::LogCapture capture;
    hotspots::HotspotTemplateValues values;
    values.html_prefix = "<html><head>";
    EXPECT_FALSE(hotspots::validate_template_values(values));
    EXPECT_TRUE(capture.contains("html_prefix must hold \"body\""));
    // The template falls back to its own prefix; a clone whose prefix lost
    // "body" fails its fill instead of writing the style into the middle.
    engine::World world;
    Generic_Hotspot& hs = *world.instantiate(hotspots::make_hotspot_template(values)).get_component<Generic_Hotspot>();
    EXPECT_EQ(hs.html_prefix, "<html><body ");
    // Changed on the clone after it was made, which gets past the check done when the template is
    // built.
    hs.html_prefix = "<p>";
    EXPECT_FALSE(hs.Inject_Data(Inject_Data_Args{}).ok());
    // A refused fill leaves the prefix as it was, with no half-written style in it.
    EXPECT_EQ(hs.html_prefix, "<p>");
}

}  // namespace
}  // namespace hotspot_test
