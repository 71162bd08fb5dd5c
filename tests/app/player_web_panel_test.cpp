// A hotspot's web panel in the assembled player scene, on the recording web
// view service: the INFO page reaches a view of the hotspot's size under its
// `webview` object, the gaze click reaches the page at its point, closing the
// pop-up stops the view, and an address that is not http(s) makes no view.
// The page shows at its own size, a page too large for the view scaled down
// whole, with the pop-up's top bar standing on its top edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/viewer_world.h"
#include "core/shell/Notify.h"
#include "core/shell/shell_seams.h"
#include "engine/rect_transform.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/webview/WebViewZarn.h"
#include "hotspots/webview/web_hotspot_seams.h"
#include "platform/video/fake_video_player.h"
#include "platform/webview/fake_web_view.h"
#include "support/temp_folder.h"

namespace {

// One simulated frame at 60 Hz. The tests step the world by this fixed amount, so `run_frames(2,
// kDt)` moves it on by 1/30 s and `run_for(1.2f, kDt)` by about 72 frames, however fast the
// machine is.
constexpr float kDt = 1.0f / 60.0f;

// Makes the parent folders first, because an `ofstream` creates a file but no missing folder above
// it.
void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class PlayerWebPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        auto opened = app::open_app_context(
            options, [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        // A loopback address, so a probe sent to it stays on this machine.
        context_->probe_address = "http://127.0.0.1:9/";
        // The fixture and the context share one service object, so what the panel asks of it shows
        // up in `web_`.
        context_->web = web_;
        // Each call builds a new scripted player of 8 by 4 pixel frames and 20 seconds, so the
        // story needs no real video.
        context_->make_video_player = [] {
            auto player = std::make_unique<platform::FakeVideoPlayer>();
            player->set_frame_size(8, 4);
            player->set_stream_length(20.0);
            return player;
        };
        world_ = std::make_unique<engine::World>();
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
        world_->run_frames(2, kDt);
    }
    // The world goes while the context it was set up from still exists.
    void TearDown() override { world_.reset(); }

    // A story of one video scene with one hotspot of the given kind code.
    void open_story_with(const std::string& type, const std::string& popup_text, const std::string& extra,
                         const std::string& story = "web-story") {
        const std::string users = context_->data_folder.path() + "/Zarn360Data/Users/";
        write(users + story + "/Story.xml",
              "<?xml version=\"1.0\"?><export><story><title>Web</title><startingMedia>7</startingMedia>"
              "<sceneCount>1</sceneCount><sceneList><scene><id>7</id><type>VIDEO</type>"
              "<downloadURL>https://cms.example.com/m/7_1080.mp4</downloadURL></scene></sceneList>"
              "<hotspotCount>1</hotspotCount><hotspotList><hotspot><id>1</id><mediaId>7</mediaId><title>Note</title>"
              "<type>" + type + "</type><x>0</x><y>0</y><z>4</z>" + extra + "<popup_text>" + popup_text +
              "</popup_text></hotspot></hotspotList></story></export>");
        write(users + story + "/media/Scene/7_720.mp4", "frames come from the scripted player");
        ASSERT_TRUE(app::open_story(*world_, *context_, story).ok());
        world_->run_for(1.2f, kDt);
    }

    // Gives null when there is no creator, when the count is not exactly one, or when the entry is
    // empty, so a story that built wrongly ends in a failed assertion instead of a null access.
    Generic_Hotspot* only_hotspot() const {
        HotspotsCreator* creator = HotspotsCreator::ins.get();
        if (creator == nullptr || creator->hotspots.size() != 1 || !creator->hotspots[0]) return nullptr;
        return creator->hotspots[0]->get_component<Generic_Hotspot>();
    }

    // Declared first and so destroyed last, after the context and world that use its folders.
    test_support::TempFolder temp_;
    std::shared_ptr<platform::FakeWebViewService> web_ = std::make_shared<platform::FakeWebViewService>();
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
};

TEST_F(PlayerWebPanelTest, AnInfoPageOpensClicksAndClosesOnItsView) {
    // The XML parser turns the entities back into `<p>Welcome</p>`, and `630|420` becomes the
    // view's width and height checked below.
    open_story_with("2", "&lt;p&gt;Welcome&lt;/p&gt;", "<additional_data>630|420</additional_data>");
    Generic_Hotspot* hs = only_hotspot();
    ASSERT_NE(hs, nullptr);
    ASSERT_EQ(hs->hotspot_type, Hotspot_Type::INFO);
    Hotspot_Func_And_Interaction* act = hs->object().get_component<Hotspot_Func_And_Interaction>();
    ASSERT_NE(act, nullptr);
    EXPECT_TRUE(web_->made.empty()) << "no view before the pop-up opens";

    act->Open_Popup();
    world_->run_frames(2, kDt);  // the view reports ready at a pump, then loads
    ASSERT_EQ(web_->made.size(), 1u);
    EXPECT_EQ(web_->made[0].width, 630);
    EXPECT_EQ(web_->made[0].height, 420);
    platform::FakeWebView* view = web_->last();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->loads.size(), 1u);
    EXPECT_EQ(view->loads[0].kind, "html");
    EXPECT_NE(view->loads[0].content.find("<p>Welcome</p>"), std::string::npos) << view->loads[0].content;
    // `rfind` with position 0 can match only at index 0, so this is a starts-with test; a prefix
    // found later in the page would give `npos`.
    EXPECT_EQ(view->loads[0].content.rfind(hs->html_prefix, 0), 0u) << "the page carries the hotspot's style";

    // The panel under the hotspot's `webview` object: view first, surface first
    // in it, and the hotspot five levels above the surface, where the gaze
    // finds the click target and the pop-up closer.
    engine::Object* holder = hs->webview.get();
    ASSERT_NE(holder, nullptr);
    WebViewZarn* panel = holder->get_component<WebViewZarn>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->web_view(), view);
    EXPECT_EQ(panel->loaded_kind(), Hotspot_Type::INFO);
    ASSERT_GT(holder->child_count(), 0);
    engine::Object* view_object = holder->child(0);
    EXPECT_EQ(view_object->name(), "WebView");
    ASSERT_GT(view_object->child_count(), 0);
    engine::Object* surface = view_object->child(0);
    EXPECT_EQ(surface, panel->surface());
    EXPECT_EQ(surface->name(), hotspots::kWebViewSurfaceName);
    engine::Object* ancestor = surface;
    // Stops at null, so a tree with fewer than five levels fails the assertion below rather than
    // crashing the walk.
    for (int i = 0; i < 5 && ancestor != nullptr; ++i) ancestor = ancestor->parent();
    ASSERT_EQ(ancestor, &hs->object());
    EXPECT_TRUE(act->browser_initiazlied) << "the top bar measured the page's mesh";

    hotspots::GazeClickTarget* target = nullptr;
    shell::PopupCloser* closer = nullptr;
    for (int i = 0; i < ancestor->component_count(); ++i) {
        // Searches by interface, not by concrete class, and keeps the first match of each; one
        // component may serve as both.
        if (!target) target = dynamic_cast<hotspots::GazeClickTarget*>(ancestor->component(i));
        if (!closer) closer = dynamic_cast<shell::PopupCloser*>(ancestor->component(i));
    }
    ASSERT_NE(target, nullptr);
    ASSERT_NE(closer, nullptr);
    // The two coordinates differ, and neither is 0.5, so swapped axes or a flipped one would show
    // in the recorded click.
    target->Gaze_Click({0.25f, 0.75f});
    ASSERT_EQ(view->clicks.size(), 1u);
    EXPECT_FLOAT_EQ(view->clicks[0].x, 0.25f);
    EXPECT_FLOAT_EQ(view->clicks[0].y, 0.75f);

    // Checked before closing, so that the false value further down proves a change and not a view
    // that never drew.
    EXPECT_TRUE(view->rendering());
    closer->Close_Popup();
    // Closing takes frames to finish, so the status and the hidden holder are read only after a
    // simulated second.
    world_->run_for(1.0f, kDt);
    EXPECT_EQ(hs->hotspot_status, Hotspot_Status::CLOSED);
    EXPECT_FALSE(holder->active_self());
    EXPECT_FALSE(view->rendering()) << "a closed panel stops drawing";
    EXPECT_EQ(web_->last(), view) << "the view lives with the hotspot";
}

TEST_F(PlayerWebPanelTest, APageShowsWholeAtMostAViewsSizeWithTheTopBarOnItsTopEdge) {
    // Layout pixels are 0.0025 world units; a page larger than 900 x 600
    // shows scaled down as a whole, its own pixels kept.
    constexpr float kUnitsPerPixel = 0.0025f;
    struct Case {
        const char* name;
        const char* type;
        const char* popup_text;
        const char* extra;
        int page_width, page_height;      // the view's pixels
        float shown_width, shown_height;  // layout pixels
    };
    const Case cases[] = {
        {"info", "2", "&lt;p&gt;a&lt;/p&gt;", "<additional_data>420|300</additional_data>", 420, 300, 420, 300},
        {"address", "5", "https://cms.example.com/page.html", "", 1000, 800, 750, 600},
        {"wide", "2", "&lt;p&gt;a&lt;/p&gt;", "<additional_data>1800|300</additional_data>", 1800, 300, 900, 150},
        {"tall", "2", "&lt;p&gt;a&lt;/p&gt;", "<additional_data>300|900</additional_data>", 300, 900, 200, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_story_with(c.type, c.popup_text, c.extra, std::string("story-") + c.name);
        Generic_Hotspot* hs = only_hotspot();
        ASSERT_NE(hs, nullptr);
        const std::size_t made = web_->made.size();
        hs->object().get_component<Hotspot_Func_And_Interaction>()->Open_Popup();
        world_->run_frames(3, kDt);
        ASSERT_EQ(web_->made.size(), made + 1);
        EXPECT_EQ(web_->made.back().width, c.page_width);
        EXPECT_EQ(web_->made.back().height, c.page_height);
        WebViewZarn* panel = hs->webview->get_component<WebViewZarn>();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->surface(), nullptr);

        // The page's corners in the world; (0, 0) of the page is its top-left.
        const engine::Transform& page = panel->surface()->transform();
        const engine::Vec3 top_left = page.transform_point({-0.5f, -0.5f, 0.0f});
        const engine::Vec3 top_right = page.transform_point({0.5f, -0.5f, 0.0f});
        const engine::Vec3 bottom_left = page.transform_point({-0.5f, 0.5f, 0.0f});
        EXPECT_NEAR(engine::distance(top_left, top_right), c.shown_width * kUnitsPerPixel, 1e-4f);
        EXPECT_NEAR(engine::distance(top_left, bottom_left), c.shown_height * kUnitsPerPixel, 1e-4f);
        ASSERT_NE(hs->webview_panel_rect.get(), nullptr);
        EXPECT_NEAR(hs->webview_panel_rect->rect_width(), c.shown_width, 1e-3f) << "the frame is the page as it shows";
        EXPECT_NEAR(hs->webview_panel_rect->rect_height(), c.shown_height, 1e-3f);

        // The bar's lower edge, as laid out, is the page's top edge.
        engine::RectTransform* bar = hs->top_bar_transform.get();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->object().active_in_hierarchy());
        const engine::Vec2 size = bar->rect_size();
        const engine::Vec3 lower_a =
            bar->transform().transform_point({-bar->pivot.x * size.x, -bar->pivot.y * size.y, 0});
        const engine::Vec3 lower_b =
            bar->transform().transform_point({(1.0f - bar->pivot.x) * size.x, -bar->pivot.y * size.y, 0});
        // In the page's plane: the bar stands a little in front of the page.
        const engine::Vec3 normal = engine::cross(top_right - top_left, bottom_left - top_left).normalized();
        const auto along_page = [&](engine::Vec3 a, engine::Vec3 b) {
            const engine::Vec3 d = a - b;
            return (d - normal * engine::dot(d, normal)).magnitude();
        };
        const float tolerance = 0.001f;  // world units: under half a layout pixel
        for (const engine::Vec3& p : {lower_a, lower_b})
            EXPECT_LT(std::min(along_page(p, top_left), along_page(p, top_right)), tolerance)
                << "a lower corner of the bar is off the page's top corners";
        EXPECT_GT(engine::distance(lower_a, lower_b), c.shown_width * kUnitsPerPixel - tolerance);
    }
}

TEST_F(PlayerWebPanelTest, AnAddressThatIsNotHttpMakesNoView) {
    // Type 5 makes a URL hotspot, whose address travels in the same `popup_text` element that
    // holds the page for an INFO one.
    open_story_with("5", "javascript:alert(1)", "");
    Generic_Hotspot* hs = only_hotspot();
    ASSERT_NE(hs, nullptr);
    ASSERT_EQ(hs->hotspot_type, Hotspot_Type::URL);
    Hotspot_Func_And_Interaction* act = hs->object().get_component<Hotspot_Func_And_Interaction>();
    ASSERT_NE(act, nullptr);
    act->Start_Browser();
    // The same two frames in which the INFO page gets its view and load, so a view made late would
    // be caught too.
    world_->run_frames(2, kDt);
    EXPECT_TRUE(web_->made.empty());
    EXPECT_EQ(web_->last(), nullptr);
    // The holder object must exist while its panel component does not, which shows that the
    // refusal comes before the panel is added.
    ASSERT_NE(hs->webview.get(), nullptr);
    EXPECT_EQ(hs->webview->get_component<WebViewZarn>(), nullptr);
}

// An INFO page the story gives no size (with or without a title, which
// sizes only the title) opens at a page's default size instead of a view of
// no size that cannot be made; a page whose view cannot be made says so on
// the notification panel and its empty panel closes instead of standing
// blank over the hotspots behind it.
TEST_F(PlayerWebPanelTest, AnInfoPageWithoutASizeOpensAtTheDefaultSize) {
    open_story_with("2", "&lt;p&gt;No size given&lt;/p&gt;", "");
    Generic_Hotspot* hs = only_hotspot();
    ASSERT_NE(hs, nullptr);
    ASSERT_EQ(hs->hotspot_type, Hotspot_Type::INFO);
    hs->hotspot_func_and_interaction->Open_Popup();
    world_->run_for(1.0f, kDt);
    ASSERT_EQ(web_->made.size(), 1u);
    EXPECT_EQ(web_->made[0].width, 500);
    EXPECT_EQ(web_->made[0].height, 350);
    ASSERT_NE(web_->last(), nullptr);
    ASSERT_EQ(web_->last()->loads.size(), 1u);
    EXPECT_NE(web_->last()->loads[0].content.find("No size given"), std::string::npos);
    EXPECT_TRUE(hs->hotspot_open);
    EXPECT_TRUE(hs->webview->active_in_hierarchy());
}

TEST_F(PlayerWebPanelTest, APageThatCannotBeShownSaysSoAndItsPanelCloses) {
    web_->fail_create = true;
    open_story_with("2", "&lt;p&gt;Welcome&lt;/p&gt;", "<additional_data>630|420</additional_data>");
    Generic_Hotspot* hs = only_hotspot();
    ASSERT_NE(hs, nullptr);
    hs->hotspot_func_and_interaction->Open_Popup();
    world_->run_for(1.5f, kDt);
    EXPECT_TRUE(web_->made.empty());
    EXPECT_FALSE(hs->hotspot_open) << "the empty panel closed";
    EXPECT_EQ(hs->hotspot_status, Hotspot_Status::CLOSED);
    EXPECT_FALSE(hs->webview->active_in_hierarchy());
    EXPECT_TRUE(hs->my_collider->enabled()) << "its icon takes the pointer again";
    Notify* panel = Notify::ins.get();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->info_txt.get(), nullptr);
    EXPECT_EQ(panel->info_txt->text, "This page cannot be shown.");
}

}  // namespace
