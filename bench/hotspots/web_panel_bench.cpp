// The web panel's cost to the frame loop: one engine frame of a world with an
// open INFO panel of 1024 x 800 pixels whose page animates every frame (the
// WebKit pump, the snapshot hand-over and the texture copy), against the same
// frame of the same world without the panel (the floor), both in every
// iteration of the same run, frames paced at 60 per second. WebKit renders
// off-screen under an Xvfb the program starts itself.
//
// Ratio measured: panel frame time divided by the floor's (counter "ratio");
// "added_ms" is the difference. Goal: added_ms < 4 on this machine. Also
// reported: "page_frames", new page frames shown per engine frame (the page
// keeps drawing while the loop runs), and "max_panel_ms", the slowest panel
// frame (the loop never waits for the web process: it stays near the mean).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/webview/WebViewZarn.h"
#include "hotspots/webview/web_hotspot_seams.h"
#include "platform/webview/webkit_web_view.h"
#include "support/xvfb_display.h"

namespace {

class InfoHotspot : public engine::Component, public hotspots::WebHotspotKind {
public:
    Hotspot_Type Web_Hotspot_Type() const override { return Hotspot_Type::INFO; }
};

constexpr float kDt = 1.0f / 60.0f;
constexpr const char* kAnimatedPage = R"(<html><body style="margin:0">
<div id="b" style="width:100vw;height:100vh"></div><p id="t" style="position:absolute;top:20px;font:40px sans-serif"></p>
<script>
let n = 0;
function step() {
  n++;
  document.getElementById('b').style.background = 'hsl(' + (n * 7 % 360) + ',80%,50%)';
  document.getElementById('t').textContent = 'frame ' + n;
  requestAnimationFrame(step);
}
requestAnimationFrame(step);
</script></body></html>)";

// A few hundred plain objects, so both worlds have a frame of some substance.
void add_scene(engine::World& world) {
    for (int i = 0; i < 300; ++i) world.create_object("Object " + std::to_string(i));
}

void BM_WebPanelFrame(benchmark::State& state) {
    test_support::XvfbDisplay display;
    if (!display.available()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    base::Result<std::shared_ptr<platform::WebViewService>> web = platform::make_webkit_web_view_service();
    if (!web.ok()) {
        state.SkipWithError(web.error().describe().c_str());
        return;
    }
    std::shared_ptr<platform::WebViewService> service = *web;

    engine::World floor;
    add_scene(floor);
    engine::World world;
    add_scene(world);
    world.add_frame_pump([service] { service->pump(); });
    engine::Object& hotspot = world.create_object("Hotspot");
    InfoHotspot& info = hotspot.add_component<InfoHotspot>();
    engine::Object& webview =
        world.create_object("webview", &world.create_object("Panel", &world.create_object("Popup", &hotspot)));
    WebViewZarn& panel = webview.add_component<WebViewZarn>(hotspots::WebViewServices{service, nullptr});
    panel.generic_hotspot = engine::Weak<engine::Component>(&info);
    if (!panel.Init(kAnimatedPage, "", 1024.0f / 1260.0f, 800.0f / 1260.0f).ok()) {
        state.SkipWithError("no panel");
        return;
    }
    // Until the page draws (off the clock).
    for (int i = 0; i < 3000 && (!panel.page_texture() || panel.page_texture()->revision < 3); ++i) {
        world.run_frame(kDt);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    using Clock = std::chrono::steady_clock;
    double floor_seconds = 0.0, panel_seconds = 0.0, max_panel = 0.0;
    const std::uint64_t revision_start = panel.page_texture()->revision;
    for (auto _ : state) {
        const auto frame_start = Clock::now();
        const auto a = Clock::now();
        floor.run_frame(kDt);
        const auto b = Clock::now();
        world.run_frame(kDt);
        const auto c = Clock::now();
        floor_seconds += std::chrono::duration<double>(b - a).count();
        const double panel_frame = std::chrono::duration<double>(c - b).count();
        panel_seconds += panel_frame;
        max_panel = std::max(max_panel, panel_frame);
        state.SetIterationTime(panel_frame);
        std::this_thread::sleep_until(frame_start + std::chrono::microseconds(16667));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floor_seconds / n * 1e3;
    state.counters["panel_ms"] = panel_seconds / n * 1e3;
    state.counters["added_ms"] = (panel_seconds - floor_seconds) / n * 1e3;
    state.counters["ratio"] = panel_seconds / std::max(floor_seconds, 1e-12);
    state.counters["max_panel_ms"] = max_panel * 1e3;
    state.counters["page_frames"] = static_cast<double>(panel.page_texture()->revision - revision_start) / n;
}
BENCHMARK(BM_WebPanelFrame)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
