// decode_mp3 on MP3s the test encodes (libmp3lame through libavcodec), and on
// data that is not MP3; and the WAV writer's header.
#include "platform/mp3/mp3_decoder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/mp3/wav_writer.h"
#include "support/media/media_fixtures.h"
#include "support/temp_folder.h"

namespace {

using test_support::TestTone;

// Encodes short tones to MP3 and checks what decode_mp3 returns: rate, channels, frame count,
// channel order, and the error kind for bad or oversized input. The fixture gives each test a temp
// folder and the encoded bytes. MP3 is lossy, so the sound is judged by rms, the level of one
// channel with full scale at 1.0, and not by sample values. The WavWriter tests need no MP3: they
// compare the written bytes field by field, using u32 and u16 to read the header, and check which
// calls the writer refuses.
double rms(const platform::PcmAudio& pcm, int channel) {
    double sum = 0.0;
    std::size_t count = 0;
    // Samples are interleaved: in stereo, channel 1 reads indexes 1, 3, 5 and so on.
    for (std::size_t i = static_cast<std::size_t>(channel); i < pcm.samples.size(); i += static_cast<std::size_t>(pcm.channels)) {
        double value = pcm.samples[i] / 32768.0;
        sum += value * value;
        ++count;
    }
    // No samples count as silence, so an empty result fails the level checks instead of dividing
    // by zero.
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

class Mp3DecoderTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> mp3(const TestTone& tone) { return test_support::make_mp3(tone, folder / "tone.mp3"); }
    test_support::TempFolder folder;
};

TEST_F(Mp3DecoderTest, FormatAndGaplessLengthFollowTheFile) {
    struct Case {
        int rate;
        int channels;
        int bitrate;
    };
    // MPEG-1 44.1 and 48 kHz, MPEG-2 22.05 kHz, mono and stereo.
    for (Case c : {Case{44100, 1, 64000}, Case{48000, 2, 128000}, Case{22050, 1, 32000}, Case{22050, 2, 64000}}) {
        TestTone tone;
        tone.sample_rate = c.rate;
        tone.channels = c.channels;
        tone.bitrate = c.bitrate;
        auto bytes = mp3(tone);
        ASSERT_FALSE(bytes.empty()) << c.rate;
        auto pcm = platform::decode_mp3(bytes);
        ASSERT_TRUE(pcm.ok()) << c.rate << ": " << pcm.error().describe();
        EXPECT_EQ(pcm->sample_rate, c.rate);
        EXPECT_EQ(pcm->channels, c.channels);
        // The encoder's delay and padding are gone: as many frames as went in.
        EXPECT_EQ(pcm->frames(), static_cast<std::size_t>(c.rate / 2)) << c.rate;
        // The right number of silent frames would pass the checks above, but not this one.
        EXPECT_GT(rms(*pcm, 0), 0.2);
    }
}

TEST_F(Mp3DecoderTest, StereoKeepsItsChannelsApart) {
    TestTone tone;
    tone.channels = 2;
    tone.bitrate = 128000;
    tone.right_hz = 0.0;
    auto left_only = platform::decode_mp3(mp3(tone));
    ASSERT_TRUE(left_only.ok());
    EXPECT_GT(rms(*left_only, 0), 0.2);
    // The limit is not zero, because lossy coding may leave a trace in a silent channel.
    EXPECT_LT(rms(*left_only, 1), 0.01);
    // The mirrored case: a decoder that always filled only the first channel would pass the first
    // half and fail here.
    tone.left_hz = 0.0;
    tone.right_hz = 440.0;
    auto right_only = platform::decode_mp3(mp3(tone));
    ASSERT_TRUE(right_only.ok());
    EXPECT_LT(rms(*right_only, 0), 0.01);
    EXPECT_GT(rms(*right_only, 1), 0.2);
}

TEST_F(Mp3DecoderTest, AnId3TagInFrontDecodes) {
    TestTone tone;
    tone.id3_title = true;
    auto bytes = mp3(tone);
    ASSERT_GE(bytes.size(), 3u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "ID3");
    auto pcm = platform::decode_mp3(bytes);
    ASSERT_TRUE(pcm.ok()) << pcm.error().describe();
    // Still half a second at 44100 Hz, so the tag is not counted as sound.
    EXPECT_EQ(pcm->frames(), 22050u);
}

TEST_F(Mp3DecoderTest, DataThatIsNotMp3IsRefused) {
    std::vector<std::uint8_t> noise(20000);
    // The fixed seed gives the same noise on every run. The top byte is used because the low bits
    // of such a generator repeat after short periods.
    std::uint32_t state = 12345;
    for (auto& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    png.resize(2000, 0);
    auto valid = mp3(TestTone{});
    // Shorter than the four bytes of an MPEG audio frame header.
    std::vector<std::uint8_t> header_only(valid.begin(), valid.begin() + 3);
    for (const auto& [name, bytes] : {std::pair{"empty", std::vector<std::uint8_t>{}}, std::pair{"noise", noise},
                                      std::pair{"png", png}, std::pair{"3 bytes", header_only}}) {
        auto pcm = platform::decode_mp3(bytes);
        ASSERT_FALSE(pcm.ok()) << name << " gave " << pcm->frames() << " frames";
        EXPECT_EQ(pcm.error().kind, base::ErrorKind::Malformed) << name;
    }
}

TEST_F(Mp3DecoderTest, LimitsAreCheckedBeforeTheyAreReached) {
    auto bytes = mp3(TestTone{});
    platform::Mp3Limits small_output;
    // The tone decodes to 22050 frames, far above this cap.
    small_output.max_output_frames = 1000;
    auto pcm = platform::decode_mp3(bytes, small_output);
    ASSERT_FALSE(pcm.ok());
    EXPECT_EQ(pcm.error().kind, base::ErrorKind::TooLarge);
    // A fresh object, so the small output cap above cannot be what refuses this input.
    platform::Mp3Limits small_input;
    small_input.max_input_bytes = bytes.size() - 1;
    pcm = platform::decode_mp3(bytes, small_input);
    ASSERT_FALSE(pcm.ok());
    EXPECT_EQ(pcm.error().kind, base::ErrorKind::TooLarge);
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Low byte first: 22 56 00 00 in hex reads as 22050. The top byte is cast before its shift,
    // because a byte from 0x80 up would not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

TEST(WavWriter, WritesTheCanonicalHeaderThenTheSamples) {
    platform::PcmAudio pcm;
    pcm.channels = 2;
    pcm.sample_rate = 22050;
    // Two stereo frames holding both extremes and -1, to show sign and byte order.
    pcm.samples = {0, -1, 32767, -32768};
    auto wav = platform::write_wav(pcm);
    ASSERT_TRUE(wav.ok());
    const auto& b = *wav;
    ASSERT_EQ(b.size(), 44u + 8u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(b, 4), 44u);  // file size - 8
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1u);  // PCM
    EXPECT_EQ(u16(b, 22), 2u);
    EXPECT_EQ(u32(b, 24), 22050u);
    // Bytes per second: each frame is 2 channels of 2 bytes.
    EXPECT_EQ(u32(b, 28), 22050u * 4);
    EXPECT_EQ(u16(b, 32), 4u);
    EXPECT_EQ(u16(b, 34), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(b, 40), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 44, b.end()),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));
}

TEST(WavWriter, RefusesWhatItCannotWrite) {
    platform::WavWriter writer;
    const std::int16_t samples[3] = {1, 2, 3};
    EXPECT_FALSE(writer.write_samples(samples).ok());  // before the header
    EXPECT_FALSE(writer.finish().ok());
    EXPECT_FALSE(writer.write_header(0, 44100).ok());
    EXPECT_FALSE(writer.write_header(1, 0).ok());
    // Succeeds on the same writer, so the two refused headers above left nothing behind.
    ASSERT_TRUE(writer.write_header(2, 44100).ok());
    EXPECT_FALSE(writer.write_samples(samples).ok());  // 3 samples are not whole stereo frames
    EXPECT_TRUE(writer.write_samples(std::span<const std::int16_t>(samples, 2)).ok());
    auto bytes = writer.finish();
    ASSERT_TRUE(bytes.ok());
    // 44 header bytes and one stereo frame of 4: the refused samples added nothing.
    EXPECT_EQ(bytes->size(), 48u);
}

}  // namespace
