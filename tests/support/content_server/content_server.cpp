// Starting, scripting and stopping the local content server process. Control
// runs over a Unix socket pair that is the server's stdin and stdout, so the
// server sees end-of-file (and stops) whenever this process goes away.
#include "support/content_server/content_server.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/text.h"

// Handed to posix_spawnp, so the server runs with this process's environment. POSIX leaves it to
// the program to declare this variable.
extern char** environ;

namespace test_support {
namespace {

constexpr int kReadyTimeoutMs = 60000;    // key generation included
constexpr int kCommandTimeoutMs = 30000;

// Reads a JSON list of [name, value] pairs, keeping their order and any repeated names. It is
// lenient: a value that is no array gives an empty list, and an entry that is not exactly two
// strings is skipped, so [["id","7"],["n",1]] yields only id.
FieldList pairs_of(const nlohmann::json& list) {
    FieldList fields;
    if (!list.is_array()) return fields;
    for (const auto& pair : list) {
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
            fields.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    return fields;
}

// The first match wins when a name is repeated. With `fold` both sides are lowered, so
// "content-type" finds "Content-Type"; otherwise the match is exact.
std::optional<std::string> first_of(const FieldList& fields, std::string_view name, bool fold) {
    const std::string wanted = fold ? base::to_lower_ascii(name) : std::string(name);
    for (const auto& [key, value] : fields) {
        if ((fold ? base::to_lower_ascii(key) : key) == wanted) return value;
    }
    return std::nullopt;
}

// The process id and the counter keep names apart between and within test processes, and mkdtemp
// adds its own unique ending. Returns an empty path on failure, which start() checks for.
std::filesystem::path make_temp_folder() {
    static std::atomic<int> counter{0};
    std::string pattern = (std::filesystem::temp_directory_path() /
                           ("content-server-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-XXXXXX"))
                              .string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and `pattern` holds the
    // real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) { return {}; }
    return pattern;
}

}  // namespace

// Header names are matched without regard to case, as HTTP defines them; form and query names are
// matched exactly.
std::optional<std::string> RecordedRequest::header(std::string_view name) const { return first_of(headers, name, true); }
std::optional<std::string> RecordedRequest::form_value(std::string_view name) const { return first_of(form, name, false); }
std::optional<std::string> RecordedRequest::query_value(std::string_view name) const {
    return first_of(query_fields, name, false);
}

// The object is created first, so each early return destroys it and shut_down() clears up whatever
// exists by then. Until the spawn has succeeded, control_ and child_ are still -1 and only the
// folder is dealt with.
base::Result<std::unique_ptr<ContentServer>> ContentServer::start(Options options) {
    std::unique_ptr<ContentServer> server(new ContentServer());
    if (options.work_dir.empty()) {
        server->work_dir_ = make_temp_folder();
        // Only a folder made here is removed at shutdown; one the caller named is left in place.
        server->owns_work_dir_ = true;
        if (server->work_dir_.empty()) {
            return base::make_error(base::ErrorKind::Io, "cannot create a folder for the content server");
        }
    } else {
        server->work_dir_ = options.work_dir;
        std::error_code ec;
        std::filesystem::create_directories(server->work_dir_, ec);
    }

    int sockets[2];
    // Close-on-exec keeps our end out of child processes. If another child, such as a second
    // server, inherited it, this server would not see end-of-file when our process dies.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return base::make_error(base::ErrorKind::Io, std::string("socketpair: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies that dup2 makes do not carry the close-on-exec flag, so the child keeps stdin and
    // stdout while both original descriptors close at exec. Stderr is not redirected.
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);

    const std::string script = CONTENT_SERVER_SCRIPT;
    const std::string work_dir = server->work_dir_.string();
    // -u turns off Python's output buffering. Stdout is a socket here, so a buffered ready line or
    // reply could stay in the child while read_line() waits for it.
    std::vector<std::string> args = {"python3", "-u", script, "--work-dir", work_dir};
    if (!options.https) args.push_back("--no-https");
    args.push_back("--cert-names");
    args.push_back(options.certificate_names);
    if (options.demo) {
        args.push_back("--content");
        args.push_back(CONTENT_SERVER_DEMO_CONTENT);
    } else if (!options.content.empty()) {
        args.push_back("--content");
        args.push_back(options.content.string());
    }
    if (!options.port_file.empty()) {
        args.push_back("--port-file");
        args.push_back(options.port_file.string());
    }
    if (!options.request_log.empty()) {
        args.push_back("--log-requests");
        args.push_back(options.request_log.string());
    }
    // These pointers lead into the strings of `args`, so `args` must not change from here until
    // the spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, "python3", &actions, nullptr, argv.data(), environ);
    // Once the child has its copies, the parent has to close its own copy of the child's end, as
    // happens next; while it stayed open, recv() would not report end-of-file after the server
    // exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    // posix_spawnp returns the error number itself, so the message is built from `spawned` and not
    // from errno.
    if (spawned != 0) {
        ::close(sockets[0]);
        return base::make_error(base::ErrorKind::Io, std::string("cannot start python3: ") + std::strerror(spawned));
    }
    // From here on the object owns the process and the socket, so the error returns below also
    // stop the child through the destructor.
    server->child_ = child;
    server->control_ = sockets[0];

    // The first line the server writes tells that it is ready. Waiting for it means that the ports
    // are known when start() returns.
    auto ready_line = server->read_line(kReadyTimeoutMs);
    if (!ready_line.ok()) return ready_line.error();
    // With exceptions turned off, text that is not JSON gives a discarded value. It fails
    // is_object(), which also has to be tested first because value() throws on anything but an
    // object.
    const auto ready = nlohmann::json::parse(*ready_line, nullptr, false);
    if (!ready.is_object() || !ready.value("ready", false)) {
        return base::make_error(base::ErrorKind::Malformed, "content server did not start: " + *ready_line);
    }
    // A field that the ready line leaves out becomes 0 or an empty string.
    server->http_port_ = ready.value("http_port", 0);
    server->https_port_ = ready.value("https_port", 0);
    server->certificate_file_ = ready.value("cert", std::string());
    server->public_key_hex_ = ready.value("public_key_hex", std::string());
    return server;
}

std::filesystem::path ContentServer::demo_content() { return CONTENT_SERVER_DEMO_CONTENT; }

ContentServer::~ContentServer() { shut_down(); }

// Stops in order: ask, signal end-of-file, wait, kill if needed, and only then delete the folder
// the process may still be using. Resetting control_ and child_ to -1 makes a second call skip the
// steps already done.
void ContentServer::shut_down() {
    if (control_ >= 0) {
        // The size less one leaves out the terminating null, so the server gets just the line.
        const char stop[] = "{\"cmd\":\"stop\"}\n";
        ::send(control_, stop, sizeof(stop) - 1, MSG_NOSIGNAL);
        ::shutdown(control_, SHUT_WR);  // end-of-file for the server either way
        (void)read_line(2000);
        ::close(control_);
        control_ = -1;
    }
    if (child_ > 0) {
        int status = 0;
        bool reaped = false;
        for (int i = 0; i < 100 && !reaped; ++i) {  // up to 5 s
            // With WNOHANG, waitpid returns 0 while the child is still running and its id once it
            // has been collected, so 100 rounds of 50 ms give the 5 s.
            reaped = ::waitpid(child_, &status, WNOHANG) == child_;
            if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // SIGKILL cannot be ignored, so the blocking wait that follows ends; it also keeps the
        // child from staying behind as a zombie.
        if (!reaped) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, &status, 0);
        }
        child_ = -1;
    }
    if (owns_work_dir_ && !work_dir_.empty()) {
        // The error_code form does not throw on a file system error, which matters because this
        // runs from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(work_dir_, ec);
    }
}

std::string ContentServer::http_base() const { return "http://127.0.0.1:" + std::to_string(http_port_) + "/"; }
std::string ContentServer::https_base() const { return "https://127.0.0.1:" + std::to_string(https_port_) + "/"; }

// Returns one line without its newline. Bytes received past it stay in pending_ for the next call:
// with "a\nb" pending, it returns "a" and keeps "b". The timeout covers the whole call, however
// many pieces the line comes in.
base::Result<std::string> ContentServer::read_line(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        // Worked out anew in each round, so interruptions and partial data do not extend the wait.
        // The check also keeps a negative number from poll(), which would take it as no limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return base::make_error(base::ErrorKind::Timeout, "content server did not answer");
        pollfd entry{control_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // When poll() runs out of time, the next round finds no time left and reports the timeout.
        if (ready <= 0) continue;
        char buffer[65536];
        const ssize_t got = ::recv(control_, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes means that the server closed its end; an unfinished line is not returned.
        if (got <= 0) return base::make_error(base::ErrorKind::Network, "content server went away");
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

// Sends one JSON line and reads one back. Replies carry nothing here that ties them to a command,
// only their order does, so the lock is held across both halves to keep threads from taking each
// other's answers.
base::Result<nlohmann::json> ContentServer::command(const nlohmann::json& message) {
    std::lock_guard lock(mutex_);
    if (control_ < 0) return base::make_error(base::ErrorKind::Internal, "content server is stopped");
    // dump() without an indent writes a single line and escapes newlines inside strings, so the
    // one added here is the only one and ends the message.
    const std::string line = message.dump() + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        // send() may take only part of the line, hence the loop. MSG_NOSIGNAL turns writing to a
        // server that has gone into an error instead of a SIGPIPE that would end this process.
        const ssize_t n = ::send(control_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return base::make_error(base::ErrorKind::Network, "content server went away");
        sent += static_cast<std::size_t>(n);
    }
    auto reply_line = read_line(kCommandTimeoutMs);
    if (!reply_line.ok()) return reply_line.error();
    auto reply = nlohmann::json::parse(*reply_line, nullptr, false);
    if (!reply.is_object()) return base::make_error(base::ErrorKind::Malformed, "bad control reply: " + *reply_line);
    // A command the server refuses, such as a route with an unknown key, arrives as
    // InvalidArgument with the server's own text, apart from the Network and Timeout errors of a
    // lost server.
    if (!reply.value("ok", false)) {
        return base::make_error(base::ErrorKind::InvalidArgument, "content server: " + reply.value("error", std::string("?")));
    }
    return reply;
}

base::Status ContentServer::route(const nlohmann::json& route) {
    auto reply = command({{"cmd", "route"}, {"route", route}});
    if (!reply.ok()) return reply.error();
    return base::Status::success();
}

base::Status ContentServer::route_text(std::string_view method, std::string_view path, int status, std::string_view body) {
    // nlohmann::json turns a braced list into an object when each element is a pair that starts
    // with a string, which is how these become named fields.
    return route({{"method", method}, {"path", path}, {"status", status}, {"body", body}});
}

base::Status ContentServer::route_file(std::string_view path, const std::filesystem::path& file) {
    // Made absolute because the server refuses a route whose file is a relative path.
    return route({{"method", "GET"}, {"path", path}, {"file", std::filesystem::absolute(file).string()}});
}

base::Status ContentServer::route_embed_page(std::string_view prefix) {
    return route({{"method", "GET"},
                  {"path", prefix},
                  {"match", "prefix"},
                  {"file", CONTENT_SERVER_EMBED_PAGE},
                  {"content_type", "text/html; charset=utf-8"}});
}

base::Status ContentServer::clear_routes() {
    auto reply = command({{"cmd", "clear_routes"}});
    if (!reply.ok()) return reply.error();
    return base::Status::success();
}

base::Status ContentServer::clear_records() {
    auto reply = command({{"cmd", "clear"}});
    if (!reply.ok()) return reply.error();
    return base::Status::success();
}

base::Result<std::vector<RecordedRequest>> ContentServer::requests() {
    auto reply = command({{"cmd", "requests"}});
    if (!reply.ok()) return reply.error();
    std::vector<RecordedRequest> list;
    // On this non-const reply, a missing "requests" key yields null, and the loop then runs zero
    // times.
    for (const auto& item : (*reply)["requests"]) {
        RecordedRequest r;
        r.scheme = item.value("scheme", "");
        r.method = item.value("method", "");
        r.path = item.value("path", "");
        r.query = item.value("query", "");
        r.query_fields = pairs_of(item["query_fields"]);
        r.headers = pairs_of(item["headers"]);
        r.body = item.value("body", "");
        r.form = pairs_of(item["form"]);
        // `route` stays empty unless the server gives an integer, which sets a request no scripted
        // route answered apart from one answered by route 0.
        if (item.contains("route") && item["route"].is_number_integer()) r.route = item["route"].get<int>();
        r.connection = item.value("connection", 0);
        list.push_back(std::move(r));
    }
    return list;
}

base::Result<std::vector<TlsHandshake>> ContentServer::handshakes() {
    auto reply = command({{"cmd", "handshakes"}});
    if (!reply.ok()) return reply.error();
    std::vector<TlsHandshake> list;
    for (const auto& item : (*reply)["handshakes"]) {
        // Filled by position, so the order here must follow the members of TlsHandshake:
        // connection, ok, error, requests.
        list.push_back(TlsHandshake{item.value("connection", 0), item.value("ok", false), item.value("error", ""),
                                    item.value("requests", 0)});
    }
    return list;
}

}  // namespace test_support
