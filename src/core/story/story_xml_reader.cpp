// The story document reader: libxml2's parser in SAX2 mode feeds the
// generic record filler, which runs on a thread of its own. Encoding comes
// from the BOM or the declaration (iconv-backed); DOCTYPEs are refused, so no
// entity beyond the predefined ones and character references can exist and
// nothing outside is ever loaded.
#include "core/story/story_xml_reader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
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

// The parse runs on two threads: libxml2 on the calling one turns the text
// into events (element starts and ends, character data, errors) written
// into blocks, and a filler thread takes the blocks in order and fills the
// records, so the two halves of the work overlap. Events carry their line,
// and the filler's first failure stops the parser soon after, so what comes
// back is what one thread doing both in turn would give.
enum class Event : uint8_t { Start, StartInNamespace, End, Text, ParserError, Doctype };

// One block of events, each a kind byte, a line (4 bytes) and, for the
// kinds with text, a length (4 bytes) and its bytes.
struct EventBlock {
    static constexpr size_t kBytes = 64 * 1024;
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(kBytes);
    size_t used = 0;
};

// Blocks from the parser to the filler, in order, at most kMaxQueued
// waiting (memory stays small whatever the document), and used ones back.
class EventQueue {
public:
    static constexpr size_t kMaxQueued = 16;

    std::unique_ptr<EventBlock> fresh_block() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.empty()) return std::make_unique<EventBlock>();
        std::unique_ptr<EventBlock> block = std::move(spare_.back());
        spare_.pop_back();
        block->used = 0;
        return block;
    }
    void send(std::unique_ptr<EventBlock> block) {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return full_.size() < kMaxQueued; });
        full_.push_back(std::move(block));
        ready_.notify_one();
    }
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        ready_.notify_one();
    }
    // The next block, or null once the queue is closed and empty.
    std::unique_ptr<EventBlock> receive() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !full_.empty() || closed_; });
        if (full_.empty()) return nullptr;
        std::unique_ptr<EventBlock> block = std::move(full_.front());
        full_.pop_front();
        room_.notify_one();
        return block;
    }
    void give_back(std::unique_ptr<EventBlock> block) {
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(block));
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<std::unique_ptr<EventBlock>> full_;
    std::vector<std::unique_ptr<EventBlock>> spare_;
    bool closed_ = false;
};

// What the SAX callbacks share; libxml2 hands it back as user data. The
// parser side owns `block`; the filler side owns `filler` and `error_line`
// until the filler thread has been joined.
struct ReadState {
    explicit ReadState(RecordFiller record_filler) : filler(std::move(record_filler)) {}

    RecordFiller filler;
    xmlParserCtxt* context = nullptr;
    int error_line = 0;
    EventQueue queue;
    std::unique_ptr<EventBlock> block;
    std::atomic<bool> filler_failed{false};
    bool stopped = false;

    static constexpr size_t kHeader = 1 + 4;
    static constexpr size_t kLength = 4;

    void stop_parser() {
        if (!stopped) xmlStopParser(context);
        stopped = true;
    }
    // Room for `bytes` more in the block, sending it on when full.
    char* room(size_t bytes) {
        if (block->used + bytes > EventBlock::kBytes) {
            queue.send(std::move(block));
            block = queue.fresh_block();
        }
        char* at = block->bytes.get() + block->used;
        block->used += bytes;
        return at;
    }
    void put(Event kind, std::string_view text = {}, bool with_text = false) {
        if (filler_failed.load(std::memory_order_relaxed)) return stop_parser();
        // The parser's line (what xmlSAX2GetLineNumber gives), read in place.
        const auto line = static_cast<uint32_t>(std::max(context->input ? context->input->line : 0, 0));
        if (!with_text) {
            char* at = room(kHeader);
            at[0] = static_cast<char>(kind);
            std::memcpy(at + 1, &line, 4);
            return;
        }
        // Character data goes in pieces where the block has room (the filler
        // appends them); a name is far below a block (libxml2 bounds names).
        constexpr size_t kMost = EventBlock::kBytes - kHeader - kLength;
        if (kind != Event::Text) text = text.substr(0, kMost);
        for (;;) {
            const size_t left = EventBlock::kBytes - block->used;
            size_t piece = std::min(text.size(), kMost);
            if (kind == Event::Text && left > kHeader + kLength + 256) piece = std::min(piece, left - kHeader - kLength);
            char* at = room(kHeader + kLength + piece);
            at[0] = static_cast<char>(kind);
            std::memcpy(at + 1, &line, 4);
            const auto length = static_cast<uint32_t>(piece);
            std::memcpy(at + kHeader, &length, 4);
            if (piece > 0) std::memcpy(at + kHeader + kLength, text.data(), piece);
            text.remove_prefix(piece);
            if (text.empty()) return;
        }
    }
    void flush() {
        if (block && block->used > 0) queue.send(std::move(block));
        queue.close();
    }

    // The filler thread: every block in order, until the parser is done.
    void fill() {
        while (std::unique_ptr<EventBlock> received = queue.receive()) {
            const char* at = received->bytes.get();
            const char* end = at + received->used;
            while (at < end) {
                const auto kind = static_cast<Event>(at[0]);
                uint32_t line = 0;
                std::memcpy(&line, at + 1, 4);
                at += kHeader;
                std::string_view text;
                if (kind != Event::End) {
                    uint32_t length = 0;
                    std::memcpy(&length, at, 4);
                    text = std::string_view(at + kLength, length);
                    at += kLength + length;
                }
                if (!filler_failed.load(std::memory_order_relaxed)) take(kind, text, static_cast<int>(line));
            }
            queue.give_back(std::move(received));
        }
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
            case Event::Text:
                filler.characters(text);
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
            filler_failed.store(true, std::memory_order_relaxed);
        }
    }
};

std::string_view text_of(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

void on_start_element(void* user, const xmlChar* localname, const xmlChar* /*prefix*/, const xmlChar* uri,
                      int /*nb_namespaces*/, const xmlChar** /*namespaces*/, int /*nb_attributes*/,
                      int /*nb_defaulted*/, const xmlChar** /*attributes*/) {
    auto* state = static_cast<ReadState*>(user);
    const bool in_namespace = uri != nullptr && uri[0] != 0;
    state->put(in_namespace ? Event::StartInNamespace : Event::Start, text_of(localname), true);
}

void on_end_element(void* user, const xmlChar* /*localname*/, const xmlChar* /*prefix*/, const xmlChar* /*uri*/) {
    static_cast<ReadState*>(user)->put(Event::End);
}

void on_characters(void* user, const xmlChar* text, int length) {
    static_cast<ReadState*>(user)->put(
        Event::Text, std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)), true);
}

// A story document has no use for a DTD; refusing it rules out external
// entities, external subsets and entity expansion bombs in one place.
void on_doctype(void* user, const xmlChar* /*name*/, const xmlChar* /*external_id*/, const xmlChar* /*system_id*/) {
    auto* state = static_cast<ReadState*>(user);
    state->put(Event::Doctype, {}, true);
    state->stop_parser();
}

// Namespace errors count, so that an unbound prefix is not read as an
// element in no namespace.
void on_error(void* user, xmlErrorPtr error) {
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    auto* state = static_cast<ReadState*>(user);
    std::string message = error->message ? error->message : "malformed XML";
    while (!message.empty() && base::is_xml_blank(message.back())) message.pop_back();
    if (state->filler_failed.load(std::memory_order_relaxed)) return;
    // The error's own line, not the parser's position.
    const auto line = static_cast<uint32_t>(std::max(error->line, 0));
    message.resize(std::min<size_t>(message.size(), 4096));
    char* at = state->room(ReadState::kHeader + ReadState::kLength + message.size());
    at[0] = static_cast<char>(Event::ParserError);
    std::memcpy(at + 1, &line, 4);
    const auto length = static_cast<uint32_t>(message.size());
    std::memcpy(at + ReadState::kHeader, &length, 4);
    std::memcpy(at + ReadState::kHeader + ReadState::kLength, message.data(), message.size());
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
        // The context is made before any callback can run, so the state is complete first.
        state_.block = state_.queue.fresh_block();
        Parser parser(xmlCreateIOParserCtxt(&handler_, &state_, read_input, close_input, &input, XML_CHAR_ENCODING_NONE));
        if (!parser)
            return base::make_error(base::ErrorKind::Internal, std::string(name) + ": cannot create an XML parser");
        state_.context = parser.get();
        xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET);
        {
            std::jthread filling([this] { state_.fill(); });
            xmlParseDocument(parser.get());
            state_.flush();
        }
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
