// The story document reader: libxml2's parser in SAX2 mode feeds the
// generic record filler, event by event on the same thread. Encoding comes
// from the BOM or the declaration (iconv-backed); DOCTYPEs are refused, so no
// entity beyond the predefined ones and character references can exist and
// nothing outside is ever loaded.
#include "core/story/story_xml_reader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

// Each SAX event goes straight to the filler on the parser's own thread. A
// second thread for the filler, fed blocks of copied events, cost more CPU
// than it saved and did not shorten the read on a busy machine. The
// filler's first failure stops the parser at its next event.
enum class Event : uint8_t { Start, StartInNamespace, End, ParserError, Doctype };

// What the SAX callbacks share; libxml2 hands it back as user data.
struct ReadState {
    explicit ReadState(RecordFiller record_filler) : filler(std::move(record_filler)) {}

    RecordFiller filler;
    xmlParserCtxt* context = nullptr;
    int error_line = 0;
    bool filler_failed = false;
    bool stopped = false;

    void stop_parser() {
        if (!stopped) xmlStopParser(context);
        stopped = true;
    }
    // One event at the parser's line (what xmlSAX2GetLineNumber gives).
    void put(Event kind, std::string_view text = {}) {
        if (filler_failed) return stop_parser();
        const int line = std::max(context->input ? context->input->line : 0, 0);
        take(kind, text, line);
    }

    void take(Event kind, std::string_view text, int line) {
        bool going = true;
        switch (kind) {
            case Event::Start:
            case Event::StartInNamespace:
                going = filler.start_element(text, kind == Event::StartInNamespace);
                break;
            case Event::End:
                going = filler.end_element();
                break;
            case Event::Doctype:
                filler.fail(base::make_error(base::ErrorKind::Malformed, "a story document must not carry a DOCTYPE"));
                going = false;
                break;
            case Event::ParserError:
                // Errors (not warnings) end the read; the parser is stopped at
                // its next event rather than from inside its error path.
                if (filler.error()) return;
                error_line = line;
                filler.fail(base::make_error(base::ErrorKind::Malformed, "malformed XML: " + std::string(text)));
                return;
        }
        if (!going) {
            if (error_line == 0) error_line = line;
            filler_failed = true;
        }
    }
};

std::string_view text_of(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

void on_start_element(void* user, const xmlChar* localname, const xmlChar* /*prefix*/, const xmlChar* uri,
                      int /*nb_namespaces*/, const xmlChar** /*namespaces*/, int /*nb_attributes*/,
                      int /*nb_defaulted*/, const xmlChar** /*attributes*/) {
    auto* state = static_cast<ReadState*>(user);
    const bool in_namespace = uri != nullptr && uri[0] != 0;
    state->put(in_namespace ? Event::StartInNamespace : Event::Start, text_of(localname));
}

void on_end_element(void* user, const xmlChar* /*localname*/, const xmlChar* /*prefix*/, const xmlChar* /*uri*/) {
    static_cast<ReadState*>(user)->put(Event::End);
}

// Text comes in many pieces (every entity reference is one), so it goes to
// the filler directly: it needs no line and never fails.
void on_characters(void* user, const xmlChar* text, int length) {
    auto* state = static_cast<ReadState*>(user);
    if (state->filler_failed) return state->stop_parser();
    state->filler.characters(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)));
}

// A story document has no use for a DTD; refusing it rules out external
// entities, external subsets and entity expansion bombs in one place.
void on_doctype(void* user, const xmlChar* /*name*/, const xmlChar* /*external_id*/, const xmlChar* /*system_id*/) {
    auto* state = static_cast<ReadState*>(user);
    state->put(Event::Doctype);
    state->stop_parser();
}

// Namespace errors count, so that an unbound prefix is not read as an
// element in no namespace.
void on_error(void* user, xmlErrorPtr error) {
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    auto* state = static_cast<ReadState*>(user);
    std::string message = error->message ? error->message : "malformed XML";
    while (!message.empty() && base::is_xml_blank(message.back())) message.pop_back();
    if (state->filler_failed) return;
    // The error's own line, not the parser's position.
    message.resize(std::min<size_t>(message.size(), 4096));
    state->take(Event::ParserError, message, std::max(error->line, 0));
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

// Where the parser's bytes come from: the file, read through a buffer of
// its own (libxml2 asks for a few kilobytes at a time), or memory. A failed
// or refused file read is kept apart from the parser's errors.
class Input {
public:
    explicit Input(platform::FileReader* file) : file_(file), buffer_(kChunkBytes) {}
    explicit Input(std::string_view bytes) : memory_(bytes) {}

    int read(char* out, int wanted) {
        if (wanted <= 0) return 0;
        const size_t room = static_cast<size_t>(wanted);
        if (!file_) {
            const size_t n = std::min(room, memory_.size() - at_);
            std::memcpy(out, memory_.data() + at_, n);
            at_ += n;
            return static_cast<int>(n);
        }
        if (at_ == held_) {
            if (failure_) return -1;
            base::Result<size_t> got = file_->read(buffer_.data(), buffer_.size());
            if (!got.ok()) {
                failure_ = got.error();
                return -1;
            }
            at_ = 0;
            held_ = *got;
            if (held_ == 0) return 0;
        }
        const size_t n = std::min(room, held_ - at_);
        std::memcpy(out, buffer_.data() + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    const std::optional<base::Error>& failure() const { return failure_; }

private:
    platform::FileReader* file_ = nullptr;
    std::string_view memory_;
    std::vector<uint8_t> buffer_;
    size_t at_ = 0;
    size_t held_ = 0;
    std::optional<base::Error> failure_;
};

int read_input(void* user, char* buffer, int length) { return static_cast<Input*>(user)->read(buffer, length); }
int close_input(void* /*user*/) { return 0; }

// One document read: the parser pulls the bytes from `input` as it goes
// (faster than pushing chunks, whose every call re-scans for complete
// markup), then the tree or the first failure comes back. The encoding comes
// from the first bytes (BOM or declaration).
class DocumentParse {
public:
    explicit DocumentParse(uint64_t max_record_bytes)
        : tree_(std::make_shared<Export>()),
          state_(RecordFiller("export", tree_.get(), record_type<Export>(),
                              static_cast<size_t>(std::min<uint64_t>(max_record_bytes, SIZE_MAX)))),
          handler_(make_handler()) {}

    // A read failure of the input comes back as it is; `name` starts every
    // other error's reason.
    base::Result<std::shared_ptr<Export>> run(Input& input, std::string_view name) {
        Parser parser(xmlCreateIOParserCtxt(&handler_, &state_, read_input, close_input, &input, XML_CHAR_ENCODING_NONE));
        if (!parser)
            return base::make_error(base::ErrorKind::Internal, std::string(name) + ": cannot create an XML parser");
        state_.context = parser.get();
        xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET);
        xmlParseDocument(parser.get());
        if (input.failure()) return *input.failure();
        if (state_.filler.error()) return with_place(*state_.filler.error(), name, state_.error_line);
        if (!parser->wellFormed) return base::make_error(base::ErrorKind::Malformed, std::string(name) + ": malformed XML");
        if (!state_.filler.complete())
            return base::make_error(base::ErrorKind::Malformed,
                                    std::string(name) + ": the document has no complete root element");
        return tree_;
    }

private:
    std::shared_ptr<Export> tree_;
    ReadState state_;
    xmlSAXHandler handler_;
};

void init_libxml() {
    static std::once_flag libxml_ready;
    std::call_once(libxml_ready, [] { xmlInitParser(); });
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
    init_libxml();
    DocumentParse parse(max_record_bytes);
    Input input(&*file);
    base::Result<std::shared_ptr<Export>> tree = parse.run(input, xml_file);
    if (!tree.ok() && input.failure() && tree.error().kind == base::ErrorKind::TooLarge) return too_large();
    return tree;
}

base::Result<std::shared_ptr<Export>> read_story_bytes(std::string_view bytes, std::string_view name,
                                                       uint64_t max_bytes, uint64_t max_record_bytes) {
    if (bytes.size() > max_bytes)
        return base::make_error(base::ErrorKind::TooLarge, std::string(name) + ": larger than the story document limit of " +
                                                               std::to_string(max_bytes) + " bytes");
    init_libxml();
    DocumentParse parse(max_record_bytes);
    Input input(bytes);
    return parse.run(input, name);
}

}  // namespace story_xml

base::Result<std::shared_ptr<Export>> Export::Load_Xml(const std::string& xml_file) {
    return story_xml::read_story_document(xml_file);
}
