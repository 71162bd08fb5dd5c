// The assembled viewer in a World with temporary folders: the lobby's data tree
// and components, survivors kept once across lobby -> player -> lobby, and an
// upload through the pumped client carrying the stored-settings pin check.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/player_scene.h"
#include "app/viewer_world.h"
#include "base/log.h"
#include "core/input/CameraManager.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/GeneralSettings.h"
#include "core/input/Oculus_Check.h"
#include "platform/device/fake_device_layer.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/player/NavigationList.h"
#include "core/player/NavigationMap.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/shell/LoadingFader.h"
#include "core/shell/AnalyticsManager.h"
#include "core/shell/InfoLabel.h"
#include "core/shell/Notify.h"
#include "core/story/ScenesManager.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "lobby/DirectoryStructureCreation.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/UserLogin.h"
#include "lobby/catalogue/PanelSlider.h"
#include "support/demo_content.h"
#include "support/content_server/content_server.h"
#include "support/content_server/start_for_test.h"
#include "support/temp_folder.h"
#include "core/story/story_test_files.h"

namespace {

using namespace std::chrono_literals;
// Builds a context and a World for each test and steps the frames by hand, so scene loads and
// delays advance only when a test runs frames. Components are reached through their static `ins`
// handles, which follow the current scene; they are fetched again after a load unless the
// component is a survivor. ViewerWorldTest keeps the connectivity probe on a refused address, so
// its tests run offline. ViewerUploadTest derives from it, aims the probe at a loopback server
// shared by the suite, and alternates frames with short waits on the HTTP client.
constexpr float kDt = 1.0f / 60.0f;

// A loopback port nothing listens on (bound, read and released), so the
// connectivity probe is refused at once instead of waiting on a name look-up.
std::string closed_loopback_address() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves sin_port at 0, which asks bind for any free port; getsockname
    // then reports the one chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // In and out parameter of getsockname: the size of the buffer on entry, the size of the
    // address on return.
    socklen_t length = sizeof address;
    int port = 9;  // discard: closed on test machines, should the bind fail
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // Closed only after the port has been read. listen was not called on it, so a connection to
    // the port is refused.
    if (fd >= 0) ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

platform::EnvironmentReader empty_environment() {
    // Reports each variable as unset, so the environment of the machine running the tests cannot
    // change the options given by open().
    return [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
}

// Gives each test a viewer opened under "run". A test that needs several viewers calls open()
// again with other names.
class ViewerWorldTest : public ::testing::Test {
protected:
    void SetUp() override { open("run"); }
    void TearDown() override { close(); }

    // A fresh viewer (context and World) with data and config folders under
    // `name` in the test's temporary folder.
    void open(const std::string& name) {
        // Lets open() be called repeatedly in one test: the earlier World and context are gone
        // before the next context is opened.
        close();
        app::AppOptions options;
        // Settings and data live below `name`, so two names share nothing, while opening the same
        // name twice would find the files of the first viewer.
        options.data_dir = temp_ / (name + "/data");
        options.config_dir = temp_ / (name + "/config");
        auto opened = app::open_app_context(options, empty_environment());
        // A fatal assertion returns from this function only; a caller that must stop as well wraps
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        // Set while no scene is loaded, so the lobby's connection check starts with this address.
        // open_online() replaces it afterwards.
        context_->probe_address = closed_loopback_address();
        world_ = std::make_unique<engine::World>();
        app::set_up_viewer_world(*world_, *context_);
    }
    void close() {
        world_.reset();  // before the context it refers to
        context_.reset();
    }

    // Frames until the scene requested with load_scene has been built.
    void load(int scene) {
        ASSERT_TRUE(world_->load_scene(scene).ok());
        // load_scene only requests the change, unlike load_scene_now; the scene is built during
        // these frames.
        world_->run_frames(3, kDt);
        ASSERT_EQ(world_->active_scene(), scene);
    }

    // Counts the components in the World instead of looking at `ins`, because a handle to one
    // object would hide a duplicate.
    template <typename T>
    int live_count() const {
        return static_cast<int>(world_->find_components<T>().size());
    }

    // Declared first and so destroyed last: the folder outlives the context and World that keep
    // files in it.
    test_support::TempFolder temp_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
};

TEST_F(ViewerWorldTest, LobbyMakesTheDataTreeAndSurvivorsStayOneAcrossPlayerAndBack) {
    ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    // Ten frames, about 0.17 s, give the lobby time to start and the refused probe time to be
    // reported.
    world_->run_frames(10, kDt);

    const std::string p = context_->data_folder.path();
    for (const char* folder : {"/Zarn360Data", "/Zarn360Data/Users", "/Zarn360Data/ClientLogos", "/Analytics"})
        EXPECT_TRUE(std::filesystem::is_directory(p + folder)) << folder;
    EXPECT_TRUE(std::filesystem::exists(context_->settings_folder + "/settings.sqlite3"));

    // Lobby: each component once, each holding its `ins`.
    EXPECT_EQ(live_count<ScenesManager>(), 1);
    EXPECT_EQ(live_count<AnalyticsManager>(), 1);
    EXPECT_EQ(live_count<DirectoryStructureCreation>(), 1);
    EXPECT_EQ(live_count<InternetConnectionCheck>(), 1);
    EXPECT_EQ(live_count<Oculus_Check>(), 1);
    EXPECT_EQ(live_count<ReticleAndFillbar>(), 1);
    EXPECT_EQ(live_count<InfoLabel>(), 1);
    // The notice panel belongs to the player scene: 0 here, 1 after the player loads, 0 again in
    // the lobby.
    EXPECT_EQ(live_count<Notify>(), 0);
    // Kept as raw pointers across the scene loads below; that is valid only because these two
    // objects survive them.
    ScenesManager* session = ScenesManager::ins.get();
    AnalyticsManager* recorder = AnalyticsManager::ins.get();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(DirectoryStructureCreation::ins.get()->main_directory_path, p);
    ASSERT_NE(InternetConnectionCheck::ins.get(), nullptr);
    EXPECT_FALSE(InternetConnectionCheck::ins.get()->connected);  // the probe was refused: offline
    EXPECT_FALSE(InternetConnectionCheck::Last_Decision());
    EXPECT_NE(ReticleAndFillbar::ins.get(), nullptr);
    EXPECT_NE(InfoLabel::ins.get(), nullptr);
    EXPECT_NE(Oculus_Check::ins.get(), nullptr);
    ASSERT_NE(world_->main_camera(), nullptr);
    EXPECT_NE(world_->main_camera()->object().find_child("Reticle Canvas"), nullptr);

    // Player: the survivors are the lobby's; the lobby's own components are gone.
    session->last_opened_guid = "story-1";
    load(app::kPlayerScene);
    EXPECT_EQ(live_count<ScenesManager>(), 1);
    EXPECT_EQ(live_count<AnalyticsManager>(), 1);
    EXPECT_EQ(ScenesManager::ins.get(), session);
    EXPECT_EQ(AnalyticsManager::ins.get(), recorder);
    // The value written before the load is still there, so the object was kept with its state and
    // not built anew.
    EXPECT_EQ(session->last_opened_guid, "story-1");
    EXPECT_EQ(live_count<DirectoryStructureCreation>(), 0);
    EXPECT_EQ(live_count<InternetConnectionCheck>(), 0);
    EXPECT_EQ(live_count<InfoLabel>(), 0);
    // The handle of a component that went with its scene reads null, so code running in the player
    // cannot count on it.
    EXPECT_EQ(InternetConnectionCheck::ins.get(), nullptr);
    EXPECT_EQ(InfoLabel::ins.get(), nullptr);
    EXPECT_EQ(live_count<Oculus_Check>(), 0) << "the desktop build's player has no device check";
    EXPECT_EQ(live_count<ReticleAndFillbar>(), 1);
    EXPECT_EQ(live_count<Notify>(), 1);
    ASSERT_NE(Notify::ins.get(), nullptr);
    EXPECT_FALSE(Notify::ins.get()->generic_hotspot);  // the scene's panel

    // Lobby again, then the player once more: still one of each survivor.
    load(app::kLobbyScene);
    EXPECT_EQ(live_count<ScenesManager>(), 1);
    EXPECT_EQ(live_count<AnalyticsManager>(), 1);
    EXPECT_EQ(ScenesManager::ins.get(), session);
    EXPECT_EQ(AnalyticsManager::ins.get(), recorder);
    EXPECT_FALSE(session->in_story);
    EXPECT_EQ(live_count<DirectoryStructureCreation>(), 1);
    EXPECT_EQ(live_count<InternetConnectionCheck>(), 1);
    EXPECT_EQ(live_count<InfoLabel>(), 1);
    EXPECT_EQ(live_count<Notify>(), 0);
    // The second round matters: a lobby that added its own survivors on each load would show two
    // of them by now.
    load(app::kPlayerScene);
    EXPECT_EQ(live_count<ScenesManager>(), 1);
    EXPECT_EQ(live_count<AnalyticsManager>(), 1);
    EXPECT_EQ(live_count<ReticleAndFillbar>(), 1);
    EXPECT_EQ(live_count<Notify>(), 1);
}

TEST_F(ViewerWorldTest, TheLobbyAfterAWipeMakesTheTreeAgainWhenItLoads) {
    ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    world_->run_frames(2, kDt);
    ASSERT_TRUE(context_->data_folder.wipe().ok());
    // Confirms that the tree is really gone, so the folders found at the end must come from the
    // second lobby load.
    ASSERT_FALSE(std::filesystem::exists(context_->data_folder.path() + "/Zarn360Data"));
    // Leaving for the player first takes the lobby down, so the next load builds it afresh.
    load(app::kPlayerScene);
    load(app::kLobbyScene);
    EXPECT_TRUE(std::filesystem::is_directory(context_->data_folder.path() + "/Zarn360Data/Users"));
    EXPECT_TRUE(std::filesystem::is_directory(context_->data_folder.path() + "/Zarn360Data/ClientLogos"));
}

TEST_F(ViewerWorldTest, TheSwitcherEntersThePlayerInTheChosenModeAndEscapeLeavesIt) {
    // Shared between the test and the context, so the test can read the device state that the
    // viewer sets.
    auto device = std::make_shared<platform::FakeDeviceLayer>();
    context_->device = device;
    ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    world_->run_frames(2, kDt);
    CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
    ASSERT_NE(switcher, nullptr);
    ASSERT_NE(GeneralSettings::_instance.get(), nullptr);
    EXPECT_TRUE(GeneralSettings::_instance.get()->editorDebug);
    EXPECT_TRUE(world_->gaze_pointer().enabled);  // no standalone headset: gaze selects

    // VR: the player loads after 1 s with the VR camera in use, the reticle in front of it.
    switcher->GO_TO_VR();
    // At 1/60 s a frame this is about 66 frames, slightly more than the 60 that the one-second
    // delay takes.
    world_->run_for(1.1f, kDt);
    ASSERT_EQ(world_->active_scene(), app::kPlayerScene);
    // The switcher survives the load, so the same pointer serves for the return to the lobby and
    // the second entry.
    EXPECT_EQ(CardboardSwitcher::ins.get(), switcher);
    ASSERT_NE(CameraManager::ins.get(), nullptr);
    engine::Camera* camera = world_->main_camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->object().name(), "VR Camera");
    EXPECT_EQ(camera->target_eye, engine::TargetEye::Both);
    EXPECT_NE(camera->object().find_child("Reticle Canvas"), nullptr);
    EXPECT_TRUE(device->vr);

    // Escape: the lobby, with the device off.
    world_->input().tap_key(engine::Key::Escape);
    // The tap is input for the coming frames to read. Two frames suffice because leaving has no
    // one-second delay as entering has.
    world_->run_frames(2, kDt);
    EXPECT_EQ(world_->active_scene(), app::kLobbyScene);
    EXPECT_EQ(switcher->view_mode, View_Mode::NONE);
    EXPECT_FALSE(device->vr);

    // Panorama: one camera, turned by drags.
    switcher->GO_TO_LANDSCAPE();
    world_->run_for(1.1f, kDt);
    ASSERT_EQ(world_->active_scene(), app::kPlayerScene);
    // Fetched again, since the VR camera went with the earlier player scene.
    camera = world_->main_camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->object().name(), "PanoramaCamera");
    EXPECT_NE(camera->object().find_child("Reticle Canvas"), nullptr);
    // The reticle sits under whichever camera is in use; changing the mode must not leave a second
    // one behind.
    EXPECT_EQ(live_count<ReticleAndFillbar>(), 1);
    EXPECT_TRUE(world_->gaze_pointer().enabled);
}

// The player carries a device check where there is a device to check - a
// phone, a headset, or a desktop imitating one - and none on a desktop, as
// the desktop build is set up; the gaze raycaster is there either way.
TEST_F(ViewerWorldTest, ThePlayerHasADeviceCheckOnlyOffTheDesktop) {
    struct Case {
        const char* name;
        platform::PlatformKind platform;
        const char* product;
        bool imitates_gear_vr;
        // How many Oculus_Check components the player scene should hold for this row.
        int checks;
    };
    // The first row is the plain desktop, with 0 checks. The second changes only the imitation
    // flag and the third only the product name, and each alone gives 1; the phone changes platform
    // and product name together.
    const Case cases[] = {
        {"desktop", platform::PlatformKind::Other, "", false, 0},
        {"desktop imitating Gear VR", platform::PlatformKind::Other, "", true, 1},
        {"desktop with a headset's name", platform::PlatformKind::Other, "Oculus Quest 2", false, 1},
        {"phone", platform::PlatformKind::Android, "Pixel 7", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index comes from pointer arithmetic, so the second row opens "check-1". This needs
        // `c` to be a reference into the array; a copy would have an unrelated address.
        open(std::string("check-") + std::to_string(&c - cases));
        auto device = std::make_shared<platform::FakeDeviceLayer>();
        device->kind = c.platform;
        device->product_name = c.product;
        context_->device = device;
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
        world_->run_frames(2, kDt);
        // Set between the two loads: the settings object exists once the lobby is built, and the
        // player scene reads the flag while it is being built.
        GeneralSettings::_instance->gearVr = c.imitates_gear_vr;
        load(app::kPlayerScene);
        EXPECT_EQ(live_count<Oculus_Check>(), c.checks);
        EXPECT_NE(world_->find_object("GvrPointerPhysicsRaycaster"), nullptr);
    }
}

TEST_F(ViewerWorldTest, ThePlayerSceneHoldsTheDriverWithEveryObjectItIsGiven) {
    ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    world_->run_frames(2, kDt);
    load(app::kPlayerScene);
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    EXPECT_EQ(live_count<Offline_Player_Manager>(), 1);
    EXPECT_NE(opm->vp, nullptr);
    // Turning each handle into a bool lets one loop check handles of different types.
    for (bool set : {bool(opm->image_Sphere), bool(opm->video_player_object), bool(opm->sphere),
                     bool(opm->video_controls), bool(opm->player_button), bool(opm->video_controls_transform),
                     bool(opm->current_time_label), bool(opm->total_time_label), bool(opm->rotate_follower),
                     bool(opm->time_slider), bool(opm->x_ref_anchor), bool(opm->handle_slide_area_rect),
                     bool(opm->x_ref_rect), bool(opm->play_btn), bool(opm->pause_btn),
                     bool(opm->nav_map_rect_transform), bool(opm->nav_list_rect_transform),
                     bool(opm->navigation_button), bool(opm->navigation_map), bool(opm->navigation_list),
                     bool(opm->right_icon_anchor)})
        EXPECT_TRUE(set);
    EXPECT_TRUE(opm->navigation_map->pin_template);
    EXPECT_TRUE(opm->navigation_list->row_template);
    EXPECT_NE(LoadingFader::ins.get(), nullptr);
    engine::Weak<Offline_Player_Manager> first(opm);  // a handle: the next driver may reuse the address
    // Loading the scene that is already active still rebuilds it. load() sees the same scene
    // number either way, so the dead handle is what proves that the driver was replaced.
    load(app::kPlayerScene);
    EXPECT_EQ(live_count<Offline_Player_Manager>(), 1);
    EXPECT_FALSE(first.alive());
    EXPECT_NE(Offline_Player_Manager::ins.get(), nullptr);
}

TEST_F(ViewerWorldTest, AStoryInTheDataFolderOpensInThePlayer) {
    ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    world_->run_frames(2, kDt);
    const std::string users = context_->data_folder.path() + "/Zarn360Data/Users/";
    // Makes the story folder along with its media folder; the stream below would not create
    // missing folders.
    std::filesystem::create_directories(users + "story-42/media/Scene");
    {
        // The inner scope closes the stream, which writes out its buffer before open_story reads
        // the file.
        std::ofstream out(users + "story-42/Story.xml", std::ios::binary);
        out << story_test::kFullStoryXml;
    }
    // Apart from "missing", which is a proper name without a folder, these are empty, dots or
    // contain a separator, so none of them names a folder directly under Users.
    for (const char* refused : {"", ".", "..", "../story-42", "a/b", "missing"})
        EXPECT_FALSE(app::open_story(*world_, *context_, refused).ok()) << refused;
    // A load requested by a refused call would take effect in this frame, so still being in the
    // lobby shows that none was requested.
    world_->run_frame(kDt);
    EXPECT_EQ(world_->active_scene(), app::kLobbyScene);

    ASSERT_TRUE(app::open_story(*world_, *context_, "story-42").ok());
    world_->run_frame(kDt);
    EXPECT_EQ(world_->active_scene(), app::kPlayerScene);
    ScenesManager* session = ScenesManager::ins.get();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->last_opened_guid, "story-42");
    EXPECT_EQ(session->scenes.size(), 2u);
    // Opening the story and setting up its media are separate steps: the driver gets 36 more
    // frames before its state is checked.
    world_->run_for(0.6f, kDt);
    ASSERT_NE(Offline_Player_Manager::ins.get(), nullptr);
    EXPECT_TRUE(Offline_Player_Manager::ins->media_set_up());
    EXPECT_TRUE(session->in_story);
}

// The demo tour as its download leaves it: its first scene is an image, and
// the navigation's pin 5 leads to its video scene, which the FFmpeg player
// plays; the scene's Play hotspot resumes it and goes.
TEST_F(ViewerWorldTest, TheDemoStoryPlaysItsImageAndItsVideoScene) {
    // Places the story in the data folder directly, so this test needs neither a server nor a
    // download.
    ASSERT_TRUE(test_support::install_demo_story(context_->data_folder.path()));
    ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    world_->run_frames(2, kDt);
    ASSERT_TRUE(app::open_story(*world_, *context_, "demo-story").ok());
    world_->run_for(0.7f, kDt);
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    ASSERT_TRUE(opm->media_set_up());
    EXPECT_EQ(opm->path, context_->data_folder.path() + "/Zarn360Data/Users/demo-story/media/Scene/sky.png");
    EXPECT_EQ(opm->navigation_type, Navigation_Type::MAP);
    ASSERT_EQ(opm->navigation_map->nav_maps.size(), 1u);
    EXPECT_EQ(opm->navigation_map->nav_maps[0].texture_width, 1000);

    opm->Open_Navigation();
    ASSERT_EQ(opm->navigation_map->navMapNodes.size(), 6u);
    // The list counts from 0, so pin 5 is at index 4; checking its scene_id guards against a
    // changed order.
    ASSERT_EQ(opm->navigation_map->navMapNodes[4]->scene_id, 5);
    opm->navigation_map->navMapNodes[4]->Transit_To_Scene();
    world_->run_frame(kDt);
    // Fetched again because moving to another scene of the story may have replaced the driver.
    opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    // A limit in real time, since hand-stepped frames can pass much faster than a video file is
    // prepared. The wait for the first picture further down shares the same 30 s.
    auto give_up = std::chrono::steady_clock::now() + 30s;
    while (!opm->vp->is_prepared() && !opm->vp->prepare_error() && std::chrono::steady_clock::now() < give_up) {
        world_->run_frame(kDt);
        std::this_thread::sleep_for(2ms);
    }
    // The message is evaluated only when the assertion fails, so the error is not dereferenced
    // when there is none.
    ASSERT_FALSE(opm->vp->prepare_error()) << opm->vp->prepare_error()->describe();
    // The scene's stop-auto-play hotspot holds the video at its start.
    for (int i = 0; i < 90; ++i) world_->run_frame(kDt);
    // The 90 frames make 1.5 s of viewer time, so a video that started by itself would be seen
    // playing here.
    EXPECT_FALSE(opm->vp->is_playing()) << "held by its Play hotspot";
    EXPECT_NEAR(opm->vp->length(), 12.0, 0.2);
    EXPECT_TRUE(opm->show_video_controlls);
    Generic_Hotspot* play = nullptr;
    // Entries may be empty or lack a Generic_Hotspot, so both are tested before the type is read;
    // with several matches the last one is kept.
    for (const auto& built : HotspotsCreator::ins->hotspots)
        if (Generic_Hotspot* hs = built ? built->get_component<Generic_Hotspot>() : nullptr;
            hs && hs->hotspot_type == Hotspot_Type::VIDEO_STOP_AUTO_PLAY)
            play = hs;
    ASSERT_NE(play, nullptr);
    // The collider must be enabled now, or finding it disabled after the resume would prove
    // nothing.
    ASSERT_TRUE(play->my_collider && play->my_collider->enabled());
    // Calls the hotspot's action directly, without aiming the gaze at it.
    play->hotspot_func_and_interaction->Resume_360_Video();
    EXPECT_TRUE(opm->vp->is_playing());
    EXPECT_FALSE(play->my_collider->enabled()) << "the Play hotspot goes once it has resumed the video";
    // Playing is reported before a picture has arrived, so frames go on until the texture holds
    // pixels; only then does its size mean anything.
    while (opm->video_texture()->pixels.empty() && std::chrono::steady_clock::now() < give_up) {
        world_->run_frame(kDt);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(opm->video_texture()->width, 1024);
    EXPECT_EQ(opm->video_texture()->height, 512);
}

// ---- Analytics upload through the app's client, against a loopback server ----

constexpr const char* kUploadRoute = "/api/analyticsApp/analyticsSessionsEventsApp";

// Shares one server across the suite, while each test, and each case within a test, gets its own
// viewer.
class ViewerUploadTest : public ViewerWorldTest {
protected:
    // Runs once before the tests of the suite. If it fails early, server_ can stay null, which is
    // why the tests assert it before use.
    static void SetUpTestSuite() {
        server_ = test_support::start_content_server();
        ASSERT_NE(server_, nullptr);
        // The page the connectivity probe fetches; the lobby decides that it is online from this
        // answer.
        ASSERT_TRUE(server_->route_text("GET", "/", 200, "<!doctype html><html><head></head></html>").ok());
        ASSERT_TRUE(server_->route_text("POST", kUploadRoute, 200, "success").ok());
    }
    static void TearDownTestSuite() { server_.reset(); }

    // A fresh viewer whose probe finds its marker on the server: online.
    void open_online(const std::string& name) {
        // Comes first, because open() points the probe at the closed port and would undo the
        // address set below.
        open(name);
        context_->probe_address = server_->http_base();
        // The server outlives each viewer, so earlier requests are dropped to let a test count
        // only its own.
        ASSERT_TRUE(server_->clear_records().ok());
    }

    // Frames, letting the server answer between them, until no upload is out.
    bool run_until_uploaded(AnalyticsManager& recorder) {
        // Bounded past the recorder's own 10 s upload time-out.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            world_->run_frame(kDt);
            // Also true when no upload was ever started, so a caller first checks that one is in
            // flight.
            if (recorder.uploads_in_flight() == 0) return true;
            // Gives the transfer up to 10 ms to progress instead of spinning through frames.
            context_->http->wait(10ms);
        }
        return false;
    }

    static std::unique_ptr<test_support::ContentServer> server_;
};

// A static member that is not inline needs this one definition outside the class.
std::unique_ptr<test_support::ContentServer> ViewerUploadTest::server_;

TEST_F(ViewerUploadTest, UploadCarriesTheStoredPinsAndFinishesAcrossASceneLoad) {
    struct Case {
        const char* name;
        // An owning string, because one of the keys is computed by the server at run time.
        std::string public_ssl;
        std::string ignore_ssl;
        // The single expected outcome; the file, the log and the number of requests are all
        // checked against it.
        bool uploaded;
    };
    // The server's certificate is self-signed: standard validation alone refuses it.
    const Case cases[] = {
        {"no key stored", "", "", false},
        {"the server's key stored", server_->public_key_hex(), "", true},
        {"another key stored", std::string(540, 'A'), "False", false},
        {"ignore_ssl on", "", "True", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server_);
        ASSERT_NO_FATAL_FAILURE(open_online(std::string("case-") + std::to_string(&c - cases)));
        // Both settings are written on every pass and before the lobby loads, so no scene of this
        // viewer starts without them.
        ASSERT_TRUE(context_->settings->set_string(app::kPublicSslSetting, c.public_ssl).ok());
        ASSERT_TRUE(context_->settings->set_string("ignore_ssl", c.ignore_ssl).ok());

        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
        world_->run_frames(2, kDt);
        // With the viewer known to be online, a failed upload below is down to the keys and not to
        // a missing connection.
        ASSERT_TRUE(InternetConnectionCheck::Last_Decision());
        // While the lobby is up its sign-in component's keys are the pins, and
        // the settings panel puts the stored keys there; this lobby has no
        // such panel, so the test does. Else the upload would be pinned by
        // whichever scene its handshake happened to fall in.
        UserLogin* login = UserLogin::ins.get();
        ASSERT_NE(login, nullptr);
        login->public_ssl = c.public_ssl;

        AnalyticsManager& recorder = *AnalyticsManager::ins.get();
        ScenesManager::ins.get()->last_opened_guid = "story-1";
        // Comes before the action is added, because the session id is part of the name of the file
        // that holds the events.
        recorder.Generate_Session_ID();
        // The https address, so that the upload has to pass the certificate check this test is
        // about.
        recorder.current_domain = server_->https_base();
        recorder.Add_Action("PLAY_STORY", "ID", "story-1");
        const std::string file =
            context_->data_folder.path() + "/Analytics/" + recorder.session_id + "&story-1.json";
        // Add_Action writes to disk at once; the upload then has a file to send and, on success,
        // to remove.
        ASSERT_TRUE(std::filesystem::exists(file));

        // Capture starts just before the upload and ends with this pass, so messages from set-up
        // or another case cannot match.
        base::LogCapture log;
        recorder.Upload_Analytics("story-1", false);
        ASSERT_EQ(recorder.uploads_in_flight(), 1);
        // Only requests the load, which then happens in the frames of run_until_uploaded, with the
        // upload already under way. The `recorder` reference stays valid because the recorder
        // survives the change.
        ASSERT_TRUE(world_->load_scene(app::kPlayerScene).ok());  // the upload goes on in the player
        ASSERT_TRUE(run_until_uploaded(recorder));
        EXPECT_EQ(world_->active_scene(), app::kPlayerScene);
        EXPECT_FALSE(world_->quit_requested());

        // A refused upload must keep its file, or the events would be lost.
        EXPECT_EQ(std::filesystem::exists(file), !c.uploaded);
        EXPECT_EQ(log.contains("Analytics upload complete!"), c.uploaded);
        EXPECT_EQ(log.contains("ANALYTICS ERROR"), !c.uploaded);
        auto received = server_->requests();
        ASSERT_TRUE(received.ok());
        int uploads = 0;
        for (const auto& request : *received) {
            // The probe's own request is recorded too and must not be counted.
            if (request.path != kUploadRoute) continue;
            ++uploads;
            EXPECT_EQ(request.scheme, "https");
            EXPECT_EQ(request.form_value("storyGuid"), "story-1");
            EXPECT_EQ(request.form_value("session"), recorder.session_id);
        }
        // A rejected certificate ends the connection before the request is sent, so the server
        // records no upload in those cases.
        EXPECT_EQ(uploads, c.uploaded ? 1 : 0);
    }
}

// The lobby's quit panel: its Quit sends the story's pending events first
// and quits once they are uploaded.
TEST_F(ViewerUploadTest, TheQuitPanelsQuitUploadsThePendingEventsThenQuits) {
    ASSERT_TRUE(server_);
    ASSERT_NO_FATAL_FAILURE(open_online("quit-panel"));
    // Accepts the self-signed certificate, so only the order of upload and quit is tested here.
    ASSERT_TRUE(context_->settings->set_string("ignore_ssl", "True").ok());
    ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    world_->run_frames(2, kDt);
    ASSERT_TRUE(InternetConnectionCheck::Last_Decision());
    AnalyticsManager& recorder = *AnalyticsManager::ins.get();
    ScenesManager::ins.get()->last_opened_guid = "story-q";
    recorder.Generate_Session_ID();
    recorder.current_domain = server_->https_base();
    recorder.Add_Action("PLAY_STORY", "ID", "story-q");
    // Windows_Quit is given no story, so the story to send has to be set on the recorder
    // beforehand.
    recorder.story_guid = "story-q";
    const std::string file = context_->data_folder.path() + "/Analytics/" + recorder.session_id + "&story-q.json";
    ASSERT_TRUE(std::filesystem::exists(file));

    ASSERT_NE(PanelSlider::ins.get(), nullptr);
    PanelSlider::ins->Windows_Quit();  // the panel's Quit button
    // The upload needs later frames; a quit requested within this call would end the viewer before
    // the events are out.
    EXPECT_FALSE(world_->quit_requested()) << "the events go first";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Waits for the quit itself rather than for the upload count, since the quit is the last step.
    // The deadline keeps a quit that never comes from hanging the test.
    while (!world_->quit_requested() && std::chrono::steady_clock::now() < deadline) {
        world_->run_frame(kDt);
        context_->http->wait(10ms);
    }
    EXPECT_TRUE(world_->quit_requested());
    EXPECT_FALSE(std::filesystem::exists(file)) << "uploaded, the events leave their file";
    auto received = server_->requests();
    ASSERT_TRUE(received.ok());
    int uploads = 0;
    for (const auto& request : *received)
        if (request.path == kUploadRoute && request.form_value("storyGuid") == "story-q") ++uploads;
    // Exactly one: the events are neither skipped nor sent a second time on the way out.
    EXPECT_EQ(uploads, 1);
}

}  // namespace
