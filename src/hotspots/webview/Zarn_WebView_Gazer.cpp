// The gaze ray over web panels and the click point it makes.
#include "hotspots/webview/Zarn_WebView_Gazer.h"

#include <cmath>
#include <optional>

#include "base/log.h"
#include "engine/object.h"
#include "engine/singleton.h"
#include "engine/world.h"
#include "hotspots/webview/WebViewZarn.h"
#include "hotspots/webview/web_hotspot_seams.h"

engine::Weak<Zarn_WebView_Gazer> Zarn_WebView_Gazer::ins;

namespace {
// Counted in parent steps from the surface object, so a level added to or removed from that part
// of the hierarchy has to be matched here.
constexpr int kHotspotDepth = 5;  // page surface -> hotspot
constexpr const char* kNoHotspotLog = "hfai is null at 38 line in vvg";
}  // namespace

void Zarn_WebView_Gazer::awake() { engine::claim_newest(ins, *this); }

bool Zarn_WebView_Gazer::Is_Page_Surface(const engine::Object& object) {
    return object.name() == hotspots::kWebViewSurfaceName;
}

// For example, local (0.25, -0.25) becomes (0.75, 0.25). The absolute value only matters for y
// below -0.5: -0.6 gives 0.1, while x may still come out negative.
engine::Vec2 Zarn_WebView_Gazer::Click_Point(engine::Vec3 local) { return {local.x + 0.5f, std::fabs(local.y + 0.5f)}; }

engine::Weak<engine::Component> Zarn_WebView_Gazer::Hotspot_Of(engine::Object& surface) {
    engine::Object* ancestor = &surface;
    // Stops early at a root, leaving null, so a short chain ends in the empty result below.
    for (int i = 0; i < kHotspotDepth && ancestor; ++i) ancestor = ancestor->parent();
    if (!ancestor) return {};
    // The first match in component order wins, and components already being destroyed are passed
    // over.
    for (int i = 0; i < ancestor->component_count(); ++i)
        if (engine::Component* c = ancestor->component(i))
            if (!c->destroying() && dynamic_cast<hotspots::GazeClickTarget*>(c)) return engine::Weak<engine::Component>(c);
    return {};
}

void Zarn_WebView_Gazer::update() {
    const engine::Ray ray{transform().position(), transform().forward()};
    const std::optional<engine::RayHit> hit = world().ray_cast(ray, 1e30f, mask);
    if (!hit || !hit->object) {
        // Only the reticle changes on a miss; `hfai` keeps the panel hit last.
        if (webview_reticle) webview_reticle->set_active(false);
        return;
    }
    engine::Object& target = *hit->object;
    base::log_debug("HIT " + target.name());
    const engine::Object* bee_parent = tracking_bee ? tracking_bee->parent() : nullptr;
    // A surface that already holds the bee is not looked up again. Without a bee the parent is
    // null, so the ancestor walk runs on each surface hit.
    if (&target != bee_parent && Is_Page_Surface(target)) hfai = Hotspot_Of(target);
    if (webview_reticle) webview_reticle->set_active(true);
    if (hfai && webview_reticle) webview_reticle->transform().set_position(hit->point);
}

void Zarn_WebView_Gazer::Update_Position() { (void)update_position(); }

bool Zarn_WebView_Gazer::update_position() {
    const engine::Ray ray{transform().position(), transform().forward()};
    const std::optional<engine::RayHit> hit = world().ray_cast(ray, 1e30f, mask);
    if (!hit || !hit->object) return false;
    engine::Object& target = *hit->object;
    const engine::Object* bee_parent = tracking_bee ? tracking_bee->parent() : nullptr;
    if (&target != bee_parent && Is_Page_Surface(target)) {
        // The parent has to change before the position is read back, because the local position is
        // relative to the parent.
        if (tracking_bee) tracking_bee->set_parent(&target);
        hfai = Hotspot_Of(target);
    }
    if (!hfai) {
        base::log_debug(kNoHotspotLog);
        // True reports the log line, not success; `cord` keeps its earlier value.
        return true;
    }
    engine::Vec3 local{};
    if (tracking_bee) {
        // Set in world space and read back in local space, which lets the transform do the
        // conversion.
        tracking_bee->transform().set_position(hit->point);
        local = tracking_bee->transform().local_position();
    } else {
        local = target.transform().inverse_transform_point(hit->point);
    }
    cord = Click_Point(local);
    return false;
}

bool Zarn_WebView_Gazer::Click_Page(engine::Object& surface, engine::Vec3 world_point) {
    if (!Is_Page_Surface(surface)) return false;
    const engine::Weak<engine::Component> hotspot = Hotspot_Of(surface);
    // An empty hotspot gives a null pointer, which the cast passes through, so one test covers
    // both cases.
    auto* target = dynamic_cast<hotspots::GazeClickTarget*>(hotspot.get());
    if (!target) return false;
    target->Gaze_Click(Click_Point(surface.transform().inverse_transform_point(world_point)));
    return true;
}

void Zarn_WebView_Gazer::Click() {
    // Casting again takes the gaze as it is now, not as the last update saw it.
    const bool logged = update_position();
    auto* target = dynamic_cast<hotspots::GazeClickTarget*>(hfai.get());
    if (!target) {
        // No panel was ever hit: the click goes nowhere.
        if (!logged) base::log_debug(kNoHotspotLog);
        return;
    }
    // If the ray hit nothing this time, `cord` is still the point from the last successful pass.
    target->Gaze_Click(cord);
}
