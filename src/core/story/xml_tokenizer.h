// A strict, streaming XML tokenizer for story documents: it checks
// well-formedness and namespaces and hands element starts, element ends and
// decoded text straight to a sink. It reads UTF-8 only (document_encoding
// converts other encodings first) and knows no DTD: a DOCTYPE is refused, so
// no entity beyond the five predefined ones and character references exists.
// Attributes are checked and then dropped; it builds no tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"

namespace story_xml {

// What the tokenizer calls, in document order:
//   bool start_element(std::string_view local_name, bool in_namespace);
//   bool end_element();
//   void characters(std::string_view text);   // one piece of decoded text
//   void fail(base::Error error);              // a well-formedness error
// A false return stops the tokenizer; the sink then holds its own reason.
template <class Sink>
class XmlTokenizer {
public:
    enum class Status : uint8_t {
        More,      // every complete token taken; call again with what follows
        Done,      // the end of the input, well-formed so far (the sink decides on completeness)
        Stopped,   // a well-formedness error (reported to the sink) or the sink said stop
        Reencode,  // the declaration names an 8-bit encoding other than UTF-8: convert
                   // from it, then read with a new tokenizer (Source::Declared)
    };

    // Where the UTF-8 bytes came from, against which the declared encoding
    // is checked: the document's own bytes, converted from UTF-16 or UCS-4
    // (found from the first bytes), or converted from what the declaration
    // names (which then needs no check).
    enum class Source : uint8_t { Utf8, Utf16, Ucs4, Declared };

    explicit XmlTokenizer(Sink& sink, Source source = Source::Utf8) : sink_(sink), source_(source) {}

    // Takes the complete tokens at the start of `data` and sets `consumed` to
    // their length; the caller keeps the rest and passes it again, followed
    // by more bytes. `last`: nothing follows `data`.
    Status run(std::string_view data, bool last, size_t& consumed);

    // The line (from 1) where the tokenizer stopped.
    int stop_line() const { return stop_line_; }
    // With Status::Reencode: the encoding the declaration names.
    const std::string& declared_encoding() const { return declared_encoding_; }

private:
    enum class Step : uint8_t { Ok, NeedMore, Stop };
    enum class Phase : uint8_t { Start, Prolog, Content, Epilog };

    struct Open {
        uint32_t name_at;    // in names_
        uint32_t name_size;
        uint32_t bindings;   // bindings_.size() before this element's own
    };
    struct Binding {
        std::string prefix;  // "" for the default namespace
        std::string uri;     // "" undeclares the default namespace
    };
    struct Attribute {
        std::string_view qname;
        size_t colon;   // npos without a prefix
        bool declares;  // xmlns or xmlns:p, which is in no namespace of its own
    };

    // The line of `at` (LF, CR-LF and a lone CR in text each end one) becomes stop_line_.
    void stop_at(const char* at);
    Step fail_at(const char* at, std::string reason);
    Step too_large(const char* at, std::string reason);  // a bound below passed: TooLarge
    Step content(const char*& p, const char* end);
    Step text_run(const char*& p, const char* end);
    Step reference(const char*& p, const char* end, std::string* out);
    Step start_tag(const char*& p, const char* end);
    Step end_tag(const char*& p, const char* end);
    Step comment(const char*& p, const char* end);
    Step cdata(const char*& p, const char* end);
    Step processing_instruction(const char*& p, const char* end);
    Step declaration(const char*& p, const char* end);
    Step name(const char*& p, const char* end, bool qualified, size_t* colon);
    Step check_chars(const char* from, const char* to, const char* what);
    Step attribute_value(const char*& p, const char* end, std::string* decoded);
    Step bind(std::string_view qname, size_t colon, std::string&& uri, const char* at);
    const std::string* lookup(std::string_view prefix) const;  // the innermost binding, or null
    void unbind_to(size_t count);                               // ends the bindings from `count` on
    // Whether bytes after `end` may still come: only at the end of the
    // current data (not of an attribute value), and only before the last run.
    bool more_may_follow(const char* end) const { return !last_ && end == data_end_; }

    Sink& sink_;
    Source source_;
    bool last_ = false;
    Phase phase_ = Phase::Start;
    const char* base_ = nullptr;  // the start of the current run's data
    const char* data_end_ = nullptr;
    int64_t lines_before_ = 0;    // LFs before base_
    int64_t lone_crs_ = 0;        // CRs without an LF that ended lines in text and CDATA so far
    int stop_line_ = 0;
    std::string declared_encoding_;

    std::vector<Open> open_;
    std::string names_;
    // Attributes checked against each other one by one, up to this many.
    static constexpr size_t kFewAttributes = 16;
    // Stories use attributes and namespaces barely at all; these bounds keep a
    // hostile document's tags and declarations from taking many times their
    // own bytes of memory (a 6-byte attribute costs some 80 bytes here).
    static constexpr size_t kMaxAttributes = 1024;  // on one tag
    static constexpr size_t kMaxBindings = 1024;    // namespace declarations in scope at once

    std::vector<Binding> bindings_;  // in scope, outermost first
    std::unordered_map<std::string, std::vector<uint32_t>> binding_scopes_;  // prefix: its bindings_, innermost last
    std::vector<Attribute> attributes_;  // of the tag being read
    std::string scratch_;
};

}  // namespace story_xml
