// The lobby at the window sizes people use, on the assembled viewer drawn
// off-screen against the local content server's demo content: the keyboard's
// outer keys, the client's logo over each signed-in panel, the Stories
// heading and the status line stand wholly on the screen with nothing over
// them, probed in the rendered picture with a tolerance, and the mouse meets
// each where it is drawn; and the update control of a story whose
// document changed on the server is drawn beside Play and updates it when
// clicked. One viewer, its window resized between the sizes, as a user would.
// Each step leaves a screenshot in $VIEWER_TEST_SCREENSHOTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/lobby_download_wiring.h"
#include "app/lobby_scene.h"
#include "app/viewer_ui.h"
#include "app/viewer_world.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/shell/InfoLabel.h"
#include "engine/object.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "lobby/AutomaticTemplating.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/OnLetterGaze.h"
#include "lobby/SecretSettings.h"
#include "lobby/SettingsOpener.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/UserLogin.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "platform/webview/fake_web_view.h"
#include "render/render_fixture.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"
#include "lobby_screen_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Color;
using engine::Vec2;
using render_test::near;
using render_test::pixel;

struct WindowSize {
    int width, height;
};
// The viewer's default window, a common laptop screen, a 4:3 window and full HD.
constexpr WindowSize kSizes[] = {{1280, 720}, {1366, 768}, {1024, 768}, {1920, 1080}};

std::string name_of(WindowSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

using Box = test_support::ScreenBox;

float brightness(Color c) { return (c.r + c.g + c.b) / 3.0f; }

class LobbyWindowSizesTest : public test_support::LobbyScreenFixture {
protected:
    LobbyWindowSizesTest() {
        until_step_seconds_ = 0.1f;
        until_wait_ms_ = 3;
    }

    // The window resized to `size`: the next frames lay out and draw for it.
    void use_window(WindowSize size) {
        size_ = size;
        world_->set_screen_size({static_cast<float>(size.width), static_cast<float>(size.height)});
    }
    std::string shot_prefix() const override { return "lobby_" + name_of(size_) + "_"; }

    ::testing::AssertionResult on_screen(const Box& b, float margin = 1.0f) const {
        if (b.x0 >= margin && b.y0 >= margin && b.x1 <= size_.width - margin && b.y1 <= size_.height - margin)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "drawn from (" << b.x0 << ", " << b.y0 << ") to (" << b.x1 << ", "
                                             << b.y1 << ") on a " << name_of(size_) << " screen";
    }
    // Bright (glyph) pixels inside `b`.
    static int bright_in(const engine::Texture& image, const Box& b, float level = 0.8f) {
        int found = 0;
        for (int y = static_cast<int>(b.y0) + 1; y < static_cast<int>(b.y1) - 1; ++y)
            for (int x = static_cast<int>(b.x0) + 1; x < static_cast<int>(b.x1) - 1; ++x)
                if (x >= 0 && y >= 0 && x < image.width && y < image.height && brightness(pixel(image, x, y)) > level)
                    ++found;
        return found;
    }

    // The logo's picture, wholly on the screen and shown where it is drawn:
    // a grid of points across it, each where the logo's texture is one colour
    // around the point, shows that colour. Returns how many points were probed.
    int expect_logo_shown(const engine::Texture& image, const std::string& step) {
        SCOPED_TRACE(step);
        engine::RawImage* logo = AutomaticTemplating::ins ? AutomaticTemplating::ins->logo.get() : nullptr;
        if (!logo || !logo->texture) {
            ADD_FAILURE() << "no logo applied";
            return 0;
        }
        const std::optional<Box> box = drawn(logo->object());
        if (!box) {
            ADD_FAILURE() << "the logo is not drawn";
            return 0;
        }
        EXPECT_TRUE(on_screen(*box));
        EXPECT_EQ(hit_at(box->centre()), &logo->object()) << "the mouse meets the logo where it is drawn";
        const engine::Texture& picture = *logo->texture;
        auto texel = [&](int tx, int ty) {
            tx = std::clamp(tx, 0, picture.width - 1);
            ty = std::clamp(ty, 0, picture.height - 1);
            const unsigned char* p = &picture.pixels[(static_cast<std::size_t>(ty) * picture.width + tx) * 4];
            return Color::from_bytes(p[0], p[1], p[2]);
        };
        int probed = 0;
        for (int gy = 0; gy <= 6; ++gy)
            for (int gx = 0; gx <= 10; ++gx) {
                const float u = 0.03f + 0.94f * static_cast<float>(gx) / 10.0f;
                const float v = 0.03f + 0.94f * static_cast<float>(gy) / 6.0f;
                const int tx = static_cast<int>(u * picture.width), ty = static_cast<int>(v * picture.height);
                const Color want = texel(tx, ty);
                bool uniform = true;
                for (int dy = -3; dy <= 3 && uniform; ++dy)
                    for (int dx = -3; dx <= 3 && uniform; ++dx)
                        uniform = near(texel(tx + dx, ty + dy), want, 2.0f / 255.0f);
                if (!uniform) continue;
                const int x = static_cast<int>(box->x0 + u * (box->x1 - box->x0));
                const int y = static_cast<int>(box->y0 + v * (box->y1 - box->y0));
                if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
                    ADD_FAILURE() << "logo point (" << u << ", " << v << ") lies off the screen";
                    continue;
                }
                EXPECT_TRUE(near(pixel(image, x, y), want, 10.0f / 255.0f))
                    << "logo point (" << u << ", " << v << ") at (" << x << ", " << y << ")";
                ++probed;
            }
        EXPECT_GE(probed, 20) << "enough of the logo is one colour to probe";
        return probed;
    }

    void sign_in() {
        UserLogin* login = UserLogin::ins.get();
        login->client_input_field->text = "demo";
        login->name_input->text = "demo";
        login->password->text = "demo360";
        login->Sign_In();
        ASSERT_TRUE(run_until([&] { return login->logged_in; }));
        ASSERT_TRUE(run_until([] {
            const StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
            const AutomaticTemplating* templating = AutomaticTemplating::ins.get();
            return bar && bar->story_Thumbnails.size() == 4 && templating && templating->logo &&
                   templating->logo->texture && InternetConnectionCheck::ins && InternetConnectionCheck::ins->connected;
        }));
        run_for(0.5f);
    }

    WindowSize size_ = kSizes[0];  // the viewer opens in its default window
};

// The keys at the keyboard's edges, each row's first and last and the bottom row.
const char* const kOuterKeys[] = {"1", "0", "q", "p", "a", "l", "capitals", "m", "num", "clear",
                                  "RemeberMeToggle", "AutoLoginToggle", "SignIn"};

engine::Object* key_named(const char* name) {
    const OnLetterGaze* keys = OnLetterGaze::ins.get();
    if (!keys) return nullptr;
    engine::Object* root = keys->object().parent();  // the keyboard
    std::vector<engine::Object*> stack{root};
    while (!stack.empty()) {
        engine::Object* o = stack.back();
        stack.pop_back();
        if (o->name() == name && o->active_in_hierarchy()) return o;
        for (engine::Object* c : o->children()) stack.push_back(c);
    }
    return nullptr;
}

TEST_F(LobbyWindowSizesTest, TheKeyboardsOuterKeysAndTheStatusLineStandWhollyOnTheScreenUncovered) {
    engine::Object& panel = *UserLogin::ins->user_login_panel.get();
    for (const WindowSize size : kSizes) {
        SCOPED_TRACE(name_of(size));
        use_window(size);
        run_for(0.2f);
        const engine::Texture image = shot("sign_in");
        const Color key_colour = OnLetterGaze::ins->default_color;

        // The panel and the keyboard beside it, apart and both on the screen.
        const std::optional<Box> panel_box = drawn(panel);
        const std::optional<Box> keyboard_box = drawn(*OnLetterGaze::ins->object().parent());
        ASSERT_TRUE(panel_box && keyboard_box);
        EXPECT_TRUE(on_screen(*panel_box));
        EXPECT_TRUE(on_screen(*keyboard_box));
        EXPECT_FALSE(panel_box->overlaps(*keyboard_box));

        for (const char* name : kOuterKeys) {
            SCOPED_TRACE(name);
            engine::Object* key = key_named(name);
            ASSERT_NE(key, nullptr);
            const std::optional<Box> box = drawn(*key);
            ASSERT_TRUE(box) << "the key is drawn";
            EXPECT_TRUE(on_screen(*box, 4.0f));
            // Its colour at each corner, just inside: nothing covers its edges.
            for (float fx : {0.0f, 1.0f})
                for (float fy : {0.0f, 1.0f}) {
                    const int x = static_cast<int>(fx == 0.0f ? box->x0 + 3.0f : box->x1 - 4.0f);
                    const int y = static_cast<int>(fy == 0.0f ? box->y0 + 3.0f : box->y1 - 4.0f);
                    EXPECT_TRUE(near(pixel(image, x, y), key_colour, 6.0f / 255.0f)) << "corner (" << x << ", " << y << ")";
                }
            // Its caption is drawn inside it (light ink on the dark key), and
            // the mouse meets the key there.
            EXPECT_GE(bright_in(image, *box, 0.5f), 4) << "the key's caption";
            EXPECT_EQ(hit_at(box->centre()), key);
        }

        // The status line at the foot of the window, under the panel.
        InfoLabel::ins->Activate_Info_Label("Plese connect to the internet!", 0.0f, Color::white());
        run_for(0.1f);
        const engine::Texture status = shot("status_line");
        const std::optional<Box> line = laid_out(InfoLabel::ins->object());
        ASSERT_TRUE(line);
        EXPECT_TRUE(on_screen(*line));
        EXPECT_LE(line->y1, panel_box->y0) << "below the panel";
        EXPECT_GT(bright_in(status, *line), 40) << "its text is drawn";
        InfoLabel::ins->info_label->set_enabled(false);
    }
}

// A first start shows no logo yet, but its place at the top takes the three
// clicks that open the hidden server settings, which then cover the sign-in
// panel and its keyboard whole, and take a typed address and a tick.
TEST_F(LobbyWindowSizesTest, TheHiddenSettingsOpenAtTheLogosPlaceBeforeAnyLogoAndCoverTheSignInPair) {
    engine::RawImage* logo = AutomaticTemplating::ins->logo.get();
    ASSERT_NE(logo, nullptr);
    ASSERT_FALSE(logo->texture) << "a first start: no template, no logo";
    engine::Object& settings = *SettingsOpener::ins->settings_panel.get();
    engine::Object& panel = *UserLogin::ins->user_login_panel.get();
    engine::Object& keyboard = *OnLetterGaze::ins->object().parent();
    for (const WindowSize size : {kSizes[0], kSizes[2]}) {
        SCOPED_TRACE(name_of(size));
        use_window(size);
        run_for(0.2f);
        const std::optional<Box> place = laid_out(logo->object());
        ASSERT_TRUE(place);
        EXPECT_TRUE(on_screen(*place));
        EXPECT_EQ(hit_at(place->centre()), &logo->object());
        for (int tap = 0; tap < 3; ++tap) {
            EXPECT_FALSE(settings.active_in_hierarchy()) << "not before the third click";
            world_->input().click_mouse(place->centre());
            run_for(0.1f);
        }
        ASSERT_TRUE(settings.active_in_hierarchy());
        const engine::Texture image = shot("settings");
        const std::optional<Box> box = drawn(settings);
        const std::optional<Box> panel_box = drawn(panel);
        const std::optional<Box> keyboard_box = drawn(keyboard);
        ASSERT_TRUE(box && panel_box && keyboard_box);
        EXPECT_TRUE(on_screen(*box));
        for (const Box& covered : {*panel_box, *keyboard_box}) {
            EXPECT_LE(box->x0, covered.x0);
            EXPECT_LE(box->y0, covered.y0);
            EXPECT_GE(box->x1, covered.x1);
            EXPECT_GE(box->y1, covered.y1);
        }
        // The keys under it neither show nor take the mouse.
        for (const char* name : {"0", "p", "clear"}) {
            SCOPED_TRACE(name);
            const std::optional<Box> key = drawn(*key_named(name));
            ASSERT_TRUE(key);
            EXPECT_NE(hit_at(key->centre()), key_named(name));
            EXPECT_FALSE(near(pixel(image, static_cast<int>(key->x0) + 3, static_cast<int>(key->y0) + 3),
                              OnLetterGaze::ins->default_color, 6.0f / 255.0f));
        }
        // Its address field takes what is typed once clicked, and shows it;
        // its box ticks when clicked, and shows the tick.
        engine::InputField* address = SettingsOpener::ins->domain_input_field.get();
        engine::Toggle* ignore = SettingsOpener::ins->ignore_ssl_toggle.get();
        ASSERT_TRUE(address && ignore);
        address->text.clear();
        ASSERT_TRUE(click_drawn(address->object()));
        world_->input().type_text("https://content.test/");
        run_for(0.1f);
        EXPECT_EQ(address->text, "https://content.test/");
        const bool was_on = ignore->is_on();
        ASSERT_TRUE(click_drawn(ignore->object()));
        EXPECT_NE(ignore->is_on(), was_on);
        const engine::Texture typed = shot("settings_typed");
        const std::optional<Box> field = drawn(address->object());
        ASSERT_TRUE(field);
        int ink = 0;
        for (int y = static_cast<int>(field->y0) + 4; y < static_cast<int>(field->y1) - 4; ++y)
            for (int x = static_cast<int>(field->x0) + 4; x < static_cast<int>(field->x0 + 120.0f); ++x)
                ink += brightness(pixel(typed, x, y)) < 0.5f ? 1 : 0;
        EXPECT_GT(ink, 30) << "the typed address is drawn in the field";
        const std::optional<Box> tick = drawn(*ignore->graphic.get());
        ASSERT_EQ(tick.has_value(), ignore->is_on()) << "the tick shows while it is on";
        ignore->set_is_on(was_on);

        ASSERT_TRUE(click_drawn(*settings.find_child("Close")));
        EXPECT_FALSE(settings.active_in_hierarchy());
    }
}

// The wipe panel is reached from the hidden settings: "Wipe data" shows it
// over them, and its Delete, clicked where drawn with nobody signed in,
// empties the data folder, makes its folders again and says so.
TEST_F(LobbyWindowSizesTest, TheHiddenSettingsLeadToTheWipePanelWhoseDeleteClearsTheLocalData) {
    use_window(kSizes[0]);
    run_for(0.2f);
    engine::RawImage* logo = AutomaticTemplating::ins->logo.get();
    ASSERT_NE(logo, nullptr);
    const std::optional<Box> place = laid_out(logo->object());
    ASSERT_TRUE(place);
    for (int tap = 0; tap < 3; ++tap) {
        world_->input().click_mouse(place->centre());
        run_for(0.1f);
    }
    engine::Object& settings = *SettingsOpener::ins->settings_panel.get();
    ASSERT_TRUE(settings.active_in_hierarchy());
    const auto secrets = world_->find_components<SecretSettings>();
    ASSERT_EQ(secrets.size(), 1u);
    SecretSettings* secret = secrets.front();
    engine::Object& wipe = *secret->secretPanel.get();
    EXPECT_FALSE(wipe.active_in_hierarchy());

    const std::string users = context_->data_folder.path() + "/Zarn360Data/Users";
    const std::string leftover = users + "/old-story/Story.xml";
    std::filesystem::create_directories(users + "/old-story");
    std::ofstream(leftover) << "<export/>";
    ASSERT_TRUE(click_drawn(*settings.find_child("Open_Wipe")));
    ASSERT_TRUE(wipe.active_in_hierarchy()) << "Wipe data shows the wipe panel";
    ASSERT_TRUE(click_drawn(*wipe.find_child("Delete_Local_Data")));
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::is_directory(users)) << "the folders are made again";
    ASSERT_TRUE(secret->notification_panel.get()->active_in_hierarchy());
    EXPECT_NE(secret->notification_label.get()->text.find("Local Data Deleted!"), std::string::npos);
    shot("wipe_done");
}

TEST_F(LobbyWindowSizesTest, TheLogoAndTheHeadingStandClearOfTheStoriesThePreviewAndTheChooser) {
    // Before anyone signs in, no heading over the sign-in: the top-left
    // corner where it stands later shows the sky alone.
    engine::Object* heading = UserLogin::ins->stories_panel->find_child("stories_heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_FALSE(heading->active_in_hierarchy());
    const float scale = 1.0f;  // 1280 x 720: one layout unit a pixel
    const Box corner{40.0f * scale, 720.0f - 60.0f * scale, 400.0f * scale, 720.0f - 12.0f * scale};
    EXPECT_EQ(bright_in(shot("signed_out"), corner), 0) << "no Stories heading before the sign-in";

    sign_in();
    for (const WindowSize size : kSizes) {
        SCOPED_TRACE(name_of(size));
        use_window(size);
        run_for(0.2f);

        // The stories under the logo, the heading in the top-left corner.
        const engine::Texture stories = shot("stories");
        expect_logo_shown(stories, "stories");
        const std::optional<Box> logo = drawn(AutomaticTemplating::ins->logo->object());
        ASSERT_TRUE(logo);
        for (const auto& thumb : StoriesHorizontalBar::ins->story_Thumbnails) {
            const std::optional<Box> box = drawn(thumb->object());
            ASSERT_TRUE(box);
            EXPECT_TRUE(on_screen(*box));
            EXPECT_FALSE(box->overlaps(*logo)) << thumb->guid;
        }
        const std::optional<Box> heading_box = laid_out(*heading);
        ASSERT_TRUE(heading_box);
        EXPECT_TRUE(on_screen(*heading_box));
        EXPECT_FALSE(heading_box->overlaps(*logo));
        EXPECT_GT(bright_in(stories, *heading_box), 40) << "the Stories heading is drawn";

        // A story's preview: clicked where its thumbnail is drawn.
        StoryThumbnail* city = app::bar_thumbnail("demo-city");
        ASSERT_NE(city, nullptr);
        ASSERT_TRUE(click_drawn(city->object()));
        ASSERT_TRUE(HorizontalThumbPreview::ins->open);
        run_for(0.5f);
        const engine::Texture preview = shot("preview");
        expect_logo_shown(preview, "preview");
        const std::optional<Box> strip = drawn(*world_->find_object("Strip"));
        ASSERT_TRUE(strip);
        EXPECT_TRUE(on_screen(*strip));
        EXPECT_FALSE(strip->overlaps(*logo));

        // Its resolution chooser, opened by Download.
        engine::Object* download = StoryDownloadingManager::ins->download_button.get();
        ASSERT_TRUE(download && download->active_in_hierarchy());
        ASSERT_TRUE(click_drawn(*download));
        DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
        ASSERT_TRUE(chooser && chooser->panel && chooser->panel->active_in_hierarchy());
        const engine::Texture choosing = shot("chooser");
        expect_logo_shown(choosing, "chooser");
        const std::optional<Box> chooser_box = drawn(*chooser->panel);
        ASSERT_TRUE(chooser_box);
        EXPECT_TRUE(on_screen(*chooser_box));
        EXPECT_FALSE(chooser_box->overlaps(*logo));
        for (const auto& choice : chooser->ressolution_thumbs) {
            const std::optional<Box> row = drawn(choice->object());
            ASSERT_TRUE(row);
            EXPECT_EQ(hit_at(row->centre()), &choice->object()) << choice->ressolution;
        }

        // Closed again for the next size: the chooser, then the strip.
        chooser->Close();
        ASSERT_TRUE(click_drawn(*HorizontalThumbPreview::ins->object().find_child("Strip")->find_child("Close")));
        run_for(0.5f);
        ASSERT_FALSE(HorizontalThumbPreview::ins->open);
    }
}

// The author changes a downloaded story on the server: its preview offers
// the update beside Play and Delete, and a click where it is drawn fetches
// the new document and downloads the story again.
TEST_F(LobbyWindowSizesTest, TheUpdateControlOfAChangedStoryIsDrawnBesidePlayAndUpdatesIt) {
    sign_in();
    constexpr const char* kStory = "demo-harbour";  // one archive: no resolution to choose
    StoryThumbnail* harbour = app::bar_thumbnail(kStory);
    ASSERT_NE(harbour, nullptr);
    ASSERT_TRUE(click_drawn(harbour->object()));
    ASSERT_TRUE(run_until([this] { return idle_session(); }));
    StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
    ASSERT_TRUE(click_drawn(*session->download_button.get()));
    ASSERT_TRUE(run_until(
        [&] { return idle_session() && session->play_button->active_in_hierarchy(); }, 60.0f));
    engine::Object* update = session->update_button.get();
    ASSERT_NE(update, nullptr);
    EXPECT_FALSE(update->active_in_hierarchy()) << "nothing to update yet";

    // The server's document now carries a new title.
    const std::string folder = context_->data_folder.path() + "/Zarn360Data/Users/" + kStory;
    std::string document;
    {
        std::ifstream in(folder + "/Story.xml", std::ios::binary);
        document.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_NE(document.find("<title>Harbour walk</title>"), std::string::npos);
    document = std::regex_replace(document, std::regex("<title>Harbour walk</title>"), "<title>Harbour at night</title>");
    ASSERT_TRUE(server_->route({{"method", "GET"}, {"path", "/c/demo/api/storyXML/" + std::string(kStory)}, {"body", document}})
                    .ok());

    // Closed and opened again, the preview checks and offers the update.
    ASSERT_TRUE(click_drawn(*HorizontalThumbPreview::ins->object().find_child("Strip")->find_child("Close")));
    run_for(0.5f);
    ASSERT_TRUE(click_drawn(harbour->object()));
    ASSERT_TRUE(run_until([&] { return idle_session() && update->active_in_hierarchy(); }));
    run_for(0.2f);
    const engine::Texture offered = shot("update_offered");
    const std::optional<Box> update_box = drawn(*update);
    const std::optional<Box> play_box = drawn(*session->play_button.get());
    const std::optional<Box> delete_box = drawn(*session->delete_button.get());
    ASSERT_TRUE(update_box && play_box && delete_box);
    EXPECT_TRUE(on_screen(*update_box));
    EXPECT_FALSE(update_box->overlaps(*play_box));
    EXPECT_FALSE(update_box->overlaps(*delete_box));
    EXPECT_GT(bright_in(offered, *update_box, 0.75f), 20) << "its caption";
    EXPECT_EQ(hit_at(update_box->centre()), update);

    ASSERT_TRUE(click_drawn(*update));
    ASSERT_TRUE(run_until(
        [&] {
            return idle_session() && session->play_button->active_in_hierarchy() &&
                   fs::exists(folder + "/media");
        },
        60.0f));
    run_for(1.0f);
    shot("updated");
    std::string stored;
    {
        std::ifstream in(folder + "/Story.xml", std::ios::binary);
        stored.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(stored.find("<title>Harbour at night</title>"), std::string::npos);
    EXPECT_FALSE(update->active_in_hierarchy()) << "the story is up to date";
    const ThumbPreviewSegment* shown = nullptr;
    for (const auto& segment : HorizontalThumbPreview::ins->segments)
        if (segment && segment->is_current_segment) shown = segment.get();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title->text, "Harbour at night") << "the preview shows the new title";
}

}  // namespace
