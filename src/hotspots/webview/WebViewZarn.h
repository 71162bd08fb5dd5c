// WebViewZarn: a hotspot's web panel. Init makes the web view and the panel
// that shows it (a child "WebView" holding the clickable page surface), and
// loads the hotspot's content by kind once the view is ready: INFO as an
// HTML text, URL as an address, H5P as a local page of the story. While
// active in panorama or portrait (no VR device), it turns the main camera
// with the gyroscope; of several open panels only the first turns it, so the
// view never turns faster for more panels.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "core/story/Hotspot_Type.h"
#include "engine/component.h"
#include "engine/resources.h"
#include "engine/vec.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"
#include "platform/webview/web_view.h"

namespace hotspots {

// The name of the page surface, the panel's hit object. The hotspot is its
// fifth ancestor: surface -> "WebView" -> the WebViewZarn object -> two
// levels of the hotspot's layout -> the hotspot.
inline constexpr const char* kWebViewSurfaceName = "WebViewSurface";
inline constexpr const char* kWebViewTag = "WebView";
// The web view's own unit: the system passes pixels / 1260, and the page is
// laid out at units x 1260 pixels, so pages get their authored size. The page
// surface measures one unit of its panel's object per page pixel: a hotspot's
// pop-ups are laid out in layout pixels, so the page stands there at its
// authored size beside the pop-up's bar and titles.
inline constexpr float kWebViewPixelsPerUnit = 1260.0f;

struct WebViewServices {
    std::shared_ptr<platform::WebViewService> web;   // null: no panel is ever made
    std::shared_ptr<platform::DeviceLayer> device;   // null: no VR device and no gyroscope
};

}  // namespace hotspots

class WebViewZarn : public engine::Component {
public:
    explicit WebViewZarn(hotspots::WebViewServices services = {});
    ~WebViewZarn() override;

    // The hotspot (a component implementing WebHotspotKind); its kind decides
    // what is loaded. Unset: nothing is loaded.
    engine::Weak<engine::Component> generic_hotspot;
    std::string html_string;  // INFO: the HTML text; URL: the address
    std::string h5p_path;     // H5P: "file:///" + the page's path
    // H5P: the folder the page may read and must lie in (the story's media
    // folder); set by the caller before Init. Empty: nothing local loads.
    std::string h5p_folder;
    int layer = 0;  // the page surface's layer (the gazer's mask picks it)

    // Makes the panel _w x _h web-view units (a page of _w x _h x 1260
    // pixels, as many units of this object wide and high) and asks for the
    // content; the content loads when the view reports ready. Fails (and makes nothing)
    // when the service is missing, the size is out of range, or a panel was
    // made already.
    base::Status Init(const std::string& _html_string, const std::string& _h5p_path, float _w, float _h);
    // Clicks the page at a normalised point; nothing before Init.
    void Click(engine::Vec2 point);

    platform::WebView* web_view() const { return view_.get(); }
    engine::TextureHandle page_texture() const { return texture_; }
    engine::Object* surface() const { return surface_.get(); }
    // The kind the content was loaded as; NONE until it loaded.
    Hotspot_Type loaded_kind() const { return loaded_kind_; }

protected:
    void update() override;
    void on_enable() override;
    void on_disable() override;

private:
    void load_content();
    void copy_frame();
    bool drives_gyroscope() const;

    hotspots::WebViewServices services_;
    std::unique_ptr<platform::WebView> view_;
    engine::TextureHandle texture_;
    engine::Weak<engine::Object> surface_;
    std::uint64_t shown_serial_ = 0;
    bool content_requested_ = false;
    Hotspot_Type loaded_kind_ = Hotspot_Type::NONE;
};
