// WebKitGTK adapter of the web view: off-screen windows, snapshots as frames,
// clicks as DOM events from an isolated script world, and the content policy
// (first load only, no windows, no dialogs, no permissions, local pages
// through a scheme of our own that serves one folder and nothing else, no
// request to a nearer network than the page's own).
#include "platform/webview/webkit_web_view.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/log.h"
#include "platform/webview/web_content_policy.h"

namespace platform {

namespace {

// Local pages are served through this scheme, so the page reads only the
// files its view's folder holds; "file:" stays closed to every page.
constexpr const char* kLocalScheme = "viewer-local";
// 64 MiB. serve_local() reads a file whole before it answers, so this bounds the memory one
// request takes.
constexpr std::uintmax_t kMaxLocalFileBytes = 64u * 1024u * 1024u;
// A frame hands GLib at most this many dispatches or this much time, so a
// busy page never stalls the loop; what is left waits for the next frame.
constexpr int kMaxPumpIterations = 64;
// Looked at after each dispatch, so a single slow dispatch can still overrun these 2 ms.
constexpr std::chrono::microseconds kPumpBudget{2000};
// For each side; the largest frame is thus 4096 * 4096 * 4 bytes = 64 MiB.
constexpr int kMaxViewSide = 4096;

// Picks the content type from the last extension in any letter case: "/a/Page.HTML" gives
// text/html. A path without a dot, or with an extension not in the table, gives the generic binary
// type.
std::string mime_of(const std::string& path) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html"},      {".htm", "text/html"},        {".js", "text/javascript"},
        {".mjs", "text/javascript"}, {".css", "text/css"},         {".json", "application/json"},
        {".png", "image/png"},       {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},       {".svg", "image/svg+xml"},    {".webp", "image/webp"},
        {".mp3", "audio/mpeg"},      {".ogg", "audio/ogg"},        {".wav", "audio/wav"},
        {".mp4", "video/mp4"},       {".webm", "video/webm"},      {".woff", "font/woff"},
        {".woff2", "font/woff2"},    {".ttf", "font/ttf"},         {".txt", "text/plain"},
    };
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos) {
        // The dot is looked for in the whole path: "/a.b/file" yields ".b/file", which matches no
        // entry and falls through to the default.
        std::string ext = path.substr(dot);
        // The cast to unsigned char matters: tolower() is undefined for the negative values a
        // plain char can hold.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (auto it = types.find(ext); it != types.end()) return it->second;
    }
    return "application/octet-stream";
}

class WebKitService;

// What async callbacks may reach; the view's death clears `view`.
struct ViewLink {
    // Not owning. The view and each snapshot in flight share the link, so a callback that
    // completes after the view's death reads null here and not a dangling pointer.
    class WebKitView* view = nullptr;
};

// One page in an off-screen window. Its state only moves forward: realized (initialized_), load
// started (loaded_), load committed (committed_); after that pump() keeps asking for snapshots.
// The caller of create() owns the view while the service holds a bare pointer to it, so the
// destructor has to sign off, and the service must outlive its views.
class WebKitView : public WebView {
public:
    WebKitView(WebKitService& service, WebKitWebContext* context, int width, int height,
               WebKitUserContentFilter* refused);
    ~WebKitView() override;

    int width() const override { return width_; }
    int height() const override { return height_; }
    void set_on_initialized(std::function<void()> handler) override {
        on_initialized_ = std::move(handler);
        // On a view that is already ready, the next pump() runs the new handler; on one that is
        // not, the first-ready branch of pump() will.
        handler_pending_ = initialized_;
    }
    bool initialized() const override { return initialized_; }
    base::Status load_html(const std::string& html) override;
    base::Status load_url(const std::string& url) override;
    base::Status load_local_page(const std::string& page, const std::string& folder) override;
    void click(float x, float y) override;
    void set_rendering(bool rendering) override { rendering_ = rendering; }
    const WebFrame& frame() const override { return frame_; }
    const std::vector<std::string>& refusals() const override { return refusals_; }

    WebKitWebView* web_view() const { return view_; }
    const std::string& local_folder() const { return local_folder_; }
    void pump();
    // Records and logs in one place, so the list and the log agree. The service calls it too, for
    // local files it turns down.
    void refuse(const std::string& what) {
        refusals_.push_back(what);
        base::log_warning("web view: refused " + what);
    }

private:
    base::Status begin_load(const std::string& what);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    // TRUE tells WebKit the dialog was dealt with, so it shows none of its own.
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer) { return TRUE; }
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    static void on_snapshot(GObject* source, GAsyncResult* result, gpointer link);
    // The off-screen window got new content from the page: a snapshot is due.
    static gboolean on_damage(GtkWidget*, GdkEvent*, gpointer self) {
        // Only marks the view; pump() asks for the snapshot. Many damage events between two pumps
        // therefore cost one snapshot.
        static_cast<WebKitView*>(self)->dirty_ = true;
        return FALSE;
    }
    void take_snapshot(cairo_surface_t* surface);

    WebKitService& service_;
    int width_;
    int height_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    // Shared by snapshots and click scripts; cancelled once, in the destructor.
    GCancellable* cancellable_ = nullptr;
    std::shared_ptr<ViewLink> link_;
    std::function<void()> on_initialized_;
    bool initialized_ = false;
    bool handler_pending_ = false;
    bool loaded_ = false;     // a load was started
    bool committed_ = false;  // the first load committed: no navigation is allowed from here on
    bool rendering_ = true;
    // Set by pump() and cleared by on_snapshot(), on failure as well; it keeps snapshots from
    // piling up when they take longer than a frame.
    bool snapshot_in_flight_ = false;
    // Starts true so that the first snapshot does not wait for a damage event.
    bool dirty_ = true;  // the page drew since the last snapshot was asked for
    // The resolved folder serve_local() may read for this view. It stays empty unless
    // load_local_page() was used, and empty means no local file is served.
    std::string local_folder_;
    WebFrame frame_;
    std::vector<std::string> refusals_;
};

// Owns the web context, the compiled filters and the handler of the local scheme, and keeps a list
// of live views it does not own. compile_near_network_filter() must have succeeded before create()
// is called, because the constructor of a view adds that filter without testing it for null.
class WebKitService : public WebViewService {
public:
    WebKitService() {
        // Ephemeral: cookies, caches and other site data are not written to disk. All views of the
        // service share this one context.
        context_ = webkit_web_context_new_ephemeral();
        // The service goes in as a bare pointer, so it has to be alive whenever the context serves
        // a request.
        webkit_web_context_register_uri_scheme(context_, kLocalScheme, &WebKitService::serve_local, this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
        webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
        // WebKit allows CORS requests, such as those module scripts make, only to schemes
        // registered for them.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalScheme);
    }
    ~WebKitService() override {
        // The map holds one reference per compiled filter; it is given back here.
        for (auto& [rules, filter] : prefix_filters_) webkit_user_content_filter_unref(filter);
        if (filter_) webkit_user_content_filter_unref(filter_);
        // The store is released before the folder it keeps its files in is removed.
        if (filter_store_) g_object_unref(filter_store_);
        if (!filter_folder_.empty()) {
            // The overload with an error code keeps remove_all() from throwing out of the
            // destructor.
            std::error_code ignored;
            std::filesystem::remove_all(filter_folder_, ignored);
        }
        g_object_unref(context_);
    }

    // Compiles the filter every view applies: no request from a page to this
    // machine or the local network unless the page came from there itself.
    // The engine keeps compiled filters in a folder; this one is private to
    // the service and goes with it.
    base::Status compile_near_network_filter() {
        // GLib replaces the X's to make a fresh folder that only this user can open.
        gchar* folder = g_dir_make_tmp("viewer360-web-filters-XXXXXX", nullptr);
        if (!folder) return base::make_error(base::ErrorKind::Io, "web view: no folder for the content filter");
        filter_folder_ = folder;
        g_free(folder);
        filter_store_ = webkit_user_content_filter_store_new(filter_folder_.c_str());
        base::Result<WebKitUserContentFilter*> compiled = compile("near-network", near_network_filter_rules());
        if (!compiled.ok()) return compiled.error();
        filter_ = *compiled;
        return base::Status::success();
    }
    WebKitUserContentFilter* near_network_filter() const { return filter_; }

    // Takes effect for views made afterwards: a view gets its filters in its constructor and keeps
    // them.
    void set_refused_prefixes(std::function<std::vector<std::string>()> prefixes) {
        refused_prefixes_ = std::move(prefixes);
    }
    // The filter of the addresses refused now; null when there are none.
    // Compiled once per distinct set.
    base::Result<WebKitUserContentFilter*> prefix_filter() {
        // The cast gives the null its pointer type, so the result is a success holding null and
        // not an error.
        if (!refused_prefixes_) return static_cast<WebKitUserContentFilter*>(nullptr);
        // Asked again for each new view, since the list may have changed since the last one.
        const std::vector<std::string> prefixes = refused_prefixes_();
        const std::string rules = address_prefix_filter_rules(prefixes);
        // The text address_prefix_filter_rules() gives when no prefix is left to refuse.
        if (rules == "[]") return static_cast<WebKitUserContentFilter*>(nullptr);
        if (auto found = prefix_filters_.find(rules); found != prefix_filters_.end()) return found->second;
        base::Result<WebKitUserContentFilter*> compiled =
            compile("refused-" + std::to_string(prefix_filters_.size()), rules);
        // Only successes are stored, so the next create() tries a failed set again. The map never
        // shrinks while the service lives, so its size gives stored filters distinct names:
        // "refused-0", then "refused-1".
        if (compiled.ok()) prefix_filters_.emplace(rules, *compiled);
        return compiled;
    }

private:
    // Turns the store's asynchronous save into a plain call by running the default main context
    // until the callback has set `done`. Other sources waiting on that context are dispatched
    // meanwhile. The caller receives a reference to the filter and must release it; the destructor
    // does so for both kinds.
    base::Result<WebKitUserContentFilter*> compile(const std::string& name, const std::string& rules) {
        GBytes* source = g_bytes_new(rules.data(), rules.size());
        struct Compiled {
            bool done = false;
            WebKitUserContentFilter* filter = nullptr;
            std::string error;
        } compiled;
        webkit_user_content_filter_store_save(
            filter_store_, name.c_str(), source, nullptr,
            [](GObject* store, GAsyncResult* result, gpointer data) {
                auto* out = static_cast<Compiled*>(data);
                GError* error = nullptr;
                // The finish call hands over the filter or sets the error; the message is copied
                // out before the error is freed.
                out->filter = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store),
                                                                           result, &error);
                if (error) {
                    out->error = error->message;
                    g_error_free(error);
                }
                out->done = true;
            },
            &compiled);
        g_bytes_unref(source);
        // Compiling takes milliseconds; the bound only guards a stuck engine.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!compiled.done && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, TRUE);
        // Tells two failures apart by text: the engine's own message when it answered, "no answer"
        // when it did not.
        if (!compiled.done || !compiled.filter)
            return base::make_error(base::ErrorKind::Unsupported,
                                    "web view: the content filter does not compile: " +
                                        (compiled.done ? compiled.error : std::string("no answer")));
        return compiled.filter;
    }

public:

    base::Result<std::unique_ptr<WebView>> create(int width, int height) override {
        if (width < 1 || height < 1 || width > kMaxViewSide || height > kMaxViewSide)
            return base::make_error(base::ErrorKind::InvalidArgument, "web view size out of range");
        // A view that cannot have the refused addresses' filter is not made.
        base::Result<WebKitUserContentFilter*> refused = prefix_filter();
        if (!refused.ok()) return refused.error();
        auto view = std::make_unique<WebKitView>(*this, context_, width, height, *refused);
        // Listed from the start, so pump() reaches the view and serve_local() can match its
        // requests. The bare pointer stays until the view's destructor calls forget().
        views_.push_back(view.get());
        return std::unique_ptr<WebView>(std::move(view));
    }

    void pump() override {
        const auto until = std::chrono::steady_clock::now() + kPumpBudget;
        // FALSE means do not wait: the call returns false when nothing was ready, which ends the
        // loop early on a quiet frame.
        for (int i = 0; i < kMaxPumpIterations && g_main_context_iteration(nullptr, FALSE); ++i)
            if (std::chrono::steady_clock::now() >= until) break;
        const std::vector<WebKitView*> views = views_;  // a handler may make or drop views
        // The copy may hold pointers to views an earlier handler destroyed. Each is compared with
        // the live list before it is used. A view made by a handler is not in the copy and gets
        // its first pump() next frame.
        for (WebKitView* view : views)
            if (std::find(views_.begin(), views_.end(), view) != views_.end()) view->pump();
    }

    void forget(WebKitView* view) { std::erase(views_, view); }

private:
    // Answers one request for the local scheme: find the view that asked, resolve the path inside
    // that view's folder, read the file and hand its bytes over. Each way out finishes the
    // request, with data or with an error.
    static void serve_local(WebKitURISchemeRequest* request, gpointer self) {
        auto* service = static_cast<WebKitService*>(self);
        WebKitWebView* from = webkit_uri_scheme_request_get_web_view(request);
        // Stays null when no live view matches; the request is then refused without an entry in
        // any refusal list.
        const WebKitView* owner = nullptr;
        for (const WebKitView* view : service->views_)
            if (view->web_view() == from) owner = view;
        // Decoded before the folder check, so the check sees the real path: "%2e%2e" is tested as
        // "..". A malformed escape gives null, hence an empty path, which resolve_local_page()
        // turns down.
        char* unescaped = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
        const std::string path = unescaped ? unescaped : "";
        g_free(unescaped);
        auto fail = [&](const std::string& reason) {
            if (owner) const_cast<WebKitView*>(owner)->refuse("load " + std::string(kLocalScheme) + "://" + path);
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, reason.c_str());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
        };
        // Pages from load_html() and load_url() have no folder, so they cannot read through this
        // scheme.
        if (!owner || owner->local_folder().empty()) return fail("no local folder for this page");
        // Resolved anew for each request, and from here on only the resolved path is opened, not
        // the one the page wrote.
        base::Result<std::string> resolved = resolve_local_page(path, owner->local_folder());
        if (!resolved.ok()) return fail(resolved.error().reason);
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(*resolved, ec);
        if (ec || size > kMaxLocalFileBytes) return fail("too large or unreadable");
        std::ifstream in(*resolved, std::ios::binary);
        std::string bytes(static_cast<size_t>(size), '\0');
        // A file that has become shorter than the size just measured fails here; an empty file
        // reads zero bytes and passes.
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return fail("unreadable");
        // GBytes copies the bytes, the stream holds the GBytes and the request holds the stream,
        // so the two references taken here are dropped below.
        GBytes* data = g_bytes_new(bytes.data(), bytes.size());
        GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
        webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(bytes.size()),
                                         mime_of(*resolved).c_str());
        g_object_unref(stream);
        g_bytes_unref(data);
    }

    WebKitWebContext* context_ = nullptr;
    // In order of creation, not owned.
    std::vector<WebKitView*> views_;
    std::string filter_folder_;
    WebKitUserContentFilterStore* filter_store_ = nullptr;
    WebKitUserContentFilter* filter_ = nullptr;
    std::function<std::vector<std::string>()> refused_prefixes_;
    std::map<std::string, WebKitUserContentFilter*> prefix_filters_;  // by their rules
};

// Builds the window, applies filters and settings, and connects the signals before a load is
// possible. `refused` may be null, meaning no prefixes are refused; the near-network filter is
// added in either case.
WebKitView::WebKitView(WebKitService& service, WebKitWebContext* context, int width, int height,
                       WebKitUserContentFilter* refused)
    : service_(service), width_(width), height_(height), link_(std::make_shared<ViewLink>()) {
    link_->view = this;
    cancellable_ = g_cancellable_new();
    // Renders without appearing on the screen, and reports the page's redraws as damage events.
    window_ = gtk_offscreen_window_new();
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    // Before anything loads: every request of the page passes the filter.
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    webkit_user_content_manager_add_filter(content, service.near_network_filter());
    if (refused) webkit_user_content_manager_add_filter(content, refused);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_modal_dialogs(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    // WebKit's own compositing stays on: without it the page is painted into
    // the GTK window in this process, several milliseconds of each frame.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebKitView::on_decide_policy), this);
    // The handlers carry `this` as a bare pointer. The destructor disconnects by that same pointer
    // from the view and the window, so a signal connected on another object needs its own
    // disconnect there.
    g_signal_connect(view_, "create", G_CALLBACK(&WebKitView::on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&WebKitView::on_load_changed), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(&WebKitView::on_script_dialog), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(&WebKitView::on_permission_request), this);
    g_signal_connect(window_, "damage-event", G_CALLBACK(&WebKitView::on_damage), this);
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Showing leads to realizing, which pump() waits for before it reports the view as
    // initialized.
    gtk_widget_show_all(window_);
}

// The order matters. The link is cleared first, so a late callback finds no view; then the service
// stops pumping it; the signals are disconnected before the window goes, so nothing raised by the
// teardown reaches a half-destroyed object.
WebKitView::~WebKitView() {
    link_->view = nullptr;
    service_.forget(this);
    // A cancelled snapshot still completes later through on_snapshot(), which then finds the link
    // empty and only frees what it holds.
    g_cancellable_cancel(cancellable_);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);  // takes the web view with it
    g_object_unref(cancellable_);
}

// Claims the view's single load. After load_html(), a load_url() ends here with InvalidArgument,
// is listed as a refusal, and leaves the first page as it is.
base::Status WebKitView::begin_load(const std::string& what) {
    if (loaded_) {
        refuse("load " + what);
        return base::make_error(base::ErrorKind::InvalidArgument, "the view has loaded its page already");
    }
    // Must be set before WebKit is told to load: on_decide_policy() refuses navigation while it is
    // false.
    loaded_ = true;
    return base::Status::success();
}

base::Status WebKitView::load_html(const std::string& html) {
    if (base::Status s = begin_load("html"); !s.ok()) return s;
    webkit_web_view_load_html(view_, html.c_str(), "about:blank");
    return base::Status::success();
}

base::Status WebKitView::load_url(const std::string& url) {
    // Checked before begin_load(), so a refused address does not use up the one load.
    if (!is_web_address(url)) {
        refuse("load " + url);
        return base::make_error(base::ErrorKind::InvalidArgument, "not an http or https address: " + url);
    }
    if (base::Status s = begin_load(url); !s.ok()) return s;
    webkit_web_view_load_uri(view_, url.c_str());
    return base::Status::success();
}

base::Status WebKitView::load_local_page(const std::string& page, const std::string& folder) {
    // As in load_url(), a page that fails this check leaves the view free for another load.
    base::Result<std::string> resolved = resolve_local_page(page, folder);
    if (!resolved.ok()) {
        refuse("load " + page);
        return resolved.error();
    }
    std::error_code ec;
    const std::string canonical_folder = std::filesystem::canonical(folder, ec).string();
    if (ec) return base::make_error(base::ErrorKind::NotFound, "folder " + folder);
    if (base::Status s = begin_load(*resolved); !s.ok()) return s;
    // Set before the load starts, because the first request already reaches serve_local(), which
    // compares against it.
    local_folder_ = canonical_folder;
    gchar* file_uri = g_filename_to_uri(resolved->c_str(), nullptr, nullptr);
    if (!file_uri) return base::make_error(base::ErrorKind::InvalidArgument, "page path is not a file name");
    const std::string uri = std::string(kLocalScheme) + std::string(file_uri).substr(std::strlen("file"));
    g_free(file_uri);
    webkit_web_view_load_uri(view_, uri.c_str());
    return base::Status::success();
}

// Sends mousedown, mouseup and click to the element under the point, or to the body when there is
// none, then focuses it. The events are made by script, so the page sees isTrusted as false. The
// call does not wait for the script and takes no result.
void WebKitView::click(float x, float y) {
    if (!loaded_) return;
    // Whole ten-thousandths, so the script's text never depends on the locale.
    const int px = static_cast<int>(std::clamp(x, 0.0f, 1.0f) * 10000.0f + 0.5f);
    // Adding 0.5 rounds to nearest: 0.25 gives 2500, which the script turns into a quarter of the
    // window's height.
    const int py = static_cast<int>(std::clamp(y, 0.0f, 1.0f) * 10000.0f + 0.5f);
    // The script is fixed but for two numbers of at most five digits, so the size holds for any
    // input.
    char script[768];
    std::snprintf(script, sizeof script,
                  "(function(){var x=%d/10000*window.innerWidth,y=%d/10000*window.innerHeight;"
                  "var e=document.elementFromPoint(x,y)||document.body||document.documentElement;if(!e)return;"
                  "var o={bubbles:true,cancelable:true,composed:true,view:window,clientX:x,clientY:y,button:0};"
                  "e.dispatchEvent(new MouseEvent('mousedown',o));e.dispatchEvent(new MouseEvent('mouseup',o));"
                  "e.dispatchEvent(new MouseEvent('click',o));if(e.focus)e.focus();})();",
                  px, py);
    // An isolated world: the page's own script cannot see or replace ours.
    webkit_web_view_evaluate_javascript(view_, script, -1, "viewer-input", nullptr, cancellable_, nullptr, nullptr);
}

// Takes at most one step per call: report ready, run a late handler, or ask for a snapshot. The
// first two return straight after the handler.
void WebKitView::pump() {
    if (!initialized_ && gtk_widget_get_realized(GTK_WIDGET(view_))) {
        // Both flags change before the handler runs, since no member may be touched after it.
        initialized_ = true;
        handler_pending_ = false;
        if (on_initialized_) on_initialized_();
        return;  // the handler may have dropped this view
    }
    if (handler_pending_) {
        handler_pending_ = false;
        if (on_initialized_) on_initialized_();
        return;
    }
    // Nothing is drawn before the commit, so a frame never shows the empty view. While rendering
    // is off, dirty_ keeps its value, and a panel shown again catches up at once.
    if (rendering_ && committed_ && dirty_ && !snapshot_in_flight_) {
        snapshot_in_flight_ = true;
        // Cleared before the request, not after it: damage that arrives while the snapshot runs
        // sets it again and leads to another one.
        dirty_ = false;
        // The heap copy of the link belongs to the callback, which deletes it; it keeps the link
        // alive even if the view is gone by then.
        webkit_web_view_get_snapshot(view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                     cancellable_, &WebKitView::on_snapshot, new std::shared_ptr<ViewLink>(link_));
    }
}

// Runs from the main loop some time after pump() asked, possibly after the view was destroyed.
// `self` is therefore tested before each use, while the surface, the error and the link copy are
// freed either way.
void WebKitView::on_snapshot(GObject* source, GAsyncResult* result, gpointer link) {
    auto* held = static_cast<std::shared_ptr<ViewLink>*>(link);
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    WebKitView* self = (*held)->view;
    delete held;
    // Comes before the surface test, so a failed snapshot does not block later ones; the next
    // damage event brings a new try.
    if (self) self->snapshot_in_flight_ = false;
    if (!surface) {
        if (error) g_error_free(error);
        return;
    }
    if (self) self->take_snapshot(surface);
    cairo_surface_destroy(surface);
}

// Copies a cairo image into frame_, changing the byte order and, where needed, the alpha form. A
// surface it cannot use leaves the old frame and its serial as they were.
void WebKitView::take_snapshot(cairo_surface_t* surface) {
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface);
    // Both accepted formats hold one 32-bit word per pixel, which the loop below depends on.
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 &&
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24)
        return;
    // A larger surface is cropped to its top left part and a smaller one gives a smaller frame, so
    // readers must use the frame's own size.
    const int w = std::min(cairo_image_surface_get_width(surface), width_);
    const int h = std::min(cairo_image_surface_get_height(surface), height_);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0) return;
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    frame_.width = w;
    frame_.height = h;
    frame_.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    bool translucent = false;
    for (int y = 0; y < h; ++y) {
        // Source rows lie `stride` bytes apart, which may include padding; the frame's rows are
        // packed at w * 4 bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        std::uint8_t* out = frame_.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        // Cairo keeps native 0xAARRGGBB words; frames are the bytes r, g, b, a.
        // A branch-free swizzle the compiler vectorises; pages are nearly
        // always opaque, so the alpha fix-up below rarely has work.
        std::uint32_t alpha_and = 0xff000000u;
        for (int x = 0; x < w; ++x) {
            // The top byte of an RGB24 word is undefined, so it is forced to full alpha.
            const std::uint32_t p = opaque ? (row[x] | 0xff000000u) : row[x];
            // Keeps 0xff on top only if the whole row is opaque: one pixel with alpha 0x80 leaves
            // 0x80000000.
            alpha_and &= p;
            // 0xff102030 becomes the bytes 10, 20, 30, ff.
            const std::uint8_t px[4] = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                        static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)};
            std::memcpy(out + static_cast<size_t>(x) * 4, px, 4);
        }
        if (alpha_and != 0xff000000u) translucent = true;
    }
    if (translucent) {
        // Premultiplied to straight alpha.
        for (size_t i = 0; i < frame_.rgba.size(); i += 4) {
            const unsigned a = frame_.rgba[i + 3];
            // Alpha 0 would divide by zero, and at 255 both forms are equal.
            if (a == 0 || a == 255) continue;
            // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128
            // = 128. The min() guards against a colour larger than its alpha, which would overflow
            // the byte.
            for (size_t c = 0; c < 3; ++c)
                frame_.rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (frame_.rgba[i + c] * 255u + a / 2) / a));
        }
    }
    // Raised last, once the pixels are complete; it is how a reader tells a new frame from one
    // already seen.
    ++frame_.serial;
}

// Decides what the page may open. All paths return TRUE, which tells WebKit the decision was made
// here; with FALSE it would apply its default.
gboolean WebKitView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self_ptr) {
    auto* self = static_cast<WebKitView*>(self_ptr);
    // Handled first, because the navigation cast below is valid only for the other two types.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Only what the view can show; nothing is ever downloaded.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            self->refuse("load " + std::string(webkit_uri_request_get_uri(
                                       webkit_response_policy_decision_get_request(response))));
            webkit_policy_decision_ignore(decision);
        } else {
            webkit_policy_decision_use(decision);
        }
        return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        self->refuse("window " + target);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The view's own load (and its redirects) run before the page commits;
    // everything after that is the page's doing.
    if (self->loaded_ && !self->committed_) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Also reached by a navigation that comes before any load was started.
    self->refuse("navigation " + target);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Returning null gives WebKit no view to open the page in, so the window does not come about even
// if a request gets past the policy handler.
GtkWidget* WebKitView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self_ptr) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    static_cast<WebKitView*>(self_ptr)->refuse("window " + std::string(uri ? uri : ""));
    return nullptr;
}

void WebKitView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
    auto* self = static_cast<WebKitView*>(self_ptr);
    // Redirects are over by the commit, so those of the view's own load still pass. The flag is
    // never reset; it closes navigation for good and lets pump() begin with snapshots.
    if (event == WEBKIT_LOAD_COMMITTED && self->loaded_) self->committed_ = true;
}

}  // namespace

// Hands out one service for the whole process while somebody holds it. Only a weak pointer is kept
// here, so the service goes with its last user and the next call builds another.
base::Result<std::shared_ptr<WebViewService>> make_webkit_web_view_service(
    std::function<std::vector<std::string>()> refused_prefixes) {
    static std::weak_ptr<WebKitService> existing;
    if (std::shared_ptr<WebKitService> service = existing.lock()) {
        // An empty function leaves the running service's prefixes in place and does not clear
        // them.
        if (refused_prefixes) service->set_refused_prefixes(std::move(refused_prefixes));
        return std::shared_ptr<WebViewService>(service);
    }
    // Set only after GTK has started, so a failed start is tried again at the next call. It
    // outlives the service, as GTK stays initialised.
    static bool gtk_ready = false;
    if (!gtk_ready) {
        // The project reads and writes numbers in the C locale; GTK must not change it.
        gtk_disable_setlocale();
        // Unlike gtk_init(), this returns false when there is no display and does not end the
        // process.
        if (!gtk_init_check(nullptr, nullptr))
            return base::make_error(base::ErrorKind::Unsupported, "no display for the web view (GTK cannot start)");
        gtk_ready = true;
    }
    auto made = std::make_shared<WebKitService>();
    // Without the filter no page is shown: a page must never reach this
    // machine's services unchecked.
    if (base::Status filtered = made->compile_near_network_filter(); !filtered.ok()) return filtered.error();
    made->set_refused_prefixes(std::move(refused_prefixes));
    // Stored only after the filter compiled, so later callers cannot pick up a service without it;
    // a failed one is destroyed on return.
    existing = made;
    std::shared_ptr<WebViewService> service = made;
    return service;
}

}  // namespace platform
