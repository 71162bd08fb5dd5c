// The hotspot's web panel: the view, its page surface and texture, the
// content by kind, and the gyroscope turn of the open panel.
#include "hotspots/webview/WebViewZarn.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_renderer.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/webview/Zarn_WebView_Adapter.h"
#include "hotspots/webview/web_hotspot_seams.h"
#include "platform/webview/web_content_policy.h"

namespace {

constexpr int kMaxPagePixels = 4096;  // a side; the service refuses larger views

// A unit quad in the surface's x-y plane, (-0.5, -0.5) to (0.5, 0.5), so a
// hit's local position is the click point less a half.
engine::MeshHandle make_unit_quad() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "WebViewQuad";
    // Each corner's texture coordinate is its position plus a half, so one sum serves both: a hit
    // at local (0.25, -0.1) is the page point (0.75, 0.4).
    mesh->set_vertices({{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}});
    mesh->set_uv({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
    mesh->set_normals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    (void)mesh->set_triangles(0, {0, 2, 1, 0, 3, 2});
    return mesh;
}

}  // namespace

WebViewZarn::WebViewZarn(hotspots::WebViewServices services) : services_(std::move(services)) {}

WebViewZarn::~WebViewZarn() = default;

// Both strings are stored before the checks, so even a refused call replaces them. load_content()
// later reads these members, not the arguments.
base::Status WebViewZarn::Init(const std::string& _html_string, const std::string& _h5p_path, float _w, float _h) {
    html_string = _html_string;
    h5p_path = _h5p_path;
    if (view_) return base::make_error(base::ErrorKind::InvalidArgument, "the web panel exists already");
    if (!services_.web) return base::make_error(base::ErrorKind::Unsupported, "no web view service");
    // NaN fails every comparison, so the range tests alone would let it through to the integer
    // casts below.
    if (!(std::isfinite(_w) && std::isfinite(_h)) || _w <= 0.0f || _h <= 0.0f)
        return base::make_error(base::ErrorKind::InvalidArgument, "web panel size out of range");
    const float width_px = std::round(_w * hotspots::kWebViewPixelsPerUnit);
    const float height_px = std::round(_h * hotspots::kWebViewPixelsPerUnit);
    // Tested after rounding, on the pixels really asked for: 0.0003 units give 0.378, which rounds
    // to 0 and is refused; 3.25 units give 4095 and pass; 3.26 give 4108 and are refused.
    if (width_px < 1.0f || height_px < 1.0f || width_px > kMaxPagePixels || height_px > kMaxPagePixels)
        return base::make_error(base::ErrorKind::InvalidArgument, "web panel size out of range");

    if (services_.device && !services_.device->vr_enabled()) services_.device->set_gyroscope_enabled(true);

    base::Result<std::unique_ptr<platform::WebView>> made =
        services_.web->create(static_cast<int>(width_px), static_cast<int>(height_px));
    // view_ is still null on this path, so Init can be called again after a failed creation.
    if (!made.ok()) return made.error();
    view_ = std::move(*made);

    engine::Object& holder = world().create_object("WebView", &object());
    holder.set_sibling_index(0);
    engine::Transform& t = holder.transform();
    // The position comes before look_at(), which needs the half-unit offset from the panel's own
    // position to have a direction to turn to.
    t.set_local_position({0.0f, 0.0f, 0.5f});
    t.set_local_scale({1.0f, -1.0f, 1.0f});
    t.look_at(transform().position());

    // Adding a level between the surface and the panel's object would move the hotspot from its
    // place as fifth ancestor.
    engine::Object& surface = world().create_object(hotspots::kWebViewSurfaceName, &holder);
    surface.set_tag(hotspots::kWebViewTag);
    surface.set_layer(layer);
    // In page pixels, not web-view units: the panel's object is laid out in
    // pixels, where a surface of _w x _h units would be a speck.
    surface.transform().set_local_scale({width_px, height_px, 1.0f});
    surface.add_component<engine::MeshFilter>().mesh = make_unit_quad();
    // The texture has no page pixels yet; copy_frame() fills this same object later, so the
    // material never needs a new one.
    texture_ = std::make_shared<engine::Texture>();
    texture_->name = "WebViewPage";
    auto material = std::make_shared<engine::Material>("Unlit/Texture");
    material->set_main_texture(texture_);
    surface.add_component<engine::MeshRenderer>().materials = {material};
    auto& collider = surface.add_component<engine::BoxCollider>();
    collider.size = {1.0f, 1.0f, 0.01f};
    collider.is_trigger = true;
    surface.add_component<Zarn_WebView_Adapter>();
    surface_ = surface.weak();

    // on_enable() does nothing while there is no view, so a panel that was enabled before Init
    // gets its rendering state here.
    view_->set_rendering(is_active_and_enabled());
    // The hotspot's kind and h5p_folder are read when the view reports ready, not at this point.
    view_->set_on_initialized([this] { load_content(); });
    return base::Status::success();
}

void WebViewZarn::load_content() {
    if (content_requested_ || !view_) return;  // the content loads once
    // Set before the load is tried, so a refused load or an unknown kind is not tried again on a
    // second ready report.
    content_requested_ = true;
    // The hotspot is held as a plain component; an unset one, or one without this interface, gives
    // null and so NONE, which loads nothing.
    const auto* kind_source = dynamic_cast<const hotspots::WebHotspotKind*>(generic_hotspot.get());
    const Hotspot_Type kind = kind_source ? kind_source->Web_Hotspot_Type() : Hotspot_Type::NONE;
    base::Status loaded = base::Status::success();
    switch (kind) {
    case Hotspot_Type::H5P:
        loaded = view_->load_local_page(platform::strip_file_scheme(h5p_path), h5p_folder);
        break;
    case Hotspot_Type::URL:
        loaded = view_->load_url(html_string);
        break;
    case Hotspot_Type::INFO:
        loaded = view_->load_html(html_string);
        break;
    default:
        return;
    }
    // After a refusal loaded_kind_ stays NONE, which is how callers can tell that no content was
    // accepted.
    if (!loaded.ok()) {
        base::log_warning("web panel on \"" + object().name() + "\": content refused: " + loaded.error().describe());
        return;
    }
    loaded_kind_ = kind;
}

void WebViewZarn::Click(engine::Vec2 point) {
    if (view_) view_->click(point.x, point.y);
}

void WebViewZarn::on_enable() {
    if (view_) view_->set_rendering(true);
}

void WebViewZarn::on_disable() {
    if (view_) view_->set_rendering(false);
}

void WebViewZarn::copy_frame() {
    const platform::WebFrame& frame = view_->frame();
    // Serial 0 means no frame yet, and an unchanged serial means the texture already holds this
    // one, so the copy is skipped.
    if (frame.serial == 0 || frame.serial == shown_serial_ || !texture_) return;
    const size_t bytes = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4;
    // The copy below trusts this byte count: a 1260 x 630 frame must hold exactly 3,175,200 bytes.
    // A frame that fails leaves shown_serial_ alone.
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() != bytes) return;
    // Frames are top-down and textures bottom-up: the rows go in as they
    // come, and the panel's flipped y scale shows the page upright.
    texture_->width = frame.width;
    texture_->height = frame.height;
    texture_->pixels.resize(bytes);
    std::memcpy(texture_->pixels.data(), frame.rgba.data(), bytes);
    ++texture_->revision;
    shown_serial_ = frame.serial;
}

bool WebViewZarn::drives_gyroscope() const {
    // The first active panel in the world's order wins; when it is disabled, the next active one
    // takes over on its following update.
    for (const WebViewZarn* panel : world().find_components<WebViewZarn>())
        if (panel->is_active_and_enabled()) return panel == this;
    return false;
}

void WebViewZarn::update() {
    // Runs ahead of the device checks, because the page must also refresh in VR and without a
    // device.
    if (view_) copy_frame();
    if (!services_.device || services_.device->vr_enabled()) return;
    engine::Camera* camera = world().camera_registry().main_camera();
    if (!camera || !drives_gyroscope()) return;
    // The rate is taken as degrees for this frame, unscaled, as on the phones.
    const platform::DeviceVec3 rate = services_.device->gyroscope_rate_unbiased();
    engine::Transform& t = camera->transform();
    // Turns about different axes don't commute, so the order right, up, forward is part of the
    // result. A rate of (2, -1, 0.5) turns by -2, 1 and 0.5 degrees.
    t.rotate(engine::Vec3::right(), -rate.x);
    t.rotate(engine::Vec3::up(), -rate.y);
    t.rotate(engine::Vec3::forward(), rate.z);
}
