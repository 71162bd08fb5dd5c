// Inflating one zip entry's raw deflate data in a single call, into a buffer
// of exactly its declared size, and the zip checksum of a buffer. Meant for
// entries small enough to hold in memory twice; larger ones are streamed.
// libdeflate stays inside whole_inflater.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/result.h"

struct libdeflate_decompressor;

namespace platform {

// Entries up to this size, inflated and compressed alike, are inflated in one
// piece; larger ones are streamed. An extracting thread holds at most two
// buffers of it (story images fit; videos are streamed).
inline constexpr size_t kMaxWholeInflateBytes = size_t{8} << 20;

// A growable byte buffer whose new bytes are left uninitialised: it is
// filled right after it grows, so zeroing it first would be wasted work.
class ByteBuffer {
public:
    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    // Room for at least `size` bytes; the bytes already held are not kept.
    // Never null once reserved, even for none.
    void reserve(size_t size) {
        if (data_ != nullptr && size <= capacity_) return;
        capacity_ = std::max<size_t>(size, 1);
        data_.reset(new uint8_t[capacity_]);
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_ = 0;
};

class WholeInflater {
public:
    WholeInflater();
    ~WholeInflater();
    WholeInflater(const WholeInflater&) = delete;
    WholeInflater& operator=(const WholeInflater&) = delete;

    // Inflates the `size` bytes at `data` into `out` (given room for
    // `declared_size` bytes), never writing past it. Fails with Malformed when
    // the bytes are not a complete deflate stream ("is damaged"), would
    // unpack to more than `declared_size` ("unpacks to more than its declared
    // size") or to fewer ("unpacks to fewer bytes than declared"); the reason
    // is meant to follow the entry's name. The checksum is the caller's.
    // Io when the decompressor could not be allocated.
    base::Status inflate(const uint8_t* data, size_t size, size_t declared_size, ByteBuffer& out);

private:
    libdeflate_decompressor* decompressor_;
};

// The zip (and gzip) CRC-32 of `size` bytes, continuing from `crc` (0 to start).
uint32_t zip_crc32(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace platform
