// The story document tokenizer. Text is scanned sixteen bytes at a time for
// the few bytes that need a closer look (markup, references, line ends,
// "]]>", control and non-ASCII characters); everything else passes to the
// sink as views into the caller's bytes, without a copy.
#include "core/story/xml_tokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/text.h"
#include "core/story/record_filler.h"

namespace story_xml {
namespace {

// bind() and start_tag() compare against this name. The xml prefix resolves to it without being
// declared, and no other prefix may take it.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// ASCII classes of the name and blank productions; bytes from 0x80 are
// decoded and judged by code point.
enum : uint8_t { kBlank = 1, kNameStart = 2, kNameChar = 4 };

// Built at compile time and indexed by the raw byte. ':' and the bytes from 0x80 keep class 0, so
// code scanning names must test for both itself. Name starts also carry kNameChar, which lets a
// loop over the rest of a name use a single test.
constexpr auto kClasses = [] {
    std::array<uint8_t, 256> table{};
    for (int c : {' ', '\t', '\n', '\r'}) table[static_cast<size_t>(c)] = kBlank;
    for (int c = 'a'; c <= 'z'; ++c) table[static_cast<size_t>(c)] = kNameStart | kNameChar;
    for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<size_t>(c)] = kNameStart | kNameChar;
    table['_'] = kNameStart | kNameChar;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = kNameChar;
    table['.'] = kNameChar;
    table['-'] = kNameChar;
    return table;
}();

bool is_blank(char c) { return kClasses[static_cast<uint8_t>(c)] & kBlank; }

// Answers for code points from 0x80 only: an ASCII letter gives false here, so kClasses must be
// asked first for bytes below 0x80. The gaps matter; for example U+00D7 and U+00F7 fall between
// the first ranges and cannot start a name.
bool is_name_start(uint32_t c) {
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Adds the marks that may follow a first character but not start a name. Like is_name_start, it
// leaves ASCII digits, '.' and '-' to kClasses.
bool is_name_char(uint32_t c) {
    return is_name_start(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A character the document may hold (references included).
bool is_xml_char(uint32_t c) {
    // Leaves out the other control characters, the surrogates, U+FFFE and U+FFFF. A character
    // reference is held to the same set, so writing &#0; does not get a zero byte through.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Truncated means that the bytes so far agree with a valid sequence but `end` came first, so a
// caller with more input to come may wait. Invalid cannot be mended by more bytes.
enum class Decoded : uint8_t { Ok, Truncated, Invalid };

// One UTF-8 sequence at p (its first byte from 0x80): shortest form only,
// no surrogates, nothing above U+10FFFF.
Decoded decode_utf8(const char* p, const char* end, uint32_t& code, size_t& length) {
    // p must be before end, as the first byte is read unchecked. `code` and `length` count only
    // when the answer is Ok. Example: E2 82 AC starts with code 0x02, becomes 0x82 after the
    // second byte and 0x20AC after the third.
    const auto b0 = static_cast<uint8_t>(p[0]);
    // These bounds apply to the second byte alone. E0 needs at least A0 and F0 at least 90, or the
    // character would have a shorter form; ED stops at 9F, before the surrogates; F4 stops at 8F,
    // which ends at U+10FFFF. The first bytes C0 and C1 could only begin overlong forms and fall
    // to Invalid.
    uint8_t low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        code = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        code = b0 & 0x0F;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        code = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return Decoded::Invalid;
    }
    for (size_t i = 1; i < length; ++i) {
        if (p + i >= end) return Decoded::Truncated;
        const auto b = static_cast<uint8_t>(p[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return Decoded::Invalid;
        code = (code << 6) | (b & 0x3F);
    }
    return Decoded::Ok;
}

std::string hex_code(uint32_t code) {
    char text[16];
    // Pads to four digits, so 0x1 becomes U+0001. A 32-bit value has at most eight digits, which
    // with "U+" and the terminator makes 11 characters and fits the buffer.
    std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

// The first byte of text that needs a look: '<', '&', ']', or below 0x20
// (controls and line ends), or from 0x80 (the signed compare takes both).
const char* find_text_special(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), bracket = _mm_set1_epi8(']');
    const __m128i space = _mm_set1_epi8(0x20);
    // A block is loaded only while sixteen bytes remain, so the load does not read past `end`. The
    // load is unaligned because p may stand anywhere in the caller's buffer.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, bracket), _mm_cmplt_epi8(v, space)));
        const int mask = _mm_movemask_epi8(hit);
        // Bit i of the mask stands for byte i, so the count of trailing zeros is the offset of the
        // earliest hit. The test for zero is needed because __builtin_ctz has no defined result
        // for 0.
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    // Takes the last bytes, fewer than sixteen, or the whole range where SSE2 is not available.
    // Its condition must name the same bytes as the vector test, or the result would depend on
    // where a block happens to end.
    for (; p < end; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c == '<' || c == '&' || c == ']' || c < 0x20 || c >= 0x80) return p;
    }
    return end;
}

// The first byte below 0x20 or from 0x80, for runs that only need their
// characters checked (attribute values, comments, CDATA, PIs).
const char* find_char_special(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    // The same scan as in find_text_special with only the signed compare. '<', '&' and ']' do not
    // stop it, so callers that care about those must look for them separately.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_cmplt_epi8(v, space));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c < 0x20 || c >= 0x80) return p;
    }
    return end;
}

// Where `needle` starts in [p, end), or null.
const char* find(const char* p, const char* end, std::string_view needle) {
    while (p < end) {
        const auto* hit = static_cast<const char*>(std::memchr(p, needle[0], static_cast<size_t>(end - p)));
        if (!hit) return nullptr;
        // Later hits would lie even closer to the end, so the search can stop here. Null therefore
        // also covers a needle cut by the end of the buffer, which is why callers answer it with
        // NeedMore. The needle must not be empty.
        if (static_cast<size_t>(end - hit) < needle.size()) return nullptr;
        if (std::memcmp(hit, needle.data(), needle.size()) == 0) return hit;
        p = hit + 1;
    }
    return nullptr;
}

// A namespace name must be a URI reference: ASCII letters, digits and the
// URI punctuation, '%' only before two hexadecimal digits.
bool is_uri_reference(std::string_view uri) {
    if (!uri.empty() && uri[0] == ':') return false;  // a scheme cannot be empty
    // Only the characters are judged, not how the parts of a URI fit together. An empty name
    // passes, which xmlns="" needs to undo a default namespace; control and non-ASCII characters
    // do not.
    constexpr std::string_view kPunctuation = "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = 0; i < uri.size(); ++i) {
        const char c = uri[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kPunctuation.find(c) != std::string_view::npos)
            continue;
        // The bound makes sure both digits exist before they are read. In "a%20b" the '%' is at 1
        // and 1 + 2 is below 5, so i moves to 3 and the loop goes on with 'b' at 4; "a%2" is
        // refused.
        if (c == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// Counts line feeds only. CR-LF counts once through its LF, while a CR on its own is invisible
// here and is tallied in lone_crs_ by the code that turns it into a line end.
int64_t count_lines(const char* p, const char* end) {
    int64_t lines = 0;
    while (p < end) {
        const auto* hit = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!hit) break;
        ++lines;
        p = hit + 1;
    }
    return lines;
}

// The length is compared first so that memcmp stays inside the buffer. A prefix cut by the end
// gives false; could_start tells that case apart.
bool starts_with(const char* p, const char* end, std::string_view prefix) {
    return static_cast<size_t>(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// True when [p, end) could still grow into `prefix`.
bool could_start(const char* p, const char* end, std::string_view prefix) {
    // Strictly shorter input only: "<!-" could still become "<!--", but the complete "<!--" gives
    // false. Callers therefore ask starts_with as well. An empty range gives true.
    const size_t have = static_cast<size_t>(end - p);
    return have < prefix.size() && std::memcmp(p, prefix.data(), have) == 0;
}

}  // namespace

// Turns a position in the current buffer into a line of the whole document: lines of earlier
// buffers, lone CRs, line feeds before `at`, plus one. With 10 lines consumed before and 2 line
// feeds ahead of `at`, the line is 13. It must run before finish() adds this buffer's lines to
// lines_before_, or they would count twice.
template <class Sink>
void XmlTokenizer<Sink>::stop_at(const char* at) {
    stop_line_ = static_cast<int>(std::min<int64_t>(lines_before_ + lone_crs_ + count_lines(base_, at) + 1, INT32_MAX));
}

// Reports to the sink and returns Stop, so that a caller can leave with "return fail_at(...)".
// Positions must point into the buffer of the current run, as the line is counted from base_.
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::fail_at(const char* at, std::string reason) {
    stop_at(at);
    sink_.fail(base::make_error(base::ErrorKind::Malformed, "malformed XML: " + std::move(reason)));
    return Step::Stop;
}

// For documents that pass a cap rather than break the syntax: the error has its own kind and does
// not carry the "malformed XML" prefix.
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::too_large(const char* at, std::string reason) {
    stop_at(at);
    sink_.fail(base::make_error(base::ErrorKind::TooLarge, std::move(reason)));
    return Step::Stop;
}

// Works on one buffer and reports in `consumed` how much of it is finished. After More, the next
// call must begin with the unconsumed bytes, followed by new ones, since a cut token is read again
// from its start. `last` says that nothing follows, which turns a cut token into an error. Phase,
// open elements and namespace bindings carry over between calls.
template <class Sink>
typename XmlTokenizer<Sink>::Status XmlTokenizer<Sink>::run(std::string_view data, bool last, size_t& consumed) {
    base_ = data.data();
    last_ = last;
    data_end_ = data.data() + data.size();
    const char* p = data.data();
    const char* const end = p + data.size();
    const char* token = p;  // the start of the token being read
    Step step = Step::Ok;
    // Every return goes through here. Only lines before `token` are added, because the bytes from
    // there on come again: if a tag starts at byte 80 of 100 and is cut, consumed is 80 and the
    // lines of the last 20 bytes are counted next time.
    auto finish = [&](Status status) {
        consumed = static_cast<size_t>(token - data.data());
        lines_before_ += count_lines(data.data(), token);
        return status;
    };

    if (phase_ == Phase::Start) {
        // Six bytes are needed to tell the XML declaration from a processing instruction whose
        // target merely begins with "xml". With fewer, and all of them matching so far, nothing is
        // consumed and the phase stays Start.
        if (!last && data.size() < 6 && could_start(p, end, "<?xml ")) return finish(Status::More);
        phase_ = Phase::Prolog;
        if (starts_with(p, end, "<?xml") && p + 5 < end && is_blank(p[5])) {
            step = declaration(p, end);
            if (step == Step::NeedMore) {
                // Back to Start, so that the next call tries the declaration again. Left in
                // Prolog, the same bytes would be read as a processing instruction and refused for
                // their target.
                phase_ = Phase::Start;
                return finish(Status::More);
            }
            if (step == Step::Stop) return finish(Status::Stopped);
            // The declaration itself is consumed, so the bytes left over are those still in the
            // declared encoding. The phase is already Prolog, and a further call would go on after
            // the declaration.
            if (!declared_encoding_.empty()) {
                token = p;
                return finish(Status::Reencode);
            }
        }
    }

    // Each pass handles one markup token or one stretch of text. The token readers move p only
    // once they have succeeded, so `token` stays a valid place to resume from.
    while (p < end) {
        token = p;
        if (phase_ != Phase::Content) {
            // Outside the root only blanks, comments and PIs; one root.
            while (p < end && is_blank(*p)) ++p;
            // Set again after the blanks, so that they count as consumed and a cut tag resumes at
            // its '<'.
            token = p;
            if (p == end) break;
            if (*p != '<') {
                step = fail_at(p, phase_ == Phase::Prolog ? "text before the root element"
                                                          : "content after the root element");
            } else if (p + 1 == end) {
                step = Step::NeedMore;
            } else if (p[1] == '?') {
                step = processing_instruction(p, end);
            } else if (p[1] == '!') {
                if (starts_with(p, end, "<!--")) {
                    step = comment(p, end);
                } else if (could_start(p, end, "<!--") || could_start(p, end, "<!DOCTYPE")) {
                    // "<!" or "<!D" at the end of a buffer does not yet show which markup it is.
                    // Waiting is right while more bytes come; at the end of the document it is an
                    // error.
                    step = last ? fail_at(p, "unfinished markup at the end of the document") : Step::NeedMore;
                } else if (phase_ == Phase::Prolog && starts_with(p, end, "<!DOCTYPE")) {
                    // Refused as soon as the keyword is seen, without reading the declaration.
                    // With no DTD there are no declared entities, which is why reference() knows
                    // only the predefined five. The error is made here rather than in fail_at
                    // because its wording has no "malformed XML" prefix.
                    stop_at(p);
                    sink_.fail(base::make_error(base::ErrorKind::Malformed, "a story document must not carry a DOCTYPE"));
                    step = Step::Stop;
                } else {
                    step = fail_at(p, phase_ == Phase::Prolog ? "invalid markup before the root element"
                                                              : "content after the root element");
                }
            } else if (phase_ == Phase::Epilog) {
                step = fail_at(p, "content after the root element");
            } else {
                // In the prolog, '<' followed by something other than '?' or '!' must open the
                // root. A stray end tag comes here too and fails on its name, as '/' cannot start
                // one.
                step = start_tag(p, end);
            }
        } else {
            step = content(p, end);
        }
        if (step == Step::NeedMore) {
            // Text before the cut has gone to the sink; markup starts again whole.
            token = p;
            if (last) {
                // The failure comes before finish(), which moves the line base that stop_at relies
                // on.
                fail_at(token, "the document ends inside markup or a reference");
                return finish(Status::Stopped);
            }
            return finish(Status::More);
        }
        if (step == Step::Stop) return finish(Status::Stopped);
    }
    // The whole buffer was read without a cut. If it was the last one, the phase decides: Content
    // means an element is still open, Prolog means that no root was found, and only Epilog is a
    // complete document.
    token = p;
    if (last) {
        if (phase_ == Phase::Content) {
            fail_at(p, "the document ends inside an element");
            return finish(Status::Stopped);
        }
        if (phase_ != Phase::Epilog) {
            fail_at(p, "the document has no root element");
            return finish(Status::Stopped);
        }
        return finish(Status::Done);
    }
    return finish(Status::More);
}

// Inside the root: one piece of text or one markup token.
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::content(const char*& p, const char* end) {
    // p must be before end. A cut inside markup gives NeedMore even for the last buffer; run()
    // turns that into the error, so the readers need not do so themselves.
    if (*p != '<') return text_run(p, end);
    if (p + 1 == end) return Step::NeedMore;
    switch (p[1]) {
        case '/':
            return end_tag(p, end);
        case '?':
            return processing_instruction(p, end);
        case '!':
            if (starts_with(p, end, "<!--")) return comment(p, end);
            if (starts_with(p, end, "<![CDATA[")) return cdata(p, end);
            // Reached with "<!", "<!-" or a part of "<![CDATA[" at the end of the buffer. Anything
            // else after "<!" can no longer become valid content.
            if (could_start(p, end, "<!--") || could_start(p, end, "<![CDATA[")) return Step::NeedMore;
            return fail_at(p, "invalid markup \"<!\" in content");
        default:
            return start_tag(p, end);
    }
}

// Text up to the next markup: runs without references or line ends go to
// the sink as they stand; a reference or CR-LF goes as its own small piece.
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::text_run(const char*& p, const char* end) {
    // `run` is the start of the bytes not yet handed to the sink, while p is where the search goes
    // on. An exit flushes up to the stop and sets p there, so that text is neither lost nor sent
    // twice when the next buffer starts at p. The sink may thus get one text in several pieces.
    const char* run = p;
    auto flush = [&](const char* to) {
        if (to > run) sink_.characters(std::string_view(run, static_cast<size_t>(to - run)));
    };
    while (true) {
        const char* at = find_text_special(p, end);
        if (at == end) {
            flush(end);
            p = end;
            return Step::Ok;
        }
        const auto c = static_cast<uint8_t>(*at);
        if (c == '<') {
            flush(at);
            p = at;
            return Step::Ok;
        }
        // Allowed as they are, so they stay inside the current run and cost no extra call to the
        // sink.
        if (c == '\n' || c == '\t') {
            p = at + 1;
            continue;
        }
        if (c == ']') {
            // "]" or "]]" at the cut may be the start of "]]>", which text must not hold. Only
            // those bytes wait: for "]]]" at the end of a buffer the first ']' passes as text, and
            // the other two are held back until the next byte is known.
            if (end - at < 3 && !last_ && could_start(at, end, "]]>")) {
                flush(at);
                p = at;
                return Step::NeedMore;
            }
            if (starts_with(at, end, "]]>")) {
                flush(at);
                return fail_at(at, "\"]]>\" in text");
            }
            p = at + 1;
            continue;
        }
        if (c == '&') {
            flush(at);
            // p goes to the '&' before the call, because reference() leaves it there when the
            // reference is cut. The text before it is already flushed, so only the reference is
            // read again.
            p = at;
            scratch_.clear();
            const Step step = reference(p, end, &scratch_);
            if (step != Step::Ok) return step;
            sink_.characters(scratch_);
            run = p;
            continue;
        }
        if (c == '\r') {
            // CR-LF and a lone CR are both one line end, LF.
            flush(at);
            // The LF of a CR-LF may be the first byte of the next buffer. Sending a line end now
            // would make two of one.
            if (at + 1 == end && !last_) {
                p = at;
                return Step::NeedMore;
            }
            sink_.characters("\n");
            // The LF of a pair is skipped because the line end has already been sent. A lone CR is
            // tallied, as count_lines sees only line feeds.
            p = at + 1;
            if (p < end && *p == '\n')
                ++p;
            else
                ++lone_crs_;
            run = p;
            continue;
        }
        if (c < 0x20) {
            flush(at);
            return fail_at(at, "character " + hex_code(c) + " is not allowed in text");
        }
        uint32_t code = 0;
        size_t length = 0;
        const Decoded decoded = decode_utf8(at, end, code, length);
        // A character cut by the buffer waits whole, which holds back at most three bytes. In the
        // last buffer the same cut falls through to the UTF-8 error.
        if (decoded == Decoded::Truncated && !last_) {
            flush(at);
            p = at;
            return Step::NeedMore;
        }
        if (decoded != Decoded::Ok) {
            flush(at);
            return fail_at(at, "the text is not valid UTF-8");
        }
        // The decoder has already refused surrogates and values beyond the range, so only U+FFFE
        // and U+FFFF can fail here.
        if (!is_xml_char(code)) {
            flush(at);
            return fail_at(at, "character " + hex_code(code) + " is not allowed");
        }
        p = at + length;
    }
}

// A reference at p ('&'): one of the five predefined entities or a
// character reference, decoded onto `out` (when given).
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::reference(const char*& p, const char* end, std::string* out) {
    // p moves only on success. `end` is either the end of the buffer or, for attribute values, the
    // closing quote; in that second case NeedMore means that the reference was not finished inside
    // the value.
    const char* at = p;
    const char* q = p + 1;
    if (q == end) return Step::NeedMore;
    if (*q == '#') {
        ++q;
        if (q == end) return Step::NeedMore;
        // Only a small 'x' marks hexadecimal. In "&#X41;" the 'X' is no digit, so no digits are
        // found and the reference is refused.
        const bool hex = *q == 'x';
        if (hex) ++q;
        uint64_t code = 0;
        const char* digits = q;
        for (; q < end; ++q) {
            const char c = *q;
            int value;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            else
                break;
            // "&#x41;" gives 4, then 4 * 16 + 1 = 65, the letter A. Holding the value at 0x110000
            // lets a reference have any number of digits, and leading zeros do no harm.
            code = code * (hex ? 16 : 10) + static_cast<uint64_t>(value);
            if (code > 0x10FFFF) code = 0x110000;  // stays out of range, never wraps
        }
        if (q == end) return Step::NeedMore;
        if (*q != ';' || q == digits) return fail_at(at, "invalid character reference");
        // The range must be checked before the value is narrowed to 32 bits and asked about as a
        // character.
        if (code > 0x10FFFF) return fail_at(at, "character reference out of range");
        if (!is_xml_char(static_cast<uint32_t>(code)))
            return fail_at(at, "character reference to " + hex_code(static_cast<uint32_t>(code)) + ", which is not allowed");
        if (out) base::append_utf8(*out, static_cast<uint32_t>(code));
        p = q + 1;
        return Step::Ok;
    }
    const char* name_start = q;
    size_t colon = std::string_view::npos;
    if (const Step step = name(q, end, false, &colon); step != Step::Ok) return step;
    if (q == name_start) return fail_at(at, "a reference without a name");
    // name() answers NeedMore by itself when input may still follow; this takes the case where it
    // may not and the name runs up to `end`.
    if (q == end) return Step::NeedMore;
    if (*q != ';') return fail_at(at, "a reference without its ';'");
    const std::string_view entity(name_start, static_cast<size_t>(q - name_start));
    char decoded;
    if (entity == "lt")
        decoded = '<';
    else if (entity == "gt")
        decoded = '>';
    else if (entity == "amp")
        decoded = '&';
    else if (entity == "quot")
        decoded = '"';
    else if (entity == "apos")
        decoded = '\'';
    else
        return fail_at(at, "entity '" + std::string(entity) + "' is not defined");
    // The decoded character is not scanned again, so "&amp;lt;" gives the text "&lt;" and not a
    // '<'.
    if (out) *out += decoded;
    p = q + 1;
    return Step::Ok;
}

// A Name at p. With `qualified`, it must also be a QName (at most one colon,
// not at either end): its colon's offset goes to `colon`.
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::name(const char*& p, const char* end, bool qualified,
                                                           size_t* colon) {
    const char* start = p;
    const char* q = p;
    *colon = std::string_view::npos;
    // Noted instead of refused at once, because an unqualified name may hold such colons and the
    // error message wants the whole name.
    bool bad_qname = false;
    // Nearly every name is plain ASCII without a prefix: one tight loop.
    if (q < end && (kClasses[static_cast<uint8_t>(*q)] & kNameStart)) {
        ++q;
        while (q < end && (kClasses[static_cast<uint8_t>(*q)] & kNameChar)) ++q;
        // The fast way out needs to see the byte that ends the name. At the end of the buffer, at
        // a colon or at a non-ASCII byte, the loop below goes on from q; what was scanned so far
        // is plain ASCII without a colon, so nothing has to be repeated.
        if (q < end && *q != ':' && static_cast<uint8_t>(*q) < 0x80) {
            p = q;
            return Step::Ok;
        }
    }
    while (q < end) {
        const auto c = static_cast<uint8_t>(*q);
        const bool first = q == start;
        // A QName's local part is a name of its own: it starts as one.
        const bool after_colon = *colon != std::string_view::npos && static_cast<size_t>(q - start) == *colon + 1;
        if (c < 0x80) {
            if (c == ':') {
                // In "a:b:c" the first colon is stored as 1 and the second, at 3, finds one
                // already there, which makes the name bad. A colon in first place is bad as well.
                if (*colon != std::string_view::npos || first) bad_qname = true;
                *colon = static_cast<size_t>(q - start);
                ++q;
                continue;
            }
            if (!(kClasses[c] & (first ? kNameStart : kNameChar))) break;
            if (after_colon && !(kClasses[c] & kNameStart)) bad_qname = true;
            ++q;
            continue;
        }
        uint32_t code = 0;
        size_t length = 0;
        const Decoded decoded = decode_utf8(q, end, code, length);
        if (decoded == Decoded::Truncated) {
            // The cut character may still belong to the name. If nothing can follow, the name ends
            // before it and the caller trips over the leftover bytes.
            if (more_may_follow(end)) return Step::NeedMore;
            break;
        }
        if (decoded != Decoded::Ok || !(first ? is_name_start(code) : is_name_char(code))) break;
        if (after_colon && !is_name_start(code)) bad_qname = true;
        q += length;
    }
    // A name that touches the end of the buffer may continue in the next one; accepting it here
    // could split one name into two.
    if (q == end && more_may_follow(end)) return Step::NeedMore;
    if (q == start) return Step::Ok;  // no name: the caller sees p unmoved and says what was expected
    // Catches a colon in last place: "a:" has its colon at 1 and a length of 2.
    if (*colon != std::string_view::npos && *colon + 1 == static_cast<size_t>(q - start)) bad_qname = true;
    if (qualified && bad_qname)
        return fail_at(start, "'" + std::string(start, static_cast<size_t>(q - start)) + "' is not a qualified name");
    if (!qualified) *colon = std::string_view::npos;
    p = q;
    return Step::Ok;
}

// Checks a range known to be complete and sends nothing to the sink. The range ends at an ASCII
// delimiter, so a sequence cut off at `to` is invalid UTF-8 and not something to wait for. `what`
// names the place in the error.
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::check_chars(const char* from, const char* to, const char* what) {
    const char* p = from;
    while (true) {
        p = find_char_special(p, to);
        if (p == to) return Step::Ok;
        const auto c = static_cast<uint8_t>(*p);
        if (c < 0x80) {
            if (c != '\t' && c != '\n' && c != '\r')
                return fail_at(p, "character " + hex_code(c) + " is not allowed in " + what);
            ++p;
            continue;
        }
        uint32_t code = 0;
        size_t length = 0;
        if (decode_utf8(p, to, code, length) != Decoded::Ok) return fail_at(p, std::string(what) + " is not valid UTF-8");
        if (!is_xml_char(code)) return fail_at(p, "character " + hex_code(code) + " is not allowed in " + what);
        p += length;
    }
}

// A quoted attribute value at p: no '<', references well-formed, characters
// allowed. `decoded` (when given) takes the value with references decoded.
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::attribute_value(const char*& p, const char* end,
                                                                      std::string* decoded) {
    if (p == end) return Step::NeedMore;
    const char quote = *p;
    if (quote != '"' && quote != '\'') return fail_at(p, "an attribute value must be quoted");
    // The closing quote is found first, so a value is judged only when it is whole. Until then the
    // tag waits, and a '<' inside an unfinished value is not reported yet.
    const auto* close = static_cast<const char*>(std::memchr(p + 1, quote, static_cast<size_t>(end - p - 1)));
    if (!close) return Step::NeedMore;
    const char* q = p + 1;
    while (q < close) {
        const char* special = q;
        while (special < close && *special != '<' && *special != '&') ++special;
        if (const Step step = check_chars(q, special, "an attribute value"); step != Step::Ok) return step;
        if (decoded) decoded->append(q, static_cast<size_t>(special - q));
        if (special == close) break;
        if (*special == '<') return fail_at(special, "'<' in an attribute value");
        q = special;
        // The bound is the closing quote, so a reference that runs into it can never be completed
        // by more input. Passing NeedMore on would make the tokenizer wait for bytes that cannot
        // help.
        if (const Step step = reference(q, close, decoded); step != Step::Ok)
            return step == Step::NeedMore ? fail_at(special, "a reference without its ';'") : step;
    }
    p = close + 1;
    return Step::Ok;
}

// binding_scopes_ holds, for each prefix in scope, a stack of indexes into bindings_, the
// innermost last. Null means not declared, while an empty string is a default namespace undone by
// xmlns="". The pointer goes stale when bindings_ changes, so start_tag asks only after it has
// bound all of a tag's declarations.
template <class Sink>
const std::string* XmlTokenizer<Sink>::lookup(std::string_view prefix) const {
    if (bindings_.empty()) return nullptr;
    const auto found = binding_scopes_.find(std::string(prefix));
    return found == binding_scopes_.end() ? nullptr : &bindings_[found->second.back()].uri;
}

// Drops the newest bindings until `count` are left. Going backwards keeps both structures in step,
// as the last binding is the top of its prefix's stack. Empty stacks are erased because lookup()
// takes back() without a test.
template <class Sink>
void XmlTokenizer<Sink>::unbind_to(size_t count) {
    while (bindings_.size() > count) {
        const auto scope = binding_scopes_.find(bindings_.back().prefix);
        scope->second.pop_back();
        if (scope->second.empty()) binding_scopes_.erase(scope);
        bindings_.pop_back();
    }
}

// An xmlns or xmlns:p attribute: binds the prefix for the element and its
// content, by the namespace rules (no empty prefixed namespace, the xml and
// xmlns prefixes and names kept to their own).
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::bind(std::string_view qname, size_t colon, std::string&& uri,
                                                           const char* at) {
    // A plain xmlns gets the empty prefix, under which lookup("") later finds the default
    // namespace. For "xmlns:p" the colon is at 5 and the prefix is "p".
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(colon + 1);
    if (prefix == "xmlns") return fail_at(at, "the xmlns prefix cannot be bound");
    if (prefix == "xml") {
        if (uri != kXmlNamespace) return fail_at(at, "the xml prefix is bound to another namespace");
        // Accepted but not stored: start_tag resolves the xml prefix from a constant, so a binding
        // would only use up a place.
        return Step::Ok;
    }
    if (uri == kXmlNamespace || uri == kXmlnsNamespace)
        return fail_at(at, "the namespace " + uri + " cannot be bound to a prefix of its own");
    if (!prefix.empty() && uri.empty()) return fail_at(at, "xmlns:" + std::string(prefix) + " binds an empty namespace");
    // This also keeps line feeds out of namespace names, which the combined key in start_tag
    // depends on.
    if (!is_uri_reference(uri)) return fail_at(at, "the namespace '" + uri + "' is not a valid URI");
    if (bindings_.size() >= kMaxBindings) return too_large(at, "more than " + std::to_string(kMaxBindings) +
                                                                  " namespace declarations in scope");
    // The index is taken before the push below, so it is the one the new binding will get. The two
    // lines must stay in this order.
    binding_scopes_[std::string(prefix)].push_back(static_cast<uint32_t>(bindings_.size()));
    bindings_.push_back(Binding{std::string(prefix), std::move(uri)});
    return Step::Ok;
}

// The sink hears of the element only after the whole tag is read and its prefixes are resolved. Up
// to that point a cut or an error can be undone completely, which makes it possible to read a cut
// tag again from its '<'.
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::start_tag(const char*& p, const char* end) {
    const char* at = p;
    const char* q = p + 1;
    size_t colon = 0;
    if (const Step step = name(q, end, true, &colon); step != Step::Ok) return step;
    if (q == p + 1) return fail_at(at, "invalid element name");
    const std::string_view qname(p + 1, static_cast<size_t>(q - p - 1));
    // The number of bindings outside this element. undo() goes back to it on failure, and an open
    // element keeps it for its end tag.
    const size_t bindings_before = bindings_.size();
    attributes_.clear();
    std::unique_ptr<std::unordered_set<std::string_view>> many_names;  // made for a tag of many attributes only
    bool empty = false;
    // The argument is built before the bindings are dropped, so an error message may still quote a
    // namespace from them. Without the undo, a cut tag would bind its declarations a second time
    // when it is read again.
    auto undo = [&](Step step) {
        unbind_to(bindings_before);
        return step;
    };
    while (true) {
        const char* blank = q;
        while (q < end && is_blank(*q)) ++q;
        if (q == end) return undo(Step::NeedMore);
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 == end) return undo(Step::NeedMore);
            if (q[1] != '>') return undo(fail_at(q, "'/' not followed by '>' in a tag"));
            q += 2;
            empty = true;
            break;
        }
        // No blank was skipped, as in a="1"b="2". The test comes after those for '>' and '/',
        // which need no blank before them.
        if (q == blank) return undo(fail_at(q, "attributes must be separated by blanks"));
        const char* attribute_at = q;
        size_t attribute_colon = 0;
        if (const Step step = name(q, end, true, &attribute_colon); step != Step::Ok) return undo(step);
        if (q == attribute_at) return undo(fail_at(attribute_at, "invalid attribute name"));
        const std::string_view attribute(attribute_at, static_cast<size_t>(q - attribute_at));
        while (q < end && is_blank(*q)) ++q;
        if (q == end) return undo(Step::NeedMore);
        if (*q != '=') return undo(fail_at(q, "an attribute without '='"));
        ++q;
        while (q < end && is_blank(*q)) ++q;
        const bool declares = attribute == "xmlns" || (attribute_colon == 5 && attribute.substr(0, 5) == "xmlns");
        std::string uri;
        // Only namespace declarations keep their value. Others are checked for form and dropped:
        // the sink is given no attributes.
        if (const Step step = attribute_value(q, end, declares ? &uri : nullptr); step != Step::Ok) return undo(step);
        // A hostile tag may carry any number of attributes: past a few, the
        // names go into a set, so that the check does not grow as their square.
        bool repeated = false;
        // Small tags compare against the list. The first attribute past the limit copies the
        // earlier names into the set, and from then on a failed insert is the sign of a repeat.
        // The names are views into the buffer, so neither container may be used beyond this call.
        if (attributes_.size() < kFewAttributes) {
            for (const Attribute& other : attributes_) repeated = repeated || other.qname == attribute;
        } else {
            if (!many_names) {
                many_names = std::make_unique<std::unordered_set<std::string_view>>();
                for (const Attribute& other : attributes_) many_names->insert(other.qname);
            }
            repeated = !many_names->insert(attribute).second;
        }
        if (repeated) return undo(fail_at(attribute_at, "attribute " + std::string(attribute) + " appears twice"));
        if (attributes_.size() >= kMaxAttributes)
            return undo(too_large(attribute_at, "a tag with more than " + std::to_string(kMaxAttributes) + " attributes"));
        attributes_.push_back(Attribute{attribute, attribute_colon, declares});
        if (declares)
            if (const Step step = bind(attribute, attribute == "xmlns" ? std::string_view::npos : 5, std::move(uri), attribute_at);
                step != Step::Ok)
                return undo(step);
    }

    // Prefixes resolve against this element's own declarations too.
    const std::string* uri = nullptr;
    std::string_view local = qname;
    if (colon != std::string_view::npos) {
        const std::string_view prefix = qname.substr(0, colon);
        local = qname.substr(colon + 1);
        static const std::string xml_uri(kXmlNamespace);
        // An undeclared prefix and one without a namespace both count as an error. The constant is
        // a std::string so that it can share a pointer type with the result of lookup().
        uri = prefix == "xml" ? &xml_uri : lookup(prefix);
        if (!uri || uri->empty())
            return undo(fail_at(at, "namespace prefix " + std::string(prefix) + " of <" + std::string(qname) + "> is not declared"));
        if (prefix == "xmlns") return undo(fail_at(at, "an element cannot have the xmlns prefix"));
    } else if (!bindings_.empty()) {
        // The default namespace applies to elements without a prefix. It does not apply to
        // attributes, which is why the loop below skips those without one.
        uri = lookup("");
    }
    // Prefixed attributes: declared prefixes, and no two of one name in one
    // namespace through two prefixes.
    std::vector<std::pair<const std::string*, std::string_view>> namespaced;  // namespace, local name
    std::unique_ptr<std::unordered_set<std::string>> many_namespaced;          // namespace LF local name
    for (const Attribute& attribute : attributes_) {
        if (attribute.declares || attribute.colon == std::string_view::npos) continue;
        const std::string_view prefix = attribute.qname.substr(0, attribute.colon);
        const std::string_view attribute_local = attribute.qname.substr(attribute.colon + 1);
        static const std::string xml_uri(kXmlNamespace);
        const std::string* attribute_uri = prefix == "xml" ? &xml_uri : lookup(prefix);
        if (!attribute_uri || attribute_uri->empty())
            return undo(fail_at(at, "namespace prefix " + std::string(prefix) + " of attribute " +
                                        std::string(attribute.qname) + " is not declared"));
        bool repeated = false;
        // With a and b both bound to the same namespace, a:x and b:x have different written names
        // and pass the first check; here they compare equal. The list gives way to a set past the
        // same limit as above.
        if (namespaced.size() < kFewAttributes) {
            for (const auto& [other_uri, other_local] : namespaced)
                repeated = repeated || (other_local == attribute_local && *other_uri == *attribute_uri);
            namespaced.emplace_back(attribute_uri, attribute_local);
        } else {
            // A namespace name holds no control character, so LF separates the two.
            auto key = [](const std::string& uri, std::string_view local) { return uri + '\n' + std::string(local); };
            if (!many_namespaced) {
                many_namespaced = std::make_unique<std::unordered_set<std::string>>();
                for (const auto& [other_uri, other_local] : namespaced) many_namespaced->insert(key(*other_uri, other_local));
            }
            repeated = !many_namespaced->insert(key(*attribute_uri, attribute_local)).second;
        }
        if (repeated)
            return undo(fail_at(at, "attribute " + std::string(attribute_local) + " of namespace " + *attribute_uri +
                                        " appears twice"));
    }

    // After xmlns="" the lookup finds a binding with an empty name, and the element is in no
    // namespace.
    const bool in_namespace = uri != nullptr && !uri->empty();
    const bool root = phase_ != Phase::Content;
    // When the sink refuses, only the line is recorded; no error is made here.
    if (!sink_.start_element(local, in_namespace)) {
        stop_at(at);
        return undo(Step::Stop);
    }
    if (root) phase_ = Phase::Content;
    // An empty element begins and ends in one step and is not put on open_. An empty root
    // therefore finds open_ empty and goes straight from Content to Epilog.
    if (empty) {
        unbind_to(bindings_before);
        if (!sink_.end_element()) {
            stop_at(at);
            return Step::Stop;
        }
        if (open_.empty()) phase_ = Phase::Epilog;
    } else {
        // names_ holds the names of the open elements end to end: with "story" and "scene" open
        // they start at 0 and 5. The name is copied because later buffers replace this one, and an
        // offset is kept because the string may move as it grows. The offset has to be read before
        // the append.
        open_.push_back(Open{static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(qname.size()),
                             static_cast<uint32_t>(bindings_before)});
        names_.append(qname);
    }
    p = q;
    return Step::Ok;
}

template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::end_tag(const char*& p, const char* end) {
    const char* at = p;
    const char* q = p + 2;
    // run() leaves Content when the last element closes, so this guards the call to back() below.
    if (open_.empty()) return fail_at(at, "an end tag without its start tag");
    const Open& top = open_.back();
    // A view into names_, and `top` a reference into open_: both must be done with before names_
    // is shortened and the entry popped further down.
    const std::string_view expected(names_.data() + top.name_at, top.name_size);
    // The name and one byte after it are needed to decide. could_start covers a shorter rest and
    // the memcmp a rest of exactly the name's length. With "story" open, "</sto" waits and "</stx"
    // fails at once.
    if (static_cast<size_t>(end - q) < expected.size() + 1) {
        if (could_start(q, end, expected) || std::memcmp(q, expected.data(), static_cast<size_t>(end - q)) == 0)
            return Step::NeedMore;
        return fail_at(at, "</" + std::string(expected) + "> expected");
    }
    if (std::memcmp(q, expected.data(), expected.size()) != 0) return fail_at(at, "</" + std::string(expected) + "> expected");
    q += expected.size();
    // The name must end here, or "</storyline" would match an open "story". The length check above
    // guarantees that this byte exists.
    if (kClasses[static_cast<uint8_t>(*q)] & kNameChar || *q == ':' || static_cast<uint8_t>(*q) >= 0x80)
        return fail_at(at, "</" + std::string(expected) + "> expected");
    while (q < end && is_blank(*q)) ++q;
    if (q == end) return Step::NeedMore;
    if (*q != '>') return fail_at(q, "'>' expected at the end of </" + std::string(expected) + ">");
    // The bindings return to what they were outside the element, then its name and entry go. The
    // sink is told after that, and the last end tag leaves only comments, processing instructions
    // and blanks to come.
    unbind_to(top.bindings);
    names_.resize(top.name_at);
    open_.pop_back();
    if (!sink_.end_element()) {
        stop_at(at);
        return Step::Stop;
    }
    if (open_.empty()) phase_ = Phase::Epilog;
    p = q + 1;
    return Step::Ok;
}

template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::comment(const char*& p, const char* end) {
    // The search starts behind the opening, so the dashes of "<!-->" do not also close it.
    const char* body = p + 4;
    const char* dashes = find(body, end, "--");
    // The byte after the dashes decides between the end and an error, so it must be there. Since
    // the first "--" has to be the end, a comment closed with "--->" is refused.
    if (!dashes || dashes + 2 == end) return Step::NeedMore;
    if (dashes[2] != '>') return fail_at(dashes, "\"--\" inside a comment");
    if (const Step step = check_chars(body, dashes, "a comment"); step != Step::Ok) return step;
    p = dashes + 3;
    return Step::Ok;
}

template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::cdata(const char*& p, const char* end) {
    const char* body = p + 9;
    const char* close = find(body, end, "]]>");
    // The whole section must be in the buffer before any of it is sent, unlike text, which goes
    // out up to the cut. A section read again after a cut has therefore given the sink nothing
    // yet.
    if (!close) return Step::NeedMore;
    if (const Step step = check_chars(body, close, "a CDATA section"); step != Step::Ok) return step;
    // Line ends become LF here as in text.
    const char* run = body;
    // '<' and '&' pass through as plain characters. No CR can be waiting for an LF in a later
    // buffer here, as the section is complete; one right before "]]>" is a line end of its own.
    while (const auto* cr = static_cast<const char*>(std::memchr(run, '\r', static_cast<size_t>(close - run)))) {
        if (cr > run) sink_.characters(std::string_view(run, static_cast<size_t>(cr - run)));
        sink_.characters("\n");
        run = cr + 1;
        if (run < close && *run == '\n')
            ++run;
        else
            ++lone_crs_;
    }
    if (close > run) sink_.characters(std::string_view(run, static_cast<size_t>(close - run)));
    p = close + 3;
    return Step::Ok;
}

template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::processing_instruction(const char*& p, const char* end) {
    const char* at = p;
    const char* q = p + 2;
    size_t colon = 0;
    if (const Step step = name(q, end, false, &colon); step != Step::Ok) return step;
    if (q == p + 2) return fail_at(at, "a processing instruction without a target");
    const std::string_view target(p + 2, static_cast<size_t>(q - p - 2));
    // name() was called unqualified and has cleared its colon, so the target is searched again
    // here.
    if (target.find(':') != std::string_view::npos) return fail_at(at, "colons are not allowed in a processing instruction's target");
    // run() handles the declaration before its loop, so one that arrives here stands somewhere
    // else, even if only a blank or a comment precedes it.
    if (target == "xml") return fail_at(at, "the XML declaration is only allowed at the start of the document");
    // Setting bit 0x20 makes the letters small, which catches "XML" or "Xml". A longer target such
    // as "xml-stylesheet" is allowed.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
        return fail_at(at, "reserved processing instruction target " + std::string(target));
    const char* close = find(q, end, "?>");
    if (!close) return Step::NeedMore;
    // "<?t?>" has nothing after the target and passes; otherwise the data must be set off by a
    // blank. The content is then checked but not passed to the sink.
    if (close != q && !is_blank(*q)) return fail_at(q, "a blank must follow a processing instruction's target");
    if (const Step step = check_chars(q, close, "a processing instruction"); step != Step::Ok) return step;
    p = close + 2;
    return Step::Ok;
}

// The XML declaration at the very start: version 1.x, then optionally the
// encoding and standalone, in that order. A declared encoding other than
// UTF-8 is kept in declared_encoding_ for the caller to convert from.
template <class Sink>
typename XmlTokenizer<Sink>::Step XmlTokenizer<Sink>::declaration(const char*& p, const char* end) {
    const char* at = p;
    const char* close = find(p, end, "?>");
    // `close` bounds all reading below, so a quote left open cannot run on into the document.
    if (!close) return last_ ? fail_at(at, "an unfinished XML declaration") : Step::NeedMore;
    const char* q = p + 5;
    // Reads one name="value" pair and moves q past it. When the name is absent, q goes back to
    // before the blanks, so that the next optional part still finds the blank it requires.
    auto pseudo_attribute = [&](std::string_view expected, std::string_view& value) -> int {
        // 1: read, 0: absent, -1: malformed
        const char* blank = q;
        while (q < close && is_blank(*q)) ++q;
        if (!starts_with(q, close, expected)) {
            q = blank;
            return 0;
        }
        if (q == blank) return -1;
        q += expected.size();
        while (q < close && is_blank(*q)) ++q;
        if (q == close || *q != '=') return -1;
        ++q;
        while (q < close && is_blank(*q)) ++q;
        if (q == close || (*q != '"' && *q != '\'')) return -1;
        const char quote = *q++;
        const char* value_start = q;
        while (q < close && *q != quote) ++q;
        if (q == close) return -1;
        value = std::string_view(value_start, static_cast<size_t>(q - value_start));
        ++q;
        return 1;
    };
    std::string_view version, encoding, standalone;
    // Absent and malformed are the same failure for the version, as it is the one part that is
    // required.
    if (pseudo_attribute("version", version) != 1) return fail_at(at, "the XML declaration must start with its version");
    const bool version_ok = version.size() >= 2 && version.substr(0, 2) == "1." &&
                            std::all_of(version.begin() + 2, version.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!version_ok) return fail_at(at, "unsupported XML version '" + std::string(version) + "'");
    const int has_encoding = pseudo_attribute("encoding", encoding);
    if (has_encoding < 0) return fail_at(at, "a malformed encoding in the XML declaration");
    if (has_encoding == 1) {
        const bool name_ok = !encoding.empty() &&
                             ((encoding[0] | 0x20) >= 'a' && (encoding[0] | 0x20) <= 'z') &&
                             std::all_of(encoding.begin(), encoding.end(), [](char c) {
                                 return (kClasses[static_cast<uint8_t>(c)] & kNameChar) && c != ':';
                             });
        if (!name_ok) return fail_at(at, "invalid encoding name '" + std::string(encoding) + "'");
    }
    // The parts are asked for in a fixed order, so an encoding written after standalone is not
    // recognised and is left for the check of unexpected text below.
    const int has_standalone = pseudo_attribute("standalone", standalone);
    if (has_standalone < 0 || (has_standalone == 1 && standalone != "yes" && standalone != "no"))
        return fail_at(at, "standalone must be 'yes' or 'no'");
    while (q < close && is_blank(*q)) ++q;
    if (q != close) return fail_at(q, "unexpected text in the XML declaration");
    p = close + 2;
    // With Source::Declared the name is neither compared with the bytes nor stored, so a
    // declaration does not ask for a conversion here.
    if (has_encoding == 1 && source_ != Source::Declared) {
        std::string lower(encoding);
        // Only ASCII capitals are changed, so the comparison does not depend on the locale.
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        auto starts = [&](std::string_view prefix) { return lower.rfind(prefix, 0) == 0; };
        const bool utf8 = lower == "utf-8" || lower == "utf8";
        const bool utf16 = starts("utf-16") || starts("utf16") || lower == "ucs-2" || lower == "iso-10646-ucs-2";
        const bool ucs4 = starts("ucs-4") || starts("ucs4") || starts("utf-32") || starts("utf32") ||
                          lower == "iso-10646-ucs-4";
        // A UTF-8 declaration on a document whose first bytes are UTF-16 or
        // UCS-4 is taken as a slip of the writer, as the bytes are unambiguous.
        const bool matches = utf8 || (source_ == Source::Utf16 && utf16) || (source_ == Source::Ucs4 && ucs4);
        // Fails when wide bytes carry some other name, or when byte-sized text claims a wide
        // encoding. On a Utf8 source, "ISO-8859-1" is stored for conversion while "UTF-16" is
        // refused; on a Utf16 source, "UTF-8" passes as a match.
        if (!matches && (source_ != Source::Utf8 || utf16 || ucs4))
            return fail_at(at, "the document is declared " + std::string(encoding) + " but is not in that encoding");
        if (!matches) declared_encoding_ = std::string(encoding);
    }
    return Step::Ok;
}

// The member templates are defined in this source file, so another sink type needs its own
// instantiation here or its users will not link.
template class XmlTokenizer<RecordFiller>;

}  // namespace story_xml
