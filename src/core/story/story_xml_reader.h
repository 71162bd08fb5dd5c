// Reads a story document (Story.xml) into an Export tree, from a file through
// the platform's file service or from bytes in memory. The document comes
// from a server: no DTD, no external entity and no network
// access are allowed, and both the file and the tree it makes are capped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/story/story_records.h"

namespace story_xml {

// Far above any authored story (a 20,000-hotspot story is about 30 MiB), and
// low enough that a broken or hostile download cannot exhaust memory.
inline constexpr uint64_t kMaxDocumentBytes = 64ull * 1024 * 1024;

// The file cap alone does not bound the tree: an empty <hotspot/> is ten
// bytes of text and nearly 2 KiB of record, so a 10 MB file of them would
// take 1.8 GB. The records of a document may take about this much: three
// times what the 20,000-hotspot story needs, or some 70,000 hotspots.
inline constexpr uint64_t kMaxRecordBytes = 128ull * 1024 * 1024;

// Export::Load_Xml with explicit caps. A UTF-8 file is read in chunks
// (memory does not grow with the file beyond the tree); one in another
// encoding is read whole and converted first. The file is closed on every
// path; on failure no part of the tree is returned.
base::Result<std::shared_ptr<Export>> read_story_document(const std::string& xml_file,
                                                          uint64_t max_bytes = kMaxDocumentBytes,
                                                          uint64_t max_record_bytes = kMaxRecordBytes);

// The same read over a document already in memory; `name` starts every
// error's reason, as the path does for a file.
base::Result<std::shared_ptr<Export>> read_story_bytes(std::string_view bytes, std::string_view name = "story document",
                                                       uint64_t max_bytes = kMaxDocumentBytes,
                                                       uint64_t max_record_bytes = kMaxRecordBytes);

}  // namespace story_xml
