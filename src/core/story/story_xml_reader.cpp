// The story document reader: libxml2's push parser in SAX2 mode feeds the
// generic record filler. Encoding comes from the BOM or the declaration
// (iconv-backed); DOCTYPEs are refused, so no entity beyond the predefined
// ones and character references can exist and nothing outside is ever loaded.
#include "core/story/story_xml_reader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

#include "base/text.h"
#include "core/story/record_filler.h"
#include "core/story/story_record_types.h"
#include "platform/files/file_system.h"

namespace story_xml {
namespace {

constexpr size_t kChunkBytes = 64 * 1024;

struct ParserFreer {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using Parser = std::unique_ptr<xmlParserCtxt, ParserFreer>;

// What the SAX callbacks share; libxml2 hands it back as user data.
struct ReadState {
    RecordFiller filler;
    xmlParserCtxt* context = nullptr;
    int error_line = 0;

    void stop() {
        if (error_line == 0) error_line = xmlSAX2GetLineNumber(context);
        xmlStopParser(context);
    }
};

std::string_view text_of(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

void on_start_element(void* user, const xmlChar* localname, const xmlChar* /*prefix*/, const xmlChar* uri,
                      int /*nb_namespaces*/, const xmlChar** /*namespaces*/, int /*nb_attributes*/,
                      int /*nb_defaulted*/, const xmlChar** /*attributes*/) {
    auto* state = static_cast<ReadState*>(user);
    const bool in_namespace = uri != nullptr && uri[0] != 0;
    if (!state->filler.start_element(text_of(localname), in_namespace)) state->stop();
}

void on_end_element(void* user, const xmlChar* /*localname*/, const xmlChar* /*prefix*/, const xmlChar* /*uri*/) {
    auto* state = static_cast<ReadState*>(user);
    if (!state->filler.end_element()) state->stop();
}

void on_characters(void* user, const xmlChar* text, int length) {
    auto* state = static_cast<ReadState*>(user);
    state->filler.characters(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
}

// A story document has no use for a DTD; refusing it rules out external
// entities, external subsets and entity expansion bombs in one place.
void on_doctype(void* user, const xmlChar* /*name*/, const xmlChar* /*external_id*/, const xmlChar* /*system_id*/) {
    auto* state = static_cast<ReadState*>(user);
    state->filler.fail(base::make_error(base::ErrorKind::Malformed, "a story document must not carry a DOCTYPE"));
    state->stop();
}

// Errors (not warnings) end the read; namespace errors count, so that an
// unbound prefix is not read as an element in no namespace. The parser is
// stopped at its next callback rather than from inside its error path.
void on_error(void* user, xmlErrorPtr error) {
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    auto* state = static_cast<ReadState*>(user);
    if (state->filler.error()) return;
    std::string message = error->message ? error->message : "malformed XML";
    while (!message.empty() && base::is_xml_blank(message.back())) message.pop_back();
    state->error_line = error->line;
    state->filler.fail(base::make_error(base::ErrorKind::Malformed, "malformed XML: " + message));
}

xmlSAXHandler make_handler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = on_start_element;
    handler.endElementNs = on_end_element;
    handler.characters = on_characters;
    handler.ignorableWhitespace = on_characters;
    handler.cdataBlock = on_characters;
    handler.internalSubset = on_doctype;
    handler.serror = on_error;
    // Entity declarations, external subsets and entity resolution stay unset:
    // with no handler libxml2 neither stores nor loads anything.
    return handler;
}

base::Error with_place(base::Error error, std::string_view name, int line) {
    error.reason = std::string(name) + ": " + error.reason;
    if (line > 0) error.reason += " (line " + std::to_string(line) + ")";
    return error;
}

// One document read: bytes are fed in order, in pieces of any size, then
// finish() gives the tree or the first failure. The parser is made from the
// first bytes, which carry the encoding (BOM or declaration).
class DocumentParse {
public:
    explicit DocumentParse(uint64_t max_record_bytes)
        : tree_(std::make_shared<Export>()),
          state_{RecordFiller("export", tree_.get(), record_type<Export>(),
                              static_cast<size_t>(std::min<uint64_t>(max_record_bytes, SIZE_MAX)))},
          handler_(make_handler()) {}

    // False once the read has failed; the rest of the document is not needed.
    bool feed(const char* data, size_t size) {
        if (!parser_) {
            // The constructor parses nothing yet, so the state is complete before any callback.
            const size_t head = size < 4 ? size : 4;
            if (!start(data, head)) return false;
            data += head;
            size -= head;
        }
        while (size > 0 && !state_.filler.error()) {
            const size_t piece = std::min(size, kChunkBytes);
            xmlParseChunk(parser_.get(), data, static_cast<int>(piece), 0);
            data += piece;
            size -= piece;
        }
        return !state_.filler.error();
    }

    base::Result<std::shared_ptr<Export>> finish(std::string_view name) {
        if (!parser_ && !start(nullptr, 0))
            return base::make_error(base::ErrorKind::Internal, std::string(name) + ": cannot create an XML parser");
        if (!state_.filler.error()) xmlParseChunk(parser_.get(), nullptr, 0, 1);
        if (state_.filler.error()) return with_place(*state_.filler.error(), name, state_.error_line);
        if (!parser_->wellFormed) return base::make_error(base::ErrorKind::Malformed, std::string(name) + ": malformed XML");
        if (!state_.filler.complete())
            return base::make_error(base::ErrorKind::Malformed,
                                    std::string(name) + ": the document has no complete root element");
        return tree_;
    }

private:
    bool start(const char* head, size_t size) {
        parser_.reset(xmlCreatePushParserCtxt(&handler_, &state_, head, static_cast<int>(size), nullptr));
        if (!parser_) {
            state_.filler.fail(base::make_error(base::ErrorKind::Internal, "cannot create an XML parser"));
            return false;
        }
        state_.context = parser_.get();
        xmlCtxtUseOptions(parser_.get(), XML_PARSE_NONET);
        return true;
    }

    std::shared_ptr<Export> tree_;
    ReadState state_;
    xmlSAXHandler handler_;
    Parser parser_;
};

void init_libxml() {
    static std::once_flag libxml_ready;
    std::call_once(libxml_ready, [] { xmlInitParser(); });
}

}  // namespace

base::Result<std::shared_ptr<Export>> read_story_document(const std::string& xml_file, uint64_t max_bytes,
                                                          uint64_t max_record_bytes) {
    init_libxml();
    DocumentParse parse(max_record_bytes);
    base::Status read = platform::read_in_chunks(xml_file, max_bytes, kChunkBytes, [&](const uint8_t* data, size_t size) {
        return parse.feed(reinterpret_cast<const char*>(data), size);
    });
    if (!read.ok()) {
        base::Error error = read.error();
        if (error.kind == base::ErrorKind::TooLarge)
            error.reason = xml_file + ": larger than the story document limit of " + std::to_string(max_bytes) + " bytes";
        return error;
    }
    return parse.finish(xml_file);
}

base::Result<std::shared_ptr<Export>> read_story_bytes(std::string_view bytes, std::string_view name,
                                                       uint64_t max_bytes, uint64_t max_record_bytes) {
    if (bytes.size() > max_bytes)
        return base::make_error(base::ErrorKind::TooLarge, std::string(name) + ": larger than the story document limit of " +
                                                               std::to_string(max_bytes) + " bytes");
    init_libxml();
    DocumentParse parse(max_record_bytes);
    parse.feed(bytes.data(), bytes.size());
    return parse.finish(name);
}

}  // namespace story_xml

base::Result<std::shared_ptr<Export>> Export::Load_Xml(const std::string& xml_file) {
    return story_xml::read_story_document(xml_file);
}
