/*
 * Puts off making the real service until the first create(), then forwards create() and pump() to
 * it. The outcome of that one attempt is kept, as a service or as an error, and decides all later
 * calls.
 */
#include "platform/webview/deferred_web_view.h"

#include <optional>
#include <utility>

#include "base/log.h"

namespace platform {

namespace {

class DeferredWebViewService : public WebViewService {
public:
    explicit DeferredWebViewService(WebViewServiceMaker make) : make_(std::move(make)) {}

    base::Result<std::unique_ptr<WebView>> create(int width, int height) override {
        // Neither is set before the attempt and exactly one after it, so the maker cannot run
        // twice.
        if (!service_ && !failure_) {
            // Starts as a success holding null, so an empty maker ends in the Unsupported error
            // below.
            base::Result<std::shared_ptr<WebViewService>> made = std::shared_ptr<WebViewService>();
            if (make_) made = make_();
            // Releases whatever the maker captured.
            make_ = nullptr;
            if (made.ok() && *made)
                service_ = std::move(*made);
            else
                failure_ = made.ok() ? base::make_error(base::ErrorKind::Unsupported, "no web view service")
                                     : made.error();
            if (failure_) base::log_warning("viewer360: no web panels: " + failure_->describe());
        }
        if (!service_) return *failure_;
        return service_->create(width, height);
    }

    void pump() override {
        if (service_) service_->pump();
    }

private:
    WebViewServiceMaker make_;
    std::shared_ptr<WebViewService> service_;
    std::optional<base::Error> failure_;
};

}  // namespace

std::shared_ptr<WebViewService> make_deferred_web_view_service(WebViewServiceMaker make) {
    return std::make_shared<DeferredWebViewService>(std::move(make));
}

}  // namespace platform
