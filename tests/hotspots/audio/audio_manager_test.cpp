// AudioManager's rules on the fake output with a stepped clock, and the
// developer AudioTest loading a clip the test writes.
#include "hotspots/audio/AudioManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/log.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/audio/AudioTest.h"
#include "platform/audio/fake_audio_output.h"
#include "support/media/media_fixtures.h"
#include "support/temp_folder.h"

namespace {

// Drives AudioManager in a world stepped by hand against a fake output whose shots and calls can
// be read back, so sound time passes only when a test advances it. In the fixture, misc is the
// source handed to any manager that scene 0 creates, and step moves the output before the world.
// The AudioTest cases load through the file loader, whose worker runs in real time, so their loops
// sleep between frames and are bounded by a frame count.
constexpr float kFrame = 0.05f;

// A rate of 100 keeps the numbers simple: 1.0 s gives 100 samples, and 0.5 s would give 50.
platform::AudioClipHandle clip(const char* name, double seconds) {
    return platform::make_audio_clip(name, 1, 100, std::vector<float>(static_cast<std::size_t>(seconds * 100), 0.1f))
        .value();
}

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be the first source made on this output, because record() reads index 0.
        misc = output.create_source();
        world.register_scene(0, [this](engine::World& w) {
            w.create_object("AudioManager").add_component<AudioManager>().AS_misc = misc;
        });
        // Has no manager of its own, so one found after this scene loads must have come across
        // from scene 0.
        world.register_scene(1, [](engine::World& w) { w.create_object("Player"); });
        ASSERT_TRUE(world.load_scene_now(0).ok());
        world.run_frame(kFrame);
    }
    void load(int scene) {
        ASSERT_TRUE(world.load_scene(scene).ok());
        world.run_frame(kFrame);
    }
    // The output moves first, so the frame that follows already sees which shots have ended. The
    // whole span is one frame: step(2.0) is a single frame of 2 s.
    void step(double seconds) {
        output.advance(seconds);
        world.run_frame(static_cast<float>(seconds));
    }
    const platform::FakeAudioSourceRecord& record() const { return *output.sources()[0]; }

    platform::FakeAudioOutput output;
    std::shared_ptr<platform::AudioSource> misc;
    engine::World world;
};

TEST_F(AudioManagerTest, TheFirstInstanceStaysAcrossLoadsAndASecondRemovesItself) {
    engine::Weak<AudioManager> first = AudioManager::ins;  // a handle: a successor could reuse the address
    ASSERT_TRUE(first);
    load(1);
    EXPECT_EQ(AudioManager::ins.get(), first.get());
    load(0);  // a second manager comes with the scene
    // One more frame than load() runs, so the second manager's removal has taken effect before the
    // managers are counted.
    world.run_frame(kFrame);
    EXPECT_EQ(AudioManager::ins.get(), first.get());
    EXPECT_EQ(world.find_components<AudioManager>().size(), 1u);
}

TEST_F(AudioManagerTest, OneShotsOverlapOnTheSharedSourceAndStopEndsThemAll) {
    AudioManager::ins->Play_Sound(clip("a", 1.0));
    step(0.5);
    AudioManager::ins->Play_Sound(clip("b", 1.0));
    EXPECT_EQ(record().shots.size(), 2u);  // "b" starts while "a" still sounds
    // "a" has now had 1.1 s of its 1.0 s and is gone; "b" has had 0.6 s and still sounds.
    step(0.6);
    ASSERT_EQ(record().shots.size(), 1u);
    EXPECT_EQ(record().shots[0].clip->name, "b");
    EXPECT_TRUE(misc->is_playing());
    AudioManager::ins->Stop_Sound();
    EXPECT_FALSE(misc->is_playing());
    EXPECT_TRUE(record().shots.empty());
    // A null clip is accepted and starts nothing.
    AudioManager::ins->Play_Sound(nullptr);
    EXPECT_FALSE(misc->is_playing());
}

TEST_F(AudioManagerTest, PauseHoldsTheOneShotsAndResumeGoesOn) {
    AudioManager::ins->Play_Sound(clip("a", 1.0));
    step(0.3);
    AudioManager::ins->Pause();
    EXPECT_TRUE(AudioManager::ins->paused);
    EXPECT_FALSE(misc->is_playing());
    step(2.0);  // held: nothing ends while paused
    ASSERT_EQ(record().shots.size(), 1u);
    // 1.0 s less the 0.3 s played before the pause; the 2 s step took nothing off.
    EXPECT_NEAR(record().shots[0].remaining, 0.7, 1e-9);
    AudioManager::ins->Resume();
    EXPECT_FALSE(AudioManager::ins->paused);
    EXPECT_TRUE(misc->is_playing());
    // 0.8 s is more than the 0.7 s left, so the shot ends in this step.
    step(0.8);
    EXPECT_FALSE(misc->is_playing());
}

TEST_F(AudioManagerTest, ResumeWithoutPauseDoesNothing) {
    // Nothing is paused at the first and the last Resume, so neither may reach the source; only
    // the middle pair shows up in its calls.
    AudioManager::ins->Resume();
    AudioManager::ins->Pause();
    AudioManager::ins->Resume();
    AudioManager::ins->Resume();
    EXPECT_EQ(record().calls, (std::vector<std::string>{"pause", "unpause"}));
}

TEST_F(AudioManagerTest, WithoutASourceEveryCallIsANoOp) {
    AudioManager& manager = *AudioManager::ins;
    // Drops the manager's handle only. The fixture still holds the source, so record() can show
    // that no call reached it, while the paused flag must keep changing without one.
    manager.AS_misc.reset();
    manager.Play_Sound(clip("a", 1.0));
    manager.Stop_Sound();
    manager.Pause();
    EXPECT_TRUE(manager.paused);
    manager.Resume();
    EXPECT_FALSE(manager.paused);
    EXPECT_TRUE(record().calls.empty());
    // Reachable by name as well.
    EXPECT_TRUE(manager.call_method("Stop_Sound"));
    EXPECT_TRUE(manager.call_method("Pause"));
    EXPECT_TRUE(manager.call_method("Resume"));
}

// The file loader behind a gate the test opens, so the poll sees an
// unfinished request first whatever the worker's speed.
class GatedLoader : public AudioClipLoader {
public:
    // Holds a pointer to the loader's flag and reads it at each isDone(), so opening the gate also
    // affects requests already handed out. The loader must therefore outlive them. Only isDone()
    // is gated; clip() and error() pass straight through.
    struct GatedRequest : AudioClipRequest {
        std::shared_ptr<AudioClipRequest> inner;
        const bool* open = nullptr;
        bool isDone() const override { return *open && inner->isDone(); }
        platform::AudioClipHandle clip() const override { return inner->clip(); }
        std::optional<base::Error> error() const override { return inner->error(); }
    };
    std::shared_ptr<AudioClipRequest> Request(const std::string& address, const std::string& name) override {
        auto request = std::make_shared<GatedRequest>();
        // The real request starts at once; the gate withholds only the news that it has finished.
        request->inner = files.Request(address, name);
        request->open = &open;
        return request;
    }
    FileAudioClipLoader files;
    bool open = false;
};

// Counts entries equal to the whole text, so a longer line that merely contains it is not counted.
std::size_t count_lines(const base::LogCapture& log, const std::string& text) {
    auto texts = log.texts();
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

TEST(AudioTestComponent, LoadsTheClipPollingEveryTenthAndAPlaysIt) {
    test_support::TempFolder folder;
    auto bytes = test_support::make_mp3(test_support::TestTone{}, folder / "clip.mp3");
    ASSERT_FALSE(bytes.empty());
    platform::FakeAudioOutput output;
    std::shared_ptr<platform::AudioSource> source = output.create_source();
    // Declared before the world, so it is destroyed after it: the component keeps a plain pointer
    // to this loader.
    GatedLoader loader;
    base::LogCapture log;
    engine::World world;
    AudioTest& test = world.create_object("AudioTest").add_component<AudioTest>();
    test.audio_source = source;
    test.audio_clip_path = "file://" + (folder / "clip.mp3");
    test.loader = &loader;
    // 0.5 s with the request unfinished: a poll at once, then one per 0.1 s.
    for (int frame = 0; frame < 10; ++frame) world.run_frame(kFrame);
    EXPECT_TRUE(test.downloading_clip);
    // At 0.05 s a frame, the polls fall on frames 1, 3, 5, 7 and 9, hence five.
    EXPECT_EQ(count_lines(log, "Downloading"), 5u);
    // The path is logged only once the request is done.
    EXPECT_FALSE(log.contains("PATH"));

    loader.open = true;
    // The frame limit keeps a load that never finishes from hanging the test; the assertion after
    // the loop then fails.
    for (int frame = 0; frame < 2000 && test.downloading_clip; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the worker reads and decodes
        world.run_frame(kFrame);
    }
    ASSERT_FALSE(test.downloading_clip);
    ASSERT_TRUE(test.audio_clip);
    EXPECT_EQ(test.audio_clip->name, "Clip");
    EXPECT_EQ(test.audio_clip->frames(), 22050);
    EXPECT_EQ(source->clip(), test.audio_clip);
    EXPECT_EQ(count_lines(log, "PATH file://" + (folder / "clip.mp3")), 1u);
    EXPECT_EQ(count_lines(log, "DOWNLOADED"), 1u);
    // The routine has ended: no more polls.
    std::size_t polls = count_lines(log, "Downloading");
    for (int frame = 0; frame < 10; ++frame) world.run_frame(kFrame);
    EXPECT_EQ(count_lines(log, "Downloading"), polls);

    // Loading only puts the clip on the source; it takes the A key to start it.
    EXPECT_FALSE(source->is_playing());
    world.input().tap_key(engine::Key::A);
    world.run_frame(kFrame);
    EXPECT_TRUE(source->is_playing());
}

TEST(AudioTestComponent, AMissingFileEndsTheLoadWithoutAClip) {
    platform::FakeAudioOutput output;
    std::shared_ptr<platform::AudioSource> source = output.create_source();
    FileAudioClipLoader loader;
    base::LogCapture log;
    engine::World world;
    AudioTest& test = world.create_object("AudioTest").add_component<AudioTest>();
    test.audio_source = source;
    test.audio_clip_path = "/nonexistent/clip.mp3";
    test.loader = &loader;
    // downloading_clip is still false before the first frame, so without the frame == 0 case the
    // loop would end before the load had begun.
    for (int frame = 0; frame < 2000 && (frame == 0 || test.downloading_clip); ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world.run_frame(kFrame);
    }
    EXPECT_FALSE(test.downloading_clip);
    EXPECT_FALSE(test.audio_clip);
    EXPECT_FALSE(log.contains("DOWNLOADED"));
    EXPECT_TRUE(log.contains("no audio file"));
}

}  // namespace
