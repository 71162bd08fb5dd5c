// Reads a story document (Story.xml) from a file into an Export tree. The
// document comes from a server: no DTD, no external entity and no network
// access are allowed, and the file size is capped before anything grows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "core/story/story_records.h"

namespace story_xml {

// Far above any authored story (a 20,000-hotspot story is about 30 MiB), and
// low enough that a broken or hostile download cannot exhaust memory.
inline constexpr uint64_t kMaxDocumentBytes = 64ull * 1024 * 1024;

// Export::Load_Xml with an explicit cap. The file is read in chunks and
// closed on every path; on failure no part of the tree is returned.
base::Result<std::shared_ptr<Export>> read_story_document(const std::string& xml_file,
                                                          uint64_t max_bytes = kMaxDocumentBytes);

}  // namespace story_xml
