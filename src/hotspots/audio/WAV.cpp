/*
 * Reads the header and samples of an in-memory RIFF/WAVE image in one pass, made by the
 * constructor. Fixed offsets give the channel count and rate, a walk over the chunk headers finds
 * "data", and the bytes after it are split into float channels. A failure sets error_ and returns
 * at once, leaving fields read earlier filled in, so ask ok() before using the samples.
 */
#include "hotspots/audio/WAV.h"

#include <cstring>
#include <limits>

namespace {

// Bytes the fixed header reads: the rate ends at offset 28.
constexpr std::size_t kHeaderBytes = 28;
// "RIFF", the file size and "WAVE" take 4 bytes each, so the first chunk starts at 12.
constexpr std::size_t kFirstChunk = 12;
constexpr std::size_t kChunkHeader = 8;

// Does no bounds check: the caller must know that 4 bytes lie at `offset`.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::string list_text(const std::vector<float>& samples) { return "float[" + std::to_string(samples.size()) + "]"; }

}  // namespace

// Bytes 0x00, 0x80 make 0x8000, which is -32768 and gives -1; 0xFF, 0x7F make 32767, just under 1.
float WAV::bytesToFloat(std::uint8_t firstByte, std::uint8_t secondByte) {
    auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(secondByte << 8 | firstByte));
    return static_cast<float>(value) / 32768.0f;
}

int WAV::bytesToInt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The order matters: the subtraction cannot wrap once `offset` is known to be within the size.
    if (offset > bytes.size() || bytes.size() - offset < 4) return 0;
    std::uint32_t value = read_u32(bytes, offset);
    int result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

WAV::WAV(std::span<const std::uint8_t> wav) {
    using base::ErrorKind;
    if (wav.size() < kHeaderBytes) {
        error_ = base::make_error(ErrorKind::Malformed, "WAV: header of " + std::to_string(wav.size()) + " bytes");
        return;
    }
    ChannelCount = wav[22];
    Frequency = bytesToInt(wav, 24);

    // The chunk walk: sizes are unsigned, and a chunk must end inside the
    // file, so the walk always moves forward and ends. An odd-sized chunk is
    // followed by RIFF's pad byte.
    std::size_t pos = kFirstChunk;
    for (;;) {
        // pos starts at 12 in a file of at least 28 bytes and never passes the end, so this cannot
        // wrap.
        if (wav.size() - pos < kChunkHeader) {
            error_ = base::make_error(ErrorKind::Malformed, "WAV: no \"data\" chunk");
            return;
        }
        if (std::memcmp(wav.data() + pos, "data", 4) == 0) break;
        // 64-bit sums keep a size near 4 GiB from wrapping. At pos 12, size 16 leads to 36, and
        // size 5 to 26 with its pad byte.
        std::uint64_t size = read_u32(wav, pos + 4);
        std::uint64_t next = static_cast<std::uint64_t>(pos) + kChunkHeader + size + (size & 1);
        if (next > wav.size()) {
            error_ = base::make_error(ErrorKind::Malformed,
                                      "WAV: chunk at " + std::to_string(pos) + " runs past the end");
            return;
        }
        pos = static_cast<std::size_t>(next);
    }
    pos += kChunkHeader;

    // The samples run to the end of the file.
    std::size_t bytes = wav.size() - pos;
    // A stereo frame is 4 bytes: 10 bytes give 2 frames with 2 bytes left over, or 5 mono samples.
    std::size_t count = ChannelCount == 2 ? bytes / 4 : bytes / 2;
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error_ = base::make_error(ErrorKind::TooLarge, "WAV: too many samples");
        return;
    }
    SampleCount = static_cast<int>(count);
    LeftChannel.resize(count);
    if (ChannelCount == 2) RightChannel.emplace(count);
    // Whole samples only: trailing bytes that make no whole frame are left.
    for (std::size_t i = 0; i < count; ++i) {
        LeftChannel[i] = bytesToFloat(wav[pos], wav[pos + 1]);
        pos += 2;
        if (RightChannel) {
            (*RightChannel)[i] = bytesToFloat(wav[pos], wav[pos + 1]);
            pos += 2;
        }
    }
}

std::string WAV::ToString() const {
    return "[WAV: LeftChannel=" + list_text(LeftChannel) +
           ", RightChannel=" + (RightChannel ? list_text(*RightChannel) : std::string("none")) +
           ", ChannelCount=" + std::to_string(ChannelCount) + ", SampleCount=" + std::to_string(SampleCount) +
           ", Frequency=" + std::to_string(Frequency) + "]";
}
