// libFuzzer target: the story document reader over arbitrary bytes, from
// memory, with the record cap lowered so that the fuzzer reaches the cap's
// paths without gigabytes of input. A result is either a tree or an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/story/story_xml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto result = story_xml::read_story_bytes(bytes, "fuzz.xml", story_xml::kMaxDocumentBytes, 8u * 1024 * 1024);
    if (result.ok() && !*result) std::abort();  // success always carries a tree
    if (!result.ok() && result.error().reason.empty()) std::abort();  // a failure always says why
    return 0;
}
