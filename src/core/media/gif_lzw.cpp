// The GIF variant of LZW (variable code width from code size + 1 up to 12
// bits, least significant bit first) and the interlace row order.
//
// The table keeps no strings: every entry past the clear and end codes is a
// span of output already written (an entry is the previous sequence followed
// by the first index of the next one, and the two lie side by side in the
// output), so emitting a code is one copy from earlier output.
#include "core/media/gif_lzw.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "core/media/GifProtocol.h"

namespace GifPlayer {

namespace detail {

namespace {

// 12-bit codes: the table never holds more entries than that.
constexpr uint32_t kMaxTableEntries = 4096;
constexpr int kMaxCodeWidth = 12;

// Every index value, followed by room for an 8-byte copy of the last one.
constexpr auto kIdentity = [] {
    std::array<uint8_t, 256 + 8> table{};
    for (size_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    return table;
}();

inline uint64_t le64(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return word;
    else return __builtin_bswap64(word);
}

base::Status malformed(const std::string& reason) { return base::make_error(base::ErrorKind::Malformed, reason); }

// Copies `count` bytes from earlier output to `target` in 8-byte steps. The
// source ends at or before `target`, so the bytes still to be read are never
// ones this copy has written; the overshoot lands in later output or the
// slack, which later codes (or the final zero fill) overwrite.
inline void copy_sequence(uint8_t* target, const uint8_t* source, uint32_t count) {
    for (uint32_t i = 0; i < count; i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, source + i, 8);
        std::memcpy(target + i, &chunk, 8);
    }
}

}  // namespace

base::Status decode_lzw_into(const uint8_t* data, size_t size, int code_size, uint8_t* out, size_t length) {
    // The GIF range: index values must fit a byte, and below 2 the clear and
    // end codes would collide with the first grown width.
    if (code_size < 2 || code_size > 8)
        return malformed("GIF: LZW minimum code size " + std::to_string(code_size) + " is outside 2..8");
    if (size == 0) {
        std::memset(out, 0, length);
        return base::Status::success();
    }

    const uint32_t clear = 1u << code_size;
    const uint32_t end = clear + 1;
    // Entry k: where its sequence can be copied from and how long it is. The
    // one-index entries point into kIdentity, the grown ones into earlier
    // output, so every code is emitted by the same copy.
    const uint8_t* span[kMaxTableEntries];
    uint16_t span_length[kMaxTableEntries];
    for (uint32_t k = 0; k < clear; ++k) {
        span[k] = kIdentity.data() + k;
        span_length[k] = 1;
    }
    uint32_t next = clear + 2;  // the next free entry
    int width = code_size + 1;

    const uint64_t total_bits = uint64_t{size} * 8;
    uint64_t consumed = 0;
    uint64_t bits = 0;  // unread bits, least significant first; zero above `have`
    int have = 0;
    size_t byte = 0;

    size_t n = 0;
    bool has_previous = false;
    const uint8_t* previous = out;
    uint32_t previous_length = 0;

    while (consumed < total_bits) {
        if (have < kMaxCodeWidth) {
            if (byte + 8 <= size) {
                // Whole bytes that fit beside the bits still held.
                uint64_t word;
                std::memcpy(&word, data + byte, 8);
                word = le64(word);
                const int take = (63 - have) / 8;
                bits |= (word & ((uint64_t{1} << (take * 8)) - 1)) << have;
                byte += static_cast<size_t>(take);
                have += take * 8;
            } else {
                while (have <= 56 && byte < size) {
                    bits |= uint64_t{data[byte++]} << have;
                    have += 8;
                }
            }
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

        if (code - clear <= end - clear) {  // the clear or the end code
            if (code == end) break;
            next = clear + 2;
            width = code_size + 1;
            has_previous = false;
            continue;
        }

        uint8_t* target = out + n;
        uint32_t length_of_code = 0;
        if (code < next) [[likely]] {
            length_of_code = span_length[code];
            if (length_of_code > length - n)
                return malformed("GIF: LZW data holds more indexes than the image's " + std::to_string(length));
            copy_sequence(target, span[code], length_of_code);
        } else if (!has_previous) {
            // A code with nothing to build on right after a clear is skipped.
            continue;
        } else if (code == next) {
            // The sequence being defined by this very code: previous + its first.
            length_of_code = previous_length + 1;
            if (length_of_code > length - n)
                return malformed("GIF: LZW data holds more indexes than the image's " + std::to_string(length));
            copy_sequence(target, previous, previous_length);
            target[previous_length] = previous[0];
        } else {
            return malformed("GIF: LZW code " + std::to_string(code) + " is beyond the next free entry " +
                             std::to_string(next));
        }
        n += length_of_code;
        if (n == length) break;

        // A full table stays as it is until the encoder sends a clear code
        // (a "deferred clear"); codes go on at 12 bits against it.
        if (has_previous && next < kMaxTableEntries) {
            span[next] = previous;
            span_length[next] = static_cast<uint16_t>(previous_length + 1);
            ++next;
            if (next == (1u << width) && width < kMaxCodeWidth) ++width;
        }
        has_previous = true;
        previous = target;
        previous_length = length_of_code;
    }
    std::memset(out + n, 0, length - n);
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
    std::vector<uint8_t> out(length + detail::kLzwSlack, 0);
    if (base::Status s = detail::decode_lzw_into(bytes, size, lzwCodeSize, out.data(), length); !s) return s.error();
    out.resize(length);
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
