// The app shell on a stepped clock: the permission sequence, the platform
// flag and frame rate, who owns Escape in each scene, the back buttons, the
// quit paths (with the upload waited for only up to its time-out) and the
// mobile web panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/input/CardboardSwitcher.h"
#include "core/input/GearVRControls.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/AnalyticsManager.h"
#include "core/shell/BackButtons.h"
#include "core/shell/FPS_Limiter.h"
#include "core/shell/PANOMobileWebView.h"
#include "core/shell/PermissionManager.h"
#include "core/shell/PlatformCheck.h"
#include "core/shell/QuitOculus.h"
#include "core/shell/To_Lobby.h"
#include "core/shell/analytics_prefab.h"
#include "core/shell/shell_seams.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "platform/device/fake_device_layer.h"
#include "platform/http/fake_http_client.h"
#include "platform/permissions/fake_permissions.h"
#include "support/temp_folder.h"

namespace {

// A frame is a twentieth of a second, so a delay of 0.5 s spans ten frames. The timed checks below
// stay several frames away from their limits, which keeps rounding in the summed clock from
// deciding them.
constexpr float kDt = 0.05f;

// ---- Permissions ----

TEST(PermissionManager, AsksForReadThenWriteOneAtATimeAndStopsWhenBothAreGranted) {
    engine::World world;
    auto permissions = std::make_shared<platform::FakePermissions>();
    PermissionManager& manager = world.create_object("PermissionManager").add_component<PermissionManager>(permissions);
    world.run_frame(kDt);
    // Both names are queued in the first frame, but only the read permission is asked for; the
    // write permission waits for its turn.
    ASSERT_EQ(manager.permissions, (std::vector<std::string>{kReadExternalStorage, kWriteExternalStorage}));
    EXPECT_EQ(permissions->requests, std::vector<std::string>{kReadExternalStorage});
    // Twenty frames without a grant must not repeat the question, and the component has to stay
    // enabled so that it notices a later grant.
    world.run_frames(20, kDt);
    EXPECT_EQ(permissions->requests, std::vector<std::string>{kReadExternalStorage}) << "a refusal waits, unasked";
    EXPECT_TRUE(manager.enabled());

    permissions->grant(kReadExternalStorage);
    world.run_frame(kDt);  // read granted: removed
    EXPECT_FALSE(manager.requesting_permission);
    world.run_frame(kDt);  // write asked
    EXPECT_EQ(permissions->requests, (std::vector<std::string>{kReadExternalStorage, kWriteExternalStorage}));
    permissions->grant(kWriteExternalStorage);
    // The write permission needs no further question, only the frames in which the manager sees
    // the grant and empties its list. It switches itself off one frame after that, not in the same
    // one.
    world.run_frames(2, kDt);
    EXPECT_TRUE(manager.permissions.empty());
    world.run_frame(kDt);
    EXPECT_FALSE(manager.enabled());
}

TEST(PermissionManager, WithBothGrantedOrOnTheDesktopItIsDoneAtOnce) {
    engine::World world;
    auto permissions = std::make_shared<platform::FakePermissions>();
    permissions->grant(kReadExternalStorage);
    permissions->grant(kWriteExternalStorage);
    PermissionManager& granted = world.create_object("A").add_component<PermissionManager>(permissions);
    PermissionManager& desktop =
        world.create_object("B").add_component<PermissionManager>(platform::make_desktop_permissions());
    // Built without a permission source at all, which has to count as nothing to ask for. A single
    // frame is enough for each of the three to empty its list and switch itself off.
    PermissionManager& none = world.create_object("C").add_component<PermissionManager>();
    world.run_frame(kDt);
    EXPECT_TRUE(permissions->requests.empty());
    for (PermissionManager* m : {&granted, &desktop, &none}) {
        EXPECT_TRUE(m->permissions.empty());
        EXPECT_FALSE(m->enabled());
    }
}

// ---- Platform flag and frame rate ----

TEST(PlatformCheck, KeepsTheScreenAwakeLivesAcrossLoadsAndStaysSingle) {
    engine::World world;
    int awake_calls = 0;
    // The factory runs at each load of scene 0, so reloading the scene builds a second
    // PlatformCheck beside the one that lived on. The counter is captured by reference and adds up
    // over both.
    world.register_scene(0, [&](engine::World& w) {
        w.create_object("PlatformCheck").add_component<PlatformCheck>([&] { ++awake_calls; });
        w.create_object("FPS_Limiter").add_component<FPS_Limiter>();
    });
    ASSERT_TRUE(world.load_scene_now(0).ok());
    world.run_frame(kDt);
    engine::Weak<PlatformCheck> first = PlatformCheck::ins;  // a handle: a successor could reuse the address
    ASSERT_TRUE(first.alive());
    EXPECT_EQ(awake_calls, 1);
    // These two values come from the FPS_Limiter in the scene: no vertical sync and a target of 60
    // frames.
    EXPECT_EQ(world.clock().vsync_count(), 0);
    EXPECT_EQ(world.clock().target_frame_rate(), 60);
    ASSERT_TRUE(world.load_scene(0).ok());
    world.run_frames(2, kDt);
    EXPECT_EQ(PlatformCheck::ins.get(), first.get()) << "the first survives, the second removed itself";
    EXPECT_EQ(world.find_components<PlatformCheck>().size(), 1u);
    EXPECT_EQ(awake_calls, 2) << "every instance asks; asking twice is harmless";
}

// ---- Escape, Back and the back buttons ----

// Lobby (0) and player (1) scenes whose contents each test picks.
class BackPathTest : public ::testing::Test {
protected:
    BackPathTest() {
        device_ = std::make_shared<platform::FakeDeviceLayer>();
        // The function is looked up when the scene loads, not when it is registered, so a test can
        // assign lobby_ or player_ after this constructor has run. A scene left unset loads empty,
        // and the check avoids calling an empty std::function.
        world_.register_scene(0, [this](engine::World& w) {
            if (lobby_) lobby_(w);
        });
        world_.register_scene(1, [this](engine::World& w) {
            if (player_) player_(w);
        });
    }
    // Loads at once and runs one frame, so that the new components have had a first update before
    // the test goes on. A failed load ends only this helper, not the test.
    void enter(int scene) {
        ASSERT_TRUE(world_.load_scene_now(scene).ok());
        world_.run_frame(kDt);
    }
    // One tap and the single frame that sees it. Tests that care about the time between press and
    // release use press_key and release_key instead.
    void escape() {
        world_.input().tap_key(engine::Key::Escape);
        world_.run_frame(kDt);
    }

    engine::World world_;
    std::shared_ptr<platform::FakeDeviceLayer> device_;
    std::function<void(engine::World&)> lobby_;
    std::function<void(engine::World&)> player_;
};

TEST_F(BackPathTest, EscapeInAPlayerWithoutASwitcherLoadsTheLobbyHalfASecondAfterTheLastPress) {
    player_ = [this](engine::World& w) { w.create_object("To_Lobby").add_component<To_Lobby>(device_); };
    enter(1);
    escape();
    world_.run_for(0.3f, kDt);
    escape();  // re-arms the 0.5 s
    // The first press alone would leave after 0.5 s. Here about 0.65 s have passed since it but
    // only 0.35 s since the second, so the player is still active. Another 0.3 s brings the second
    // press to about 0.65 s and the lobby loads.
    world_.run_for(0.35f, kDt);
    EXPECT_EQ(world_.active_scene(), 1);
    world_.run_for(0.3f, kDt);
    EXPECT_EQ(world_.active_scene(), 0);
}

TEST_F(BackPathTest, InThePlayerTheSwitcherOwnsEscapeAndTheOpenWebPanelClosesFirst) {
    // Filled by the player's factory and pointing at a component of that scene, so it may be used
    // only between the load of the player and the return to the lobby.
    PANOMobileWebView* panel = nullptr;
    lobby_ = [](engine::World& w) { w.create_object("CardboardSwitcher").add_component<CardboardSwitcher>(); };
    player_ = [&](engine::World& w) {
        w.create_object("To_Lobby").add_component<To_Lobby>(device_);
        panel = &w.create_object("PANOMobileWebView").add_component<PANOMobileWebView>();
    };
    // The player's factory adds no switcher, so the lobby has to run first: its switcher lives on
    // into the player and is the one that takes Escape there.
    enter(0);
    ASSERT_TRUE(CardboardSwitcher::ins);
    ASSERT_TRUE(world_.load_scene(1).ok());
    world_.run_frames(2, kDt);
    ASSERT_EQ(world_.active_scene(), 1);
    panel->Start_The_Browser("https://example.org/", nullptr);
    escape();
    // A full second is twice the delay of To_Lobby, so a return to the lobby scheduled by this
    // press would have happened by now.
    world_.run_for(1.0f, kDt);
    EXPECT_FALSE(panel->opened()) << "the first press closes the panel";
    EXPECT_EQ(world_.active_scene(), 1) << "and nothing else";
    EXPECT_FALSE(To_Lobby::ins->is_invoking("Go_To_Main_Menu"));
    escape();
    // Only two frames, 0.1 s, have passed since the second press. That is too short for the
    // half-second delay, so the load can only be the switcher's.
    world_.run_frame(kDt);
    EXPECT_EQ(world_.active_scene(), 0) << "the switcher leaves at once; To_Lobby scheduled nothing";
    EXPECT_EQ(CardboardSwitcher::ins->view_mode, View_Mode::NONE);
}

// One Escape in the lobby is one answer: the quit panel where one lives (its
// buttons quit), otherwise the quit; the headset back handling stands aside
// for the app shell's answer and gives its own only where there is none.
TEST(LobbyEscape, OnePressIsOneAnswer) {
    struct Case {
        const char* name;
        bool to_lobby;
        bool quit_panel;
        bool headset_back;
        bool quits;
    };
    // The last column follows from the quit panel alone: true in the three rows without one, false
    // in the two with one. The other columns vary which component gives that answer.
    const Case cases[] = {
        {"To_Lobby", true, false, false, true},
        {"To_Lobby beside a quit panel", true, true, false, false},
        {"To_Lobby beside the headset back handling", true, false, true, true},
        {"the headset back handling alone", false, false, true, true},
        {"the headset back handling beside a quit panel", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A world per case, so that no quit request, pressed key or component carries over to the
        // next one.
        engine::World world;
        engine::Object* panel = nullptr;
        world.register_scene(0, [&](engine::World& w) {
            if (c.to_lobby) w.create_object("To_Lobby").add_component<To_Lobby>();
            if (c.headset_back) {
                // The headset back handling takes two components together, the device check and
                // the controls.
                w.create_object("Oculus_Check").add_component<Oculus_Check>();
                w.create_object("GearVRControls").add_component<GearVRControls>();
            }
            if (c.quit_panel) {
                QuitOculus& quit = w.create_object("QuitOculus").add_component<QuitOculus>();
                panel = &w.create_object("QuitPanel");
                // The panel starts hidden, so finding it active at the end proves that the press
                // opened it. In cases without a panel the pointer stays null and that last check
                // is skipped.
                panel->set_active(false);
                quit.quit_panel = panel->weak();
            }
        });
        ASSERT_TRUE(world.load_scene_now(0).ok());
        world.run_frame(kDt);
        world.input().press_key(engine::Key::Escape);
        world.run_frame(kDt);
        EXPECT_FALSE(world.quit_requested()) << "the press alone does nothing";
        // The answer comes with the release, so press and release are put in separate frames and
        // the quit is checked after each.
        world.input().release_key(engine::Key::Escape);
        world.run_frame(kDt);
        EXPECT_EQ(world.quit_requested(), c.quits);
        if (panel) {
            EXPECT_TRUE(panel->active_self()) << "the panel is the answer";
        }
    }
}

// The press that leaves the player is not seen again in the lobby: its
// release there neither quits nor opens anything, and the next press does.
TEST_F(BackPathTest, TheEscapeThatLeavesThePlayerDoesNotAlsoQuitTheLobby) {
    // Both scenes get the same three components, so each of them is present on either side of the
    // load and could react to the same key a second time.
    auto shell = [this](engine::World& w) {
        w.create_object("To_Lobby").add_component<To_Lobby>(device_);
        w.create_object("Oculus_Check").add_component<Oculus_Check>(device_);
        w.create_object("GearVRControls").add_component<GearVRControls>(device_);
    };
    lobby_ = [&](engine::World& w) {
        w.create_object("CardboardSwitcher").add_component<CardboardSwitcher>();
        shell(w);
    };
    player_ = shell;
    enter(0);
    ASSERT_TRUE(world_.load_scene(1).ok());
    world_.run_frames(2, kDt);
    ASSERT_EQ(world_.active_scene(), 1);
    world_.input().press_key(engine::Key::Escape);
    world_.run_frame(kDt);
    // With the frame before it the key has been down for 0.2 s, so the load happened without
    // waiting for To_Lobby's half second. The lobby now starts with the key still held and will
    // see its release.
    world_.run_for(0.15f, kDt);  // a short press: held while the lobby loads
    EXPECT_EQ(world_.active_scene(), 0);
    world_.input().release_key(engine::Key::Escape);
    // The wait is long enough for a delayed reaction to the release to show up as well, not only
    // an immediate one.
    world_.run_for(1.0f, kDt);
    EXPECT_EQ(world_.active_scene(), 0);
    EXPECT_FALSE(world_.quit_requested()) << "one press, one action";
    escape();
    EXPECT_TRUE(world_.quit_requested()) << "a press of the lobby's own quits";
}

TEST_F(BackPathTest, TheControllersBackGoesThroughToLobbyOnlyWhereNoDeviceCheckServesIt) {
    player_ = [this](engine::World& w) { w.create_object("To_Lobby").add_component<To_Lobby>(device_); };
    enter(1);
    // The controller has to be connected and active as well as holding the button. Neither a
    // device check nor a switcher exists in this scene, so To_Lobby is the only component that can
    // react.
    device_->connected.insert(platform::Controller::RightTrackedRemote);
    device_->active = platform::Controller::RightTrackedRemote;
    device_->set_held(platform::Controller::RightTrackedRemote, platform::ControllerButton::Back, true);
    // Held for twice the 0.5 s delay without leaving, because each frame starts the delay again.
    // It runs out only after the release, which the next 0.6 s cover.
    world_.run_for(1.0f, kDt);
    EXPECT_EQ(world_.active_scene(), 1) << "held: re-armed every frame";
    device_->set_held(platform::Controller::RightTrackedRemote, platform::ControllerButton::Back, false);
    world_.run_for(0.6f, kDt);
    EXPECT_EQ(world_.active_scene(), 0);
}

TEST_F(BackPathTest, TheIOSBackButtonShowsOnlyOnIOSAndLeavesAfterTheCurtain) {
    struct Built {
        IOS_Back_Button* button = nullptr;
        engine::MeshRenderer* renderer = nullptr;
        engine::BoxCollider* collider = nullptr;
    };
    std::vector<std::string> curtain;
    auto build = [&](engine::World& w, Current_Platform platform) {
        // The platform is set before the first frame runs, so the button already finds it when it
        // decides whether to show itself.
        w.create_object("PlatformCheck").add_component<PlatformCheck>().current_platform = platform;
        engine::Object& o = w.create_object("IOS_Back_Button");
        Built b;
        b.renderer = &o.add_component<engine::MeshRenderer>();
        b.collider = &o.add_component<engine::BoxCollider>();
        b.button = &o.add_component<IOS_Back_Button>([&](bool auto_open, float delay) {
            // std::to_string writes six decimals, so a delay of zero is recorded as "closed
            // 0.000000".
            curtain.push_back(std::string(auto_open ? "open" : "closed") + " " + std::to_string(delay));
        });
        b.button->ios_go_back_hotspot = engine::Weak<engine::MeshRenderer>(b.renderer);
        b.button->ios_go_back_hotspot_collider = engine::Weak<engine::BoxCollider>(b.collider);
        return b;
    };
    {
        // The enclosing block ends this world before the iOS scene is built, so its PlatformCheck
        // is gone by then and can't stand in for the iOS one.
        engine::World android;
        Built b = build(android, Current_Platform::ANDROID);
        android.run_frame(kDt);
        EXPECT_FALSE(b.button->object().active_self());
        EXPECT_FALSE(b.renderer->enabled());
        EXPECT_FALSE(b.collider->enabled());
    }
    // The pointers lead into the player scene and are valid only until the lobby loads again;
    // after that the test looks at the scene number alone.
    Built ios;
    lobby_ = [](engine::World& w) { w.create_object("CardboardSwitcher").add_component<CardboardSwitcher>(); };
    player_ = [&](engine::World& w) { ios = build(w, Current_Platform::IOS); };
    enter(0);
    ASSERT_TRUE(world_.load_scene(1).ok());
    world_.run_frames(2, kDt);
    EXPECT_TRUE(ios.button->object().active_self());
    EXPECT_TRUE(ios.renderer->enabled());
    EXPECT_TRUE(ios.collider->enabled());
    ios.button->To_Main_Menu();
    EXPECT_EQ(curtain, std::vector<std::string>{"closed 0.000000"});
    // Together the two waits bracket the delay: still in the player after 0.9 s, back in the lobby
    // after 1.1 s. The curtain call, in contrast, is recorded at once.
    world_.run_for(0.9f, kDt);
    EXPECT_EQ(world_.active_scene(), 1);
    world_.run_for(0.2f, kDt);
    EXPECT_EQ(world_.active_scene(), 0);
}

// ---- The mobile web panel ----

class PopupProbe : public engine::Component, public shell::PopupCloser {
public:
    // Counts the calls, so that a popup closed twice is noticed as well as one not closed at all.
    int closes = 0;
    void Close_Popup() override { ++closes; }
};

TEST(PANOMobileWebView, ClosingClosesTheOpeningHotspotsPopupWhenItStillExists) {
    engine::World world;
    PANOMobileWebView& web = world.create_object("PANOMobileWebView").add_component<PANOMobileWebView>();
    engine::Object& panel = world.create_object("Panel");
    panel.set_active(false);
    web.mobile_web_view_panel = panel.weak();
    web.Close_MWV();  // never opened, no hotspot: nothing to close, no crash
    EXPECT_FALSE(web.opened());

    engine::Object& spot = world.create_object("Hotspot");
    engine::Component& generic = spot.add_component<engine::BoxCollider>();  // stands in for Generic_Hotspot
    PopupProbe& popup = spot.add_component<PopupProbe>();
    // The panel is handed the collider, not the probe. The popup is closed all the same, so it is
    // found through the object that both components sit on.
    web.Start_The_Browser("https://example.org/", &generic);
    EXPECT_TRUE(web.opened());
    EXPECT_TRUE(panel.active_self());
    // The search returns this very panel while it is open.
    EXPECT_EQ(input::find_mobile_web_panel(world), &web);
    web.Close_MWV();
    EXPECT_FALSE(web.opened());
    EXPECT_FALSE(panel.active_self());
    EXPECT_EQ(popup.closes, 1);

    web.Start_The_Browser("https://example.org/", &generic);
    spot.destroy();
    // The object is destroyed before the panel closes, with a frame in between to let the removal
    // finish. The popup reference went with it, so its counter must not be read from here on.
    world.run_frame(kDt);
    web.Close_MWV();  // the hotspot is gone
    EXPECT_FALSE(web.opened());
}

// ---- Quitting ----

class QuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Same arrangement as in the analytics tests: a queued reply reaches the manager during a
        // world frame, not when reply() is called.
        world_.add_frame_pump([client = client_] { client->pump(); });
        std::filesystem::create_directories(std::filesystem::path(temp_.path()) / "Analytics");
        analytics::AnalyticsServices services;
        services.data_folder = platform::DataFolder::open(temp_.path()).value();
        services.http = client_;
        services.connected = [this] { return online_; };
        services.session_seed = 7;
        ScenesManager& session = world_.create_object("ScenesManager").add_component<ScenesManager>();
        // This id names the recorded file, while story_guid, set further down, is what the quit
        // looks at to see whether there is a story to send. Both must name the same story for the
        // quit to find its file.
        session.last_opened_guid = "story-7";
        analytics_ = &shell::build_analytics_manager(world_, std::move(services));
        analytics_->current_domain = "https://content.test/";
        analytics_->Generate_Session_ID();
        // One event is enough to create the file. Without it there would be nothing to upload and
        // no quit would have to wait.
        analytics_->Add_Action("OPEN_HOTSPOT", "ID", "42", "", "");
        analytics_->story_guid = "story-7";

        QuitServices quit_services;
        quit_services.device = device_;
        quit_services.connected = [this] { return online_; };
        // Limits how long a quit waits for an answer. The tests that expect a waiting quit run 2
        // s, well below it, and the time-out test runs past it.
        quit_services.upload_timeout_seconds = 10.0f;
        quit_ = &world_.create_object("QuitOculus").add_component<QuitOculus>(quit_services);
        curtain_ = &world_.create_object("BlackCurtain");
        curtain_->set_active(false);
        quit_->black_curtain = curtain_->weak();
        // Gives the components their first frame before a test calls them directly.
        world_.run_frame(kDt);
    }
    // The fake device records its calls as text, so an entry with this beginning means that the
    // platform's quit dialog was asked for.
    bool dialog_shown() const { return !device_->calls_starting("quit dialog").empty(); }

    test_support::TempFolder temp_;
    std::shared_ptr<platform::FakeHttpClient> client_ = std::make_shared<platform::FakeHttpClient>();
    std::shared_ptr<platform::FakeDeviceLayer> device_ = std::make_shared<platform::FakeDeviceLayer>();
    engine::World world_;
    bool online_ = true;
    // These point at components and an object owned by world_ and are valid as long as it keeps
    // them; nothing here deletes them.
    AnalyticsManager* analytics_ = nullptr;
    QuitOculus* quit_ = nullptr;
    engine::Object* curtain_ = nullptr;
};

TEST_F(QuitTest, OnlineWithAStoryTheCurtainFallsAndTheAppQuitsOnlyAfterTheUpload) {
    quit_->Windows_Quit();
    EXPECT_TRUE(curtain_->active_self());
    // Two seconds without a reply, far below the 10 s limit, so the quit must still be waiting for
    // the upload and not for the clock.
    world_.run_for(2.0f, kDt);
    EXPECT_FALSE(world_.quit_requested()) << "still uploading";
    ASSERT_EQ(client_->active_count(), 1u);
    // The quit's upload is the first request this client has seen, hence index 0. The quit follows
    // in the very frame that delivers the reply.
    client_->reply(0, platform::FakeReply{200, "ok", {}});
    world_.run_frame(kDt);
    EXPECT_TRUE(world_.quit_requested());
}

// The lobby's Escape quits the way the desktop's quit button does: the
// story's events go first, and the app quits once they are sent (or their
// upload has timed out).
TEST_F(QuitTest, TheLobbysQuitSendsTheStorysEventsFirst) {
    QuitServices services;
    services.connected = [this] { return online_; };
    services.upload_timeout_seconds = 10.0f;
    // The component gets no device here, so the quit needs none. It carries its own services with
    // the same connection flag and limit as the fixture's quit component.
    To_Lobby& back = world_.create_object("To_Lobby").add_component<To_Lobby>(nullptr, services);
    world_.run_frame(kDt);
    back.Quit_App();
    EXPECT_TRUE(back.quitting());
    world_.run_for(2.0f, kDt);
    EXPECT_FALSE(world_.quit_requested()) << "still uploading";
    // Exactly one upload: the fixture's QuitOculus is present too but must not add one of its own.
    ASSERT_EQ(client_->active_count(), 1u);
    client_->reply(0, platform::FakeReply{200, "ok", {}});
    world_.run_frame(kDt);
    EXPECT_TRUE(world_.quit_requested());
}

TEST_F(QuitTest, OfflineOrWithoutAStoryTheQuitIsImmediate) {
    struct Case {
        bool online;
        const char* story;
        bool headset;
    };
    // Two reasons not to wait, no connection and no story, each tried on both quit routes. The
    // headset cases come first because they expect no quit request, and nothing in the loop clears
    // one after Windows_Quit has made it.
    for (const Case c : {Case{false, "story-7", true}, Case{true, "", true}, Case{false, "story-7", false},
                         Case{true, "", false}}) {
        SCOPED_TRACE(std::string(c.story) + (c.online ? " online" : " offline") + (c.headset ? " headset" : ""));
        online_ = c.online;
        analytics_->story_guid = c.story;
        // Forgets the calls of the case before, so that dialog_shown() speaks for this case alone.
        device_->calls.clear();
        if (c.headset) {
            quit_->Quit_To_Oculus();
            EXPECT_TRUE(dialog_shown());
            EXPECT_FALSE(world_.quit_requested()) << "the platform's dialog decides";
        } else {
            quit_->Windows_Quit();
            EXPECT_TRUE(world_.quit_requested());
        }
        // With nothing to wait for, the curtain stays up and not a single request goes out in any
        // of the cases.
        EXPECT_FALSE(curtain_->active_self());
        EXPECT_EQ(client_->sent().size(), 0u);
    }
}

TEST_F(QuitTest, AnUploadThatNeverAnswersHoldsTheQuitOnlyUntilItsTimeOut) {
    quit_->Quit_To_Oculus();
    ASSERT_EQ(client_->active_count(), 1u);
    // Half a second past the 10 s limit the dialog is still not shown, and at 11.5 s it is. The
    // quit therefore leaves a little room after the upload's own time-out, and a change to that
    // margin has to stay within these bounds.
    world_.run_for(10.5f, kDt);
    EXPECT_FALSE(dialog_shown());
    world_.run_for(1.0f, kDt);
    EXPECT_TRUE(dialog_shown()) << "past the upload's time-out the quit goes on";
    // One call, not one per frame, after the limit has passed.
    EXPECT_EQ(device_->calls_starting("quit dialog").size(), 1u);
}

TEST_F(QuitTest, TheQuitPanelOpensFromTheControllerAndCloses) {
    engine::Object& panel = world_.create_object("QuitPanel");
    panel.set_active(false);
    quit_->quit_panel = panel.weak();
    device_->connected.insert(platform::Controller::RightTouch);
    // Only the held button is set; a single frame is enough for the quit component to see it and
    // show the panel.
    device_->set_held(platform::Controller::RightTouch, platform::ControllerButton::One, true);
    world_.run_frame(kDt);
    EXPECT_TRUE(panel.active_self());
    // Released before the panel is closed, so that the frame after Close_Panel has no held button
    // that could open it again.
    device_->set_held(platform::Controller::RightTouch, platform::ControllerButton::One, false);
    quit_->Close_Panel();
    world_.run_frame(kDt);
    EXPECT_FALSE(panel.active_self());
}

}  // namespace
