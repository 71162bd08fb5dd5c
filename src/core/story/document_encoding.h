// Which encoding a story document's first bytes show, and the conversion of
// a document in another encoding to UTF-8 (through the C library's iconv).
// It parses nothing: the declaration is the tokenizer's to read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace story_xml {

struct DetectedEncoding {
    enum class Family { Utf8, Utf16, Ucs4, Unsupported };
    Family family = Family::Utf8;
    const char* iconv_name = nullptr;  // what to convert from; null for UTF-8
    size_t bom_bytes = 0;              // a byte-order mark to drop before the text
};

// From the first four bytes (fewer only when the document is shorter): a
// byte-order mark, or the "<?xml" of a document in UTF-16 or UCS-4 without
// one. Anything else is UTF-8 until its declaration says otherwise.
DetectedEncoding detect_encoding(std::string_view first_bytes);

// `bytes` in the encoding named `from`, as UTF-8. An encoding the C library
// does not know, and bytes that are not valid in it, are Malformed.
base::Result<std::string> convert_to_utf8(std::string_view bytes, const char* from);

}  // namespace story_xml
