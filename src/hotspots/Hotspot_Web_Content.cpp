// A hotspot's web content: the page, address or local H5P page handed to the
// web view, the web panel's top bar and the gaze click. The page text, the
// address and the H5P path all come from the story, so only http(s) addresses
// and H5P pages inside the story's media folder are handed on.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "base/text.h"
#include "base/try.h"
#include "engine/mesh.h"
#include "engine/mesh_renderer.h"
#include "engine/object.h"
#include "engine/quat.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/Required.h"
#include "platform/files/checked_path.h"

namespace {

// Web-view units are pixels / 1260; an address panel is 1000 x 800 px.
constexpr float kPixelsPerUnit = 1260.0f;
constexpr float kAddressWidth = 1000.0f;
constexpr float kAddressHeight = 800.0f;
// An INFO page whose story gives it no size (or half of one) is shown at
// this one, which holds a few paragraphs at the page's usual text size.
constexpr int kDefaultPageWidth = 500;
constexpr int kDefaultPageHeight = 350;
constexpr const char* kPageNotShown = "This page cannot be shown.";
// The top bar is 30 layout pixels high; 6.66 layout pixels per world unit of
// the panel's measured edge.
constexpr float kBarPerUnit = 6.66f;
constexpr float kBarHeight = 30.0f;
// The largest a page shows, in layout pixels. Hotspots stand some 1.6 units
// away, where a 60-degree view is about 740 layout pixels high (1310 wide at
// 16:9, 985 at 4:3): a page of at most 600 with the pop-up's 50-pixel bar on
// it stays inside the view with a margin. A larger page (an address's 1000 x
// 800) keeps its own pixels and shows scaled down as a whole.
constexpr float kLargestPageWidth = 900.0f;
constexpr float kLargestPageHeight = 600.0f;

// Gives the error kind Malformed, which Start_Browser logs; a NotFound from an H5P hotspot takes a
// different path there.
base::Error fail(std::string reason) { return base::make_error(base::ErrorKind::Malformed, std::move(reason)); }

}  // namespace

bool Hotspot_Func_And_Interaction::Is_Web_Address(const std::string& address) {
    const std::string lower = base::to_lower_ascii(address);
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Drops everything up to the first dash and swaps the extension: with story path "/s",
// "12-quiz.h5p" becomes "/s/media/quiz.html". Later dashes are kept, and a name without a dash is
// used whole.
base::Result<std::string> Hotspot_Func_And_Interaction::H5P_Local_Path(const std::string& story_path,
                                                                       const std::string& download_url) {
    const size_t dash = download_url.find('-');
    const std::string rest = dash == std::string::npos ? download_url : download_url.substr(dash + 1);
    const std::string media = story_path + "/media/";
    const std::string path = media + base::replace_all(rest, ".h5p", ".html");
    if (story_path.empty()) return base::make_error(base::ErrorKind::NotFound, "no story folder");
    std::error_code error;
    // Both sides are resolved before they are compared, because the joined text alone could begin
    // with the media folder and still leave it through ".." or a symbolic link. weakly_canonical
    // accepts a path whose last parts do not exist, so a missing page gets past this step and is
    // reported by the file test below.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(media, error);
    if (error) return base::make_error(base::ErrorKind::NotFound, "no media folder " + media);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error || !platform::is_strictly_below(folder.string(), resolved.string()))
        return base::make_error(base::ErrorKind::InvalidArgument, "outside the story's media folder: " + path);
    if (!std::filesystem::is_regular_file(resolved, error))
        return base::make_error(base::ErrorKind::NotFound, "no such page " + path);
    return path;
}

// Reduces the snippet's style text to two numbers around a bar. For style="width:960px;
// height:540px;"> the text is cut before ;"> and starts at "width", then "height" turns into the
// bar and the other words and signs go, leaving 960|540. Width must come before height: in the
// opposite order the height is cut away and the call fails.
base::Result<std::pair<int, int>> Hotspot_Func_And_Interaction::H5P_Size(const std::string& snippet) {
    const size_t end = snippet.find(";\">");
    if (end == std::string::npos) return fail("the H5P snippet has no ;\"> after its style");
    std::string text = snippet.substr(0, end);
    const size_t width_at = text.find("width");
    if (width_at != std::string::npos) text = text.substr(width_at);
    text = base::replace_all(text, "height", "|");
    for (const char* gone : {"width", ":", ";", "px", " "}) text = base::remove_all(text, gone);
    const std::vector<std::string> parts = base::split(text, '|');
    if (parts.size() < 2) return fail("the H5P snippet gives no width and height");
    // A part that parse_int32 refuses leaves its side at 0 and the call still succeeds, so an ok
    // result does not promise a positive size.
    int width = 0, height = 0;
    if (auto parsed = base::parse_int32(parts[0]); parsed.ok()) width = parsed.value();
    if (auto parsed = base::parse_int32(parts[1]); parsed.ok()) height = parsed.value();
    return std::pair<int, int>{width, height};
}

void Hotspot_Func_And_Interaction::Start_Browser() {
    Generic_Hotspot* hs_ptr = generic_hotspot.get();
    if (!hs_ptr) return;
    Generic_Hotspot& hs = *hs_ptr;
    if (browser_initiazlied) {
        if (engine::Object* view = hs.webview.get()) view->set_active(true);
    } else {
        // Steps 2-6; a failure skips the rest but the panel still grows.
        auto steps = [&]() -> base::Status {
            mark_requirement_met();
            switch (hs.hotspot_type) {
                case Hotspot_Type::INFO:
                    if (!hs.broweser_initialized) VIEWER_TRY(Start_HTML());
                    break;
                case Hotspot_Type::URL:
                    if (!hs.broweser_initialized) VIEWER_TRY(Start_Gear_VR_To_URL());
                    break;
                case Hotspot_Type::H5P: {
                    std::error_code error;
                    if (hs.h5p_local_file_path.empty() ||
                        !std::filesystem::is_regular_file(hs.h5p_local_file_path, error)) {
                        hs.svc().shell.pop_up_error(hs, "15");
                        return base::make_error(base::ErrorKind::NotFound, "no H5P page");
                    }
                    VIEWER_TRY(Start_H5P());
                    break;
                }
                default:
                    break;
            }
            hs.broweser_initialized = true;
            mark_requirement_met();
            Fit_Web_Panel();
            VIEWER_TRY(Top_Bar_Setup());
            browser_initiazlied = true;
            return base::Status::success();
        };
        if (base::Status done = steps(); !done.ok()) {
            if (done.error().kind == base::ErrorKind::NotFound && hs.hotspot_type == Hotspot_Type::H5P) return;
            base::log_warning("ERROR______Start_Browser____" + done.error().describe());
            // No page: the viewer is told, and the empty panel goes rather
            // than standing blank over the hotspots behind it (the close
            // runs once the open has finished).
            hs.svc().shell.notify(hs, kPageNotShown);
            invoke("Close_Popup", 0.0f);
            return;
        }
    }
    if (Generic_Hotspot* after = generic_hotspot.get()) play_panel(after->webview_panel_anim, "Grow");
}

base::Status Hotspot_Func_And_Interaction::Start_HTML() {
    Generic_Hotspot& hs = *generic_hotspot;
    if (hs.popup_text.empty()) hs.svc().shell.pop_up_error(hs, "16");
    // Built aside: a failed start must not leave the page wrapped twice the
    // next time.
    const std::string page = base::remove_all(hs.html_prefix + hs.popup_text + hs.html_sufix, "color:#000000;");
    if (hs.width <= 0 || hs.height <= 0) {
        hs.width = kDefaultPageWidth;
        hs.height = kDefaultPageHeight;
    }
    w = static_cast<float>(hs.width) / kPixelsPerUnit;
    h = static_cast<float>(hs.height) / kPixelsPerUnit;
    hotspots::WebContent content{hotspots::WebContent::Kind::Html, page, w, h};
    if (!hs.svc().web.init(hs, content)) return fail("the web view did not start");
    hs.popup_text = page;
    return base::Status::success();
}

base::Status Hotspot_Func_And_Interaction::Start_Gear_VR_To_URL() {
    Generic_Hotspot& hs = *generic_hotspot;
    // An empty address, like a refused one below, ends in success without starting a page.
    // Start_Browser then carries on to the top bar.
    if (hs.popup_text.empty()) return base::Status::success();
    if (!Is_Web_Address(hs.popup_text)) {
        // file:, javascript:, data: and the like would reach local files or
        // run script: treated as no address.
        base::log_warning("URL hotspot " + name() + " refuses an address that is not http or https");
        return base::Status::success();
    }
    w = kAddressWidth / kPixelsPerUnit;
    h = kAddressHeight / kPixelsPerUnit;
    hotspots::WebContent content{hotspots::WebContent::Kind::Address, hs.popup_text, w, h};
    if (!hs.svc().web.init(hs, content)) return fail("the web view did not start");
    return base::Status::success();
}

base::Status Hotspot_Func_And_Interaction::Start_H5P() {
    Generic_Hotspot& hs = *generic_hotspot;
    // The size comes from the snippet and replaces the hotspot's stored width and height. A
    // snippet that cannot be read ends the start before the web view is touched.
    VIEWER_TRY_ASSIGN(auto size, H5P_Size(hs.h5p_size_parsing));
    hs.width = size.first;
    hs.height = size.second;
    // Any scheme already in the stored path is removed, since one is put in front again when the
    // content is built.
    hs.h5p_local_file_path = base::remove_all(hs.h5p_local_file_path, "file://");
    w = static_cast<float>(hs.width) / kPixelsPerUnit;
    h = static_cast<float>(hs.height) / kPixelsPerUnit;
    hotspots::WebContent content{hotspots::WebContent::Kind::File, "file:///" + hs.h5p_local_file_path, w, h};
    if (!hs.svc().web.init(hs, content)) return fail("the web view did not start");
    return base::Status::success();
}

void Hotspot_Func_And_Interaction::Fit_Web_Panel() {
    // Nothing to fit leaves the layout as it is; the bar's set-up that
    // follows reports a missing page.
    Generic_Hotspot& hs = *generic_hotspot;
    engine::Object* holder = hs.webview.get();
    engine::Object* view = holder ? holder->child(0) : nullptr;
    engine::Object* surface = view ? view->child(0) : nullptr;
    if (!surface) return;
    // The page's extent in its panel's own units (a page pixel each, as the
    // web panel makes its surface), from the surface's quad, whatever the
    // panel's own scale.
    const engine::Transform& panel_space = holder->transform();
    const auto in_panel = [&](float x, float y) {
        return panel_space.inverse_transform_point(surface->transform().transform_point({x, y, 0.0f}));
    };
    const float width = engine::distance(in_panel(-0.5f, -0.5f), in_panel(0.5f, -0.5f));
    const float height = engine::distance(in_panel(-0.5f, -0.5f), in_panel(-0.5f, 0.5f));
    if (!(width > 0.0f && height > 0.0f)) return;
    const float scale = std::min({1.0f, kLargestPageWidth / width, kLargestPageHeight / height});
    const engine::Vec2 shown{width * scale, height * scale};
    if (auto* panel = holder->get_component<engine::RectTransform>()) {
        panel->set_size({width, height});
        panel->transform().set_local_scale({scale, scale, scale});
    }
    if (engine::RectTransform* frame = hs.webview_panel_rect.get()) frame->set_size(shown);
    if (engine::RectTransform* bar = hs.top_bar_transform.get()) bar->set_size({shown.x, bar->rect_height()});
}

base::Status Hotspot_Func_And_Interaction::Top_Bar_Setup() {
    Generic_Hotspot& hs = *generic_hotspot;
    engine::Object* holder = hs.webview.get();
    engine::Object* view = holder ? holder->child(0) : nullptr;
    engine::Object* surface = view ? view->child(0) : nullptr;
    if (!surface) return fail("the web panel has no page surface");
    engine::MeshFilter* filter = surface->get_component<engine::MeshFilter>();
    if (!filter || !filter->mesh) return fail("the page surface has no mesh");
    const std::vector<engine::Vec3>& vertices = filter->mesh->vertices();
    const int count = static_cast<int>(vertices.size());
    if (v_1 == v_2 || v_1 < 0 || v_2 < 0 || v_1 >= count || v_2 >= count)
        return fail("the top bar's vertices " + std::to_string(v_1) + " and " + std::to_string(v_2) +
                    " are not two of the mesh's " + std::to_string(count));
    for (int i = 0; i < count; ++i)
        if (i == v_1 || i == v_2) {
            engine::Object& marker = world().create_object("small_cube", surface);
            marker.transform().set_local_position(vertices[static_cast<size_t>(i)]);
            cubes.push_back(marker.weak());
        }
    const float d = engine::distance(cubes[1]->transform().position(), cubes[0]->transform().position());
    for (const auto& cube : cubes)
        if (engine::Object* marker = cube.get()) marker->destroy();
    cubes.clear();
    const float bw = (d * 0.5f + d * 0.5f) * kBarPerUnit;
    if (engine::RectTransform* dummy = webview_top_bar_transform_dummy.get()) {
        dummy->set_size({bw, kBarHeight});
        dummy->object().set_parent(surface, false);
        dummy->anchor_min = dummy->anchor_max = dummy->pivot = {0.0f, 0.0f};
        dummy->transform().set_local_position({-0.5f, -0.5f, 0.0f});
        dummy->transform().set_local_rotation(engine::Quat::identity());
    }
    if (engine::RectTransform* bar = webview_top_bar_transform.get()) {
        bar->object().set_parent(view, false);
        // Sized once its corner is its pivot, so its collider (the layout's
        // fit to the rect) covers the bar from that corner.
        bar->anchor_min = bar->anchor_max = bar->pivot = {0.0f, 0.0f};
        bar->set_size({bw, kBarHeight});
        bar->object().set_active(true);
        if (engine::RectTransform* dummy = webview_top_bar_transform_dummy.get())
            bar->transform().set_position(dummy->transform().position());
        // The bar faces the other way from the page: (0, 180, 0, 1) taken as
        // a quaternion and normalised, a turn of about 179.36 degrees.
        bar->transform().set_local_rotation(engine::Quat::normalized_from(0.0f, 180.0f, 0.0f, 1.0f));
    }
    return base::Status::success();
}

// Passes the gaze point on unchanged; once the hotspot is gone, the click has no effect.
void Hotspot_Func_And_Interaction::Gaze_Click(engine::Vec2 point) {
    if (Generic_Hotspot* hs = generic_hotspot.get()) hs->svc().web.click(*hs, point);
}
