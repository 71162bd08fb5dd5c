// FromMp3Data on MP3s the test encodes, against the decoder's own output.
#include "hotspots/audio/Mp3ClipConverter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/mp3/mp3_decoder.h"
#include "support/media/media_fixtures.h"
#include "support/temp_folder.h"

namespace {

using test_support::TestTone;

// Encodes short test tones as MP3, converts the bytes with FromMp3Data and checks the clip's
// format and samples. The mono test compares against platform::decode_mp3 on the same bytes, so
// the codec's loss plays no part. The stereo test measures loudness with rms, which gives 0 for an
// empty list, to tell which channel was kept.
double rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

class Mp3ClipConverterTest : public ::testing::Test {
protected:
    // Calls share one file name, so a later tone replaces the earlier file; the tests work on the
    // returned bytes.
    std::vector<std::uint8_t> mp3(const TestTone& tone) { return test_support::make_mp3(tone, folder / "tone.mp3"); }
    test_support::TempFolder folder;
};

TEST_F(Mp3ClipConverterTest, AMonoMp3BecomesOneChannelClipOfTheDecodersSamples) {
    TestTone tone;
    auto bytes = mp3(tone);
    auto clip = Mp3ClipConverter::FromMp3Data(bytes);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "testSound");
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->frequency, 44100);
    auto reference = platform::decode_mp3(bytes);
    ASSERT_TRUE(reference.ok());
    ASSERT_EQ(clip->frames(), static_cast<std::int64_t>(reference->frames()));
    // Spot checks: a step of 997 visits 23 of the 22050 samples. Dividing a 16-bit value by 32768
    // is exact in a float, so equality needs no tolerance.
    for (std::size_t i = 0; i < reference->samples.size(); i += 997)
        ASSERT_EQ(clip->samples[i], reference->samples[i] / 32768.0f) << i;
    EXPECT_NEAR(clip->length(), 0.5, 1e-9);
}

TEST_F(Mp3ClipConverterTest, AStereoMp3GivesItsLeftChannelOnly) {
    TestTone tone;
    tone.channels = 2;
    tone.bitrate = 128000;
    // Silences the right channel. Treating the interleaved samples as mono would give 44100 frames
    // instead of 22050.
    tone.right_hz = 0.0;
    auto left_tone = Mp3ClipConverter::FromMp3Data(mp3(tone));
    ASSERT_TRUE(left_tone);
    EXPECT_EQ(left_tone->channels, 1);
    EXPECT_EQ(left_tone->frames(), 22050);  // as many samples as the file has frames
    EXPECT_GT(rms(left_tone->samples), 0.2);

    // The reverse case: the tone is on the right alone, so the clip must be nearly silent. The
    // small threshold leaves room for coding noise.
    tone.left_hz = 0.0;
    tone.right_hz = 440.0;
    auto right_tone = Mp3ClipConverter::FromMp3Data(mp3(tone));
    ASSERT_TRUE(right_tone);
    EXPECT_LT(rms(right_tone->samples), 0.01);
}

TEST_F(Mp3ClipConverterTest, TheClipTakesTheFilesRate) {
    for (int rate : {22050, 48000}) {
        TestTone tone;
        tone.sample_rate = rate;
        tone.bitrate = rate == 48000 ? 128000 : 32000;
        auto clip = Mp3ClipConverter::FromMp3Data(mp3(tone));
        ASSERT_TRUE(clip) << rate;
        EXPECT_EQ(clip->frequency, rate);
        // The tone lasts half a second, so 22050 gives 11025 frames and 48000 gives 24000.
        EXPECT_EQ(clip->frames(), rate / 2);
    }
    TestTone tagged;
    // A tag ahead of the audio must not keep the file from being decoded.
    tagged.id3_title = true;
    EXPECT_TRUE(Mp3ClipConverter::FromMp3Data(mp3(tagged)));
}

TEST_F(Mp3ClipConverterTest, DataTheDecoderCannotReadGivesNoClip) {
    std::vector<std::uint8_t> noise(5000);
    // A fixed pattern, the same on each run. A byte is the one before plus 131, modulo 256, so
    // 0xFF is followed by 0x82 and an MP3 frame sync cannot occur.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 131 + 7);
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(600, 0);
    EXPECT_FALSE(Mp3ClipConverter::FromMp3Data({}));
    EXPECT_FALSE(Mp3ClipConverter::FromMp3Data(noise));
    EXPECT_FALSE(Mp3ClipConverter::FromMp3Data(png));
}

}  // namespace
