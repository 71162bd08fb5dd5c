// The file loader holds one decoded clip per file: hotspots naming the same
// file share it (while it lives, and while it is still being decoded), a
// changed file is decoded again, and the clips alive together stay within the
// loader's byte budget.
#include "hotspots/audio/AudioClipLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/media/media_fixtures.h"
#include "support/temp_folder.h"

namespace {

// Waits (a hang guard, not a timing check) for the request to finish.
platform::AudioClipHandle wait_for(const std::shared_ptr<AudioClipRequest>& request) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!request->isDone() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return request->clip();
}

class AudioClipLoaderTest : public ::testing::Test {
protected:
    std::string tone(const std::string& file, double seconds) {
        test_support::TestTone t;
        t.seconds = seconds;
        std::string path = folder / file;
        EXPECT_FALSE(test_support::make_mp3(t, path).empty());
        return path;
    }
    test_support::TempFolder folder;
};

TEST_F(AudioClipLoaderTest, RequestsForOneFileShareOneClip) {
    const std::string path = tone("a.mp3", 1.0);
    const std::string other = tone("b.mp3", 0.5);
    FileAudioClipLoader loader;
    // Asked for three times before the first decode ends, by plain path,
    // file address and a path with a detour: one decode, one clip.
    auto first = loader.Request(path, "a");
    auto second = loader.Request("file://" + path, "a");
    auto third = loader.Request(folder.path() + "/./a.mp3", "a");
    platform::AudioClipHandle clip = wait_for(first);
    ASSERT_TRUE(clip);
    EXPECT_EQ(wait_for(second), clip);
    EXPECT_EQ(wait_for(third), clip);
    EXPECT_EQ(loader.live_clip_bytes(), clip->samples.size() * sizeof(float));
    // Asked for again while it lives: at once, the same clip.
    auto again = loader.Request(path, "a");
    EXPECT_TRUE(again->isDone());
    EXPECT_EQ(again->clip(), clip);
    // Another file is its own clip.
    platform::AudioClipHandle b = wait_for(loader.Request(other, "b"));
    ASSERT_TRUE(b);
    EXPECT_NE(b, clip);
    EXPECT_EQ(loader.live_clip_bytes(), (clip->samples.size() + b->samples.size()) * sizeof(float));

    // Once nobody holds it, the next request decodes it again.
    const std::size_t frames = clip->samples.size();
    first.reset();
    second.reset();
    third.reset();
    again.reset();
    clip.reset();
    EXPECT_EQ(loader.live_clip_bytes(), b->samples.size() * sizeof(float));
    platform::AudioClipHandle fresh = wait_for(loader.Request(path, "a"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->samples.size(), frames);
}

TEST_F(AudioClipLoaderTest, AChangedFileIsDecodedAgain) {
    const std::string path = tone("a.mp3", 0.5);
    FileAudioClipLoader loader;
    platform::AudioClipHandle short_clip = wait_for(loader.Request(path, "a"));
    ASSERT_TRUE(short_clip);
    tone("a.mp3", 1.5);  // rewritten: another size
    platform::AudioClipHandle long_clip = wait_for(loader.Request(path, "a"));
    ASSERT_TRUE(long_clip);
    EXPECT_NE(long_clip, short_clip);
    EXPECT_GT(long_clip->frames(), short_clip->frames());
}

TEST_F(AudioClipLoaderTest, ClipsAliveTogetherStayWithinTheBudget) {
    const std::string a = tone("a.mp3", 1.0);
    const std::string b = tone("b.mp3", 1.0);
    const std::string c = tone("c.mp3", 1.0);
    FileAudioClipLoader probe;
    const std::size_t one = wait_for(probe.Request(a, "a"))->samples.size() * sizeof(float);

    FileAudioClipLoader loader(2 * one + one / 2);
    platform::AudioClipHandle first = wait_for(loader.Request(a, "a"));
    platform::AudioClipHandle second = wait_for(loader.Request(b, "b"));
    ASSERT_TRUE(first && second);
    // A third would pass the budget: refused, nothing decoded kept.
    auto third = loader.Request(c, "c");
    EXPECT_FALSE(wait_for(third));
    ASSERT_TRUE(third->error());
    EXPECT_EQ(third->error()->kind, base::ErrorKind::TooLarge);
    EXPECT_EQ(loader.live_clip_bytes(), 2 * one);
    // A clip alive already is shared, budget or not.
    EXPECT_EQ(wait_for(loader.Request(a, "a")), first);
    // Room again once one goes.
    second.reset();
    EXPECT_TRUE(wait_for(loader.Request(c, "c")));
}

TEST_F(AudioClipLoaderTest, AMissingOrUndecodableFileGivesAnError) {
    test_support::write_bytes(folder / "noise.mp3", std::vector<std::uint8_t>(2048, 0x5a));
    FileAudioClipLoader loader;
    for (const std::string& path : {std::string(folder / "missing.mp3"), std::string(folder / "noise.mp3")}) {
        auto request = loader.Request(path, "x");
        EXPECT_FALSE(wait_for(request)) << path;
        EXPECT_TRUE(request->error()) << path;
    }
    EXPECT_EQ(loader.live_clip_bytes(), 0u);
}

}  // namespace
