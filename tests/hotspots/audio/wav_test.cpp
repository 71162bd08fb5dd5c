// The WAV reader on annotated byte images: well-formed files of our writer
// and others, and malformed ones that must fail (or stop short) without
// reading past the buffer; every case runs under AddressSanitizer.
#include "hotspots/audio/WAV.h"

#include <gtest/gtest.h>

#include <random>

#include "hotspots/audio/Mp3ClipConverter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds WAV images byte by byte, low byte first, and checks what the WAV reader makes of them.
// The helpers stack up: put16, put32 and tag append fields, header makes the opening 36 bytes, and
// chunk appends a block with its size, so a test can leave out, cut or falsify one part. The
// reader walks the chunks until it finds "data" and splits the samples into channels. The last
// test feeds it the output of Mp3ClipConverter::AudioMemStream instead of a hand-made image.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// "RIFF" size "WAVE" "fmt " 16 {PCM, channels, rate, bytes/s, align, 16}:
// 36 bytes; the channel count sits at 22, the rate at 24.
Bytes header(int channels, std::uint32_t rate) {
    Bytes b;
    tag(b, "RIFF");
    // The RIFF size stays 0 and is not filled in later, so a good read also shows that the reader
    // does not rely on it.
    put32(b, 0);
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<std::uint16_t>(channels));
    put32(b, rate);
    // Bytes per second: two bytes per sample and channel, so 48000 Hz stereo gives 192000.
    put32(b, rate * static_cast<std::uint32_t>(channels) * 2);
    put16(b, static_cast<std::uint16_t>(channels * 2));
    put16(b, 16);
    return b;
}
// Writes the body's true size and no pad byte. A caller with an odd-sized body has to append the
// pad itself.
void chunk(Bytes& b, const char* id, const Bytes& body) {
    tag(b, id);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
}
Bytes samples(std::initializer_list<std::int16_t> values) {
    Bytes b;
    // The cast keeps the bit pattern, so -16384 becomes 0xC000 and is stored as 00 C0.
    for (std::int16_t v : values) put16(b, static_cast<std::uint16_t>(v));
    return b;
}

TEST(WAV, ReadsMonoAndStereoAndSkipsChunksBeforeTheData) {
    Bytes mono = header(1, 44100);
    chunk(mono, "data", samples({0, 16384, -16384}));

    Bytes stereo = header(2, 48000);
    chunk(stereo, "data", samples({1000, -1000, 2000, -2000}));

    Bytes with_fact = header(1, 22050);
    chunk(with_fact, "fact", samples({7, 7}));
    // Ten bytes are an even size, so no pad byte follows.
    chunk(with_fact, "LIST", Bytes(10, 'x'));
    chunk(with_fact, "data", samples({16384}));

    // An odd-sized chunk is followed by RIFF's pad byte.
    Bytes odd_list = header(1, 8000);
    chunk(odd_list, "LIST", Bytes(3, 'x'));
    odd_list.push_back(0);
    chunk(odd_list, "data", samples({-32768}));

    struct Case {
        const char* name;
        Bytes bytes;
        int channels, rate, count;
        std::vector<float> left;
        // Null for mono: the reader leaves the right channel unset instead of giving an empty
        // list.
        std::optional<std::vector<float>> right;
    };
    const Case cases[] = {
        {"mono", mono, 1, 44100, 3, {0.0f, 0.5f, -0.5f}, std::nullopt},
        {"stereo", stereo, 2, 48000, 2, {1000 / 32768.0f, 2000 / 32768.0f}, std::vector<float>{-1000 / 32768.0f, -2000 / 32768.0f}},
        {"fact and LIST", with_fact, 1, 22050, 1, {0.5f}, std::nullopt},
        {"odd LIST", odd_list, 1, 8000, 1, {-1.0f}, std::nullopt},
    };
    for (const Case& c : cases) {
        WAV wav(c.bytes);
        ASSERT_TRUE(wav.ok()) << c.name << ": " << wav.error()->describe();
        EXPECT_EQ(wav.ChannelCount, c.channels) << c.name;
        EXPECT_EQ(wav.Frequency, c.rate) << c.name;
        EXPECT_EQ(wav.SampleCount, c.count) << c.name;
        EXPECT_EQ(wav.LeftChannel, c.left) << c.name;
        EXPECT_EQ(wav.RightChannel, c.right) << c.name;
    }
}

TEST(WAV, MalformedImagesFailAndTheWalkAlwaysEnds) {
    Bytes no_data = header(1, 44100);
    chunk(no_data, "LIST", Bytes(4, 'x'));

    Bytes short_header = header(1, 44100);
    // The rate field covers bytes 24 to 27, so a file of 27 bytes ends one byte before it is
    // complete.
    short_header.resize(27);

    // The junk chunk has 16 real bytes whatever size it declares, and a valid data chunk follows,
    // so the false size alone causes the failure. A size of 17 plus its pad byte moves the walk 18
    // bytes, to the "ta" inside the "data" tag. The next size field then reads 00 00 01 00, which
    // is 65536 and more than is left.
    auto with_size = [](std::uint32_t size) {
        Bytes b = header(1, 44100);
        tag(b, "junk");
        put32(b, size);
        b.resize(b.size() + 16, 0);
        chunk(b, "data", samples({1}));
        return b;
    };
    Bytes chunk_header_cut = header(1, 44100);
    tag(chunk_header_cut, "LIS");  // 3 of a chunk header's 8 bytes

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"27 bytes", short_header},
        {"no data chunk", no_data},
        {"chunk header cut", chunk_header_cut},
        // Read as signed, these sizes step 0 bytes (a loop without end) or
        // backwards; as unsigned they run past the end.
        {"size 0xFFFFFFF8", with_size(0xFFFFFFF8u)},
        {"size 0x7FFFFFFF", with_size(0x7FFFFFFFu)},
        {"size 0x80000000", with_size(0x80000000u)},
        {"size past the end by one", with_size(17)},
    };
    for (const Case& c : cases) {
        WAV wav(c.bytes);
        EXPECT_FALSE(wav.ok()) << c.name;
        EXPECT_EQ(wav.error()->kind, base::ErrorKind::Malformed) << c.name;
    }
}

TEST(WAV, TrailingBytesThatMakeNoWholeFrameAreLeft) {
    // A stereo frame takes four bytes, so one to three extra bytes cannot make a third frame after
    // the two in the eight data bytes.
    for (int extra : {1, 2, 3}) {
        Bytes stereo = header(2, 44100);
        chunk(stereo, "data", samples({100, 200, 300, 400}));
        stereo.resize(stereo.size() + static_cast<std::size_t>(extra), 0x7F);
        WAV wav(stereo);
        ASSERT_TRUE(wav.ok());
        EXPECT_EQ(wav.SampleCount, 2) << extra;
        EXPECT_EQ(wav.LeftChannel.size(), 2u);
        EXPECT_EQ(wav.RightChannel->size(), 2u);
    }
    Bytes mono = header(1, 44100);
    chunk(mono, "data", samples({100}));
    // A mono frame takes two bytes, so even a single extra byte is half a sample.
    mono.push_back(0x55);
    WAV wav(mono);
    ASSERT_TRUE(wav.ok());
    EXPECT_EQ(wav.SampleCount, 1);
}

TEST(WAV, SampleBytesAndHeaderInts) {
    EXPECT_EQ(WAV::bytesToFloat(0x00, 0x00), 0.0f);
    // The low byte comes first: 0x00, 0x80 is 0x8000, or -32768, which gives exactly -1. The
    // largest value, 32767, stays just below 1.
    EXPECT_EQ(WAV::bytesToFloat(0x00, 0x80), -1.0f);
    EXPECT_EQ(WAV::bytesToFloat(0xFF, 0x7F), 32767.0f / 32768.0f);
    EXPECT_EQ(WAV::bytesToFloat(0xFF, 0xFF), -1.0f / 32768.0f);
    Bytes b = {0x44, 0xAC, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    // 44 AC 00 00 is 0x0000AC44, which is 44100; four bytes of 0xFF read as signed give -1.
    EXPECT_EQ(WAV::bytesToInt(b, 0), 44100);
    EXPECT_EQ(WAV::bytesToInt(b, 4), -1);
    // Offset 5 leaves three of the eight bytes. The result is 0, with no read past the end.
    EXPECT_EQ(WAV::bytesToInt(b, 5), 0);  // not four bytes left
}

TEST(WAV, TextForm) {
    Bytes stereo = header(2, 48000);
    chunk(stereo, "data", samples({1, 2}));
    EXPECT_EQ(WAV(stereo).ToString(),
              "[WAV: LeftChannel=float[1], RightChannel=float[1], ChannelCount=2, SampleCount=1, Frequency=48000]");
    Bytes mono = header(1, 8000);
    // The same two samples as above, but in mono they make two frames instead of one.
    chunk(mono, "data", samples({1, 2}));
    EXPECT_EQ(WAV(mono).ToString(),
              "[WAV: LeftChannel=float[2], RightChannel=none, ChannelCount=1, SampleCount=2, Frequency=8000]");
}

TEST(WAV, OurWritersOutputReadsBackExactly) {
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (int channels : {1, 2}) {
        platform::PcmAudio pcm;
        pcm.channels = channels;
        pcm.sample_rate = 32000;
        // 1001 frames, with the channels interleaved.
        pcm.samples.resize(1001 * static_cast<std::size_t>(channels));
        for (auto& s : pcm.samples) s = static_cast<std::int16_t>(value(random));
        auto bytes = Mp3ClipConverter::AudioMemStream(pcm);
        ASSERT_TRUE(bytes.ok());
        WAV wav(*bytes);
        ASSERT_TRUE(wav.ok());
        EXPECT_EQ(wav.ChannelCount, channels);
        EXPECT_EQ(wav.Frequency, 32000);
        ASSERT_EQ(wav.SampleCount, 1001);
        for (int i = 0; i < 1001; ++i) {
            auto at = static_cast<std::size_t>(i);
            // In stereo, frame 10 has its left sample at index 20 and its right one at 21. The
            // comparison is exact because a 16-bit value over 32768 fits a float without rounding.
            ASSERT_EQ(wav.LeftChannel[at], pcm.samples[at * static_cast<std::size_t>(channels)] / 32768.0f);
            if (channels == 2) {
                ASSERT_EQ((*wav.RightChannel)[at], pcm.samples[at * 2 + 1] / 32768.0f);
            }
        }
    }
}

}  // namespace
