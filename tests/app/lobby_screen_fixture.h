// The assembled viewer's lobby drawn off-screen through the viewer's UI pass,
// against the local content server's demo content, in folders of the test's
// own: a test clicks with the mouse where a control is drawn, types as the
// desktop's keyboard does and keeps a screenshot of each step in
// $VIEWER_TEST_SCREENSHOTS. A test that opens the viewer itself (another
// look-up address, a second start) turns `open_on_set_up_` off.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/viewer_ui.h"
#include "app/viewer_world.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/StoryDownloadingManager.h"
#include "core/input/ReticleAndFillbar.h"
#include "engine/object.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "lobby/UserLogin.h"
#include "platform/webview/fake_web_view.h"
#include "render/render_fixture.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"

namespace test_support {

// A rectangle on the screen, pixels from the lower-left corner.
struct ScreenBox {
    float x0, y0, x1, y1;
    engine::Vec2 centre() const { return {(x0 + x1) / 2.0f, (y0 + y1) / 2.0f}; }
    bool overlaps(const ScreenBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool holds(const ScreenBox& o, float slack = 0.0f) const {
        return o.x0 >= x0 - slack && o.y0 >= y0 - slack && o.x1 <= x1 + slack && o.y1 <= y1 + slack;
    }
};

class LobbyScreenFixture : public render_test::RenderTest {
protected:
    static constexpr float kDt = 1.0f / 60.0f;
    static constexpr int kWidth = 1280, kHeight = 720;

    using Box = ScreenBox;

    void SetUp() override {
        RenderTest::SetUp();
        renderer();
        start_server();
        if (open_on_set_up_) open_viewer();
    }
    void TearDown() override {
        close_viewer();
        RenderTest::TearDown();
    }

    void start_server() {
        ContentServer::Options options;
        options.https = false;
        options.demo = true;
        auto started = ContentServer::start(options);
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server_ = std::move(*started);
    }

    // The viewer on the test's folders, its lobby's sign-in panel shown;
    // without a look-up address it has only what its settings hold.
    // `connected`: also until the viewer has found the internet.
    void open_viewer(bool with_lookup = true, bool connected = false) {
        close_viewer();
        app::AppOptions app_options;
        app_options.data_dir = temp_.path() + "/data";
        app_options.config_dir = temp_.path() + "/config";
        if (with_lookup) app_options.lookup_url = server_->lookup_url();
        app_options.probe_url = server_->http_base() + "probe";
        auto opened =
            app::open_app_context(app_options, [](std::string_view) -> std::optional<std::string> { return {}; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        context_->resources_folder = VIEWER_LOBBY_RESOURCES;
        context_->font_families = ui_.font_families();
        context_->text_height = [this](const engine::Text& text, float width) { return ui_.text_height(text, width); };
        context_->web = std::make_shared<platform::FakeWebViewService>();
        world_ = std::make_unique<engine::World>();
        world_->set_screen_size({static_cast<float>(kWidth), static_cast<float>(kHeight)});
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
        ASSERT_TRUE(run_until([connected] {
            return UserLogin::ins && UserLogin::ins->user_login_panel &&
                   UserLogin::ins->user_login_panel->active_in_hierarchy() &&
                   (!connected || (InternetConnectionCheck::ins && InternetConnectionCheck::ins->connected));
        }));
    }
    void close_viewer() {
        world_.reset();
        context_.reset();
    }

    // One viewer frame: the World's, then the UI pass the renderer draws.
    void frame() {
        world_->run_frame(kDt);
        // Presses here are the mouse's (or the controller's): a fill of the
        // reticle resting in the middle of the screen would act between them.
        if (ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get(); reticle && still_reticle_) {
            if (reticle->speed != 0.0f) reticle_speed_ = reticle->speed;
            reticle->speed = 0.0f;
        } else if (reticle && reticle->speed == 0.0f) {
            reticle->speed = reticle_speed_;
        }
        lists_ = ui_.build(*world_, world_->screen_size());
    }
    void run_for(float seconds) {
        for (float t = 0.0f; t < seconds; t += kDt) frame();
    }
    // Frames (`until_step_seconds_` of them at a time, one when 0) until
    // `done`, waiting `until_wait_ms_` on the server between them.
    bool run_until(const std::function<bool()>& done, float limit_seconds = 30.0f) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(limit_seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (until_step_seconds_ > 0.0f)
                run_for(until_step_seconds_);
            else
                frame();
            if (done()) return true;
            context_->http->wait(std::chrono::milliseconds(until_wait_ms_));
        }
        return false;
    }
    // The screenshots' names begin with this.
    virtual std::string shot_prefix() const { return "lobby_road_"; }
    engine::Texture shot(const std::string& step) {
        const engine::Vec2 size = world_->screen_size();
        engine::Texture image = render(*world_, static_cast<int>(size.x), static_cast<int>(size.y), lists_);
        std::string name = shot_prefix() + step;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        render_test::keep_screenshot(image, name);
        return image;
    }

    // Where the renderer drew `object`'s picture in the last frame; nullopt when it drew none.
    std::optional<Box> drawn(const engine::Object& object) const {
        for (const render::UiDrawList& list : lists_) {
            if (list.space != render::UiSpace::Screen) continue;
            for (const render::UiDrawnRect& rect : list.drawn) {
                if (rect.object.get() != &object) continue;
                Box b{1e9f, 1e9f, -1e9f, -1e9f};
                for (const engine::Vec3& c : rect.corners) {
                    b.x0 = std::min(b.x0, c.x);
                    b.y0 = std::min(b.y0, c.y);
                    b.x1 = std::max(b.x1, c.x);
                    b.y1 = std::max(b.y1, c.y);
                }
                return b;
            }
        }
        return std::nullopt;
    }
    // Where the layout put `object`'s rect on the screen (a text has no picture of its own).
    std::optional<Box> laid_out(const engine::Object& object) const {
        const engine::UiLayout& layout = world_->ui_layout();
        const engine::UiNode* node = layout.node_of(object);
        if (!node || !layout.canvases()[static_cast<std::size_t>(node->canvas)].overlay) return std::nullopt;
        const engine::UiCanvasLayout& canvas = layout.canvases()[static_cast<std::size_t>(node->canvas)];
        const engine::Rect r = node->local_rect();
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (engine::Vec2 c : {engine::Vec2{r.x, r.y}, engine::Vec2{r.x + r.width, r.y + r.height}}) {
            const engine::Vec3 p = canvas.to_output(node->to_canvas.apply({c.x, c.y, 0.0f}));
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        }
        return b;
    }
    // What the mouse meets at `at`: the front-most control there.
    const engine::Object* hit_at(engine::Vec2 at) const {
        const auto hit = world_->pointer_hit_at(at);
        return hit ? hit->object : nullptr;
    }
    // A mouse click at the middle of where `object` is drawn, once the mouse
    // meets it there; then one frame. False when it is not drawn or covered.
    ::testing::AssertionResult click(const engine::Object* object) {
        if (object == nullptr) return ::testing::AssertionFailure() << "no such control";
        const std::optional<Box> box = drawn(*object);
        if (!box) return ::testing::AssertionFailure() << object->name() << " is not drawn";
        const engine::Object* met = hit_at(box->centre());
        const engine::Object* up = met;
        while (up != nullptr && up != object) up = up->parent();
        if (up == nullptr)
            return ::testing::AssertionFailure()
                   << object->name() << " is covered by " << (met ? met->name() : std::string("nothing"));
        world_->input().click_mouse(box->centre());
        frame();
        return ::testing::AssertionSuccess();
    }
    // A mouse click at the middle of where `object` is drawn now, whatever
    // is in front there; then a fifth of a second.
    bool click_drawn(const engine::Object& object) {
        const std::optional<Box> box = drawn(object);
        if (!box) return false;
        world_->input().click_mouse(box->centre());
        run_for(0.2f);
        return true;
    }
    // No download under way and nothing asked of the server.
    bool idle_session() const {
        const StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
        return session && session->download_state == Download_State::NONE &&
               session->currently_downloading_story_guid.empty() && !session->media_started &&
               context_->http->active_count() == 0;
    }

    TempFolder temp_;
    app::ViewerUi ui_;
    std::unique_ptr<ContentServer> server_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
    std::vector<render::UiDrawList> lists_;
    bool open_on_set_up_ = true;   // false: the test calls open_viewer itself
    bool still_reticle_ = true;    // false: the reticle fills as it does for the user
    float reticle_speed_ = 1.0f;   // the reticle's own fill speed, while it is held still
    float until_step_seconds_ = 0.0f;
    int until_wait_ms_ = 2;
};

}  // namespace test_support
