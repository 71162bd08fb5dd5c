// Test-side GIF writer: a plain LZW encoder (clearing a full table at once,
// or deferring the clear and going on against the full table) and a builder
// of whole files block by block, so each test spells out the file it reads.
// The tests' own fixtures; the product never writes GIFs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace gif_test {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

enum class FullTable { Clear, Defer };

// LSB-first bit packing, as GIF wants it.
class BitWriter {
public:
    void put(uint32_t code, int width) {
        pending_ |= uint64_t{code} << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(pending_));
            pending_ >>= 8;
            count_ -= 8;
        }
    }
    std::vector<uint8_t> take() {
        if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(pending_));
        pending_ = 0;
        count_ = 0;
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    uint64_t pending_ = 0;
    int count_ = 0;
};

// Encodes `indexes` (each below 2^code_size) with a clear code first and the
// end code last. The code width grows as the decoder's does: once the
// entries it will have made reach 2^width. The table is a flat child array
// stamped with a generation, so a clear costs nothing and benchmark-sized
// images encode quickly.
inline std::vector<uint8_t> lzw_encode(const std::vector<uint8_t>& indexes, int code_size,
                                       FullTable full = FullTable::Clear) {
    const uint32_t clear = 1u << code_size;
    const uint32_t end = clear + 1;
    BitWriter out;
    std::vector<uint16_t> child(size_t{4096} * 256);
    std::vector<uint32_t> stamp(size_t{4096} * 256, 0);
    uint32_t generation = 1;
    uint32_t next = clear + 2;
    int width = code_size + 1;
    auto emit = [&](uint32_t code) {
        out.put(code, width);
        if (next >= (1u << width) && width < 12) ++width;
    };
    out.put(clear, width);
    if (indexes.empty()) {
        out.put(end, width);
        return out.take();
    }
    uint32_t prefix = indexes[0];
    for (size_t i = 1; i < indexes.size(); ++i) {
        const uint8_t k = indexes[i];
        const size_t slot = size_t{prefix} * 256 + k;
        if (stamp[slot] == generation) {
            prefix = child[slot];
            continue;
        }
        emit(prefix);
        if (next < 4096) {
            stamp[slot] = generation;
            child[slot] = static_cast<uint16_t>(next++);
        } else if (full == FullTable::Clear) {
            out.put(clear, width);
            ++generation;
            next = clear + 2;
            width = code_size + 1;
        }
        prefix = k;
    }
    emit(prefix);
    out.put(end, width);
    return out.take();
}

// Rows of a display-order image in the order an interlaced file stores them.
inline std::vector<uint8_t> interlace_rows(const std::vector<uint8_t>& indexes, int width, int height) {
    std::vector<uint8_t> out;
    out.reserve(indexes.size());
    const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& pass : passes)
        for (int row = pass[0]; row < height; row += pass[1])
            out.insert(out.end(), indexes.begin() + row * width, indexes.begin() + (row + 1) * width);
    return out;
}

struct ImageOptions {
    std::vector<Rgb> local_table;  // empty: none
    bool interlace = false;
    int code_size = 0;  // 0: the smallest that fits the table (at least 2)
    FullTable full = FullTable::Clear;
};

class GifBuilder {
public:
    // A table of `colors` entries padded to a power of two; empty: no table.
    GifBuilder(uint16_t width, uint16_t height, std::vector<Rgb> colors = {}, uint8_t background = 0,
               const char* version = "89a") {
        bytes_ = {'G', 'I', 'F', static_cast<uint8_t>(version[0]), static_cast<uint8_t>(version[1]),
                  static_cast<uint8_t>(version[2])};
        u16(width);
        u16(height);
        const int bits = table_bits(colors.size());
        bytes_.push_back(static_cast<uint8_t>((colors.empty() ? 0 : 0x80) | 0x70 | (bits - 1)));
        bytes_.push_back(background);
        bytes_.push_back(0);
        global_bits_ = colors.empty() ? 0 : bits;
        table(colors, bits);
    }

    // A graphic control extension.
    GifBuilder& control(int disposal, uint16_t delay, std::optional<uint8_t> transparent = std::nullopt) {
        bytes_.insert(bytes_.end(), {0x21, 0xF9, 0x04});
        bytes_.push_back(static_cast<uint8_t>((disposal & 7) << 2 | (transparent ? 1 : 0)));
        u16(delay);
        bytes_.push_back(transparent.value_or(0));
        bytes_.push_back(0);
        return *this;
    }

    // An image of display-order indexes.
    GifBuilder& image(uint16_t left, uint16_t top, uint16_t width, uint16_t height, const std::vector<uint8_t>& indexes,
                      const ImageOptions& options = {}) {
        bytes_.push_back(0x2C);
        u16(left);
        u16(top);
        u16(width);
        u16(height);
        const int local_bits = options.local_table.empty() ? 0 : table_bits(options.local_table.size());
        bytes_.push_back(static_cast<uint8_t>((local_bits ? 0x80 | (local_bits - 1) : 0) |
                                              (options.interlace ? 0x40 : 0)));
        table(options.local_table, local_bits);
        int code_size = options.code_size;
        if (code_size == 0) code_size = std::max(2, local_bits ? local_bits : global_bits_);
        bytes_.push_back(static_cast<uint8_t>(code_size));
        const std::vector<uint8_t> stored = options.interlace ? interlace_rows(indexes, width, height) : indexes;
        data(lzw_encode(stored, code_size, options.full));
        return *this;
    }

    // Raw data sub-blocks of at most 255 bytes, then the terminator.
    GifBuilder& data(const std::vector<uint8_t>& payload) {
        for (size_t at = 0; at < payload.size(); at += 255) {
            const size_t length = std::min<size_t>(255, payload.size() - at);
            bytes_.push_back(static_cast<uint8_t>(length));
            bytes_.insert(bytes_.end(), payload.begin() + static_cast<long>(at),
                          payload.begin() + static_cast<long>(at + length));
        }
        bytes_.push_back(0);
        return *this;
    }

    GifBuilder& raw(std::initializer_list<uint8_t> more) {
        bytes_.insert(bytes_.end(), more);
        return *this;
    }
    GifBuilder& trailer() { return raw({0x3B}); }
    std::vector<uint8_t> bytes() const { return bytes_; }

private:
    static int table_bits(size_t colors) {
        int bits = 1;
        while ((size_t{1} << bits) < colors) ++bits;
        return bits;
    }
    void table(const std::vector<Rgb>& colors, int bits) {
        if (colors.empty()) return;
        for (size_t i = 0; i < (size_t{1} << bits); ++i) {
            const Rgb c = i < colors.size() ? colors[i] : Rgb{};
            bytes_.insert(bytes_.end(), {c.r, c.g, c.b});
        }
    }
    void u16(uint16_t value) {
        bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(value >> 8));
    }

    std::vector<uint8_t> bytes_;
    int global_bits_ = 0;
};

}  // namespace gif_test
