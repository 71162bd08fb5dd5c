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
#include "viewer_fixture.h"

namespace {

using namespace std::chrono_literals;

// Starts the demo server for each test but leaves opening the viewer to the test body, so a test
// can pass the look-up address or rely on the stored one. Sign-in finishes over later frames, so
// results are awaited with run_until before they are checked.
class ViewerSignInTest : public test_support::ViewerFixture {
protected:
    void SetUp() override { start_demo_server(); }

    void open(bool with_lookup_option) {
        // The address is wrapped in an optional so that both branches have one type; nullopt
        // leaves the option unset.
        open_viewer(with_lookup_option ? std::optional<std::string>(server_->lookup_url()) : std::nullopt);
    }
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
    // Being signed in does not mean the other requests are done: the logo and colours are checked
    // only once no request is active and the loading panel is hidden.
    ASSERT_TRUE(run_until([&] { return context_->http->active_count() == 0 && !login->loading_panel.get()->active_self(); }));
    EXPECT_EQ(app::last_story_ids().size(), 4u);
    EXPECT_EQ(AnalyticsManager::ins.get()->user_guid, "u-demo-1");
    ASSERT_NE(AutomaticTemplating::ins.get(), nullptr);
    EXPECT_NE(AutomaticTemplating::ins.get()->logo.get()->texture, nullptr);
    EXPECT_EQ(login->name_label.get()->color, *engine::parse_html_color("#FFFFFF"));

    ASSERT_TRUE(world_->load_scene_now(app::kPlayerScene).ok());
    world_->run_frame(0.1f);
    ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    UserLogin* again = UserLogin::ins.get();
    // The first lobby's login component went with its scene, so `login` is only compared from here
    // on, not dereferenced.
    ASSERT_NE(again, login);
    EXPECT_EQ(world_->find_components<SessionSinglton>().size(), 1u);
    ASSERT_TRUE(run_until([&] { return again->logged_in; }));
    EXPECT_FALSE(again->user_login_panel.get()->active_self());
}

TEST_F(ViewerSignInTest, TheLookUpAddressIsStoredForTheNextStart) {
    open(true);
    // No option this time, so the address can only come from what the first start stored.
    open(false);
    EXPECT_EQ(context_->client_lookup_url, server_->lookup_url());
    EXPECT_EQ(UserLogin::ins.get()->client_url, server_->lookup_url());
}

}  // namespace
