/*
 * Builds a WAV file in a byte vector, low byte first whatever the host's byte order. The calls
 * must run in order: header, any number of sample blocks, then finish, with started_ refusing the
 * others until a header is written. The two size fields start as zero and are patched at fixed
 * offsets once the length is known. write_wav runs the whole sequence for one PcmAudio.
 */
#include "platform/mp3/wav_writer.h"

#include <limits>
#include <string>
#include <utility>

namespace platform {
namespace {

// Only the low 16 bits are written: 0x1234 becomes 34 12.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}
// Low half first: 44100, or 0xAC44, becomes 44 AC 00 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}
// Overwrites four bytes in place, so they must already exist; finish() relies on the header for
// that.
void set_u32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
// The tag must have at least four characters; exactly four are copied, without the terminating
// zero.
void put_tag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// These three follow from the order of writes in write_header and must change with it. The data
// size is the header's last field, so 44 - 4 = 40.
constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kRiffSizeOffset = 4;
constexpr std::size_t kDataSizeOffset = 40;

}  // namespace

base::Status WavWriter::write_header(int channels, int sample_rate) {
    // Checked before anything is cleared, so a refused call leaves a file in progress intact. The
    // upper bounds keep the byte rate within 32 bits: 768000 * 8 * 2 = 12,288,000.
    if (channels < 1 || channels > 8 || sample_rate <= 0 || sample_rate > 768000)
        return base::make_error(base::ErrorKind::InvalidArgument,
                                "WAV format " + std::to_string(channels) + " ch " + std::to_string(sample_rate) + " Hz");
    // A second header before finish() discards what was written so far.
    bytes_.clear();
    put_tag(bytes_, "RIFF");
    put_u32(bytes_, 0);  // filled in by finish
    put_tag(bytes_, "WAVE");
    put_tag(bytes_, "fmt ");
    // The byte count of the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
    put_u32(bytes_, 16);
    put_u16(bytes_, 1);  // PCM
    put_u16(bytes_, static_cast<std::uint32_t>(channels));
    put_u32(bytes_, static_cast<std::uint32_t>(sample_rate));
    put_u32(bytes_, static_cast<std::uint32_t>(sample_rate) * static_cast<std::uint32_t>(channels) * 2);  // bytes/s
    put_u16(bytes_, static_cast<std::uint32_t>(channels) * 2);  // block align
    put_u16(bytes_, 16);                                        // bits per sample
    put_tag(bytes_, "data");
    put_u32(bytes_, 0);  // filled in by finish
    channels_ = channels;
    started_ = true;
    return {};
}

base::Status WavWriter::write_samples(std::span<const std::int16_t> interleaved) {
    if (!started_) return base::make_error(base::ErrorKind::InvalidArgument, "WAV samples before the header");
    // started_ implies channels_ is at least 1, so this never divides by zero.
    if (interleaved.size() % static_cast<std::size_t>(channels_) != 0)
        return base::make_error(base::ErrorKind::InvalidArgument, "WAV samples are not whole frames");
    std::size_t data_bytes = bytes_.size() - kHeaderBytes;
    // Dividing the remaining room by 2 avoids overflow from doubling the sample count. The bound
    // covers header and data together, so both sizes in finish() fit 32 bits.
    if (interleaved.size() > (std::numeric_limits<std::uint32_t>::max() - kHeaderBytes - data_bytes) / 2)
        return base::make_error(base::ErrorKind::TooLarge, "WAV data past 4 GiB");
    bytes_.reserve(bytes_.size() + interleaved.size() * 2);
    // The unsigned cast keeps the bit pattern: -2 becomes 0xFFFE, written as FE FF.
    for (std::int16_t sample : interleaved) put_u16(bytes_, static_cast<std::uint16_t>(sample));
    return {};
}

base::Result<std::vector<std::uint8_t>> WavWriter::finish() {
    if (!started_) return base::make_error(base::ErrorKind::InvalidArgument, "WAV finished before the header");
    // The RIFF size leaves out its own tag and size field, 8 bytes. With no samples the two sizes
    // are 36 and 0.
    set_u32(bytes_, kRiffSizeOffset, static_cast<std::uint32_t>(bytes_.size() - 8));
    set_u32(bytes_, kDataSizeOffset, static_cast<std::uint32_t>(bytes_.size() - kHeaderBytes));
    started_ = false;
    channels_ = 0;
    // Leaves bytes_ empty; with started_ cleared, the writer needs a new header before it can be
    // used again.
    return std::exchange(bytes_, {});
}

base::Result<std::vector<std::uint8_t>> write_wav(const PcmAudio& pcm) {
    WavWriter writer;
    if (auto status = writer.write_header(pcm.channels, pcm.sample_rate); !status) return status.error();
    if (auto status = writer.write_samples(pcm.samples); !status) return status.error();
    return writer.finish();
}

}  // namespace platform
