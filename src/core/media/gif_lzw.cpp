// The GIF variant of LZW (variable code width from code size + 1 up to 12
// bits, least significant bit first) and the interlace row order.
//
// The table keeps no strings: every entry past the clear and end codes is a
// span of output already written (an entry is the previous sequence followed
// by the first index of the next one, and the two lie side by side in the
// output), so emitting a code is one copy from earlier output.
#include "core/media/gif_lzw.h"

#include <cstring>
#include <string>

#include "core/media/GifProtocol.h"

namespace GifPlayer {

namespace detail {

namespace {

// 12-bit codes: the table never holds more entries than that.
constexpr uint32_t kMaxTableEntries = 4096;
constexpr int kMaxCodeWidth = 12;

base::Status malformed(const std::string& reason) { return base::make_error(base::ErrorKind::Malformed, reason); }

}  // namespace

base::Status decode_lzw_into(const uint8_t* data, size_t size, int code_size, uint8_t* out, size_t length) {
    // The GIF range: index values must fit a byte, and below 2 the clear and
    // end codes would collide with the first grown width.
    if (code_size < 2 || code_size > 8)
        return malformed("GIF: LZW minimum code size " + std::to_string(code_size) + " is outside 2..8");
    if (size == 0) return base::Status::success();

    const uint32_t clear = 1u << code_size;
    const uint32_t end = clear + 1;
    uint32_t span_start[kMaxTableEntries];  // output offset of entry k (k > end)
    uint16_t span_length[kMaxTableEntries];
    uint32_t next = clear + 2;  // the next free entry
    int width = code_size + 1;

    const uint64_t total_bits = uint64_t{size} * 8;
    uint64_t consumed = 0;
    uint64_t bits = 0;  // unread bits, least significant first; zero above `have`
    int have = 0;
    size_t byte = 0;

    size_t n = 0;
    bool has_previous = false;
    size_t previous_start = 0;
    uint32_t previous_length = 0;

    while (consumed < total_bits) {
        while (have <= 56 && byte < size) {
            bits |= uint64_t{data[byte++]} << have;
            have += 8;
        }
        // Past the end of the data the missing bits read as 0.
        const uint32_t code = static_cast<uint32_t>(bits) & ((1u << width) - 1);
        if (have >= width) {
            bits >>= width;
            have -= width;
        } else {
            bits = 0;
            have = 0;
        }
        consumed += static_cast<uint64_t>(width);

        if (code == clear) {
            next = clear + 2;
            width = code_size + 1;
            has_previous = false;
            continue;
        }
        if (code == end) break;

        const size_t start = n;
        uint32_t length_of_code = 0;
        if (code < clear) {
            // Decoding stops once `length` is reached, so only an image of
            // no pixels meets this.
            if (n == length)
                return malformed("GIF: LZW data holds more indexes than the image's " + std::to_string(length));
            out[n] = static_cast<uint8_t>(code);
            length_of_code = 1;
        } else if (code < next) {
            length_of_code = span_length[code];
            if (length_of_code > length - n)
                return malformed("GIF: LZW data holds more indexes than the image's " + std::to_string(length));
            std::memcpy(out + n, out + span_start[code], length_of_code);
        } else if (!has_previous) {
            // A code with nothing to build on right after a clear is skipped.
            continue;
        } else if (code == next) {
            // The sequence being defined by this very code: previous + its first.
            length_of_code = previous_length + 1;
            if (length_of_code > length - n)
                return malformed("GIF: LZW data holds more indexes than the image's " + std::to_string(length));
            std::memcpy(out + n, out + previous_start, previous_length);
            out[n + previous_length] = out[previous_start];
        } else {
            return malformed("GIF: LZW code " + std::to_string(code) + " is beyond the next free entry " +
                             std::to_string(next));
        }
        n += length_of_code;
        if (n == length) break;

        // A full table stays as it is until the encoder sends a clear code
        // (a "deferred clear"); codes go on at 12 bits against it.
        if (has_previous && next < kMaxTableEntries) {
            span_start[next] = static_cast<uint32_t>(previous_start);
            span_length[next] = static_cast<uint16_t>(previous_length + 1);
            ++next;
            if (next == (1u << width) && width < kMaxCodeWidth) ++width;
        }
        has_previous = true;
        previous_start = start;
        previous_length = length_of_code;
    }
    return base::Status::success();
}

void deinterlace_into(const uint8_t* in, uint8_t* out, size_t width, size_t height) {
    struct Pass {
        size_t first;
        size_t step;
    };
    static constexpr Pass kPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    size_t source_row = 0;
    for (const Pass& pass : kPasses)
        for (size_t row = pass.first; row < height; row += pass.step)
            std::memcpy(out + row * width, in + (source_row++) * width, width);
}

}  // namespace detail

base::Result<std::vector<uint8_t>> GifProtocol::GetLzwDecodedBytes(const uint8_t* bytes, size_t size,
                                                                   int lzwCodeSize, size_t length) {
    std::vector<uint8_t> out(length, 0);
    if (base::Status s = detail::decode_lzw_into(bytes, size, lzwCodeSize, out.data(), length); !s) return s.error();
    return out;
}

std::vector<std::vector<uint8_t>> GifProtocol::InitLzwDictionary(int power) {
    std::vector<std::vector<uint8_t>> table;
    if (power < 2 || power > 8) return table;
    const int entries = (1 << power) + 2;
    table.reserve(static_cast<size_t>(entries));
    for (int k = 0; k < entries; ++k) table.push_back({static_cast<uint8_t>(k)});
    return table;
}

int GifProtocol::ToInt(const uint8_t* bits, size_t size, uint64_t start, int length) {
    int value = 0;
    for (int i = 0; i < length && i < 24; ++i) {
        const uint64_t bit = start + static_cast<uint64_t>(i);
        const uint64_t byte = bit / 8;
        if (byte >= size) break;
        if ((bits[byte] >> (bit % 8)) & 1) value |= 1 << i;
    }
    return value;
}

std::vector<uint8_t> GifProtocol::GetInterlaceDecodedIndexs(const std::vector<uint8_t>& indexes, int width) {
    if (width <= 0) return indexes;
    const size_t w = static_cast<size_t>(width);
    const size_t height = indexes.size() / w;
    std::vector<uint8_t> out(indexes);  // a short last row stays where it is
    detail::deinterlace_into(indexes.data(), out.data(), w, height);
    return out;
}

}  // namespace GifPlayer
