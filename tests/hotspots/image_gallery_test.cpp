// The image gallery: the popup-text and caption readers, file names, the
// thumbnail rows, paging with arrows, thumbnails and gaze, GIF pictures and
// the "11" report, on the code-built hotspot template and a stepped clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/input/reticle_prefab.h"
#include "core/media/ZarnGif.h"
#include "core/media/ZarnGifLoader.h"
#include "hotspot_fixture.h"
#include "hotspots/ImageGalleryControls.h"
#include "engine/canvas.h"
#include "platform/image/image_fixtures.h"
#include "render/ui/ui_builder.h"
#include "render/ui/ui_raster.h"

namespace {

namespace fs = std::filesystem;
using hotspot_test::HotspotScene;

// Fine enough to stop just before and just after the 0.2 s delay of a GIF: 19 steps, then 3 more.
constexpr float kDt = 0.01f;

// Brackets are optional and dropped, and fractions are cut rather than rounded: 315.7 becomes
// "315". At least two fields, height and width, are needed, so "[315]" fails just as empty text
// does.
TEST(GalleryText, PopupTextFields) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"[315,500,11,12]", true, {"315", "500", "11", "12"}},
        {"[315.7,500.2,11]", true, {"315", "500", "11"}},
        {"315,500", true, {"315", "500"}},
        {"[315]", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto fields = gallery::split_popup_text(c.text);
        ASSERT_EQ(fields.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(fields.value(), c.fields);
        }
    }
    EXPECT_EQ(gallery::media_id_of("11"), 11);
    EXPECT_EQ(gallery::media_id_of(" 11"), 11) << "the blank after a comma";
    // Zero is the answer for any text that is not a whole number in range, including one too large
    // for an int. Callers therefore cannot tell a written id of 0 from a bad one.
    EXPECT_EQ(gallery::media_id_of("x"), 0);
    EXPECT_EQ(gallery::media_id_of("99999999999"), 0);
    EXPECT_EQ(gallery::media_id_of(""), 0);
    EXPECT_EQ(gallery::media_id_of(" 7"), 7);  // as authors write it: "[315, 560, 7]"
    // Leading blanks are accepted but anything after the digits is not.
    EXPECT_EQ(gallery::media_id_of("7 x"), 0);
}

// The match goes by listed spellings, not by ignoring case: "Gif" is on the list, while "Png" and
// "Jpg" are not. The same spellings hold for is_gif_picture, which therefore refuses "gIf".
TEST(GalleryText, AcceptedNamesAreCaseSpecific) {
    for (const char* name : {"a.jpg", "a.JPG", "a.jpeg", "a.JPEG", "a.png", "a.PNG", "a.gif", "a.GIF", "a.Gif"})
        EXPECT_TRUE(gallery::is_accepted_picture(name)) << name;
    for (const char* name : {"a.webp", "a.Png", "a.Jpg", "a.bmp", ""})
        EXPECT_FALSE(gallery::is_accepted_picture(name)) << name;
    // Anywhere in the name, as stored files are named.
    EXPECT_TRUE(gallery::is_accepted_picture("png_logo.webp"));
    EXPECT_TRUE(gallery::is_gif_picture("x.Gif"));
    EXPECT_FALSE(gallery::is_gif_picture("x.gIf"));
}

// Entities are decoded first and the last part after "/" is taken next: "&#x2F;etc&#x2F;passwd"
// becomes "/etc/passwd" and then "passwd". A result of ".", ".." or nothing is refused, and so is
// one with a backslash. Entities that are unknown or stand for character zero stay as written.
TEST(GalleryText, FileNamesAreDecodedBeforeTheSplit) {
    struct Case {
        const char* url;
        const char* name;  // nullptr: refused
    };
    const Case cases[] = {
        {"https://h/s/media/pic.png", "pic.png"},
        {"https://h/s/media/a&amp;b.png", "a&b.png"},
        {"https://h/s/media/caf&#233;.png", "caf\xC3\xA9.png"},
        // An encoded "/" splits like a plain one: nothing climbs out.
        {"https://h/s/..&#47;..&#47;x.png", "x.png"},
        {"https://h/s/&#x2F;etc&#x2F;passwd", "passwd"},
        {"https://h/s/&#46;&#46;", nullptr},
        {"https://h/s/.", nullptr},
        {"https://h/s/", nullptr},
        {"https://h/s/a\\..\\b.png", nullptr},
        {"plain.jpg", "plain.jpg"},
        {"https://h/s/&bogus;.png", "&bogus;.png"},
        {"https://h/s/&#0;.png", "&#0;.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto name = gallery::media_file_name(c.url);
        // A null name in the table means that the address must be refused. It is tested first,
        // because a null pointer must not reach the string comparison.
        if (c.name) {
            ASSERT_TRUE(name.has_value());
            EXPECT_EQ(*name, c.name);
        } else {
            EXPECT_FALSE(name.has_value());
        }
    }
}

// A picture may be an object or a string that itself holds the JSON of an object. Members of the
// wrong type, such as 7 or null, read as empty text, but a missing or unusable "picture" ends the
// reading with an error.
TEST(GalleryText, CaptionsFromHostileJson) {
    struct Case {
        const char* json;
        bool ok;
        std::vector<std::string> titles;  // read, also on failure
    };
    const Case cases[] = {
        {R"([{"picture":{"image_title":"A","image_description":"a","order":"1"}}])", true, {"A"}},
        {R"([{"picture":"{\"image_title\":\"B\"}"}])", true, {"B"}},
        {R"([{"picture":{}},{"picture":{"image_title":7,"image_description":null}}])", true, {"", ""}},
        {R"([{"picture":{"image_title":"A"}},{"other":1},{"picture":{"image_title":"C"}}])", false, {"A"}},
        {R"({"picture":{"image_title":"A"}})", false, {}},
        {R"([1])", false, {}},
        {R"([{"picture":"not json"}])", false, {}},
        {R"([{"picture":"[1,2]"}])", false, {}},
        {R"([{"picture":3}])", false, {}},
        {R"([{"picture":{"image_title":"A"})", false, {}},
        {"", false, {}},
        {"[]", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Entries are appended as they are read, so those before a bad element remain: the fourth
        // case keeps "A" and never reaches "C". Text cut off in the middle yields nothing at all,
        // because it fails as JSON before any entry is read.
        std::vector<picture_metadata> read;
        EXPECT_EQ(gallery::parse_captions(c.json, read).ok(), c.ok);
        std::vector<std::string> titles;
        for (const auto& r : read) titles.push_back(r.image_title);
        EXPECT_EQ(titles, c.titles);
    }
    std::vector<picture_metadata> read;
    ASSERT_TRUE(gallery::parse_captions(R"([{"picture":{"image_description":"d","order":"2"}}])", read).ok());
    EXPECT_EQ(read[0].image_description, "d");
    EXPECT_EQ(read[0].order, "2");
}

TEST(GalleryText, ThumbsPerRowRoundsHalfToEvenAndNeverZero) {
    struct Case {
        float width, step;
        int expected;
    };
    const Case cases[] = {
        {420, 80, 5}, {220, 80, 2}, {300, 80, 4}, {140, 80, 2}, {60, 80, 1}, {30, 80, 1}, {0, 80, 1}, {420, 0, 1},
        {420, -5, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gallery::thumbs_per_row(c.width, c.step), c.expected) << c.width << " / " << c.step;
}

// A gallery hotspot on the code-built template, pictures under media/Media.
class Gallery : public HotspotScene {
protected:
    // A plain green picture: three bytes per pixel, of which the second is set to 200. Its 16 x 8
    // size differs from the PNGs used beside it, so a test can tell by the width which file was
    // decoded.
    void write_jpeg(const std::string& name) {
        std::vector<uint8_t> rgb(16 * 8 * 3, 0);
        for (size_t i = 0; i < rgb.size(); i += 3) rgb[i + 1] = 200;
        write_bytes(name, image_fixtures::make_jpeg(16, 8, rgb));
    }
    // Opened in binary mode so that no byte is translated on the way. The temporary stream is
    // closed at the end of the statement, so the file is complete when the function returns.
    void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(media_folder() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A GIF and the frame folder its extraction leaves: `frames` 1 x 1 PNGs.
    void write_gif(const std::string& stem, int frames) {
        // The GIF file holds a bare header and no frames. What gets played are the numbered PNGs
        // in the folder of the same stem, "0.png" onwards, so both must exist.
        write_file(stem + ".gif", "GIF89a");
        fs::create_directories(media_folder() + "/" + stem);
        for (int i = 0; i < frames; ++i) {
            platform::Texture t = platform::Texture::create(1, 1, platform::PixelFormat::Rgba8).value();
            // Each frame gets its own shade of red, 10 * i. That fits a byte up to i = 25, so more
            // than 26 frames would start to repeat shades.
            t.set_pixel(0, 0, {static_cast<uint8_t>(10 * i), 0, 0, 255});
            auto png = platform::encode_png(t).value();
            std::ofstream(media_folder() + "/" + stem + "/" + std::to_string(i) + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
    }
    // Media ids 11.. for the names, and a gallery over all of them.
    ImageGalleryControls& gallery_of(const std::vector<std::string>& names, const std::string& captions = "",
                                     const std::string& code = "97", const std::string& size = "315,500") {
        // One gallery at a time: an earlier one goes with its records.
        for (auto& built_one : creator->hotspots)
            if (built_one) built_one->destroy();
        // Ids start again at 11 on each call, so media left over from the last gallery would share
        // ids with the new ones. References returned by an earlier call belong to a destroyed
        // hotspot and must not be used after this one.
        creator->hotspots.clear();
        scene().hotspots.clear();
        session->current_story->_mediaList->media_List.clear();
        // Two names with the default size give "[315,500,11,12]": height, width, then the media
        // ids.
        std::string text = "[" + size;
        for (size_t i = 0; i < names.size(); ++i) {
            // An empty name still gets its id in the text but no media entry, which leaves a
            // reference to nothing.
            if (!names[i].empty()) add_media(11 + static_cast<int>(i), "https://h/s/media/" + names[i]);
            text += "," + std::to_string(11 + i);
        }
        auto h = add(code, "Gallery");
        h->popup_text = text + "]";
        h->additional_data = captions;
        build();
        return *only().image_gallery_controls;
    }
    // captions(2) gives two entries with the titles T0 and T1 and the descriptions D0 and D1, so a
    // title shown on screen tells which entry it came from.
    static std::string captions(int n) {
        std::string json = "[";
        for (int i = 0; i < n; ++i)
            json += std::string(i ? "," : "") + R"({"picture":{"image_title":"T)" + std::to_string(i) +
                    R"(","image_description":"D)" + std::to_string(i) + R"("}})";
        return json + "]";
    }
    // Reads the flag of the arrow's own object, so it works whether or not the gallery panel
    // around it is open.
    static bool active(const engine::Weak<engine::Image>& image) { return image->object().active_self(); }
    std::string title() { return only().galleru_title_txt->text; }
};

TEST_F(Gallery, StillPicturesPageWithArrowsInsideTheList) {
    write_png("a.png", 4, 4);
    write_jpeg("b.jpg");
    ImageGalleryControls& g = gallery_of({"a.png", "b.jpg"}, captions(2));
    ASSERT_EQ(g.texture_or_gif.size(), 2u);
    // The stored names keep a leading slash.
    EXPECT_EQ(g.img_name, (std::vector<std::string>{"/a.png", "/b.jpg"}));
    // 16 is the width of the JPEG; the PNG before it is 4 wide. So the second entry really came
    // from the second file.
    EXPECT_EQ(g.texture_or_gif[1].texture->width, 16);
    // The first picture is already in place after the build, before any opening.
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[0].texture);
    EXPECT_EQ(title(), "T0");
    EXPECT_TRUE(active(g.gallery_right_arrow_bg));
    EXPECT_FALSE(active(g.gallery_left_arrow_bg));

    g.Right_Arrow();
    EXPECT_EQ(g.galery_img_index, 1);
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[1].texture);
    EXPECT_EQ(title(), "T1");
    EXPECT_FALSE(active(g.gallery_right_arrow_bg));
    EXPECT_TRUE(active(g.gallery_left_arrow_bg));
    // A press at the last picture changes nothing: the index stops at the end instead of wrapping
    // round. The second Left_Arrow below does the same at the start.
    g.Right_Arrow();
    EXPECT_EQ(g.galery_img_index, 1);
    g.Left_Arrow();
    g.Left_Arrow();
    EXPECT_EQ(g.galery_img_index, 0);
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[0].texture);
    // The Off_ pair steps the opposite way to its name. Off_Right_Arrow goes back, so it has no
    // effect at index 0, and Off_Left_Arrow goes forward: 0 to 1, and then it stops at the last
    // picture.
    g.Off_Right_Arrow();
    EXPECT_EQ(g.galery_img_index, 0);
    g.Off_Left_Arrow();
    g.Off_Left_Arrow();
    EXPECT_EQ(g.galery_img_index, 1);

    // The picture last shown is shown again on the next opening.
    g.Gallery_Change_Image(false);
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[1].texture);
    EXPECT_TRUE(errors.empty());
}

// For each count the gallery is walked from the first picture to the last. Each arrow shows
// exactly when there is a picture on its side, so a single picture has neither.
TEST_F(Gallery, ArrowVisibilityForEachCount) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        for (int i = 0; i < n; ++i) write_png("p" + std::to_string(i) + ".png", 2, 2);
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) names.push_back("p" + std::to_string(i) + ".png");
        ImageGalleryControls& g = gallery_of(names);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(active(g.gallery_right_arrow_bg), i < n - 1) << i;
            EXPECT_EQ(active(g.gallery_left_arrow_bg), i > 0) << i;
            g.Right_Arrow();
        }
        // A single picture hides its thumbnail.
        EXPECT_EQ(g.thumbs[0]->object().active_self(), n > 1);
    }
}

TEST_F(Gallery, ThumbnailsJumpAndMarkExactlyOne) {
    for (const char* n : {"a.png", "b.png", "c.png"}) write_png(n, 2, 2);
    ImageGalleryControls& g = gallery_of({"a.png", "b.png", "c.png"}, captions(3));
    ASSERT_EQ(g.thumbs.size(), 3u);
    EXPECT_TRUE(g.thumbs[0]->selected);
    // Jumping goes straight from 0 to 2 without passing through 1. Index, picture, title and
    // thumbnail mark must all follow together.
    g.thumbs[2]->Jump_To_Image();
    EXPECT_EQ(g.galery_img_index, 2);
    EXPECT_EQ(title(), "T2");
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[2].texture);
    // Flag and colour are kept separately, so both are checked for every thumbnail: a mark left on
    // the first one would show in either.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.thumbs[i]->selected, i == 2);
        const engine::Color want = i == 2 ? g.thumbs[i]->selected_color : g.thumbs[i]->default_color;
        EXPECT_EQ(g.thumbs[i]->circle_icon->color, want);
    }
    // Leaving an unselected thumbnail restores its colour; a selected one keeps its mark.
    g.thumbs[0]->On_Hover();
    EXPECT_EQ(g.thumbs[0]->circle_icon->color, g.thumbs[0]->hover_color);
    g.thumbs[0]->Off_Hovering();
    EXPECT_EQ(g.thumbs[0]->circle_icon->color, g.thumbs[0]->default_color);
    g.thumbs[2]->Off_Hovering();
    EXPECT_EQ(g.thumbs[2]->circle_icon->color, g.thumbs[2]->selected_color);
}

// The holder is 420 wide and a thumbnail takes 80, which gives five per row. Seven pictures make
// one row of 5 * 80 = 400 and one of 2 * 80 = 160.
TEST_F(Gallery, ThumbnailRows) {
    std::vector<std::string> names;
    for (int i = 0; i < 7; ++i) {
        names.push_back("p" + std::to_string(i) + ".png");
        write_png(names.back(), 2, 2);
    }
    ImageGalleryControls& g = gallery_of(names);
    ASSERT_EQ(g.radial_thumbs_holder->rect_width(), 420.0f);
    ASSERT_EQ(g.containers.size(), 2u);
    // The holder is raised by 80 for each row after the first, and the second row hangs 80 below
    // it, so the last row stays at the height a single row would have.
    EXPECT_EQ(g.radial_thumbs_holder->anchored_position_3d().y, 80.0f);
    engine::RectTransform& row0 = *g.containers[0];
    engine::RectTransform& row1 = *g.containers[1];
    EXPECT_EQ(row0.object().child_count(), 5);
    EXPECT_EQ(row0.rect_size().x, 400.0f);
    EXPECT_EQ(row1.anchored_position_3d().y, -80.0f);
    EXPECT_EQ(row1.anchored_position_3d().x, 0.0f);
    ASSERT_EQ(row1.object().child_count(), 2);
    EXPECT_EQ(row1.rect_size().x, 160.0f);
    EXPECT_EQ(row1.rect_size().y, 80.0f);
    // Within a row the thumbnails sit at 2.5 + 80 * k, counted from 0 again in each row: the sixth
    // starts the second row at 2.5, while the fifth ends the first at 322.5.
    EXPECT_FLOAT_EQ(g.thumbs_rects[5]->anchored_position().x, 2.5f);
    EXPECT_FLOAT_EQ(g.thumbs_rects[6]->anchored_position().x, 82.5f);
    EXPECT_FLOAT_EQ(g.thumbs_rects[4]->anchored_position().x, 322.5f);
    EXPECT_EQ(g.thumbs_rects[6]->object().parent(), &row1.object());
}

// With a width of 30 not even one thumbnail fits by calculation, and the lower limit of 1 applies.
// Three pictures then need three rows, and the holder rises by 2 * 80 = 160.
TEST_F(Gallery, NarrowHolderStillGivesOneThumbnailPerRow) {
    for (const char* n : {"a.png", "b.png", "c.png"}) write_png(n, 2, 2);
    // The holder is resized before the hotspot is built: the template is ours.
    creator->generic_hotspot = [inner = creator->generic_hotspot](engine::World& w) -> engine::Object& {
        engine::Object& root = inner(w);
        // inner is a copy of the old factory, taken before the assignment replaces it. Calling
        // creator->generic_hotspot in here instead would make the new factory call itself without
        // end.
        root.get_component<Generic_Hotspot>()->image_gallery_controls->radial_thumbs_holder->set_size({30, 80});
        return root;
    };
    ImageGalleryControls& g = gallery_of({"a.png", "b.png", "c.png"});
    ASSERT_EQ(g.containers.size(), 3u);
    for (const auto& row : g.containers) EXPECT_EQ(row->object().child_count(), 1);
    EXPECT_EQ(g.radial_thumbs_holder->anchored_position_3d().y, 160.0f);
}

TEST_F(Gallery, GazeOnArrowsPagesAndLeavingMovesNothing) {
    // The high fill speed lets one gaze complete within the 0.3 s that the steps below allow.
    ReticleAndFillbar& reticle = input::build_reticle(world, nullptr, {.speed = 10.0f});
    for (const char* n : {"a.png", "b.png", "c.png"}) write_png(n, 2, 2);
    ImageGalleryControls& g = gallery_of({"a.png", "b.png", "c.png"});

    g.Hover_Right_Arrow();
    world.run_for(0.3f, kDt);
    EXPECT_EQ(g.galery_img_index, 1);
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[1].texture);

    // Leaving the arrow clears its action; resting elsewhere changes nothing.
    g.Hover_Right_Arrow();
    g.Hover_Right_Arrow_Off();
    // Checked before any time passes: leaving must take the action away at once and not merely let
    // it run without effect.
    EXPECT_FALSE(reticle.callback_delegate);
    world.run_for(0.5f, kDt);
    EXPECT_EQ(g.galery_img_index, 1);
    g.Hover_Left_Arrow_Off();
    world.run_for(0.5f, kDt);
    EXPECT_EQ(g.galery_img_index, 1);

    // The arrows replace what another control placed.
    g.thumbs[2]->On_Hover();
    g.Hover_Left_Arrow();
    world.run_for(0.3f, kDt);
    EXPECT_EQ(g.galery_img_index, 0);

    // A thumbnail looked at jumps to its picture.
    g.thumbs[2]->On_Hover();
    world.run_for(0.3f, kDt);
    EXPECT_EQ(g.galery_img_index, 2);
    EXPECT_TRUE(g.thumbs[2]->selected);

    // The close control joins whatever is pending; both run.
    int closes = 0;
    // A counter stands in for closing, so the pop-up stays as it is. The arrow must still page
    // from 2 to 1, which shows that the close action was added to the pending one instead of
    // replacing it.
    g.close_popup = [&] { ++closes; };
    g.Hover_Left_Arrow();
    g.On_Hovering_ClosePopup();
    world.run_for(0.3f, kDt);
    EXPECT_EQ(g.galery_img_index, 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(Gallery, GifPictureLoadsAfterTheDelayAndAStillPictureStopsIt) {
    world.create_object("Loader").add_component<ZarnGifLoader>();
    write_gif("anim", 3);
    write_png("a.png", 2, 2);
    // A doubled separator in the story path is normalised before playing.
    session->story_path = folder.path() + "/";
    ImageGalleryControls& g = gallery_of({"a.png", "anim.gif"});
    ASSERT_EQ(g.texture_or_gif.size(), 2u);
    // A GIF gets an entry without a texture. The entry keeps its place in the list, so indexes
    // still match the pictures and thumbnails.
    EXPECT_FALSE(g.texture_or_gif[1].texture);
    ZarnGif& player = *g.image_gif;
    g.gallery_panel->set_active(true);  // as opening the pop-up does

    g.Right_Arrow();
    EXPECT_EQ(g.gif_path, media_folder() + "/anim.gif");
    EXPECT_TRUE(g.loading_gif_label->active_self());
    // Paging to a GIF does not start it; it shows the label and schedules the start. The two runs
    // below stop at 0.19 s and 0.22 s, on either side of the 0.2 s delay.
    EXPECT_TRUE(g.is_invoking("Init_Gif_Delayed"));
    world.run_for(0.19f, kDt);
    EXPECT_TRUE(g.loading_gif_label->active_self());
    world.run_for(0.03f, kDt);
    EXPECT_FALSE(g.loading_gif_label->active_self());
    EXPECT_EQ(player.gif_path, media_folder() + "/anim.gif");
    // Straight after the delay the player may be running or still have Play_Gif scheduled, so
    // either is accepted. One second later it must be running.
    EXPECT_TRUE(player.startable || player.is_invoking("Play_Gif"));
    world.run_for(1.0f, kDt);
    EXPECT_TRUE(player.startable);
    ASSERT_TRUE(g.canvas_image->texture);
    // The canvas has a texture, and it is no longer that of the still picture, so a frame of the
    // GIF has been drawn.
    EXPECT_NE(g.canvas_image->texture, g.texture_or_gif[0].texture);

    g.Left_Arrow();
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[0].texture);
    EXPECT_FALSE(player.startable);
    // A player that had not really stopped would put its next frame over the still picture during
    // this time.
    world.run_for(0.3f, kDt);
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[0].texture);

    // Paging away before the delay ends: the GIF never starts over the still picture.
    g.Right_Arrow();
    // No time passes between the two presses, so the start is still waiting when the still picture
    // comes back. It has to be cancelled, and the label hidden with it.
    g.Left_Arrow();
    world.run_for(0.5f, kDt);
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[0].texture);
    EXPECT_FALSE(g.loading_gif_label->active_self());
}

// Building the gallery shows its first picture, but a GIF in that place must wait: neither label
// nor timer may start until the gallery is opened.
TEST_F(Gallery, PreparingLeavesAGifUnstarted) {
    world.create_object("Loader").add_component<ZarnGifLoader>();
    write_gif("anim", 2);
    ImageGalleryControls& g = gallery_of({"anim.gif"});
    EXPECT_FALSE(g.loading_gif_label->active_self());
    EXPECT_FALSE(g.is_invoking("Init_Gif_Delayed"));
    g.Gallery_Change_Image(false);
    EXPECT_TRUE(g.is_invoking("Init_Gif_Delayed"));
}

// The middle file has an accepted name but does not decode. Preparation ends there, so the good
// c.png after it is not loaded either, and with one picture in hand no error is reported.
TEST_F(Gallery, UndecodablePictureEndsThePreparationThere) {
    write_png("a.png", 2, 2);
    write_file("b.png", "not a picture at all");
    write_png("c.png", 2, 2);
    base::LogCapture log;
    ImageGalleryControls& g = gallery_of({"a.png", "b.png", "c.png"}, captions(3));
    EXPECT_TRUE(log.contains("IMAGE GALLERY EXCEPTION "));
    EXPECT_EQ(g.texture_or_gif.size(), 1u);
    EXPECT_EQ(g.thumbs.size(), 1u);
    // What loaded before the failure is shown.
    g.Gallery_Change_Image(false);
    EXPECT_EQ(g.canvas_image->texture, g.texture_or_gif[0].texture);
    EXPECT_TRUE(errors.empty());
}

// Neither id brings a picture: the WebP file exists but its name is not accepted, and 99 has no
// media entry. Both are skipped without an exception, so preparation ends normally with an empty
// list and the first opening reports it.
TEST_F(Gallery, NoPictureReportsElevenOnTheFirstOpening) {
    int closes = 0;
    add_media(12, "https://h/s/media/only.webp");
    write_file("only.webp");
    auto h = add("97", "Gallery");
    h->popup_text = "[315,500,12,99]";
    build();
    ImageGalleryControls& g = *only().image_gallery_controls;
    // Set before the opening, since reporting the error also closes the pop-up.
    g.close_popup = [&] { ++closes; };
    EXPECT_TRUE(g.texture_or_gif.empty());
    EXPECT_TRUE(errors.empty());
    base::LogCapture log;
    g.Gallery_Change_Image(false);
    EXPECT_EQ(errors, (std::vector<std::string>{"Gallery:11"}));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(log.contains("GALLERY IS MISSING SOME IMAGES"));
    EXPECT_FALSE(active(g.gallery_right_arrow_bg));
    EXPECT_FALSE(active(g.gallery_left_arrow_bg));
}

// Here preparation breaks off with an exception, and the report comes one opening later than for a
// gallery that is merely empty. In the last three cases a.png itself is fine: the captions fail,
// and no picture is kept.
TEST_F(Gallery, FailedPreparationReportsOnTheSecondOpening) {
    struct Case {
        const char* name;
        std::vector<std::string> files;   // written
        std::vector<std::string> names;   // in the popup text
        std::string captions;
    };
    const Case cases[] = {
        {"missing file", {}, {"gone.png", "a.png"}, ""},
        {"element without picture", {"a.png"}, {"a.png"}, R"([{"other":{}}])"},
        {"not an array", {"a.png"}, {"a.png"}, R"({"picture":{}})"},
        {"not json", {"a.png"}, {"a.png"}, "[{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all the cases, so the error list must be emptied for the count
        // of one to hold in each.
        errors.clear();
        for (const auto& f : c.files) write_png(f, 2, 2);
        base::LogCapture log;
        ImageGalleryControls& g = gallery_of(c.names, c.captions);
        g.close_popup = [] {};
        EXPECT_TRUE(log.contains("IMAGE GALLERY EXCEPTION "));
        EXPECT_TRUE(g.texture_or_gif.empty());
        g.Gallery_Change_Image(false);
        EXPECT_TRUE(errors.empty());
        g.Gallery_Change_Image(false);
        EXPECT_EQ(errors.size(), 1u);
        // Removes the pictures so that the next case finds only the files it wrote itself.
        for (const auto& f : c.files) fs::remove(media_folder() + "/" + f);
    }
}

// One caption for two pictures, given as a string holding JSON. The missing description reads as
// empty text.
TEST_F(Gallery, MissingCaptionMembersAreEmptyAndExtraPicturesHaveNone) {
    for (const char* n : {"a.png", "b.png"}) write_png(n, 2, 2);
    ImageGalleryControls& g = gallery_of({"a.png", "b.png"}, R"([{"picture":"{\"image_title\":\"Only\"}"}])");
    EXPECT_EQ(title(), "Only");
    EXPECT_EQ(only().gallery_desc_txt->text, "");
    g.Right_Arrow();
    EXPECT_EQ(title(), "Only");  // no caption 1: the texts stay
    EXPECT_EQ(g.galery_img_index, 1);
}

TEST_F(Gallery, PicturesOutsideTheMediaFolderAreRefused) {
    write_png("a.png", 2, 2);
    const std::string outside = folder.path() + "/secret.png";
    fs::copy_file(media_folder() + "/a.png", outside);
    // The link has an ordinary name inside the folder, but its target lies outside. The target is
    // a copy of a good picture, so the refusal comes from where it lies and not from its contents.
    // The picture loaded before it is kept.
    fs::create_symlink(outside, media_folder() + "/link.png");
    base::LogCapture log;
    ImageGalleryControls& g = gallery_of({"a.png", "link.png"});
    EXPECT_EQ(g.texture_or_gif.size(), 1u);
    EXPECT_TRUE(log.contains("IMAGE GALLERY EXCEPTION "));
}

TEST_F(Gallery, CaptionResizeLaysOutBackgroundAndTopBar) {
    write_png("a.png", 2, 2);
    // The size is height first: "200,300" gives a picture 300 wide and 200 high.
    ImageGalleryControls& g = gallery_of({"a.png"}, captions(1), "97", "200,300");
    Generic_Hotspot& hs = only();
    EXPECT_EQ(hs.width, 300);
    EXPECT_EQ(g.canvas_image->object().get_component<engine::RectTransform>()->rect_size().x, 300.0f);
    // The background depends on the height of the caption texts and is laid out some frames after
    // the build, so the checks have to wait for it.
    world.run_for(0.1f, kDt);
    engine::RectTransform& bg = *hs.image_gallery_bg;
    // The text heights are asked from the labels at the wrapping width of 480, because they depend
    // on the font. The background must then be both heights plus the picture's 200 plus 35, and
    // its width 300 + 30 = 330.
    const float T = hs.galleru_title_txt->preferred_height(480);
    const float D = hs.gallery_desc_txt->preferred_height(480);
    EXPECT_FLOAT_EQ(bg.rect_size().x, 330.0f);
    EXPECT_FLOAT_EQ(bg.rect_size().y, T + D + 200.0f + 35.0f);
    engine::RectTransform& bar = *hs.top_bar_transform;
    EXPECT_EQ(bar.object().parent(), &bg.object());
    EXPECT_FLOAT_EQ(bar.rect_size().x, 330.0f);
    EXPECT_EQ(hs.top_bar_collider->size.x, 330.0f);
    EXPECT_EQ(hs.top_bar_collider->size.z, 5.0f);
}

// For this kind the size goes into the hotspot's own fields as well: "100,200" gives height 100
// and width 200. Captions are passed in but must be ignored.
TEST_F(Gallery, ImageOnlyTakesItsSizeFromThePopupText) {
    write_png("a.png", 2, 2);
    ImageGalleryControls& g = gallery_of({"a.png"}, captions(1), "101", "100,200");
    Generic_Hotspot& hs = only();
    EXPECT_EQ(hs.width, 200);
    EXPECT_EQ(hs.height, 100);
    auto* area = g.canvas_image->object().get_component<engine::RectTransform>();
    EXPECT_EQ(area->rect_size().x, 200.0f);
    EXPECT_EQ(area->anchored_position_3d().y, 14.0f);
    EXPECT_TRUE(g.title_desc.empty());  // no captions for an image-only hotspot
    EXPECT_EQ(g.texture_or_gif.size(), 1u);

    // This destroys the first gallery, so g and hs above are no longer valid and the new hotspot
    // is fetched through only().
    gallery_of({"a.png"}, captions(1), "101", "120, 240");  // blanks as authors write them
    EXPECT_EQ(only().width, 240);
    EXPECT_EQ(only().height, 120);

    base::LogCapture log;
    // The ids after "a,b" are valid, but a size that is not a number ends preparation before any
    // picture is loaded.
    ImageGalleryControls& bad = gallery_of({"a.png"}, "", "101", "a,b");
    EXPECT_TRUE(log.contains("IMAGE GALLERY EXCEPTION "));
    EXPECT_TRUE(bad.texture_or_gif.empty());
}

TEST_F(Gallery, HoverOpensByGazeAndGalleryModeHidesTheIcon) {
    input::build_reticle(world, nullptr, {.speed = 10.0f});
    write_png("a.png", 2, 2);
    // The file exists, so it is the name that makes the gallery skip it.
    write_file("skip.webp");
    // The WebP adds no picture, so the captions shift against the pictures.
    ImageGalleryControls& g = gallery_of({"skip.webp", "a.png"}, captions(2));
    ASSERT_EQ(g.texture_or_gif.size(), 1u);
    EXPECT_EQ(title(), "T0");
    Generic_Hotspot& hs = only();
    ASSERT_FALSE(hs.hotspot_open);
    // Hovering the gallery places the open action on the reticle. The hotspot opens only when the
    // fill completes, within the 0.3 s that follow.
    g.On_Hovering();
    world.run_for(0.3f, kDt);
    EXPECT_TRUE(hs.hotspot_open);

    g.Enable_Gallery_Mode();
    EXPECT_FALSE(hs.hotspot_icon->enabled());
    EXPECT_FALSE(hs.my_collider->enabled());
}

// An open gallery drawn off-screen: picture, arrow, caption and the
// thumbnail row; kept as a PNG under $VIEWER_TEST_SCREENSHOTS when set.
TEST_F(Gallery, OpenGalleryRendersPictureArrowCaptionAndThumbnails) {
    // A left-to-right gradient, so the picture's orientation shows.
    platform::Texture t = platform::Texture::create(64, 40, platform::PixelFormat::Rgba8).value();
    // Red rises with x from 0 to 252 and is the same in every row, so a picture drawn mirrored
    // would fail the left and right checks below.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) t.set_pixel(x, y, {static_cast<uint8_t>(x * 4), 40, 200, 255});
    write_bytes("grad.png", platform::encode_png(t).value());
    write_jpeg("b.jpg");
    write_png("c.png", 2, 2);
    ImageGalleryControls& g = gallery_of({"grad.png", "b.jpg", "c.png"}, captions(3));
    Generic_Hotspot& hs = only();
    hs.galleru_title_txt->text = "Harbour at dawn";
    hs.gallery_desc_txt->text = "The first of three pictures";
    hs.galleru_title_txt->color = engine::Color::white();
    hs.gallery_desc_txt->color = {0.8f, 0.8f, 0.8f, 1.0f};
    if (auto* bg = g.image_gallery_bg.get()) bg->color = {0.15f, 0.15f, 0.18f, 1.0f};
    // A colour not used elsewhere in the scene set up here, so that its green of 0.8 identifies
    // the arrow in the pixel check.
    g.gallery_right_arrow_bg->color = {1.0f, 0.8f, 0.1f, 1.0f};
    g.gallery_panel->set_active(true);
    // Lets the delayed layout of background and caption finish before the panel is drawn; the new
    // text needs it as well.
    world.run_for(0.1f, kDt);

    engine::Object& canvas = world.create_object("Canvas");
    canvas.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::ScreenSpaceOverlay;
    canvas.add_component<engine::RectTransform>();
    // The panel moves to a plain overlay canvas with its local placement kept. The scale is then
    // set to 1, so that one layout unit is one pixel and the positions below can be worked out
    // from the sizes.
    g.gallery_panel->set_parent(&canvas, false);
    g.gallery_panel->transform().set_local_scale({1, 1, 1});

    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    render::UiBuilder builder{text};
    const engine::Vec2 screen{800, 800};
    render::UiDrawList list = builder.build_canvas(*canvas.get_component<engine::Canvas>(), screen);
    render_test::RasterImage image(800, 800, {0, 0, 0, 1});
    render_test::rasterize(list, image);
    if (const char* dir = std::getenv("VIEWER_TEST_SCREENSHOTS"))
        render_test::write_png(image, std::string(dir) + "/image_gallery_open.png");

    // The picture area (500 x 315, at the top of the background, whose
    // middle is the screen's): the gradient runs left to right.
    const int picture_y =
        400 + static_cast<int>(g.canvas_image->object().get_component<engine::RectTransform>()->anchored_position().y);
    const float bg_height = g.gallery_panel->get_component<engine::RectTransform>()->rect_height();
    // The y axis runs upwards here: adding half the picture's height to its centre gives the upper
    // edge.
    EXPECT_NEAR(picture_y + 315.0f / 2.0f, 400.0f + bg_height / 2.0f - 10.0f, 1.0f) << "10 under the top edge";
    // The picture is 500 wide around x = 400, so 230 to either side is 20 inside its edges. That
    // far in, the gradient is near 0.04 on the left and 0.96 on the right, well clear of both
    // limits.
    const engine::Color left = image.at(400 - 230, picture_y);
    const engine::Color right = image.at(400 + 230, picture_y);
    EXPECT_LT(left.r, 0.2f);
    EXPECT_GT(right.r, 0.8f);
    EXPECT_NEAR(left.b, 200.0f / 255.0f, 0.02f);
    // The right arrow beside it, the left one hidden.
    EXPECT_NEAR(image.at(400 + 285, picture_y).g, 0.8f, 0.02f);
    // 285 from the middle lies outside the background, which reaches 265 for a 500 wide picture.
    // With the left arrow hidden, the black of the empty image shows there.
    EXPECT_LT(image.at(400 - 285, picture_y).r, 0.02f);
    // The thumbnail row in its band under the background, the first one marked.
    const ImgRadialThumb& first = *g.thumbs[0];
    const float band_bottom =
        400.0f - bg_height / 2.0f - g.thumbs_band->object().get_component<engine::RectTransform>()->rect_height();
    // Three thumbnails of 80 are centred as a row, so the middle of the first is 80 left of the
    // centre. The height is 5 of margin plus half a thumbnail, 40, above the bottom of the band.
    EXPECT_NEAR(image.at(400 - 80, static_cast<int>(band_bottom + 5.0f + 40.0f)).b, first.selected_color.b, 0.02f);
}

}  // namespace
