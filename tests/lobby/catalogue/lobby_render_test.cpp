// The lobby's story UI drawn on the CPU: stories on disk reach the bar with
// their thumbnails, titles and authors, and an open preview shows its image,
// title and author. The picture is written to lobby_stories.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "catalogue_fixture.h"
#include "engine/canvas.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/PanelSlider.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoriesVerticalBar.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/catalogue_prefab.h"
#include "lobby/catalogue/preview_download_controls.h"
#include "render/text/font_registry.h"
#include "render/text/text_engine.h"
#include "render/ui/ui_builder.h"
#include "render/ui/ui_raster.h"

namespace catalogue_test {
namespace {

using engine::Color;

constexpr platform::Color32 kBelow{20, 40, 200};

class LobbyRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalogue::CatalogueServices services;
        services.persistent_data_path = data.path();
        const platform::Color32 colours[] = {{230, 60, 50}, {40, 170, 90}, {50, 90, 220}, {240, 190, 30},
                                             {150, 60, 200}, {30, 180, 190}, {220, 110, 160}};
        for (int i = 0; i < 7; ++i) {
            StoryDoc doc;
            doc.title = "Harbour walk " + std::to_string(i + 1);
            doc.first_name = "Ada";
            doc.second_name = "Byron";
            doc.description = "A walk along the old port, from the lighthouse to the fish market.";
            const std::string folder = data.path() + "/Zarn360Data/Users/story" + std::to_string(i);
            write_file(folder + "/Story.xml", story_xml(doc));
            // The first story's picture is blue below its red top half.
            const auto top = i == 0 ? std::optional<platform::Color32>(colours[0]) : std::nullopt;
            write_file(folder + "/thumb.jpg", png_bytes(32, 24, i == 0 ? kBelow : colours[i], top));
            ids.push_back("story" + std::to_string(i));
        }
        ui.emplace(catalogue::build_lobby_story_ui(world, nullptr, services, {}));
        world.run_frame(1.0f / 60.0f);
    }

    // Draws the world as it stands at the call, so frames must run first for a change to show. The
    // lists go into one picture in the order the builder returns them. The write is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    render_test::RasterImage draw(const char* png) {
        const std::vector<render::UiDrawList> lists = builder.build(world, {1920, 1080});
        render_test::RasterImage picture(1920, 1080, background);
        for (const auto& list : lists) render_test::rasterize(list, picture);
        EXPECT_TRUE(render_test::write_png(picture, png));
        return picture;
    }
    // A picture y measured from the top, as one reads the layout.
    Color at(const render_test::RasterImage& p, int x, int y_from_top) { return p.at(x, 1079 - y_from_top); }

    test_support::TempFolder data;
    engine::World world;
    // Empty until SetUp, because the UI can be built only once the world and the data path exist.
    // It is declared after world and therefore destroyed before it.
    std::optional<catalogue::LobbyUi> ui;
    std::vector<std::string> ids;
    // Members are initialised in declaration order: text is built from fonts and builder from
    // text, so these three must stay in this order.
    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    render::UiBuilder builder{text};
    const Color background{0.02f, 0.02f, 0.03f, 1.0f};
};

// Counts near-white pixels as a sign that text was drawn, without comparing glyph shapes. The
// rectangle is given from the top and excludes x1 and y1_top. Row 0 of the picture is at the
// bottom, so y 345 from the top is read as row 734.
int bright_pixels(const render_test::RasterImage& p, int x0, int y0_top, int x1, int y1_top) {
    int count = 0;
    for (int y = y0_top; y < y1_top; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color c = p.at(x, 1079 - y);
            if (c.r > 0.8f && c.g > 0.8f && c.b > 0.8f) ++count;
        }
    return count;
}

TEST_F(LobbyRenderTest, BarWithThumbnailsThenAnOpenPreview) {
    ui->listing.Stories_Check(ids);
    world.run_for(2.0f, 1.0f / 60.0f);
    ASSERT_EQ(ui->bar.story_Thumbnails.size(), 7u);

    const render_test::RasterImage bar = draw("lobby_stories.png");
    // The first thumbnail: left column, top row; its band holds white title text.
    // Bar centre y = 540 - 90 from the top; rows 110 above and below (the top
    // row's thumbnails from y 240 to 440); columns of 300 start at x 90, 10
    // apart, the second block 10 further on.
    auto near = [](Color a, platform::Color32 b) {
        return std::abs(a.r - b.r / 255.0f) < 0.05f && std::abs(a.g - b.g / 255.0f) < 0.05f &&
               std::abs(a.b - b.b / 255.0f) < 0.05f;
    };
    EXPECT_TRUE(near(at(bar, 240, 290), {230, 60, 50})) << "first story's image, top left: its upper half";
    EXPECT_TRUE(near(at(bar, 240, 360), kBelow)) << "and its lower half below it, the right way up";
    EXPECT_TRUE(near(at(bar, 550, 290), {40, 170, 90})) << "second story's image";
    EXPECT_TRUE(near(at(bar, 240, 510), {240, 190, 30})) << "fourth story: bottom row of the first block";
    EXPECT_TRUE(near(at(bar, 1180, 290), {220, 110, 160})) << "seventh story opens the second block";
    EXPECT_GT(bright_pixels(bar, 100, 375, 380, 415), 40) << "title and author text on the first thumbnail";

    // Open the second story's preview.
    ui->bar.story_Thumbnails[1]->Call_Back_Function();
    world.run_for(0.3f, 1.0f / 60.0f);
    EXPECT_EQ(ui->controls.currently_opened_story_guid, "story1");
    const render_test::RasterImage preview = draw("lobby_preview.png");
    // The strip from y 240 to 980; its image (720 x 480) from x 260 and y 275,
    // the title from the image's top at x 1060, Download under the image.
    EXPECT_TRUE(near(at(preview, 600, 420), {40, 170, 90})) << "the preview's image is the story's";
    EXPECT_GT(bright_pixels(preview, 1060, 275, 1420, 335), 200) << "the title, level with the image's top";
    EXPECT_EQ(bright_pixels(preview, 1060, 240, 1700, 272), 0) << "and nothing above it";
    EXPECT_GT(bright_pixels(preview, 300, 855, 450, 895), 20) << "the download control's caption";
}

// The bar's arrows slide it only while there is more to see: with every
// story in view neither moves it; with more stories than the view holds the
// right arrow brings the last one in and stops there, the left arrow takes the
// bar back to where it rests; what slides past the arrows is cut off.
TEST(LobbyBarRenderTest, TheArrowsSlideOnlyWhileThereIsMoreToSee) {
    struct Case {
        int stories;
        bool slides;
    };
    for (const Case c : {Case{4, false}, Case{10, true}}) {
        SCOPED_TRACE(std::to_string(c.stories) + " stories");
        test_support::TempFolder data;
        std::vector<std::string> ids;
        for (int i = 0; i < c.stories; ++i) {
            StoryDoc doc;
            doc.title = "Story " + std::to_string(i + 1);
            const std::string folder = data.path() + "/Zarn360Data/Users/bar" + std::to_string(i);
            write_file(folder + "/Story.xml", story_xml(doc));
            write_file(folder + "/thumb.jpg", png_bytes(32, 24, {230, 60, 50}));
            ids.push_back("bar" + std::to_string(i));
        }
        engine::World world;
        catalogue::CatalogueServices services;
        services.persistent_data_path = data.path();
        catalogue::LobbyUi ui = catalogue::build_lobby_story_ui(world, nullptr, services, {});
        world.run_frame(1.0f / 60.0f);
        ui.listing.Stories_Check(ids);
        world.run_for(3.0f, 1.0f / 60.0f);
        ASSERT_EQ(ui.bar.story_Thumbnails.size(), static_cast<std::size_t>(c.stories));

        // Thumbnail x on the screen, from its centre (the bar is not turned).
        const engine::Transform& bar = ui.bar.object().transform();
        auto x_of = [&](const StoryThumbnail* t) { return bar.inverse_transform_point(t->transform().position()).x; };
        const StoryThumbnail* first = ui.bar.story_Thumbnails.front().get();
        const StoryThumbnail* last = ui.bar.last_thumb_with_greatest_x.get();
        ASSERT_TRUE(first && last);
        const float rest = x_of(first);
        const float last_rest = x_of(last);
        // The rightmost's right edge stops 10 inside the view's (890 from the
        // centre); a frame's slide (12) may pass a stop.
        constexpr float kRightStop = 960 - 150 - 80;
        constexpr float kStep = 12.0f;

        ui.bar.On_Right_Arrow();
        world.run_for(4.0f, 1.0f / 60.0f);
        if (c.slides) {
            EXPECT_GT(last_rest, kRightStop) << "the last story starts out of view";
            EXPECT_NEAR(x_of(last), kRightStop, kStep) << "the last story is in view";
            EXPECT_NEAR(x_of(first), rest - (last_rest - kRightStop), kStep) << "and the bar slid no further";
            // The first stories, slid past the left arrow, are cut off there:
            // left of the view (x < 70 of 1920) the background shows.
            render::FontRegistry fonts;
            render::TextEngine text{fonts};
            render::UiBuilder builder{text};
            const Color background{0.02f, 0.02f, 0.03f, 1.0f};
            render_test::RasterImage picture(1920, 1080, background);
            for (const auto& list : builder.build(world, {1920, 1080})) render_test::rasterize(list, picture);
            EXPECT_TRUE(render_test::write_png(picture, "lobby_bar_slid.png"));
            EXPECT_TRUE(engine::approx_equal(picture.at(40, 1079 - 290), background, 0.02f)) << "cut off by the view";
            EXPECT_FALSE(engine::approx_equal(picture.at(200, 1079 - 290), background, 0.02f)) << "a story in view";
        } else {
            EXPECT_NEAR(x_of(first), rest, 1.0f) << "every story was in view: nothing slides";
        }
        ui.bar.On_Pointer_Exit();

        ui.bar.On_Left_Arrow();
        world.run_for(4.0f, 1.0f / 60.0f);
        EXPECT_NEAR(x_of(first), rest, c.slides ? kStep : 1.0f) << "back where it rests, and no further";
        ui.bar.On_Pointer_Exit();
    }
}

// Covers the portrait lobby from listing to preview and back. Pixels are read here in the
// picture's own rows, counted from the bottom, so 960 is the centre and larger values lie higher.
// The first two samples are rows 1410 and 940.
TEST(FlatLobbyRenderTest, ColumnOfStoriesThenThePreviewSlidesInAndEscapeTakesItOut) {
    test_support::TempFolder data;
    std::vector<std::string> ids;
    const platform::Color32 colours[] = {{230, 60, 50}, {40, 170, 90}, {50, 90, 220}};
    for (int i = 0; i < 3; ++i) {
        StoryDoc doc;
        doc.title = "Old town " + std::to_string(i + 1);
        doc.first_name = "Grace";
        doc.second_name = "Hopper";
        doc.description = "Streets, squares and the bell tower at noon.";
        const std::string folder = data.path() + "/Zarn360Data/Users/town" + std::to_string(i);
        write_file(folder + "/Story.xml", story_xml(doc));
        write_file(folder + "/thumb.jpg", png_bytes(32, 18, colours[i]));
        ids.push_back("town" + std::to_string(i));
    }
    engine::World world;
    catalogue::CatalogueServices services;
    services.persistent_data_path = data.path();
    catalogue::FlatLobbyUi ui = catalogue::build_flat_lobby_story_ui(world, nullptr, services, {});
    world.run_frame(1.0f / 60.0f);
    ui.listing.Stories_Check(ids);
    world.run_for(1.0f, 1.0f / 60.0f);
    ASSERT_EQ(ui.bar.story_Thumbnails.size(), 3u);

    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    render::UiBuilder builder{text};
    const Color background{0.02f, 0.02f, 0.03f, 1.0f};
    // Captures by reference, so each call rebuilds the lists from the current state of the world
    // and the three pictures show three different moments.
    auto draw = [&](const char* png) {
        render_test::RasterImage picture(1080, 1920, background);
        for (const auto& list : builder.build(world, {1080, 1920})) render_test::rasterize(list, picture);
        EXPECT_TRUE(render_test::write_png(picture, png));
        return picture;
    };
    auto near = [](Color a, platform::Color32 b) {
        return std::abs(a.r - b.r / 255.0f) < 0.05f && std::abs(a.g - b.g / 255.0f) < 0.05f &&
               std::abs(a.b - b.b / 255.0f) < 0.05f;
    };
    const render_test::RasterImage column = draw("flat_lobby.png");
    // Logo at the anchor (y 800 above centre), then the first story 30 units
    // closer than the spacing: centre y 800 - 410 = 390 above centre.
    EXPECT_TRUE(near(column.at(540, 960 + 390 + 60), {230, 60, 50})) << "first story under the logo";
    EXPECT_TRUE(near(column.at(540, 960 + 390 - 470 + 60), {40, 170, 90})) << "second story below it";

    ui.bar.story_Thumbnails[2]->Call_Back_Function();
    world.run_for(0.5f, 1.0f / 60.0f);
    EXPECT_TRUE(ui.panels.close_button->active_self());
    const render_test::RasterImage preview = draw("flat_lobby_preview.png");
    // Blue belongs to the third story, whose place in the column is far below the centre. Finding
    // it 560 above the centre therefore means that the preview is showing it.
    EXPECT_TRUE(near(preview.at(540, 960 + 560), {50, 90, 220})) << "the preview's image, slid in";

    // The half second after the key leaves time for the slide out. The last check reads the same
    // pixel as the first one did, so the column must be back in its old place.
    world.input().tap_key(engine::Key::Escape);
    world.run_for(0.5f, 1.0f / 60.0f);
    EXPECT_FALSE(ui.panels.close_button->active_self());
    const render_test::RasterImage back = draw("flat_lobby_back.png");
    EXPECT_TRUE(near(back.at(540, 960 + 390 + 60), {230, 60, 50})) << "the column shows again";
}

TEST(LobbyWorldSpaceTest, TheVrPanelStandsInFrontOfTheViewerInWorldUnits) {
    test_support::TempFolder data;
    engine::World world;
    catalogue::CatalogueServices services;
    services.persistent_data_path = data.path();
    catalogue::LobbyUiSettings settings;
    settings.world_space = true;
    catalogue::LobbyUi ui = catalogue::build_lobby_story_ui(world, nullptr, services, {}, settings);
    // With no stories yet, the "downloading stories" line alone.
    ui.listing.downloading_stories_label->set_active(true);
    world.run_frame(1.0f / 60.0f);
    render::FontRegistry fonts;
    render::TextEngine text{fonts};
    render::UiBuilder builder{text};
    const std::vector<render::UiDrawList> lists = builder.build(world, {1920, 1080});
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].space, render::UiSpace::World);
    ASSERT_FALSE(lists[0].vertices.empty());
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& v : lists[0].vertices) {
        EXPECT_NEAR(v.position.z, 9.0f, 1e-3f);
        x0 = std::min(x0, v.position.x);
        x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y);
        y1 = std::max(y1, v.position.y);
    }
    // Its centred text 180 units below the panel's centre, at 5 mm per unit:
    // about 0.9 m below the eyes' height, as wide left of centre as right.
    EXPECT_NEAR((x0 + x1) / 2.0f, 0.0f, 0.05f);
    EXPECT_GT(x1, x0 + 0.3f);
    EXPECT_NEAR((y0 + y1) / 2.0f, -0.9f, 0.05f);
}

}  // namespace
}  // namespace catalogue_test
