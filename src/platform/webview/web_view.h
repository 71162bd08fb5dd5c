// WebView: an embedded web page the system shows on a panel - made with a
// size, it reports once that it is ready, loads one piece of content, takes
// clicks at normalised points and hands out its pixels as RGBA frames. The
// safety rules are part of the interface: story HTML gets a blank base and no
// file access, addresses must be http or https, a local page loads only from a
// regular file inside a given folder and reads nothing outside it, and after
// the first load the page can neither navigate, open windows nor reach a
// native bridge. Main thread only; nothing here blocks: the service's pump
// delivers events and new frames between engine frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace platform {

// The page as last drawn: RGBA8, straight alpha, rows top-down.
struct WebFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
    std::uint64_t serial = 0;         // raised with every new frame; 0 = none yet
};

class WebView {
public:
    virtual ~WebView() = default;

    // The page's viewport in pixels, as made.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Runs once, from the service's pump, when the view can take content.
    // Set before that (the pump of the frame it is made in at the earliest);
    // a handler set after it fired runs at the next pump.
    virtual void set_on_initialized(std::function<void()> handler) = 0;
    virtual bool initialized() const = 0;

    // Each view takes one load; the page it makes may not navigate anywhere
    // else (links, scripts, forms, frames), nor open windows.
    // An HTML text, with a blank ("about:blank") base and no file access.
    virtual base::Status load_html(const std::string& html) = 0;
    // An http or https address; anything else is refused.
    virtual base::Status load_url(const std::string& url) = 0;
    // A local page: `page` must be a regular file inside `folder` once both
    // are resolved; the page may read files inside `folder` only.
    virtual base::Status load_local_page(const std::string& page, const std::string& folder) = 0;

    // A click at (x, y) of the viewport, (0, 0) top-left, (1, 1) bottom-right;
    // values outside are clamped. Clicks before the first load are dropped.
    virtual void click(float x, float y) = 0;

    // Whether the page is drawn into frames; a hidden panel stops drawing.
    virtual void set_rendering(bool rendering) = 0;
    // The newest frame; serial 0 until the page has drawn once.
    virtual const WebFrame& frame() const = 0;

    // Navigations, windows and loads the policy refused, in order, as
    // "navigation <url>", "window <url>" or "load <url>"; logged as they happen.
    virtual const std::vector<std::string>& refusals() const = 0;
};

class WebViewService {
public:
    virtual ~WebViewService() = default;
    // A view whose page viewport is width x height pixels (each 1 to 4096).
    virtual base::Result<std::unique_ptr<WebView>> create(int width, int height) = 0;
    // Delivers what is ready (initialized events, new frames); returns at once.
    // The app calls it once per frame.
    virtual void pump() = 0;
};

}  // namespace platform
