// The OpenAL adapter on a loopback device: the test mixes the output itself,
// so it hears what the sources do without a sound card.
#include "platform/audio/openal_audio_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/null_audio_output.h"

namespace {

using platform::AudioClipHandle;

constexpr int kRate = 44100;

AudioClipHandle tone(double seconds, int channels = 1, const char* name = "tone") {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate) * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i / static_cast<std::size_t>(channels)) / kRate));
    return platform::make_audio_clip(name, channels, kRate, std::move(samples)).value();
}

struct Loudness {
    double left = 0.0;
    double right = 0.0;
};

class OpenAlOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = platform::OpenAlAudioOutput::open_loopback(kRate);
        if (!opened) GTEST_SKIP() << opened.error().describe();
        output = std::move(opened.value());
    }
    // Mixes `seconds` and gives each ear's RMS.
    Loudness listen(double seconds) {
        int frames = static_cast<int>(seconds * kRate);
        std::vector<std::int16_t> mix(static_cast<std::size_t>(frames) * 2);
        EXPECT_TRUE(output->render(mix.data(), frames));
        Loudness loud;
        for (int i = 0; i < frames; ++i) {
            loud.left += std::pow(mix[static_cast<std::size_t>(i) * 2] / 32768.0, 2);
            loud.right += std::pow(mix[static_cast<std::size_t>(i) * 2 + 1] / 32768.0, 2);
        }
        loud.left = std::sqrt(loud.left / frames);
        loud.right = std::sqrt(loud.right / frames);
        return loud;
    }
    // Silent once the mixer's short fade-out (it avoids clicks) has passed.
    bool silent() {
        listen(0.05);
        return listen(0.05).left < 1e-4;
    }
    std::unique_ptr<platform::OpenAlAudioOutput> output;
};

TEST_F(OpenAlOutputTest, AClipSoundsUntilPausedAndGoesOnWhenUnpaused) {
    auto source = output->create_source();
    source->set_clip(tone(1.0));
    EXPECT_TRUE(silent());
    source->play();
    EXPECT_TRUE(source->is_playing());
    EXPECT_GT(listen(0.1).left, 0.1);
    source->pause();
    EXPECT_FALSE(source->is_playing());
    double held = source->time();
    EXPECT_NEAR(held, 0.1, 0.02);
    EXPECT_TRUE(silent());
    source->unpause();
    EXPECT_GT(listen(0.1).left, 0.1);
    EXPECT_GT(source->time(), held);
    source->stop();
    EXPECT_FALSE(source->is_playing());
    EXPECT_TRUE(silent());
}

TEST_F(OpenAlOutputTest, OneShotsMixOnTopAndPauseAndStopCoverThem) {
    auto source = output->create_source();
    auto clip = tone(0.5);
    source->play_one_shot(clip);
    double one = listen(0.05).left;
    source->stop();
    source->play_one_shot(clip);
    source->play_one_shot(clip);
    double two = listen(0.05).left;
    EXPECT_GT(one, 0.1);
    EXPECT_NEAR(two / one, 2.0, 0.2);  // in phase: twice the amplitude
    source->pause();
    EXPECT_FALSE(source->is_playing());
    EXPECT_TRUE(silent());
    source->unpause();
    EXPECT_GT(listen(0.05).left, 0.1);
    source->stop();
    EXPECT_TRUE(silent());
    // A one-shot ends by itself after its length.
    source->play_one_shot(tone(0.1));
    listen(0.2);
    output->update();
    EXPECT_FALSE(source->is_playing());
}

TEST_F(OpenAlOutputTest, ASpatialSourceIsLouderInTheEarFacingItAndA2DSourceIsNot) {
    auto source = output->create_source();
    source->set_clip(tone(1.0));
    source->set_loop(true);
    platform::AudioPlacement right;
    right.spatial = true;
    right.position = {5.0f, 0.0f, 0.0f};  // the listener looks down -z: +x is its right
    source->set_placement(right);
    source->play();
    Loudness heard = listen(0.2);
    EXPECT_GT(heard.right, heard.left * 2.0);
    // The listener turns round: the source is now on its left.
    platform::AudioListenerPose turned;
    turned.forward = {0.0f, 0.0f, 1.0f};
    output->set_listener(turned);
    heard = listen(0.2);
    EXPECT_GT(heard.left, heard.right * 2.0);
    source->set_placement(platform::AudioPlacement{});  // 2D
    heard = listen(0.2);
    EXPECT_NEAR(heard.left, heard.right, 0.02);
}

TEST_F(OpenAlOutputTest, AStreamPlaysWhatIsQueuedAndItsClockFollowsTheMix) {
    auto stream = output->create_stream();
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kRate / 2) * 2, 8000);  // 0.5 s stereo
    ASSERT_TRUE(stream->queue(pcm.data(), pcm.size() / 2, 2, kRate));
    EXPECT_NEAR(stream->queued_seconds(), 0.5, 1e-6);
    EXPECT_EQ(stream->played_seconds(), 0.0);
    stream->play();
    EXPECT_GT(listen(0.2).left, 0.1);
    EXPECT_NEAR(stream->played_seconds(), 0.2, 0.02);
    stream->pause();
    listen(0.1);
    EXPECT_NEAR(stream->played_seconds(), 0.2, 0.02);
    stream->play();
    listen(0.5);  // runs out: an underrun
    EXPECT_NEAR(stream->played_seconds(), 0.5, 0.01);
    EXPECT_NEAR(stream->queued_seconds(), 0.0, 0.01);
    // More data after the underrun plays on by itself.
    ASSERT_TRUE(stream->queue(pcm.data(), pcm.size() / 2, 2, kRate));
    EXPECT_GT(listen(0.1).left, 0.1);
    stream->flush();
    EXPECT_EQ(stream->played_seconds(), 0.0);
    EXPECT_TRUE(silent());
    // Bad formats are refused.
    EXPECT_FALSE(stream->queue(pcm.data(), 10, 3, kRate));
    EXPECT_FALSE(stream->queue(pcm.data(), 10, 2, 0));
    EXPECT_FALSE(stream->queue(nullptr, 10, 2, kRate));
}

// Played buffers stay on the source until the next queue() takes them off,
// and the source counts its position from the head of everything it holds:
// the clock must not count a played buffer twice meanwhile.
TEST_F(OpenAlOutputTest, AStreamClockCountsEachPlayedBufferOnceBetweenQueues) {
    auto stream = output->create_stream();
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kRate / 20) * 2, 8000);  // 50 ms stereo
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(stream->queue(pcm.data(), pcm.size() / 2, 2, kRate));
    stream->play();
    for (int step = 1; step <= 4; ++step) {
        listen(0.06);
        EXPECT_NEAR(stream->played_seconds(), 0.06 * step, 0.005) << step;
        EXPECT_NEAR(stream->queued_seconds(), 0.3 - 0.06 * step, 0.005) << step;
    }
    // Taking the played buffers off moves nothing.
    ASSERT_TRUE(stream->queue(pcm.data(), pcm.size() / 2, 2, kRate));
    EXPECT_NEAR(stream->played_seconds(), 0.24, 0.005);
    EXPECT_NEAR(stream->queued_seconds(), 0.11, 0.005);
}

TEST(AudioClip, MakeRefusesClipsThatCannotPlay) {
    using platform::make_audio_clip;
    EXPECT_FALSE(make_audio_clip("a", 1, 44100, {}).ok());
    EXPECT_FALSE(make_audio_clip("a", 0, 44100, {0.0f}).ok());
    EXPECT_FALSE(make_audio_clip("a", 3, 44100, {0.0f, 0.0f, 0.0f}).ok());
    EXPECT_FALSE(make_audio_clip("a", 1, 0, {0.0f}).ok());
    EXPECT_FALSE(make_audio_clip("a", 2, 44100, {0.0f}).ok());
    auto clip = make_audio_clip("a", 2, 100, std::vector<float>(100, 0.0f));
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ((*clip)->frames(), 50);
    EXPECT_DOUBLE_EQ((*clip)->length(), 0.5);
}

TEST(NullAudioOutput, AcceptsEverythingAndKeepsItsState) {
    platform::NullAudioOutput output;
    EXPECT_TRUE(output.is_null());
    auto source = output.create_source();
    source->set_clip(tone(10.0));
    source->set_loop(true);
    source->play();
    EXPECT_TRUE(source->is_playing());
    source->pause();
    EXPECT_FALSE(source->is_playing());
    source->unpause();
    EXPECT_TRUE(source->is_playing());
    source->stop();
    EXPECT_FALSE(source->is_playing());
    source->pause();
    source->unpause();  // nothing was held
    EXPECT_FALSE(source->is_playing());
    auto stream = output.create_stream();
    std::int16_t pcm[4] = {};
    EXPECT_TRUE(stream->queue(pcm, 2, 2, 44100));
    EXPECT_FALSE(stream->has_clock());
}

}  // namespace
