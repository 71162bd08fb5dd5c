// A hotspot laid out as the web panels expect (the page surface five levels
// below the hotspot), a recording stand-in for the hotspot's data and
// interaction, the fake web view and device, all on one stepped World.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/webview/WebViewZarn.h"
#include "hotspots/webview/web_hotspot_seams.h"
#include "platform/device/fake_device_layer.h"
#include "platform/webview/fake_web_view.h"

namespace web_test {

constexpr float kDt = 0.1f;

// Generic_Hotspot and Hotspot_Func_And_Interaction as the panels see them.
class HotspotProbe : public engine::Component, public hotspots::WebHotspotKind, public hotspots::GazeClickTarget {
public:
    Hotspot_Type kind = Hotspot_Type::INFO;
    engine::Weak<WebViewZarn> webview;
    std::vector<engine::Vec2> clicks;

    Hotspot_Type Web_Hotspot_Type() const override { return kind; }
    void Gaze_Click(engine::Vec2 point) override {
        clicks.push_back(point);
        if (webview) webview->Click(point);
    }
};

struct WebHotspot {
    HotspotProbe* hotspot = nullptr;
    WebViewZarn* panel = nullptr;
};

class WebHotspotTest : public ::testing::Test {
protected:
    WebHotspotTest() {
        web_ = std::make_shared<platform::FakeWebViewService>();
        device_ = std::make_shared<platform::FakeDeviceLayer>();
        world_.add_frame_pump([this] { web_->pump(); });
    }

    // Hotspot -> "Popup" -> "Panel" -> "webview" (the WebViewZarn) at
    // `position`. The pop-up is laid out in pixels, as a hotspot's are, at
    // 1260 to the world unit: a panel of 1 x 1 web-view units is 1 x 1 in
    // the world.
    WebHotspot make_hotspot(const std::string& name, Hotspot_Type kind, engine::Vec3 position = {0, 0, 10}) {
        engine::Object& root = world_.create_object(name);
        root.transform().set_position(position);
        HotspotProbe& probe = root.add_component<HotspotProbe>();
        probe.kind = kind;
        engine::Object& popup = world_.create_object("Popup", &root);
        const float unit = 1.0f / hotspots::kWebViewPixelsPerUnit;
        popup.transform().set_local_scale({unit, unit, unit});
        engine::Object& panel = world_.create_object("Panel", &popup);
        engine::Object& webview = world_.create_object("webview", &panel);
        WebViewZarn& zarn = webview.add_component<WebViewZarn>(hotspots::WebViewServices{web_, device_});
        zarn.generic_hotspot = engine::Weak<engine::Component>(&probe);
        probe.webview = engine::Weak<WebViewZarn>(&zarn);
        return {&probe, &zarn};
    }

    engine::Object& make_camera() {
        engine::Object& camera = world_.create_object("Main Camera");
        camera.set_tag("MainCamera");
        camera.add_component<engine::Camera>();
        return camera;
    }

    engine::World world_;
    std::shared_ptr<platform::FakeWebViewService> web_;
    std::shared_ptr<platform::FakeDeviceLayer> device_;
};

}  // namespace web_test
