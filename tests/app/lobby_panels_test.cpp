// The lobby's panels on the assembled viewer drawn off-screen against the
// local content server, driven where the controls are drawn: the hidden
// server settings take a typed address and save it and lead to the wipe
// panel; a sign-in without a look-up address says why on its message line,
// which fits its panel and fades; long status lines stay on the screen; the
// headset controller's action presses the preview's buttons; the gaze signs
// out; a story downloaded before downloads again after its server moved; and
// the version label stands in its corner. Each step leaves a screenshot in
// $VIEWER_TEST_SCREENSHOTS.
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
#include "app/lobby_download_wiring.h"
#include "app/lobby_scene.h"
#include "app/player_scene.h"
#include "app/viewer_ui.h"
#include "app/viewer_world.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/ReticleAndFillbar.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/quat.h"
#include "core/shell/InfoLabel.h"
#include "engine/event_trigger.h"
#include "engine/object.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "lobby/AutomaticTemplating.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/SecretSettings.h"
#include "lobby/SettingsOpener.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/UserLogin.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby/catalogue/preview_download_controls.h"
#include "lobby/download_session_services.h"
#include "platform/files/file_system.h"
#include "platform/webview/fake_web_view.h"
#include "render/render_fixture.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"
#include "lobby_screen_fixture.h"

namespace {

using engine::Color;
using engine::Vec2;
using render_test::pixel;

using Box = test_support::ScreenBox;

float brightness(Color c) { return (c.r + c.g + c.b) / 3.0f; }

// Where two pictures of the same screen differ (what a text drew), as a box;
// nullopt when they do not.
std::optional<Box> changed(const engine::Texture& a, const engine::Texture& b, int* count = nullptr) {
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    int found = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::abs(brightness(pixel(a, x, y)) - brightness(pixel(b, x, y))) > 0.15f) {
                box = {std::min(box.x0, float(x)), std::min(box.y0, float(y)), std::max(box.x1, float(x + 1)),
                       std::max(box.y1, float(y + 1))};
                ++found;
            }
    if (count) *count = found;
    if (found == 0) return std::nullopt;
    return box;
}

class LobbyPanelsTest : public test_support::LobbyScreenFixture {
protected:
    LobbyPanelsTest() {
        open_on_set_up_ = false;
        until_step_seconds_ = 0.1f;
        until_wait_ms_ = 3;
    }

    // The viewer on the test's folders, once it has found the internet.
    void open_viewer(bool with_lookup = true) { LobbyScreenFixture::open_viewer(with_lookup, true); }
    std::string shot_prefix() const override { return "lobby_panels_"; }

    // The controller's press on what is drawn at the middle of `object`: as
    // the controller ray does, the message goes to the front-most control there.
    bool controller_press(const engine::Object& object) {
        const std::optional<Box> box = drawn(object);
        if (!box) return false;
        const auto hit = world_->pointer_hit_at(box->centre());
        if (!hit || hit->object != &object) return false;
        hit->object->send_message("OculusAction");
        run_for(0.2f);
        return true;
    }
    void type_into(engine::InputField& field, const std::string& text) {
        ASSERT_TRUE(click_drawn(field.object()));
        world_->input().type_text(text);
        run_for(0.1f);
    }

    // The demo account typed into the drawn fields, and Sign In clicked.
    void sign_in_by_mouse() {
        UserLogin& login = *UserLogin::ins;
        type_into(*login.client_input_field, "demo");
        type_into(*login.name_input, "demo");
        type_into(*login.password, "demo360");
        ASSERT_TRUE(click_drawn(*login.sign_in_btn));
        ASSERT_TRUE(run_until([&] { return login.logged_in; }));
        ASSERT_TRUE(run_until([] {
            const StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
            return bar && bar->story_Thumbnails.size() == 4;
        }));
        run_for(0.5f);
    }
    void open_settings() {
        engine::RawImage* logo = AutomaticTemplating::ins->logo.get();
        ASSERT_NE(logo, nullptr);
        const std::optional<Box> place = laid_out(logo->object());
        ASSERT_TRUE(place);
        for (int tap = 0; tap < 3; ++tap) {
            world_->input().click_mouse(place->centre());
            run_for(0.1f);
        }
        ASSERT_TRUE(SettingsOpener::ins->settings_panel->active_in_hierarchy());
    }
    std::string story_folder(const std::string& id) const {
        return context_->data_folder.path() + "/Zarn360Data/Users/" + id;
    }
    static bool shown(const engine::Weak<engine::Object>& object) {
        return object.get() != nullptr && object->active_in_hierarchy();
    }

};

// Three clicks on the logo's place open the settings; a short address is
// refused on the panel's error line; a typed address with the certificate
// checks ignored is saved (stored, handed to the sign-in) and the panel
// closes; opened again, "Wipe data" shows the wipe panel over it.
TEST_F(LobbyPanelsTest, TheSettingsPanelSavesATypedAddressAndLeadsToTheWipePanel) {
    open_viewer();
    open_settings();
    SettingsOpener& opener = *SettingsOpener::ins;
    engine::Object& panel = *opener.settings_panel;
    type_into(*opener.domain_input_field, "ab");
    ASSERT_TRUE(click_drawn(*panel.find_child("Save")));
    EXPECT_EQ(opener.debug_message->text, "Incorrect Server Address!");
    EXPECT_TRUE(panel.active_in_hierarchy()) << "nothing saved, the panel stays";
    const engine::Texture refused = shot("settings_refused");
    opener.debug_message->text.clear();
    run_for(0.1f);
    int ink = 0;
    const std::optional<Box> error_line = laid_out(opener.debug_message->object());
    const std::optional<Box> error_drawn = changed(refused, shot("settings_no_error"), &ink);
    ASSERT_TRUE(error_line && error_drawn);
    EXPECT_GT(ink, 40) << "the error is drawn";
    EXPECT_TRUE(error_line->holds(*error_drawn, 2.0f)) << "on the panel's error line";

    type_into(*opener.domain_input_field, "c.example/");
    ASSERT_TRUE(click_drawn(opener.ignore_ssl_toggle->object()));
    ASSERT_TRUE(opener.ignore_ssl_toggle->is_on());
    shot("settings_typed");
    ASSERT_TRUE(click_drawn(*panel.find_child("Save")));
    EXPECT_FALSE(panel.active_in_hierarchy()) << "saved: the panel closes";
    EXPECT_EQ(context_->settings->get_string("last_server_domain"), "abc.example/");
    EXPECT_EQ(context_->settings->get_string("ignore_ssl"), "True");
    EXPECT_EQ(UserLogin::ins->domain, "abc.example/");

    open_settings();
    EXPECT_EQ(opener.domain_input_field->text, "abc.example/");
    SecretSettings& secret = *world_->find_components<SecretSettings>().front();
    ASSERT_TRUE(click_drawn(*panel.find_child("Open_Wipe")));
    ASSERT_TRUE(secret.secretPanel->active_in_hierarchy());
    const std::optional<Box> wipe = drawn(*secret.secretPanel);
    const std::optional<Box> settings = drawn(panel);
    ASSERT_TRUE(wipe && settings);
    EXPECT_TRUE(settings->holds(*wipe)) << "the wipe panel stands over the settings";
    shot("wipe_panel");
    ASSERT_TRUE(click_drawn(*secret.secretPanel->find_child("Close_Secret")));
    EXPECT_FALSE(secret.secretPanel->active_in_hierarchy());
}

// Without a look-up address (what a wipe or a reset leaves), Sign In says
// why and what to do on the message line, inside the panel; 4 s later the
// line fades away on the screen.
TEST_F(LobbyPanelsTest, ASignInWithoutALookUpAddressSaysWhyOnALineThatFitsAndFades) {
    open_viewer(/*with_lookup=*/false);
    UserLogin& login = *UserLogin::ins;
    ASSERT_TRUE(login.client_url.empty());
    type_into(*login.client_input_field, "demo");
    ASSERT_TRUE(click_drawn(*login.sign_in_btn));
    ASSERT_TRUE(run_until([&] { return login.message_label->text == UserLogin::kNoLookupAddressMessage; }, 5.0f))
        << "the line says: " << login.message_label->text;
    EXPECT_TRUE(login.sign_in_btn->active_in_hierarchy()) << "the sign-in is over; it can be tried again";
    run_for(0.1f);
    const engine::Texture said = shot("no_lookup_message");
    const std::string text = login.message_label->text;
    login.message_label->text.clear();
    run_for(kDt);
    int ink = 0;
    const std::optional<Box> glyphs = changed(said, shot("no_message"), &ink);
    const std::optional<Box> panel = drawn(*login.user_login_panel);
    ASSERT_TRUE(glyphs && panel);
    EXPECT_GT(ink, 100) << "the message is drawn";
    EXPECT_TRUE(panel->holds(*glyphs)) << "the message stays inside its panel";

    // Shown again, then left alone: gone from the screen after 4 s and its fade.
    login.message_label->text = text;
    run_for(3.0f);
    int still = 0;
    changed(shot("message_before_fade"), said, &still);
    EXPECT_LT(still, ink / 10) << "still shown before its time";
    run_for(2.0f);
    int left = 0;
    const engine::Texture faded = shot("message_faded");
    changed(faded, shot("no_message"), &left);
    EXPECT_EQ(left, 0) << "the message faded away";
}

// A long status (a transfer error with its address) stays on the status
// line, whole on the screen, as does a long message on the sign-in panel.
TEST_F(LobbyPanelsTest, LongMessagesStayInsideTheirLines) {
    open_viewer();
    const std::string error =
        "Server error: 499Failed to connect to 127.0.0.1 port 39459 after 0 ms: Couldn't connect to server "
        "(http://127.0.0.1:39459/api/stories/demo-harbour/zip?test_case=true)";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> show;
        std::function<std::optional<Box>()> line;
    };
    const Case cases[] = {
        {"status_line",
         [](const std::string& t) { InfoLabel::ins->Activate_Info_Label(t, 30.0f, Color::white()); },
         [&] { return laid_out(InfoLabel::ins->object()); }},
        {"sign_in_message", [](const std::string& t) { UserLogin::ins->Message(t); },
         [&] { return drawn(*UserLogin::ins->user_login_panel); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing else on the two lines meanwhile (the start's "Sign In!").
        UserLogin::ins->message_label->text.clear();
        run_for(0.1f);
        const engine::Texture before = shot(std::string(c.name) + "_empty");
        c.show(error);
        run_for(0.3f);
        const engine::Texture with = shot(std::string(c.name) + "_long");
        int ink = 0;
        const std::optional<Box> glyphs = changed(with, before, &ink);
        const std::optional<Box> line = c.line();
        ASSERT_TRUE(glyphs && line);
        EXPECT_GT(ink, 200);
        EXPECT_TRUE(line->holds(*glyphs, 2.0f)) << "glyphs from (" << glyphs->x0 << ", " << glyphs->y0 << ") to ("
                                                << glyphs->x1 << ", " << glyphs->y1 << ")";
        EXPECT_TRUE((Box{0, 0, float(kWidth), float(kHeight)}.holds(*glyphs)));
        InfoLabel::ins->info_label->set_enabled(false);
        UserLogin::ins->message_label->text.clear();
        run_for(0.1f);
    }
}

// The headset controller's press (its "OculusAction" at the front-most
// control under its ray) works the preview's buttons by their names:
// R_Arrow and L_Arrow go to the next story and back, Close closes the
// strip; Download starts, Cancel_Downloading stops; a finished download's
// Delete opens the confirmation, CancelBtn closes it, DeleteBtn deletes; Play plays.
TEST_F(LobbyPanelsTest, TheControllersActionPressesThePreviewsButtons) {
    open_viewer();
    sign_in_by_mouse();
    StoryThumbnail* harbour = app::bar_thumbnail("demo-harbour");
    ASSERT_NE(harbour, nullptr);
    ASSERT_TRUE(click_drawn(harbour->object()));
    StoryDownloadingManager& session = *StoryDownloadingManager::ins;
    ASSERT_TRUE(run_until([&] { return idle_session() && shown(session.download_button); }));
    // The strip's arrows go to the next story and back, its X closes it.
    HorizontalThumbPreview& strip = *HorizontalThumbPreview::ins;
    engine::Object& strip_body = *strip.object().find_child("Strip");
    ASSERT_TRUE(controller_press(*strip_body.find_child("R_Arrow")));
    ASSERT_TRUE(run_until([&] { return idle_session() && session.guid != "demo-harbour"; }, 10.0f)) << "R_Arrow";
    ASSERT_TRUE(controller_press(*strip_body.find_child("L_Arrow")));
    ASSERT_TRUE(run_until([&] { return idle_session() && session.guid == "demo-harbour"; }, 10.0f)) << "L_Arrow";
    ASSERT_TRUE(controller_press(*strip_body.find_child("Close")));
    EXPECT_FALSE(strip.open) << "Close closes the preview";
    ASSERT_TRUE(run_until([&] { return shown(engine::Weak<engine::Object>(&harbour->object())); }, 5.0f));
    ASSERT_TRUE(click_drawn(harbour->object()));
    ASSERT_TRUE(run_until([&] { return idle_session() && shown(session.download_button) && strip.open; }));

    EXPECT_EQ(session.play_button->name(), "Play");
    EXPECT_EQ(session.download_button->name(), "Download");
    EXPECT_EQ(session.delete_button->name(), "Delete");

    ASSERT_TRUE(controller_press(*session.download_button));
    ASSERT_TRUE(run_until([&] { return shown(session.cancel_download_button); }, 10.0f)) << "the download runs";
    EXPECT_EQ(session.currently_downloading_story_guid, "demo-harbour");
    shot("controller_downloading");
    ASSERT_EQ(session.cancel_download_button->name(), "Cancel_Downloading");
    ASSERT_TRUE(controller_press(*session.cancel_download_button));
    ASSERT_TRUE(run_until([&] {
        return session.download_state == Download_State::NONE && context_->http->active_count() == 0;
    }));
    EXPECT_TRUE(shown(session.download_button)) << "cancelled: Download again";
    EXPECT_FALSE(platform::directory_exists(story_folder("demo-harbour") + "/media"));

    ASSERT_TRUE(controller_press(*session.download_button));
    ASSERT_TRUE(run_until([&] { return idle_session() && shown(session.play_button); }, 60.0f));
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-harbour")));
    shot("controller_downloaded");

    engine::Object& confirmation = *session.deleteConfirmationPanel;
    ASSERT_TRUE(controller_press(*session.delete_button));
    ASSERT_TRUE(confirmation.active_in_hierarchy()) << "Delete opens the confirmation";
    shot("controller_confirmation");
    ASSERT_TRUE(controller_press(*confirmation.find_child("CancelBtn")));
    EXPECT_FALSE(confirmation.active_in_hierarchy()) << "CancelBtn closes it";
    EXPECT_TRUE(platform::directory_exists(story_folder("demo-harbour") + "/media"));
    ASSERT_TRUE(controller_press(*session.delete_button));
    ASSERT_TRUE(controller_press(*confirmation.find_child("DeleteBtn")));
    EXPECT_FALSE(platform::directory_exists(story_folder("demo-harbour") + "/media")) << "DeleteBtn deletes";
    EXPECT_TRUE(shown(session.download_button));

    ASSERT_TRUE(controller_press(*session.download_button));
    ASSERT_TRUE(run_until([&] { return idle_session() && shown(session.play_button); }, 60.0f));
    ASSERT_TRUE(controller_press(*session.play_button));
    ASSERT_TRUE(run_until([&] { return world_->active_scene() == app::kPlayerScene; }, 10.0f)) << "Play plays";
}

// A story downloaded and deleted in one run, its server moved to a new port
// for the next: its preview takes the server's fresh document, and Download
// fetches from where the server is now.
TEST_F(LobbyPanelsTest, AStoryDownloadedBeforeDownloadsAgainAfterItsServerMoved) {
    open_viewer();
    sign_in_by_mouse();
    ASSERT_TRUE(click_drawn(app::bar_thumbnail("demo-harbour")->object()));
    StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
    ASSERT_TRUE(run_until([&] { return idle_session() && shown(session->download_button); }));
    ASSERT_TRUE(click_drawn(*session->download_button));
    ASSERT_TRUE(run_until([&] { return idle_session() && shown(session->play_button); }, 60.0f));
    ASSERT_TRUE(click_drawn(*session->delete_button));
    ASSERT_TRUE(click_drawn(*session->deleteConfirmationPanel->find_child("DeleteBtn")));
    ASSERT_FALSE(platform::directory_exists(story_folder("demo-harbour") + "/media"));
    const std::string old_base = server_->http_base();
    auto old_document = platform::read_text(story_folder("demo-harbour") + "/Story.xml", 1 << 20);
    ASSERT_TRUE(old_document.ok());
    ASSERT_NE(old_document->find(old_base), std::string::npos) << "the stored document names the server";

    close_viewer();
    server_.reset();
    start_server();
    ASSERT_NE(server_->http_base(), old_base) << "the server moved";
    open_viewer();
    sign_in_by_mouse();
    ASSERT_TRUE(click_drawn(app::bar_thumbnail("demo-harbour")->object()));
    session = StoryDownloadingManager::ins.get();
    ASSERT_TRUE(run_until([&] { return idle_session() && shown(session->download_button); }));
    auto fresh = platform::read_text(story_folder("demo-harbour") + "/Story.xml", 1 << 20);
    ASSERT_TRUE(fresh.ok());
    EXPECT_NE(fresh->find(server_->http_base()), std::string::npos) << "the fresh document is kept";
    ASSERT_TRUE(click_drawn(*session->download_button));
    ASSERT_TRUE(run_until([&] { return idle_session() && shown(session->play_button); }, 60.0f))
        << "status: " << InfoLabel::ins->info_label->text;
    EXPECT_TRUE(downloads::looks_downloaded(story_folder("demo-harbour")));
    shot("moved_server_downloaded");
}

// The gaze resting on Sign Out (a pointer that may dwell, as in a view that
// follows the head) places Sign_Out behind the reticle's fill, which signs
// out when it completes; looking away first drops it. Sign In Offline
// places its action the same way.
TEST_F(LobbyPanelsTest, TheGazeOnSignOutSignsOutOnceTheReticleHasFilled) {
    open_viewer();
    sign_in_by_mouse();
    UserLogin& login = *UserLogin::ins;
    const std::optional<Box> button = drawn(*login.sign_out_btn);
    ASSERT_TRUE(button);
    const auto hit = world_->pointer_hit_at(button->centre());
    ASSERT_TRUE(hit && hit->object == login.sign_out_btn.get()) << "Sign Out is in front where it is drawn";
    engine::EventTrigger& trigger = *login.sign_out_btn->get_component<engine::EventTrigger>();
    ReticleAndFillbar& reticle = *ReticleAndFillbar::ins;
    auto gaze = [&](engine::PointerEvent event) {
        engine::PointerEvents::Scope looking(world_->pointer_events(), engine::PointerKind::Gaze);
        trigger.raise(event);
    };
    gaze(engine::PointerEvent::GazeEnter);
    EXPECT_TRUE(reticle.callback_delegate) << "Sign Out waits for the fill";
    gaze(engine::PointerEvent::GazeExit);
    EXPECT_FALSE(reticle.callback_delegate) << "looking away drops it";
    EXPECT_TRUE(login.logged_in);
    // "Sign In Offline" answers the gaze the same way.
    engine::EventTrigger& offline = *login.offline_signin_button->get_component<engine::EventTrigger>();
    {
        engine::PointerEvents::Scope looking(world_->pointer_events(), engine::PointerKind::Gaze);
        offline.raise(engine::PointerEvent::GazeEnter);
        EXPECT_TRUE(reticle.callback_delegate) << "Sign In Offline waits for the fill";
        offline.raise(engine::PointerEvent::GazeExit);
        EXPECT_FALSE(reticle.callback_delegate);
    }

    still_reticle_ = false;
    gaze(engine::PointerEvent::GazeEnter);
    ASSERT_TRUE(reticle.callback_delegate);
    ASSERT_TRUE(run_until([&] { return !login.logged_in; }, 10.0f)) << "the filled reticle signed out";
    EXPECT_TRUE(login.user_login_panel->active_in_hierarchy());
    shot("gaze_signed_out");
}

// The version label reads "v" and the version, in the window's lower-right
// corner, clear of the status line.
TEST_F(LobbyPanelsTest, TheVersionLabelStandsInItsCorner) {
    open_viewer();
    engine::Object* version = world_->find_object("Version");
    ASSERT_NE(version, nullptr);
    const engine::Text* text = version->get_component<engine::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text.rfind("v", 0), 0u);
    EXPECT_GT(text->text.size(), 1u);
    const engine::Texture with = shot("version");
    const std::optional<Box> place = laid_out(*version);
    ASSERT_TRUE(place);
    EXPECT_GT(place->x0, kWidth - 140.0f);
    EXPECT_LT(place->y1, 40.0f);
    const std::string shown_text = version->get_component<engine::Text>()->text;
    version->get_component<engine::Text>()->text.clear();
    run_for(kDt);
    int ink = 0;
    const std::optional<Box> glyphs = changed(with, shot("no_version"), &ink);
    ASSERT_TRUE(glyphs);
    EXPECT_GT(ink, 20) << "drawn";
    EXPECT_TRUE(place->holds(*glyphs, 1.0f));
    InfoLabel::ins->Activate_Info_Label("a status of the longest kind that still fits its one line at full size",
                                        10.0f, Color::white());
    run_for(0.2f);
    const std::optional<Box> status = laid_out(InfoLabel::ins->object());
    ASSERT_TRUE(status);
    EXPECT_LT(status->x1, place->x0) << "clear of the status line";
    version->get_component<engine::Text>()->text = shown_text;
}

}  // namespace
