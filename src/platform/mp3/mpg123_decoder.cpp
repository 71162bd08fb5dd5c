// libmpg123 adapter of decode_mp3: the bytes are read through a reader over
// memory (so the decoder can find the stream's length and the encoder's
// gapless information), the output format is forced to signed 16-bit, and
// the library never prints.
#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/mp3/mp3_decoder.h"

namespace platform {
namespace {

// A view of the caller's bytes, not a copy. Position stays between 0 and data.size(), which keeps
// the subtraction in read_memory from wrapping.
struct MemoryReader {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

// Copies what is left when fewer than the requested bytes remain; at the end it returns 0, which
// the library takes as end of file.
ssize_t read_memory(void* handle, void* buffer, size_t bytes) {
    auto* reader = static_cast<MemoryReader*>(handle);
    std::size_t left = reader->data.size() - reader->position;
    std::size_t count = std::min(left, bytes);
    if (count > 0) std::memcpy(buffer, reader->data.data() + reader->position, count);
    reader->position += count;
    return static_cast<ssize_t>(count);
}

// Follows lseek: returns the new position, or -1 with the position unchanged. In 1000 bytes,
// SEEK_END with offset -128 moves to 872.
off_t seek_memory(void* handle, off_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(handle);
    long long base = 0;
    if (whence == SEEK_CUR) base = static_cast<long long>(reader->position);
    else if (whence == SEEK_END) base = static_cast<long long>(reader->data.size());
    else if (whence != SEEK_SET) return -1;
    long long target = base + static_cast<long long>(offset);
    // A target equal to the size is allowed; it is the end of the data, where the next read
    // returns 0.
    if (target < 0 || target > static_cast<long long>(reader->data.size())) return -1;
    reader->position = static_cast<std::size_t>(target);
    return static_cast<off_t>(target);
}

// Runs on every return path once the handle exists; the stream is closed before its handle is
// deleted.
struct HandleCloser {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

base::Error malformed(const std::string& reason) { return base::make_error(base::ErrorKind::Malformed, "MP3: " + reason); }

}  // namespace

// Opens the stream, lets the library find the first frame, fixes that format, then decodes chunk
// by chunk until the end, a limit or an error. A decoding error after some samples still returns
// those samples as a success.
base::Result<PcmAudio> decode_mp3(std::span<const std::uint8_t> data, const Mp3Limits& limits) {
    if (data.empty()) return malformed("no data");
    if (data.size() > limits.max_input_bytes) return base::make_error(base::ErrorKind::TooLarge, "MP3: file above the cap");
#if MPG123_API_VERSION < 46
    // Library versions in this branch need initialising before the first handle is made; call_once
    // keeps concurrent first calls down to one initialisation.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
#endif
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> handle(mpg123_new(nullptr, &error));
    if (!handle) return base::make_error(base::ErrorKind::Internal, "MP3: decoder not made");
    mpg123_handle* mh = handle.get();
    // ADD_FLAGS adds to the library's default flags, where setting them outright would drop the
    // defaults.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Outside data: no endless hunting for a sync word in a file that is not MP3.
    mpg123_param(mh, MPG123_RESYNC_LIMIT, 4096, 0.0);
    // Clears the accepted formats so that the loop can allow signed 16-bit alone at each supported
    // rate. Left in place, other encodings could be chosen, and the int16_t reading below would be
    // wrong.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    std::size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (std::size_t i = 0; i < rate_count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    MemoryReader reader{data, 0};
    // The callbacks must be installed before the open, which hands them &reader as their handle.
    // No cleanup callback is given because the reader is a local that owns nothing.
    if (mpg123_replace_reader_handle(mh, read_memory, seek_memory, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh, &reader) != MPG123_OK)
        return malformed("not opened");

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Asking for the format makes the library parse up to the first frame, so data without one
    // fails here.
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) return malformed("no decodable frame");
    if (rate <= 0 || (channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16)
        return malformed("format " + std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
    mpg123_format_none(mh);
    mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16);  // the same format to the end

    PcmAudio pcm;
    pcm.channels = channels;
    pcm.sample_rate = static_cast<int>(rate);
    // Counted in frames, and negative when unknown. It only sizes the reservation; a value above
    // the cap is ignored, so a false length in the file cannot force a huge allocation.
    off_t expected = mpg123_length(mh);
    if (expected > 0 && static_cast<std::size_t>(expected) <= limits.max_output_frames)
        pcm.samples.reserve(static_cast<std::size_t>(expected) * static_cast<std::size_t>(channels));

    // The cap is in frames but the vector holds single values: the default 86,400,000 frames allow
    // 172,800,000 values in stereo.
    const std::size_t max_samples = limits.max_output_frames * static_cast<std::size_t>(channels);
    std::vector<unsigned char> chunk(std::size_t{32} * 1024);
    for (;;) {
        std::size_t done = 0;
        int status = mpg123_read(mh, chunk.data(), chunk.size(), &done);
        // done is in bytes: a full chunk of 32768 holds 16384 values. They are appended before the
        // status is examined, because a read can deliver data together with a status other than
        // OK.
        std::size_t count = done / sizeof(std::int16_t);
        // Checked before the insert, so the vector never grows past the cap.
        if (pcm.samples.size() + count > max_samples)
            return base::make_error(base::ErrorKind::TooLarge, "MP3: decodes longer than the cap");
        const auto* samples = reinterpret_cast<const std::int16_t*>(chunk.data());
        pcm.samples.insert(pcm.samples.end(), samples, samples + count);
        if (status == MPG123_DONE) break;
        if (status == MPG123_NEW_FORMAT) {
            long new_rate = 0;
            int new_channels = 0;
            mpg123_getformat(mh, &new_rate, &new_channels, &encoding);
            // A format notice may repeat the format already in use, so only a real difference in
            // rate or channels is refused.
            if (new_rate != rate || new_channels != channels)
                return base::make_error(base::ErrorKind::Unsupported, "MP3: format changes inside the stream");
            continue;
        }
        if (status == MPG123_OK) continue;
        // A damaged tail ends the sound there; nothing decoded at all is a failure.
        if (pcm.samples.empty()) return malformed(mpg123_strerror(mh));
        break;
    }
    // Whole frames only.
    pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % static_cast<std::size_t>(channels));
    // Also catches a lone stereo value removed by the trim: 1 - 1 % 2 = 0.
    if (pcm.samples.empty()) return malformed("no samples");
    return pcm;
}

}  // namespace platform
