// The player scene as assembled: the driver's seams reach the sphere, the
// hotspots' player hooks reach the driver, on a scripted video player.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/player_scene.h"
#include "app/player_wiring.h"
#include "app/viewer_world.h"
#include "core/input/CardboardSwitcher.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/player/ZarnMeshSplitter.h"
#include "core/story/ScenesManager.h"
#include "engine/mesh_renderer.h"
#include "engine/world.h"
#include "hotspots/AnswerToggle.h"
#include "hotspots/QuestionHotspotControls.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "platform/audio/fake_audio_output.h"
#include "platform/video/fake_video_player.h"
#include "support/demo_content.h"
#include "support/temp_folder.h"

namespace {

// One simulated frame at 60 Hz; a wait such as `run_for(0.7f, kDt)` is therefore about 42 frames
// and does not depend on real time.
constexpr float kDt = 1.0f / 60.0f;

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class PlayerWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        auto opened = app::open_app_context(
            options, [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        context_->probe_address = "http://127.0.0.1:9/";
        // Ownership of the player goes to the caller; the fixture keeps only a raw pointer to the
        // latest one made. That pointer is good only while its owner keeps the player, and a
        // second call replaces it.
        context_->make_video_player = [this] {
            auto player = std::make_unique<platform::FakeVideoPlayer>();
            player->set_frame_size(8, 4);
            player->set_stream_length(20.0);
            video_ = player.get();
            return player;
        };
        world_ = std::make_unique<engine::World>();
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
        world_->run_frames(2, kDt);
    }
    // Destroys the world ahead of the context it was set up from. `video_` must not be read after
    // this point.
    void TearDown() override { world_.reset(); }

    // The folder that holds one subfolder per story, named by the id given to `open_story`. It
    // needs `context_`, so it works only after `SetUp` has opened it.
    std::string users() const { return context_->data_folder.path() + "/Zarn360Data/Users/"; }

    // A story of one video scene with an INFO hotspot that pauses other media.
    void write_video_story() {
        // `startingMedia`, the scene id and the hotspot's `mediaId` must all be 7, so that the
        // story starts on the scene that owns the hotspot.
        write(users() + "clip-story/Story.xml",
              "<?xml version=\"1.0\"?><export><story><title>Clip</title><startingMedia>7</startingMedia>"
              "<sceneCount>1</sceneCount><sceneList><scene><id>7</id><type>VIDEO</type>"
              "<downloadURL>https://cms.example.com/m/7_1080.mp4</downloadURL></scene></sceneList>"
              "<hotspotCount>1</hotspotCount><hotspotList><hotspot><id>1</id><mediaId>7</mediaId><title>Note</title>"
              "<type>2</type><x>0</x><y>0</y><z>4</z><pause_other_media>1</pause_other_media>"
              "<popup_text>hello</popup_text></hotspot></hotspotList></story></export>");
        // The name ends in `_720` although the download address ends in `_1080`; the video test
        // expects the player to be given exactly this local path.
        write(users() + "clip-story/media/Scene/7_720.mp4", "frames come from the scripted player");
    }

    void open_demo_story() {
        ASSERT_TRUE(test_support::install_demo_story(context_->data_folder.path()));
        ASSERT_TRUE(app::open_story(*world_, *context_, "demo-story").ok());
        world_->run_for(0.7f, kDt);
    }

    test_support::TempFolder temp_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
    // Null until the factory is first called.
    platform::FakeVideoPlayer* video_ = nullptr;
};

TEST_F(PlayerWiringTest, TheSceneImageReachesTheSphereMaterialAndItsHotspotsShowWithIt) {
    open_demo_story();
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    ASSERT_TRUE(opm->media_set_up());
    ZarnMeshSplitter* sphere = ZarnMeshSplitter::ins.get();
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(&sphere->object(), opm->image_Sphere.get()) << "the player's own sphere, not the lobby's";
    ASSERT_NE(sphere->sphere_material, nullptr);
    engine::TextureHandle texture = sphere->sphere_material->main_texture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 2048);
    EXPECT_EQ(texture->height, 1024);
    EXPECT_TRUE(sphere->object().get_component<engine::MeshRenderer>()->enabled());
    EXPECT_TRUE(opm->sphere->active_in_hierarchy());

    // The hotspots came with the image, those with a custom icon showing it:
    // the deck's eleven, one of every kind the hub holds.
    HotspotsCreator* creator = HotspotsCreator::ins.get();
    ASSERT_NE(creator, nullptr);
    EXPECT_TRUE(creator->object().active_in_hierarchy());
    ASSERT_EQ(creator->hotspots.size(), 11u);
    int questions = 0;
    std::set<Hotspot_Type> kinds;
    for (const auto& built : creator->hotspots) {
        ASSERT_TRUE(built);
        Generic_Hotspot* hs = built->get_component<Generic_Hotspot>();
        ASSERT_NE(hs, nullptr);
        kinds.insert(hs->hotspot_type);
        ASSERT_TRUE(hs->hotspot_icon);
        if (!hs->custom_icon_path.empty()) {
            EXPECT_NE(hs->hotspot_icon->sprite, nullptr) << built->name();
        }
        if (hs->hotspot_type != Hotspot_Type::QUESTION) continue;
        // The question found its answers in the story, the first with its picture.
        ++questions;
        QuestionHotspotControls* question = hs->question_hotspot_controls.get();
        ASSERT_NE(question, nullptr);
        ASSERT_EQ(question->answer_toggles.size(), 3u);
        ASSERT_TRUE(question->answer_toggles[0]);
        EXPECT_NE(question->answer_toggles[0]->image->texture, nullptr);
    }
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(kinds, (std::set<Hotspot_Type>{Hotspot_Type::TRANSITION, Hotspot_Type::INFO, Hotspot_Type::INFO_TXT_ONLY,
                                             Hotspot_Type::QUESTION, Hotspot_Type::FINISH, Hotspot_Type::GUID_POINT,
                                             Hotspot_Type::BG_AUDIO, Hotspot_Type::TEXT_ON_CANVAS}));
    // The view-mode switcher answers the driver's gaze question and the fader's mode.
    CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
    ASSERT_NE(switcher, nullptr);
    switcher->gaze_controls = false;
    EXPECT_FALSE(opm->seams.gaze_controls());
    LoadingFader* fader = LoadingFader::ins.get();
    ASSERT_NE(fader, nullptr);
    ASSERT_TRUE(fader->view_mode);
    switcher->view_mode = View_Mode::VIRTUAL_REALITY;
    EXPECT_EQ(fader->view_mode(), Fader_View_Mode::VIRTUAL_REALITY);
    switcher->view_mode = View_Mode::PANORAMA;
    EXPECT_EQ(fader->view_mode(), Fader_View_Mode::PANORAMA);
    // The catalogue's Play closes this curtain.
    app::close_curtains();
    EXPECT_EQ(fader->fade, Fade::CLOSE_CURTAINS);
}

TEST_F(PlayerWiringTest, AVideoScenesFramesReachTheVideoSpheresTexture) {
    write_video_story();
    ASSERT_TRUE(app::open_story(*world_, *context_, "clip-story").ok());
    world_->run_for(0.7f, kDt);
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    ASSERT_NE(video_, nullptr);
    // The driver must hold the very player the factory made, not merely one that behaves alike.
    EXPECT_EQ(opm->vp, video_);
    EXPECT_EQ(video_->address(), users() + "clip-story/media/Scene/7_720.mp4");
    // Brings the total to about 1.2 simulated seconds, by which time playback is expected to have
    // begun.
    world_->run_for(0.5f, kDt);
    ASSERT_TRUE(video_->is_playing());

    engine::Object* video_sphere = opm->video_player_object.get();
    ASSERT_NE(video_sphere, nullptr);
    EXPECT_TRUE(video_sphere->active_in_hierarchy());
    auto* renderer = video_sphere->get_component<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->materials.size(), 1u);
    engine::TextureHandle shown = renderer->materials[0]->main_texture();
    ASSERT_NE(shown, nullptr);
    // Compares handles, not pixels: the renderer must show the same texture object that the driver
    // exposes for its video.
    EXPECT_EQ(shown, opm->video_texture());
    // The size is the 8 by 4 that the factory gave the scripted player, so the texture took its
    // shape from the player's frames.
    EXPECT_EQ(shown->width, 8);
    EXPECT_EQ(shown->height, 4);
    EXPECT_FALSE(shown->pixels.empty());
    // The hotspot creator's container shows with the video.
    ASSERT_NE(HotspotsCreator::ins.get(), nullptr);
    EXPECT_TRUE(HotspotsCreator::ins->object().active_in_hierarchy());
}

TEST_F(PlayerWiringTest, AHotspotsPauseOfOtherMediaPausesAndResumesTheSceneVideo) {
    write_video_story();
    ASSERT_TRUE(app::open_story(*world_, *context_, "clip-story").ok());
    world_->run_for(1.2f, kDt);
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    HotspotsCreator* creator = HotspotsCreator::ins.get();
    ASSERT_NE(opm, nullptr);
    ASSERT_NE(creator, nullptr);
    ASSERT_TRUE(video_->is_playing());
    // The hotspots' own view of the player. The test reads the state through it as well as from
    // the driver, so both ends of the wiring must agree.
    hotspots::PlayerMediaSeam& media = creator->services.player;
    EXPECT_TRUE(media.video_is_playing());
    EXPECT_FLOAT_EQ(media.video_length(), 20.0f);

    creator->Pause_Other_Media(false, nullptr);
    EXPECT_TRUE(video_->is_paused());
    EXPECT_TRUE(opm->media_paused);
    EXPECT_TRUE(media.media_paused());
    // A hotspot's pause sets the paused state without counting as the viewer's, which is how the
    // two are kept apart.
    EXPECT_FALSE(media.paused_by_viewer());
    media.resume_sphere_media();
    EXPECT_TRUE(video_->is_playing());
    EXPECT_FALSE(opm->media_paused);

    // The viewer's own pause is told apart from a hotspot's.
    opm->Pause_Video();
    // The player is stopped as before, but this pause came through the driver's own `Pause_Video`,
    // and so it is reported as the viewer's.
    EXPECT_TRUE(media.paused_by_viewer());
    media.set_scene_media_looping();
    EXPECT_TRUE(video_->loop());
}

TEST_F(PlayerWiringTest, ATransitionHotspotLoadsItsTargetScene) {
    open_demo_story();
    HotspotsCreator* creator = HotspotsCreator::ins.get();
    ASSERT_NE(creator, nullptr);
    Hotspot_Func_And_Interaction* to_grid = nullptr;
    for (const auto& built : creator->hotspots) {
        Generic_Hotspot* hs = built ? built->get_component<Generic_Hotspot>() : nullptr;
        if (hs && hs->hotspot_type == Hotspot_Type::TRANSITION && hs->next_media_id == 2)
            to_grid = built->get_component<Hotspot_Func_And_Interaction>();
    }
    ASSERT_NE(to_grid, nullptr);
    to_grid->Load_Next_Media();
    world_->run_for(0.8f, kDt);
    Offline_Player_Manager* opm = Offline_Player_Manager::ins.get();
    ASSERT_NE(opm, nullptr);
    ASSERT_TRUE(opm->media_set_up());
    EXPECT_EQ(opm->path, users() + "demo-story/media/Scene/grid.png");
    ASSERT_NE(Offline_Player_Manager::current_scene(), nullptr);
    EXPECT_EQ(Offline_Player_Manager::current_scene()->id, 2);
    // The grid room's own hotspots took the deck's place.
    ASSERT_NE(HotspotsCreator::ins.get(), nullptr);
    ASSERT_EQ(HotspotsCreator::ins->hotspots.size(), 5u);
    for (const auto& built : HotspotsCreator::ins->hotspots) {
        Generic_Hotspot* hs = built ? built->get_component<Generic_Hotspot>() : nullptr;
        ASSERT_NE(hs, nullptr);
        EXPECT_EQ(hs->media_id, 2) << built->name();
    }
}

// A hotspot's clip: the file loader decodes it, a source of the app's audio
// output plays it, and pause and play resume rather than restart it.
TEST_F(PlayerWiringTest, AHotspotClipLoadsAndPlaysOnTheAudioOutput) {
    auto output = std::make_shared<platform::FakeAudioOutput>();
    context_->audio = output;
    // 16-bit mono WAV, 8 kHz, 0.5 s.
    std::string wav = "RIFF";
    auto put = [&wav](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(36 + 8000, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
    wav += "data";
    put(8000, 4);
    wav += std::string(8000, '\x10');
    write(temp_.path() + "/bell.wav", wav);

    hotspots::HotspotServices services = app::player_hotspot_services(*context_);
    auto request = services.audio.request_clip(temp_.path() + "/bell.wav", true);
    ASSERT_NE(request, nullptr);
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->finished() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(request->finished());
    std::shared_ptr<hotspots::AudioClip> clip = request->take_clip();
    ASSERT_NE(clip, nullptr) << request->error();
    EXPECT_EQ(clip->name, "bell.wav");
    EXPECT_NEAR(clip->length, 0.5f, 0.01f);

    auto source = services.audio.make_source();
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->has_clip());
    source->set_clip(clip);
    EXPECT_TRUE(source->has_clip());
    source->set_spatial_blend(1.0f);
    source->play();
    EXPECT_TRUE(source->is_playing());
    source->pause();
    EXPECT_FALSE(source->is_playing());
    source->play();
    ASSERT_EQ(output->sources().size(), 1u);
    const auto& calls = output->sources()[0]->calls;
    EXPECT_EQ(calls, (std::vector<std::string>{"set_clip bell.wav", "play", "pause", "unpause"}));
    EXPECT_TRUE(output->sources()[0]->placement.spatial);

    // A second hotspot naming the same file plays the same decoded samples.
    auto again = services.audio.request_clip(temp_.path() + "/bell.wav", true);
    ASSERT_NE(again, nullptr);
    while (!again->finished() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::shared_ptr<hotspots::AudioClip> same = again->take_clip();
    ASSERT_NE(same, nullptr) << again->error();
    auto second_source = services.audio.make_source();
    ASSERT_NE(second_source, nullptr);
    second_source->set_clip(same);
    ASSERT_EQ(output->sources().size(), 2u);
    ASSERT_NE(output->sources()[0]->clip, nullptr);
    EXPECT_EQ(output->sources()[1]->clip, output->sources()[0]->clip);

    // A clip the loader did not make carries no samples.
    source->set_clip(std::make_shared<hotspots::AudioClip>());
    EXPECT_FALSE(source->has_clip());
    // Without an output there is no source.
    context_->audio = nullptr;
    EXPECT_EQ(app::player_hotspot_services(*context_).audio.make_source(), nullptr);
}

}  // namespace
