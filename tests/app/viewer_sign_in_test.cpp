// The assembled viewer signing in against the local content server with the
// demo content: the look-up address from the option (then from the stored
// setting), the branded lobby, the analytics user, and the silent resume when
// the lobby is loaded again after the player.
#include <gtest/gtest.h>

#include <chrono>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/player_scene.h"
#include "app/scene_services.h"
#include "app/viewer_world.h"
#include "core/shell/AnalyticsManager.h"
#include "engine/world.h"
#include "lobby/AutomaticTemplating.h"
#include "lobby/SessionSinglton.h"
#include "lobby/UserLogin.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

class ViewerSignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ContentServer::Options options;
        options.https = false;
        options.content = temp_.path() + "/content";
        options.demo = true;
        auto started = test_support::ContentServer::start(options);
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server_ = std::move(*started);
    }
    void TearDown() override {
        world_.reset();
        context_.reset();
    }

    void open(bool with_lookup_option) {
        world_.reset();
        context_.reset();
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        if (with_lookup_option) options.lookup_url = server_->lookup_url();
        options.probe_url = server_->http_base() + "probe";
        auto opened = app::open_app_context(options, [](std::string_view) -> std::optional<std::string> { return {}; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        world_ = std::make_unique<engine::World>();
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    }

    bool run_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            world_->run_frame(0.1f);
            if (done()) return true;
            context_->http->wait(5ms);
        }
        return false;
    }

    test_support::TempFolder temp_;
    std::unique_ptr<test_support::ContentServer> server_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
};

TEST_F(ViewerSignInTest, DemoAccountSignsInBrandsTheLobbyAndResumesAfterThePlayer) {
    open(true);
    world_->run_frame(0.1f);
    UserLogin* login = UserLogin::ins.get();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->user_login_panel.get()->active_self());
    login->client_input_field.get()->text = "demo";
    login->name_input.get()->text = "demo";
    login->password.get()->text = "demo360";
    login->Sign_In();
    ASSERT_TRUE(run_until([&] { return login->logged_in && !app::last_story_ids().empty(); }));
    ASSERT_TRUE(run_until([&] { return context_->http->active_count() == 0 && !login->loading_panel.get()->active_self(); }));
    EXPECT_EQ(app::last_story_ids().size(), 3u);
    EXPECT_EQ(AnalyticsManager::ins.get()->user_guid, "u-demo-1");
    ASSERT_NE(AutomaticTemplating::ins.get(), nullptr);
    EXPECT_NE(AutomaticTemplating::ins.get()->logo.get()->texture, nullptr);
    EXPECT_EQ(login->name_label.get()->color, *engine::parse_html_color("#FFFFFF"));

    ASSERT_TRUE(world_->load_scene_now(app::kPlayerScene).ok());
    world_->run_frame(0.1f);
    ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    UserLogin* again = UserLogin::ins.get();
    ASSERT_NE(again, login);
    EXPECT_EQ(world_->find_components<SessionSinglton>().size(), 1u);
    ASSERT_TRUE(run_until([&] { return again->logged_in; }));
    EXPECT_FALSE(again->user_login_panel.get()->active_self());
}

TEST_F(ViewerSignInTest, TheLookUpAddressIsStoredForTheNextStart) {
    open(true);
    open(false);
    EXPECT_EQ(context_->client_lookup_url, server_->lookup_url());
    EXPECT_EQ(UserLogin::ins.get()->client_url, server_->lookup_url());
}

}  // namespace
