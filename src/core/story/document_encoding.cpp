// Encoding detection by the byte patterns XML documents start with, and
// conversion to UTF-8 in one pass over the whole document.
#include "core/story/document_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace story_xml {

DetectedEncoding detect_encoding(std::string_view first_bytes) {
    using Family = DetectedEncoding::Family;
    auto is = [&](std::string_view pattern) {
        return first_bytes.size() >= pattern.size() && std::memcmp(first_bytes.data(), pattern.data(), pattern.size()) == 0;
    };
    using namespace std::string_view_literals;
    if (is("\xEF\xBB\xBF"sv)) return {Family::Utf8, nullptr, 3};
    if (is("\x00\x00\x00\x3C"sv)) return {Family::Ucs4, "UCS-4BE", 0};
    if (is("\x3C\x00\x00\x00"sv)) return {Family::Ucs4, "UCS-4LE", 0};
    // Byte orders 2143 and 3412, and EBCDIC: nothing writes stories in them.
    if (is("\x00\x00\x3C\x00"sv) || is("\x00\x3C\x00\x00"sv) || is("\x4C\x6F\xA7\x94"sv))
        return {Family::Unsupported, nullptr, 0};
    if (is("\xFE\xFF"sv)) return {Family::Utf16, "UTF-16BE", 2};
    if (is("\xFF\xFE"sv)) return {Family::Utf16, "UTF-16LE", 2};
    if (is("\x00\x3C\x00\x3F"sv)) return {Family::Utf16, "UTF-16BE", 0};
    if (is("\x3C\x00\x3F\x00"sv)) return {Family::Utf16, "UTF-16LE", 0};
    return {};
}

base::Result<std::string> convert_to_utf8(std::string_view bytes, const char* from) {
    iconv_t converter = iconv_open("UTF-8", from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return base::make_error(base::ErrorKind::Malformed, std::string("unsupported encoding ") + from);
    // UTF-8 takes at most three bytes for each two of UTF-16 and each one of
    // an 8-bit encoding; the output grows if an encoding needs more.
    std::string out(bytes.size() * 3 / 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    size_t written = 0;
    bool failed = false;
    while (in_left > 0) {
        char* to = out.data() + written;
        size_t room = out.size() - written;
        const size_t result = iconv(converter, &in, &in_left, &to, &room);
        written = out.size() - room;
        if (result != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        failed = true;  // EILSEQ: invalid bytes; EINVAL: a character cut off at the end
        break;
    }
    iconv_close(converter);
    if (failed)
        return base::make_error(base::ErrorKind::Malformed,
                                std::string("the document's bytes are not valid ") + from + " at byte " +
                                    std::to_string(bytes.size() - in_left));
    out.resize(written);
    return out;
}

}  // namespace story_xml
