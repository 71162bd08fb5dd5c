// Descriptor tables for story records: for each record, which child element
// fills which member and how. One generic filler (RecordFiller) serves every
// record through these tables; this file holds no parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/story/story_text.h"

namespace story_xml {

enum class FieldKind : uint8_t {
    Int,     // int32_t member: decimal text, blanks around allowed
    Float,   // float member: XML float text
    Text,    // story_text member: the element's text
    Record,  // std::shared_ptr<C> member: a fresh C filled from the element replaces it
    List,    // std::vector<std::shared_ptr<C>> member: each repeated element appends one C
};

struct RecordType;

// One member of a record and the child element that fills it. Only the
// setters of the field's kind are set; the others are null.
struct FieldDescriptor {
    std::string_view element;
    FieldKind kind = FieldKind::Text;
    void (*set_int)(void* record, int32_t value) = nullptr;
    void (*set_float)(void* record, float value) = nullptr;
    void (*set_text)(void* record, story_text&& value) = nullptr;
    // Record: puts a new default record in place of the member's one; List:
    // appends a new default record. Either way returns the new record, which
    // stays where it is while the list grows.
    void* (*open_child)(void* record) = nullptr;
    const RecordType& (*child_type)() = nullptr;
    // Record and List: about what one new child costs in memory (the record,
    // the count block beside it and, in a list, its slot), so that the filler
    // can bound the tree a document makes.
    size_t child_bytes = 0;
};

struct RecordType {
    constexpr RecordType(std::string_view type_name, std::span<const FieldDescriptor> type_fields)
        : name(type_name), fields(type_fields), text_members(count_texts(type_fields)) {}

    std::string_view name;  // the record class, for error reasons
    std::span<const FieldDescriptor> fields;
    size_t text_members;  // fields of kind Text

private:
    static constexpr size_t count_texts(std::span<const FieldDescriptor> list) {
        size_t count = 0;
        for (const FieldDescriptor& field : list) count += field.kind == FieldKind::Text ? 1 : 0;
        return count;
    }
};

// What a text member is charged beside its record's own size: a text that
// the filler could not share takes a block of its own, about what an inline
// string took in the record, so the records a document may make are bounded
// as if each text were stored in place.
inline constexpr size_t kTextMemberCharge = sizeof(std::optional<std::string>) - sizeof(story_text);

// The table of record R; defined for every record reachable from Export.
template <class R>
const RecordType& record_type();

namespace detail {

template <class M>
struct MemberOf;
template <class R, class V>
struct MemberOf<V R::*> {
    using Record = R;
    using Value = V;
};

template <class V>
struct SharedChild : std::false_type {};
template <class C>
struct SharedChild<std::shared_ptr<C>> : std::true_type {
    using Child = C;
};

template <class V>
struct ListChild : std::false_type {};
template <class C>
struct ListChild<std::vector<std::shared_ptr<C>>> : std::true_type {
    using Child = C;
};

template <class V>
inline constexpr bool kUnsupportedMember = false;

// make_shared puts two counts beside the record.
template <class C>
inline constexpr size_t kSharedRecordBytes = sizeof(C) + 2 * sizeof(long);

}  // namespace detail

// field<&scene::title>("title"): the kind and setters follow from the
// member's type, so a table row states only the member and its element.
template <auto Member>
constexpr FieldDescriptor field(std::string_view element) {
    using R = typename detail::MemberOf<decltype(Member)>::Record;
    using V = typename detail::MemberOf<decltype(Member)>::Value;
    FieldDescriptor descriptor;
    descriptor.element = element;
    if constexpr (std::is_same_v<V, int32_t>) {
        descriptor.kind = FieldKind::Int;
        descriptor.set_int = [](void* record, int32_t value) { static_cast<R*>(record)->*Member = value; };
    } else if constexpr (std::is_same_v<V, float>) {
        descriptor.kind = FieldKind::Float;
        descriptor.set_float = [](void* record, float value) { static_cast<R*>(record)->*Member = value; };
    } else if constexpr (std::is_same_v<V, story_text>) {
        descriptor.kind = FieldKind::Text;
        descriptor.set_text = [](void* record, story_text&& value) { static_cast<R*>(record)->*Member = std::move(value); };
    } else if constexpr (detail::SharedChild<V>::value) {
        using C = typename detail::SharedChild<V>::Child;
        descriptor.kind = FieldKind::Record;
        descriptor.open_child = [](void* record) -> void* {
            auto& slot = static_cast<R*>(record)->*Member;
            slot = std::make_shared<C>();
            return slot.get();
        };
        descriptor.child_type = &record_type<C>;
        descriptor.child_bytes = detail::kSharedRecordBytes<C>;
    } else if constexpr (detail::ListChild<V>::value) {
        using C = typename detail::ListChild<V>::Child;
        descriptor.kind = FieldKind::List;
        descriptor.open_child = [](void* record) -> void* {
            return (static_cast<R*>(record)->*Member).emplace_back(std::make_shared<C>()).get();
        };
        descriptor.child_type = &record_type<C>;
        descriptor.child_bytes = detail::kSharedRecordBytes<C> + sizeof(std::shared_ptr<C>);
    } else {
        static_assert(detail::kUnsupportedMember<V>, "story records hold int32, float, text, records or lists");
    }
    return descriptor;
}

}  // namespace story_xml
