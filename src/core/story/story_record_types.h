// The descriptor tables of the story records (see record_fields.h): element
// names as the document spells them. Only the root's table is needed outside.
#pragma once

#include "core/story/record_fields.h"
#include "core/story/story_records.h"

namespace story_xml {

template <>
const RecordType& record_type<Export>();

}  // namespace story_xml
