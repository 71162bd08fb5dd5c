// Fills story records from element events by their descriptor tables: exact,
// case-sensitive names, unknown children skipped with their subtree, lists in
// document order, a child record replacing what the member held.
#include "core/story/record_filler.h"

#include "core/story/xml_numbers.h"

namespace story_xml {

// Turns a stream of start, text and end events into a filled record tree, using a stack of open
// records plus two counters for elements that open no record. A start event pushes a frame for a
// record or list child, begins collecting text for a scalar member, or begins skipping an unknown
// subtree; the matching end event undoes exactly that. Skipping and scalar reading never overlap,
// so each event belongs to one state. The first error stops everything: later start and end events
// return false. Records already filled stay in the caller's root, so it is whole only once
// complete() is true.
RecordFiller::RecordFiller(std::string_view root_element, void* root, const RecordType& root_type,
                           size_t max_record_bytes)
    : root_element_(root_element), root_(root), root_type_(&root_type),
      max_record_bytes_(max_record_bytes),
      record_bytes_left_(max_record_bytes),
      shared_texts_(kSharedTextSlots) {
    frames_.reserve(16);
}

// The first reason wins, so a later failure reported from outside cannot hide the one that stopped
// the reading.
void RecordFiller::fail(base::Error error) {
    if (!error_) error_ = std::move(error);
}

const FieldDescriptor* RecordFiller::find_field(Frame& frame, std::string_view name) const {
    // Documents list members in declaration order, so the member after the
    // last one found is nearly always the next; fall back to a full scan.
    const auto fields = frame.type->fields;
    // With fields a, b, c and a just found, next_field is 1 and b matches at once. If c comes
    // instead, the scan finds it and sets 3, which is past the end, so a following a is scanned
    // for from 0.
    if (frame.next_field < fields.size() && fields[frame.next_field].element == name)
        return &fields[frame.next_field++];
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].element == name) {
            frame.next_field = i + 1;
            return &fields[i];
        }
    }
    return nullptr;
}

bool RecordFiller::start_element(std::string_view name, bool in_namespace) {
    if (error_) return false;
    // Counts the elements already open: two records, a scalar inside them and one element nested
    // in the scalar give 2 + 0 + 1 + 1 = 4.
    const size_t depth = frames_.size() + skip_depth_ + (scalar_ ? 1 + scalar_depth_ : 0);
    if (depth >= kMaxDepth) {
        fail(base::make_error(base::ErrorKind::Malformed,
                              "elements nested deeper than " + std::to_string(kMaxDepth)));
        return false;
    }
    if (frames_.empty()) {
        if (root_closed_) {
            fail(base::make_error(base::ErrorKind::Malformed, "content after the root element"));
            return false;
        }
        if (name != root_element_ || in_namespace) {
            fail(base::make_error(base::ErrorKind::Malformed,
                                  "root element is <" + std::string(name) + (in_namespace ? "> in a namespace" : ">") +
                                      ", expected <" + std::string(root_element_) + "> in no namespace"));
            return false;
        }
        // Frames keep the descriptor's or root's own element name, not the event's view, so path()
        // does not depend on the caller's buffer. The root record is not charged to the byte
        // budget.
        frames_.push_back(Frame{root_, root_type_, root_element_, 0});
        return true;
    }
    if (skip_depth_ > 0) {
        ++skip_depth_;
        return true;
    }
    if (scalar_) {
        ++scalar_depth_;
        return true;
    }
    Frame& top = frames_.back();
    // Elements of another vocabulary are not ours, like a namespaced root.
    const FieldDescriptor* descriptor = in_namespace ? nullptr : find_field(top, name);
    if (!descriptor) {
        // The count includes the unknown element itself, so its own end brings it back to 0.
        skip_depth_ = 1;
        return true;
    }
    switch (descriptor->kind) {
        case FieldKind::Int:
        case FieldKind::Float:
        case FieldKind::Text:
            scalar_ = descriptor;
            // Unlike skip_depth_, this leaves out the scalar element itself: an end event at 0
            // closes the scalar.
            scalar_depth_ = 0;
            text_.clear();
            return true;
        case FieldKind::Record:
        case FieldKind::List: {
            const RecordType& child_type = descriptor->child_type();
            const size_t charge = descriptor->child_bytes + child_type.text_members * kTextMemberCharge;
            // Checked before open_child, so a record over the budget is never allocated, and the
            // subtraction below cannot wrap around.
            if (charge > record_bytes_left_) {
                fail(base::make_error(base::ErrorKind::TooLarge,
                                      path() + "/" + std::string(name) + ": the document's records need more than " +
                                          std::to_string(max_record_bytes_) + " bytes"));
                return false;
            }
            record_bytes_left_ -= charge;
            void* child = descriptor->open_child(top.record);
            // The push may move the stack, so top must not be used after it.
            frames_.push_back(Frame{child, &child_type, descriptor->element, 0});
            return true;
        }
    }
    return true;
}

bool RecordFiller::finish_scalar() {
    const FieldDescriptor* descriptor = scalar_;
    scalar_ = nullptr;
    void* record = frames_.back().record;
    std::string reason;
    switch (descriptor->kind) {
        case FieldKind::Text:
            descriptor->set_text(record, shared_text(descriptor));
            text_.clear();
            return true;
        case FieldKind::Int: {
            auto value = parse_xml_int(text_);
            if (value) {
                descriptor->set_int(record, *value);
                return true;
            }
            reason = value.error().reason;
            break;
        }
        case FieldKind::Float: {
            auto value = parse_xml_float(text_);
            if (value) {
                descriptor->set_float(record, *value);
                return true;
            }
            reason = value.error().reason;
            break;
        }
        case FieldKind::Record:
        case FieldKind::List:
            return true;
    }
    // A scalar has no frame, so its element name is added to the path here.
    fail(base::make_error(base::ErrorKind::Malformed, path() + "/" + std::string(descriptor->element) + ": " + reason));
    return false;
}

bool RecordFiller::end_element() {
    if (error_) return false;
    if (skip_depth_ > 0) {
        --skip_depth_;
        return true;
    }
    if (scalar_) {
        if (scalar_depth_ > 0) {
            --scalar_depth_;
            return true;
        }
        return finish_scalar();
    }
    if (!frames_.empty()) {
        frames_.pop_back();
        if (frames_.empty()) root_closed_ = true;
    }
    return true;
}

story_text RecordFiller::shared_text(const FieldDescriptor* field) {
    if (text_.size() > kMaxSharedTextBytes) return story_text(std::string(text_));
    // A few slots per member, the newest text of the member taking its slot:
    // a value a member repeats from record to record is found, and a text
    // pushed out is one read a few records ago, still at hand in the cache.
    const size_t way =
        text_.empty() ? 0 : (text_.size() + static_cast<uint8_t>(text_.front()) + static_cast<uint8_t>(text_.back()));
    const size_t member = reinterpret_cast<uintptr_t>(field) / sizeof(FieldDescriptor);
    story_text& slot = shared_texts_[(member * kSharedTextWays + way % kSharedTextWays) & (kSharedTextSlots - 1)];
    if (slot && *slot == text_) return slot;
    slot = story_text(std::string(text_));
    return slot;
}

void RecordFiller::characters(std::string_view text) {
    // Appends, since one member's text may arrive in several pieces, with nested elements between
    // them.
    if (scalar_ && skip_depth_ == 0) text_.append(text);
}

std::string RecordFiller::path() const {
    std::string result;
    for (const Frame& frame : frames_) {
        if (!result.empty()) result += '/';
        result += frame.element;
    }
    return result;
}

}  // namespace story_xml
