// The one generic filler of story records: it takes element events in
// document order and fills records by their descriptor tables. It knows no
// XML syntax (the reader feeds it) and never reads past its own stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/story/record_fields.h"

namespace story_xml {

class RecordFiller {
public:
    // Open elements allowed at once, skipped subtrees included. A story needs
    // eight; the bound keeps a hostile document from growing the stack.
    static constexpr size_t kMaxDepth = 256;

    // `root` is a default-constructed record of `root_type`, filled from the
    // document's root element, which must be `root_element` in no namespace.
    // The records it makes may take about `max_record_bytes` in all: an empty
    // element is a few bytes of text but a whole record in memory.
    RecordFiller(std::string_view root_element, void* root, const RecordType& root_type, size_t max_record_bytes);

    // Each returns false once reading must stop; error() then says why.
    bool start_element(std::string_view name, bool in_namespace);
    bool end_element();
    void characters(std::string_view text);

    // Stops reading with a reason from outside (the parser, the file).
    void fail(base::Error error);

    bool complete() const { return root_closed_ && !error_; }
    const std::optional<base::Error>& error() const { return error_; }

private:
    struct Frame {
        void* record;
        const RecordType* type;
        std::string_view element;
        size_t next_field;  // where the next child is looked for first
    };

    // Texts up to this long are looked up among the recent texts of their
    // member, so that repeated values ("0", "1", "#ffffff") share one block.
    static constexpr size_t kMaxSharedTextBytes = 64;
    static constexpr size_t kSharedTextWays = 4;      // slots per member
    static constexpr size_t kSharedTextSlots = 4096;  // a power of two

    const FieldDescriptor* find_field(Frame& frame, std::string_view name) const;
    story_text shared_text(const FieldDescriptor* field);
    bool finish_scalar();
    std::string path() const;

    std::string_view root_element_;
    void* root_;
    const RecordType* root_type_;
    bool root_closed_ = false;
    size_t max_record_bytes_;
    size_t record_bytes_left_;

    std::vector<Frame> frames_;
    size_t skip_depth_ = 0;  // > 0 while inside a subtree that names no member
    const FieldDescriptor* scalar_ = nullptr;  // the int, float or text member being read
    size_t scalar_depth_ = 0;  // elements open inside it (their text counts too)
    std::string text_;
    std::vector<story_text> shared_texts_;  // kSharedTextSlots, by member and a little of the text
    std::optional<base::Error> error_;
};

}  // namespace story_xml
