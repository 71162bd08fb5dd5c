// The one reader every GIF block is parsed through: it never passes the end
// of the bytes, and running out is a Malformed error naming what was being
// read and where. Decoding internals; not part of the decoder's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/result.h"

namespace GifPlayer::detail {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t position() const { return position_; }
    const uint8_t* data() const { return data_; }
    size_t remaining() const { return size_ - position_; }
    bool at_end() const { return position_ >= size_; }

    // The byte at the position, without consuming it; only when !at_end().
    uint8_t peek() const { return data_[position_]; }
    // The byte `offset` after the position; only after a need() that covers it.
    uint8_t peek_at(size_t offset) const { return data_[position_ + offset]; }
    // Ok when `count` more bytes are there; the error names `what`.
    base::Status need(size_t count, const char* what) const {
        if (count <= remaining()) return base::Status::success();
        return base::make_error(base::ErrorKind::Malformed, std::string("GIF: the bytes end inside the ") + what +
                                                                " at offset " + std::to_string(position_));
    }
    // Unchecked reads, each after a need() that covers it.
    uint8_t u8() { return data_[position_++]; }
    uint16_t u16() {
        const uint16_t value = static_cast<uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
        position_ += 2;
        return value;
    }
    std::string ascii(size_t count) {
        std::string text(reinterpret_cast<const char*>(data_ + position_), count);
        position_ += count;
        return text;
    }
    const uint8_t* take(size_t count) {
        const uint8_t* start = data_ + position_;
        position_ += count;
        return start;
    }
    void skip(size_t count) { position_ += count; }

    // A sub-block chain up to its zero length byte, each block handed to
    // `on_block(length, bytes)`. A length that runs past the end, or a chain
    // without its terminator, is Malformed.
    template <typename OnBlock>
    base::Status sub_blocks(const char* what, OnBlock&& on_block) {
        for (;;) {
            if (base::Status s = need(1, what); !s) return s;
            const uint8_t length = u8();
            if (length == 0) return base::Status::success();
            if (base::Status s = need(length, what); !s) return s;
            on_block(length, take(length));
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Copies the data of a sub-block chain that sub_blocks() has already checked
// (it starts at `chain` and ends at its zero length byte) to `out`.
inline void join_sub_blocks(const uint8_t* chain, uint8_t* out) {
    for (uint8_t length = *chain++; length != 0; length = *chain++) {
        std::memcpy(out, chain, length);
        out += length;
        chain += length;
    }
}

}  // namespace GifPlayer::detail
