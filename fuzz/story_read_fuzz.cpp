// libFuzzer target: the story document reader over arbitrary bytes, from
// memory, with the record cap lowered so that the fuzzer reaches the cap's
// paths without gigabytes of input. A result is either a tree or an error.
// The tokenizer is also fed the bytes in two pieces, cut where the input's
// first byte says, and must end as the whole read did (a file is read in
// pieces of its own).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/story/record_filler.h"
#include "core/story/story_record_types.h"
#include "core/story/story_xml_reader.h"
#include "core/story/xml_tokenizer.h"

namespace {

using Tokenizer = story_xml::XmlTokenizer<story_xml::RecordFiller>;

// Reads UTF-8 `bytes` cut at `cut`: whether the tree is complete, and the
// failure's reason.
std::pair<bool, std::string> read_cut(std::string_view bytes, size_t cut) {
    Export tree;
    story_xml::RecordFiller filler("export", &tree, story_xml::record_type<Export>(), 8u * 1024 * 1024);
    Tokenizer tokenizer(filler);
    size_t consumed = 0;
    Tokenizer::Status status = tokenizer.run(bytes.substr(0, cut), cut == bytes.size(), consumed);
    if (status == Tokenizer::Status::More) status = tokenizer.run(bytes.substr(consumed), true, consumed);
    if (status == Tokenizer::Status::Reencode) return {false, "reencode"};
    return {filler.complete(), filler.error() ? filler.error()->reason : std::string()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto result = story_xml::read_story_bytes(bytes, "fuzz.xml", story_xml::kMaxDocumentBytes, 8u * 1024 * 1024);
    if (result.ok() && !*result) std::abort();  // success always carries a tree
    if (!result.ok() && result.error().reason.empty()) std::abort();  // a failure always says why
    if (size > 0) {
        const size_t cut = static_cast<size_t>(data[0]) * size / 256;
        if (read_cut(bytes, cut) != read_cut(bytes, size)) std::abort();
    }
    return 0;
}
