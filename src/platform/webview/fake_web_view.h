// FakeWebViewService: a web view service for logic tests. Views record their
// size, their loads (with the same address and local-page checks as the real
// adapter), clicks and rendering flag; they report "initialized" at the first
// pump after they were made unless a test holds them back. Nothing is drawn:
// a test puts pixels into `frame` itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/webview/web_view.h"

namespace platform {

struct FakeWebLoad {
    std::string kind;     // "html", "url" or "local"
    std::string content;  // the text, the address, or the resolved page path
    std::string folder;   // for "local": the folder it may read
};

struct FakeWebClick {
    float x = 0.0f;
    float y = 0.0f;
};

class FakeWebView : public WebView {
public:
    FakeWebView(int width, int height) : width_(width), height_(height) {}

    int width() const override { return width_; }
    int height() const override { return height_; }
    void set_on_initialized(std::function<void()> handler) override;
    bool initialized() const override { return initialized_; }
    base::Status load_html(const std::string& html) override;
    base::Status load_url(const std::string& url) override;
    base::Status load_local_page(const std::string& page, const std::string& folder) override;
    void click(float x, float y) override;
    void set_rendering(bool rendering) override { rendering_ = rendering; }
    const WebFrame& frame() const override { return frame_; }
    const std::vector<std::string>& refusals() const override { return refusals_; }

    // Fires "initialized" now (the service's pump does it for views not held).
    void fire_initialized();
    // Runs a handler set after "initialized" fired (the pump does this).
    void deliver_pending();

    bool hold_initialized = false;  // true: only fire_initialized() makes it ready
    bool rendering() const { return rendering_; }
    std::vector<FakeWebLoad> loads;
    std::vector<FakeWebClick> clicks;
    WebFrame frame_;

private:
    int width_;
    int height_;
    bool initialized_ = false;
    bool rendering_ = true;
    std::function<void()> on_initialized_;
    bool handler_pending_ = false;
    std::vector<std::string> refusals_;
};

class FakeWebViewService : public WebViewService {
public:
    base::Result<std::unique_ptr<WebView>> create(int width, int height) override;
    void pump() override;

    // The size of every view made, in order (the views belong to their callers).
    struct Made {
        int width = 0;
        int height = 0;
    };
    std::vector<Made> made;
    // The newest live view; nullptr when none.
    FakeWebView* last() const;
    bool fail_create = false;  // true: create() fails (Unsupported)
    bool hold_initialized = false;  // copied into each new view

private:
    std::vector<std::shared_ptr<FakeWebView*>> live_;
};

}  // namespace platform
