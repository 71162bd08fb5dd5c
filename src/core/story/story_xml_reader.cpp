// The story document reader: the story tokenizer feeds the generic record
// filler, token by token on the same thread, from the file in chunks or from
// memory. A document in another encoding than UTF-8 (by its byte-order
// mark, its first bytes or its declaration) is converted to UTF-8 first.
#include "core/story/story_xml_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/story/document_encoding.h"
#include "core/story/record_filler.h"
#include "core/story/story_record_types.h"
#include "core/story/xml_tokenizer.h"
#include "platform/files/file_system.h"

namespace story_xml {
namespace {

// What one read of the file asks for. A token longer than the window (a
// huge comment or tag) grows it, up to the document's own size.
constexpr size_t kChunkBytes = 256 * 1024;

using Tokenizer = XmlTokenizer<RecordFiller>;

base::Error with_place(base::Error error, std::string_view name, int line) {
    error.reason = std::string(name) + ": " + error.reason;
    if (line > 0) error.reason += " (line " + std::to_string(line) + ")";
    return error;
}

Tokenizer::Source source_of(DetectedEncoding::Family family) {
    switch (family) {
        case DetectedEncoding::Family::Utf16: return Tokenizer::Source::Utf16;
        case DetectedEncoding::Family::Ucs4: return Tokenizer::Source::Ucs4;
        default: return Tokenizer::Source::Utf8;
    }
}

// One document read: the tree, the filler that fills it, and the outcome.
class DocumentParse {
public:
    DocumentParse(std::string_view name, uint64_t max_record_bytes)
        : name_(name),
          tree_(std::make_shared<Export>()),
          filler_("export", tree_.get(), record_type<Export>(),
                  static_cast<size_t>(std::min<uint64_t>(max_record_bytes, SIZE_MAX))) {}

    RecordFiller& filler() { return filler_; }

    base::Error failure(std::string reason) const {
        return base::make_error(base::ErrorKind::Malformed, std::string(name_) + ": " + std::move(reason));
    }

    // After the tokenizer's last run.
    base::Result<std::shared_ptr<Export>> outcome(const Tokenizer& tokenizer) const {
        if (filler_.error()) return with_place(*filler_.error(), name_, tokenizer.stop_line());
        if (!filler_.complete()) return failure("the document has no complete root element");
        return tree_;
    }

    // A whole document in memory, as UTF-8 from `source`; one that declares
    // an 8-bit encoding is converted from it and read again.
    base::Result<std::shared_ptr<Export>> read_whole(std::string_view text, Tokenizer::Source source) {
        Tokenizer tokenizer(filler_, source);
        size_t consumed = 0;
        if (tokenizer.run(text, true, consumed) == Tokenizer::Status::Reencode) {
            base::Result<std::string> converted = convert_to_utf8(text, tokenizer.declared_encoding().c_str());
            if (!converted.ok()) return failure("malformed XML: " + converted.error().reason);
            Tokenizer again(filler_, Tokenizer::Source::Declared);
            again.run(*converted, true, consumed);
            return outcome(again);
        }
        return outcome(tokenizer);
    }

    // Raw bytes in memory: the encoding from the first bytes, then the read.
    base::Result<std::shared_ptr<Export>> read_bytes(std::string_view bytes) {
        const DetectedEncoding detected = detect_encoding(bytes.substr(0, 4));
        if (detected.family == DetectedEncoding::Family::Unsupported)
            return failure("malformed XML: the document is in an unsupported encoding");
        bytes.remove_prefix(detected.bom_bytes);
        if (!detected.iconv_name) return read_whole(bytes, Tokenizer::Source::Utf8);
        base::Result<std::string> converted = convert_to_utf8(bytes, detected.iconv_name);
        if (!converted.ok()) return failure("malformed XML: " + converted.error().reason);
        return read_whole(*converted, source_of(detected.family));
    }

private:
    std::string_view name_;
    std::shared_ptr<Export> tree_;
    RecordFiller filler_;
};

// Fills `window` from `file` after its first `held` bytes (growing it when
// full); false once the file has no more. A failed read is kept in `failure`.
bool read_more(platform::FileReader& file, std::vector<char>& window, size_t& held,
               std::optional<base::Error>& failure) {
    if (held == window.size()) window.resize(window.size() * 2);
    base::Result<size_t> got = file.read(reinterpret_cast<uint8_t*>(window.data() + held), window.size() - held);
    if (!got.ok()) {
        failure = got.error();
        return false;
    }
    held += *got;
    return *got > 0;
}

// The file through a window of a few hundred kilobytes: the tokenizer takes
// the complete tokens of each window and the rest moves to its front. A
// document that needs converting is read whole first.
base::Result<std::shared_ptr<Export>> read_file(platform::FileReader& file, std::string_view name, size_t file_bytes,
                                                uint64_t max_record_bytes, std::optional<base::Error>& failure) {
    DocumentParse parse(name, max_record_bytes);
    std::vector<char> window(kChunkBytes);
    size_t held = 0;
    bool more = true;
    while (more && held < 4) more = read_more(file, window, held, failure);
    if (failure) return *failure;
    auto read_rest = [&]() -> bool {
        // Room for the whole file at once (a byte more, so that its end needs no growth).
        if (file_bytes >= window.size()) window.resize(file_bytes + 1);
        while (read_more(file, window, held, failure)) {
        }
        return !failure;
    };
    const DetectedEncoding detected = detect_encoding(std::string_view(window.data(), std::min<size_t>(held, 4)));
    if (detected.family == DetectedEncoding::Family::Unsupported)
        return parse.failure("malformed XML: the document is in an unsupported encoding");
    if (detected.iconv_name) {
        if (!read_rest()) return *failure;
        return parse.read_bytes(std::string_view(window.data(), held));
    }

    Tokenizer tokenizer(parse.filler());
    size_t begin = detected.bom_bytes;
    while (true) {
        size_t consumed = 0;
        const Tokenizer::Status status =
            tokenizer.run(std::string_view(window.data() + begin, held - begin), !more, consumed);
        if (status == Tokenizer::Status::Reencode) {
            // The declaration comes first, so the window still starts at the file's start.
            if (!read_rest()) return *failure;
            return parse.read_bytes(std::string_view(window.data(), held));
        }
        if (status != Tokenizer::Status::More) break;
        begin += consumed;
        std::memmove(window.data(), window.data() + begin, held - begin);
        held -= begin;
        begin = 0;
        more = read_more(file, window, held, failure);
        if (failure) return *failure;
    }
    return parse.outcome(tokenizer);
}

}  // namespace

base::Result<std::shared_ptr<Export>> read_story_document(const std::string& xml_file, uint64_t max_bytes,
                                                          uint64_t max_record_bytes) {
    auto too_large = [&] {
        return base::make_error(base::ErrorKind::TooLarge,
                                xml_file + ": larger than the story document limit of " + std::to_string(max_bytes) + " bytes");
    };
    base::Result<platform::FileReader> file = platform::FileReader::open(xml_file, max_bytes);
    if (!file.ok()) return file.error().kind == base::ErrorKind::TooLarge ? too_large() : file.error();
    // Only a hint for a document read whole: the reads themselves stop at the cap.
    const base::Result<uint64_t> file_bytes = platform::file_size(xml_file);
    const size_t size_hint = file_bytes.ok() ? static_cast<size_t>(std::min<uint64_t>(*file_bytes, max_bytes)) : 0;
    std::optional<base::Error> read_failure;
    base::Result<std::shared_ptr<Export>> tree = read_file(*file, xml_file, size_hint, max_record_bytes, read_failure);
    if (read_failure && read_failure->kind == base::ErrorKind::TooLarge) return too_large();
    return tree;
}

base::Result<std::shared_ptr<Export>> read_story_bytes(std::string_view bytes, std::string_view name,
                                                       uint64_t max_bytes, uint64_t max_record_bytes) {
    if (bytes.size() > max_bytes)
        return base::make_error(base::ErrorKind::TooLarge, std::string(name) + ": larger than the story document limit of " +
                                                               std::to_string(max_bytes) + " bytes");
    DocumentParse parse(name, max_record_bytes);
    return parse.read_bytes(bytes);
}

}  // namespace story_xml

base::Result<std::shared_ptr<Export>> Export::Load_Xml(const std::string& xml_file) {
    return story_xml::read_story_document(xml_file);
}
