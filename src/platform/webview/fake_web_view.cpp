// The recording web view of the logic tests.
#include "platform/webview/fake_web_view.h"

#include <algorithm>

#include "base/log.h"
#include "platform/webview/web_content_policy.h"

namespace platform {

namespace {

// The view handed out: the fake itself, telling the service when it dies.
class TrackedFakeWebView : public FakeWebView {
public:
    // The token is a shared cell holding the view's address. The service keeps a second reference
    // to it, so it can tell whether a view lives without owning it.
    TrackedFakeWebView(int width, int height, std::shared_ptr<FakeWebView*> token)
        : FakeWebView(width, height), token_(std::move(token)) {
        *token_ = this;
    }
    // Emptying the cell here is what lets pump() and last() skip a view its caller has destroyed.
    ~TrackedFakeWebView() override { *token_ = nullptr; }

private:
    std::shared_ptr<FakeWebView*> token_;
};

// Records and logs the refusal, then returns the error, so a load method can refuse in a single
// return statement.
base::Status refuse(std::vector<std::string>& refusals, const std::string& what, base::ErrorKind kind,
                    const std::string& reason) {
    refusals.push_back("load " + what);
    base::log_warning("web view: refused " + what + ": " + reason);
    return base::make_error(kind, reason);
}

}  // namespace

void FakeWebView::set_on_initialized(std::function<void()> handler) {
    on_initialized_ = std::move(handler);
    // A handler set before the view is ready is run by fire_initialized(); one set afterwards is
    // marked pending and waits for deliver_pending().
    handler_pending_ = initialized_;
}

void FakeWebView::fire_initialized() {
    if (initialized_) return;
    initialized_ = true;
    if (on_initialized_) on_initialized_();
}

void FakeWebView::deliver_pending() {
    if (!handler_pending_) return;
    // Cleared before the call, so each handler set late runs once.
    handler_pending_ = false;
    if (on_initialized_) on_initialized_();
}

base::Status FakeWebView::load_html(const std::string& html) {
    // A non-empty list doubles as the "already loaded" flag. Refused loads are not added to it, so
    // a valid load can still follow a refused one.
    if (!loads.empty()) return refuse(refusals_, "html", base::ErrorKind::InvalidArgument, "a second load");
    loads.push_back({"html", html, {}});
    return base::Status::success();
}

base::Status FakeWebView::load_url(const std::string& url) {
    if (!loads.empty()) return refuse(refusals_, url, base::ErrorKind::InvalidArgument, "a second load");
    if (!is_web_address(url)) return refuse(refusals_, url, base::ErrorKind::InvalidArgument, "not http or https");
    loads.push_back({"url", url, {}});
    return base::Status::success();
}

base::Status FakeWebView::load_local_page(const std::string& page, const std::string& folder) {
    if (!loads.empty()) return refuse(refusals_, page, base::ErrorKind::InvalidArgument, "a second load");
    base::Result<std::string> resolved = resolve_local_page(page, folder);
    if (!resolved.ok()) return refuse(refusals_, page, resolved.error().kind, resolved.error().reason);
    // Records the resolved page path but the folder as the caller wrote it.
    loads.push_back({"local", *resolved, folder});
    return base::Status::success();
}

void FakeWebView::click(float x, float y) {
    if (loads.empty()) return;
    // A click at (1.5, -0.2) is recorded as (1, 0).
    clicks.push_back({std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)});
}

base::Result<std::unique_ptr<WebView>> FakeWebViewService::create(int width, int height) {
    if (fail_create) return base::make_error(base::ErrorKind::Unsupported, "no web view here");
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        return base::make_error(base::ErrorKind::InvalidArgument, "web view size out of range");
    auto token = std::make_shared<FakeWebView*>(nullptr);
    auto view = std::make_unique<TrackedFakeWebView>(width, height, token);
    view->hold_initialized = hold_initialized;
    made.push_back({width, height});
    // The service keeps just the token; the caller owns the view and may destroy it at any time.
    live_.push_back(token);
    return std::unique_ptr<WebView>(std::move(view));
}

void FakeWebViewService::pump() {
    std::erase_if(live_, [](const std::shared_ptr<FakeWebView*>& t) { return *t == nullptr; });
    // A snapshot: a handler may make another view.
    const std::vector<std::shared_ptr<FakeWebView*>> views = live_;
    // A view made by a handler is not in the snapshot, so it becomes ready at the next pump. The
    // token is tested again because an earlier handler may have destroyed this view.
    for (const auto& token : views) {
        if (*token == nullptr) continue;
        FakeWebView& view = **token;
        if (view.initialized()) view.deliver_pending();
        else if (!view.hold_initialized) view.fire_initialized();
    }
}

FakeWebView* FakeWebViewService::last() const {
    // Searches newest first. Tokens of destroyed views stay in the list until the next pump, so
    // empty ones are passed over.
    for (auto it = live_.rbegin(); it != live_.rend(); ++it)
        if (**it) return **it;
    return nullptr;
}

}  // namespace platform
