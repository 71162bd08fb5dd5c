// The story document reader: libxml2's push parser in SAX2 mode feeds the
// generic record filler. Encoding comes from the BOM or the declaration
// (iconv-backed); DOCTYPEs are refused, so no entity beyond the predefined
// ones and character references can exist and nothing outside is ever loaded.
#include "core/story/story_xml_reader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "base/text.h"
#include "core/story/record_filler.h"
#include "core/story/story_record_types.h"

namespace story_xml {
namespace {

constexpr size_t kChunkBytes = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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

base::Error with_place(base::Error error, const std::string& xml_file, int line) {
    error.reason = xml_file + ": " + error.reason;
    if (line > 0) error.reason += " (line " + std::to_string(line) + ")";
    return error;
}

}  // namespace

base::Result<std::shared_ptr<Export>> read_story_document(const std::string& xml_file, uint64_t max_bytes,
                                                          uint64_t max_record_bytes) {
    static std::once_flag libxml_ready;
    std::call_once(libxml_ready, [] { xmlInitParser(); });

    File file(std::fopen(xml_file.c_str(), "rb"));
    if (!file) {
        const int error = errno;
        return base::make_error(error == ENOENT ? base::ErrorKind::NotFound : base::ErrorKind::Io,
                                xml_file + ": cannot open: " + std::strerror(error));
    }

    auto tree = std::make_shared<Export>();
    ReadState state{RecordFiller("export", tree.get(), record_type<Export>(),
                                 static_cast<size_t>(std::min<uint64_t>(max_record_bytes, SIZE_MAX)))};
    xmlSAXHandler handler = make_handler();

    std::vector<char> chunk(kChunkBytes);
    uint64_t total = 0;
    size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
    // The first bytes go to the constructor, which detects the encoding from
    // them; it parses nothing yet, so the state is complete before any callback.
    const size_t head = got < 4 ? got : 4;
    Parser parser(xmlCreatePushParserCtxt(&handler, &state, chunk.data(), static_cast<int>(head), nullptr));
    if (!parser) return base::make_error(base::ErrorKind::Internal, xml_file + ": cannot create an XML parser");
    state.context = parser.get();
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET);

    size_t offset = head;
    while (true) {
        total += got;
        if (total > max_bytes)
            return base::make_error(base::ErrorKind::TooLarge, xml_file + ": larger than the story document limit of " +
                                                                   std::to_string(max_bytes) + " bytes");
        if (got > offset)
            xmlParseChunk(parser.get(), chunk.data() + offset, static_cast<int>(got - offset), 0);
        if (state.filler.error()) break;
        if (got < chunk.size()) {
            if (std::ferror(file.get()))
                return base::make_error(base::ErrorKind::Io, xml_file + ": read failed: " + std::strerror(errno));
            xmlParseChunk(parser.get(), nullptr, 0, 1);
            break;
        }
        got = std::fread(chunk.data(), 1, chunk.size(), file.get());
        offset = 0;
    }

    if (state.filler.error()) return with_place(*state.filler.error(), xml_file, state.error_line);
    if (!parser->wellFormed)
        return base::make_error(base::ErrorKind::Malformed, xml_file + ": malformed XML");
    if (!state.filler.complete())
        return base::make_error(base::ErrorKind::Malformed, xml_file + ": the document has no complete root element");
    return tree;
}

}  // namespace story_xml

base::Result<std::shared_ptr<Export>> Export::Load_Xml(const std::string& xml_file) {
    return story_xml::read_story_document(xml_file);
}
