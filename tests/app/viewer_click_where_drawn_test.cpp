// Every control the assembled viewer draws takes a mouse press at the middle
// of what is drawn of it, and nothing behind it does. The viewer's own World
// (app::set_up_viewer_world, drawn off-screen through the viewer's UI pass)
// is taken through the lobby's panels and the player's hotspots, pop-ups,
// navigation and controls; at each step every drawn control that carries a
// collider is found in what the renderer was handed, the mouse is moved to
// the middle of its drawn rect and pressed through the World's input, and the
// object the press went to must be that control. A control whose middle is
// drawn over by something else is left out at that step (the user cannot
// reach it there either). Each step leaves a screenshot with the pressed
// points marked in $VIEWER_TEST_SCREENSHOTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/lobby_download_wiring.h"
#include "app/lobby_scene.h"
#include "app/open_story.h"
#include "app/player_scene.h"
#include "app/viewer_ui.h"
#include "app/viewer_world.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/PanoCam.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/story/ScenesManager.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/collider.h"
#include "engine/mesh.h"
#include "engine/mesh_renderer.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/ImageGalleryControls.h"
#include "hotspots/Requirements.h"
#include "hotspots/VideoControls.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/RessolutionSwitchThumb.h"
#include "lobby/SettingsOpener.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/UserLogin.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoryPreviewPanel.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "platform/webview/fake_web_view.h"
#include "render/render_fixture.h"
#include "render/screenshot.h"
#include "support/content_server/content_server.h"
#include "support/demo_content.h"
#include "support/temp_folder.h"
#include "hotspot_popup_place.h"
#include "view_turn.h"

namespace {

using test_support::middle_of;
using test_support::popup_place;

namespace fs = std::filesystem;
using engine::Vec2;
using engine::Vec3;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr float kDt = 1.0f / 60.0f;

// What the renderer was handed, on the screen: one outline per drawn picture
// (or a mesh's largest triangle), in the order it is drawn.
struct Drawn {
    enum class Layer { Mesh, World, Overlay };
    engine::Weak<const engine::Object> object;
    std::vector<Vec2> outline;  // convex, either winding
    std::vector<Vec3> corners;  // in the world (meshes and world canvases)
    Layer layer = Layer::Overlay;
    bool mark = false;  // drawn over the view to let the pointer through (the reticle)
};

bool holds(const std::vector<Vec2>& outline, Vec2 p) {
    float sign = 0.0f;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 a = outline[i];
        const Vec2 b = outline[(i + 1) % outline.size()];
        const float c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (c == 0.0f) continue;
        if (sign == 0.0f) sign = c;
        if ((c > 0.0f) != (sign > 0.0f)) return false;
    }
    return sign != 0.0f;
}

Vec2 middle(const std::vector<Vec2>& outline) {
    Vec2 sum{};
    for (Vec2 p : outline) sum = sum + p;
    return sum / static_cast<float>(outline.size());
}

bool within(const engine::Object* object, const engine::Object* ancestor) {
    for (; object != nullptr; object = object->parent())
        if (object == ancestor) return true;
    return false;
}

// The control a picture belongs to: its object's, or the nearest one above
// it in its canvas.
const engine::Object* control_of(const engine::Object& picture);

bool takes_pointer(const engine::Object& object) {
    if (!object.active_in_hierarchy() || object.destroying()) return false;
    for (const engine::Collider* collider : object.get_components<engine::Collider>())
        if (collider->enabled()) return true;
    return false;
}

// Only marks over the view (every picture of it lets the pointer through).
bool only_marks(const engine::Object& object) {
    bool any = false;
    for (const engine::Image* image : object.get_components<engine::Image>()) {
        if (image->raycast_target) return false;
        any = true;
    }
    for (const engine::RawImage* image : object.get_components<engine::RawImage>()) {
        if (image->raycast_target) return false;
        any = true;
    }
    return any;
}

// A picture of its own that a user can see: an image or raw image that draws.
bool shows(const engine::Object& object) {
    for (const engine::Image* image : object.get_components<engine::Image>())
        if (image->enabled() && image->color.a > 0.05f && image->fill_amount() > 0.0f) return true;
    for (const engine::RawImage* image : object.get_components<engine::RawImage>())
        if (image->enabled() && image->texture && image->color.a > 0.05f) return true;
    for (const engine::MeshRenderer* mesh : object.get_components<engine::MeshRenderer>())
        if (mesh->enabled()) return true;
    return false;
}

const engine::Object* control_of(const engine::Object& picture) {
    for (const engine::Object* up = &picture; up != nullptr; up = up->parent()) {
        if (takes_pointer(*up)) return up;
        if (up->get_component<engine::Canvas>()) break;
    }
    return nullptr;
}

std::string name_of(const engine::Object* object) {
    if (!object) return "nothing";
    std::string path = object->name();
    for (const engine::Object* up = object->parent(); up != nullptr && path.size() < 120; up = up->parent())
        path = up->name() + "/" + path;
    return path;
}

void write_file(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A picture (for the gallery, or a panorama): a block of one colour with a
// lighter band.
void write_picture(const std::string& path, engine::Color colour, int width = 160, int height = 100) {
    engine::Texture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const float light = y > picture.height * 3 / 5 ? 0.3f : 0.0f;
            unsigned char* px = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            px[0] = static_cast<unsigned char>(std::min(1.0f, colour.r + light) * 255.0f);
            px[1] = static_cast<unsigned char>(std::min(1.0f, colour.g + light) * 255.0f);
            px[2] = static_cast<unsigned char>(std::min(1.0f, colour.b + light) * 255.0f);
            px[3] = 255;
        }
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(render::save_png(picture, path).ok());
}

class ClickWhereDrawnTest : public render_test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        renderer();
    }
    void TearDown() override {
        world_.reset();
        context_.reset();
        RenderTest::TearDown();
    }

    // The viewer as main assembles it, with the lobby loaded.
    void open_viewer(std::optional<std::string> lookup_url, std::optional<std::string> probe_url) {
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        if (lookup_url) options.lookup_url = *lookup_url;
        options.probe_url = probe_url.value_or("http://127.0.0.1:9/probe");
        auto opened = app::open_app_context(options, [](std::string_view) -> std::optional<std::string> { return {}; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        context_->resources_folder = VIEWER_LOBBY_RESOURCES;
        context_->font_families = ui_.font_families();
        context_->text_height = [this](const engine::Text& text, float width) { return ui_.text_height(text, width); };
        context_->web = web_;
        world_ = std::make_unique<engine::World>();
        world_->set_screen_size({static_cast<float>(kWidth), static_cast<float>(kHeight)});
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
        run_for(0.3f);
    }

    void frame() { world_->run_frame(kDt); }
    void run_for(float seconds) {
        for (float t = 0.0f; t < seconds; t += kDt) {
            frame();
            // The reticle's fill does not run during the walks: these presses
            // are the mouse's, and a fill at the screen's middle would act
            // between them.
            if (ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get(); reticle && hold_reticle_)
                reticle->speed = 0.0f;
        }
    }
    bool run_until(const std::function<bool()>& done, float limit_seconds = 30.0f) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(limit_seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            run_for(0.1f);
            if (done()) return true;
            if (context_->http) context_->http->wait(std::chrono::milliseconds(3));
        }
        return false;
    }

    // A world point on the screen through the main camera; nullopt when the
    // camera does not draw it (behind it, or beyond its far plane).
    std::optional<Vec2> on_screen(Vec3 point) const {
        const engine::Camera* camera = world_->main_camera();
        if (!camera) return std::nullopt;
        return camera->world_to_screen_point(point, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
    }

    // The frame's UI pass, and every drawn picture and mesh control on the
    // screen in drawing order: meshes, then world canvases, then overlays.
    std::vector<Drawn> draw_now() {
        lists_ = ui_.build(*world_, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
        std::vector<Drawn> drawn;
        for (const engine::MeshRenderer* renderer : world_->find_components<engine::MeshRenderer>()) {
            const engine::Object& object = renderer->object();
            const auto* filter = object.get_component<engine::MeshFilter>();
            if (!renderer->enabled() || !filter || !filter->mesh || !takes_pointer(object)) continue;
            // Each drawn triangle, so whatever a mesh covers on the screen is
            // seen (a page's quad is two); the largest first, as its middle
            // lies in the drawn shape and is where it is pressed.
            const auto& vertices = filter->mesh->vertices();
            const auto& indices = filter->mesh->triangles(0);
            std::vector<std::pair<float, Drawn>> triangles;
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                Drawn triangle{engine::Weak<const engine::Object>(&object), {}, {}, Drawn::Layer::Mesh};
                for (std::size_t k = 0; k < 3; ++k) {
                    triangle.corners.push_back(object.transform().transform_point(vertices[indices[i + k]]));
                    if (auto p = on_screen(triangle.corners.back())) triangle.outline.push_back(*p);
                }
                if (triangle.outline.size() != 3) continue;
                const std::vector<Vec2>& c = triangle.outline;
                const float area =
                    std::abs((c[1].x - c[0].x) * (c[2].y - c[0].y) - (c[2].x - c[0].x) * (c[1].y - c[0].y));
                if (area > 0.0f) triangles.emplace_back(area, std::move(triangle));
            }
            std::stable_sort(triangles.begin(), triangles.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (auto& entry : triangles) drawn.push_back(std::move(entry.second));
        }
        for (bool overlays : {false, true})
            for (const render::UiDrawList& list : lists_) {
                if ((list.space == render::UiSpace::Screen) != overlays) continue;
                for (const render::UiDrawnRect& rect : list.drawn) {
                    Drawn d{rect.object,
                            {},
                            {},
                            overlays ? Drawn::Layer::Overlay : Drawn::Layer::World,
                            rect.object.get() && only_marks(*rect.object.get())};
                    for (const Vec3& corner : rect.corners) {
                        if (overlays) {
                            d.outline.push_back({corner.x, corner.y});
                        } else if (auto p = on_screen(corner)) {
                            d.outline.push_back(*p);
                            d.corners.push_back(corner);
                        }
                    }
                    if (d.outline.size() == 4) drawn.push_back(std::move(d));
                }
            }
        return drawn;
    }

    // How far along the view's ray through `at` a drawn world shape lies.
    float depth_at(const Drawn& d, Vec2 at) const {
        const engine::Ray ray =
            world_->main_camera()->screen_point_to_ray(at, {static_cast<float>(kWidth), static_cast<float>(kHeight)});
        const Vec3 normal = engine::cross(d.corners[1] - d.corners[0], d.corners[2] - d.corners[0]);
        const Vec3 direction = ray.direction.normalized();
        const float facing = engine::dot(direction, normal);
        if (std::abs(facing) < 1e-12f) return 1e30f;
        return engine::dot(d.corners[0] - ray.origin, normal) / facing;
    }

    // What the user sees in front at `at`, as the renderer draws it: the last
    // overlay picture there; else the last world picture nearer than the
    // nearest mesh there (meshes are depth-tested, world canvases drawn over
    // the scene one after another); else that mesh. Marks are seen through.
    const Drawn* front_at(const std::vector<Drawn>& drawn, Vec2 at) const {
        const Drawn* overlay = nullptr;
        const Drawn* mesh = nullptr;
        float mesh_depth = 1e30f;
        for (const Drawn& d : drawn) {
            if (!d.object.get() || d.mark || !holds(d.outline, at)) continue;
            if (d.layer == Drawn::Layer::Overlay) overlay = &d;
            if (d.layer == Drawn::Layer::Mesh)
                if (const float t = depth_at(d, at); t < mesh_depth) {
                    mesh_depth = t;
                    mesh = &d;
                }
        }
        if (overlay) return overlay;
        const Drawn* world = nullptr;
        for (const Drawn& d : drawn)
            if (d.layer == Drawn::Layer::World && d.object.get() && !d.mark && holds(d.outline, at) &&
                depth_at(d, at) <= mesh_depth)
                world = &d;
        return world ? world : mesh;
    }

    // The mouse moved to `at`, resting there a few frames (hover effects
    // settle, as for a user), then pressed: the object the press went to.
    // The release is not delivered, so no control acts on the way.
    const engine::Object* press_at(Vec2 at) {
        world_->input().move_mouse_to(at);
        run_for(0.1f);
        world_->input().press_mouse(engine::MouseButton::Left);
        frame();
        const engine::Object* pressed = world_->mouse_pointer().pressed();
        world_->mouse_pointer().enabled = false;
        world_->input().release_mouse(engine::MouseButton::Left);
        frame();
        world_->mouse_pointer().enabled = true;
        return pressed;
    }

    // A whole click (press and release) at the middle of where `object` is
    // drawn now; false when it is not drawn.
    bool click_drawn(const engine::Object& object) {
        for (const Drawn& d : draw_now())
            if (d.object.get() == &object) {
                world_->input().move_mouse_to(middle(d.outline));
                run_for(0.1f);
                world_->input().press_mouse(engine::MouseButton::Left);
                frame();
                world_->input().release_mouse(engine::MouseButton::Left);
                run_for(0.2f);
                return true;
            }
        return false;
    }

    // Presses every drawn control of this step where it is drawn.
    int walk(const std::string& step) {
        SCOPED_TRACE(step);
        std::vector<engine::Weak<const engine::Object>> controls;
        for (const Drawn& d : draw_now()) {
            const engine::Object* object = d.object.get();
            const engine::Object* control = object && !d.mark && shows(*object) ? control_of(*object) : nullptr;
            if (!control) continue;
            if (std::find(controls.begin(), controls.end(), control) == controls.end()) controls.emplace_back(control);
        }
        int pressed = 0;
        pressed_.clear();
        std::vector<Vec2> points;
        std::vector<std::string> covered;
        for (const auto& handle : controls) {
            const engine::Object* control = handle.get();
            if (!control || !takes_pointer(*control)) continue;
            // Where it is drawn now: an earlier press's hover may have moved things.
            const std::vector<Drawn> now = draw_now();
            // Its largest picture (its own or one inside it that is no other control's).
            const Drawn* own = nullptr;
            float own_area = 0.0f;
            for (const Drawn& d : now) {
                const engine::Object* object = d.object.get();
                if (!object || d.mark || !shows(*object) || control_of(*object) != control) continue;
                float area = 0.0f;
                for (std::size_t i = 0; i < d.outline.size(); ++i) {
                    const Vec2 a = d.outline[i];
                    const Vec2 b = d.outline[(i + 1) % d.outline.size()];
                    area += a.x * b.y - b.x * a.y;
                }
                if (std::abs(area) > own_area) {
                    own_area = std::abs(area);
                    own = &d;
                }
            }
            if (!own) {
                std::printf("  [%s] no longer drawn: %s\n", step.c_str(), name_of(control).c_str());
                continue;
            }
            const Vec2 at = middle(own->outline);
            if (at.x < 1.0f || at.y < 1.0f || at.x > kWidth - 1.0f || at.y > kHeight - 1.0f) continue;
            const Drawn* front = front_at(now, at);
            if (!front || !within(front->object.get(), control)) {
                covered.push_back(name_of(control) + " under " + name_of(front ? front->object.get() : nullptr));
                continue;
            }
            const engine::Object* got = press_at(at);
            std::printf("  [%s] pressed %s at (%.0f, %.0f)\n", step.c_str(), name_of(control).c_str(), at.x, at.y);
            // The mouse resting on a hotspot's icon expands its title over
            // it, and the title, drawn there in front by then, takes the press
            // as the hotspot's click.
            if (got != control && got && control->name() == "Icon_BG" && got->name() == "Expanded_Title" &&
                got->parent() == control->parent()) {
                const std::vector<Drawn> after = draw_now();
                const Drawn* in_front = front_at(after, at);
                EXPECT_TRUE(in_front && within(in_front->object.get(), got))
                    << name_of(got) << " took the press at (" << at.x << ", " << at.y << ") but is not drawn there";
                got = control;
            }
            EXPECT_EQ(got, control) << name_of(control) << " drawn around (" << at.x << ", " << at.y
                                    << ") - the press went to " << name_of(got);
            points.push_back(at);
            pressed_.push_back(handle);
            ++pressed;
        }
        for (const std::string& c : covered) std::printf("  [%s] covered: %s\n", step.c_str(), c.c_str());
        std::printf("  [%s] %d controls pressed where drawn\n", step.c_str(), pressed);
        keep_marked_screenshot(step, points);
        return pressed;
    }

    void keep_marked_screenshot(const std::string& step, const std::vector<Vec2>& points) {
        draw_now();
        engine::Texture picture = render(*world_, kWidth, kHeight, lists_);
        for (Vec2 p : points)
            for (int d = -7; d <= 7; ++d)
                for (int w = -1; w <= 1; ++w)
                    for (auto [x, y] : {std::pair{static_cast<int>(p.x) + d, static_cast<int>(p.y) + w},
                                        std::pair{static_cast<int>(p.x) + w, static_cast<int>(p.y) + d}}) {
                        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
                        unsigned char* px = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
                        px[0] = 255;
                        px[1] = 0;
                        px[2] = 255;
                    }
        std::string name = "pressed_" + step;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        render_test::keep_screenshot(picture, name);
    }

    // Turns the view to a point as the mouse drag would, and draws a frame.
    void look_at(Vec3 point) {
        test_support::turn_view_to(*world_, point);
        frame();
    }

    void enter_player(const std::string& story) {
        ASSERT_TRUE(app::open_story(*world_, *context_, story).ok());
        frame();
        CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
        ASSERT_NE(switcher, nullptr);
        switcher->GO_TO_LANDSCAPE();
        run_for(1.2f);
        ASSERT_EQ(world_->active_scene(), app::kPlayerScene);
        run_for(1.5f);
        ASSERT_NE(Offline_Player_Manager::ins.get(), nullptr);
    }

    std::vector<Generic_Hotspot*> hotspots() const {
        std::vector<Generic_Hotspot*> found;
        if (HotspotsCreator* creator = HotspotsCreator::ins.get())
            for (const auto& built : creator->hotspots)
                if (Generic_Hotspot* hs = built ? built->get_component<Generic_Hotspot>() : nullptr)
                    found.push_back(hs);
        return found;
    }

    // Every hotspot of the scene: its icon, then (transitions aside) its
    // opened pop-up; a transition gated by an unmet requirement shows its
    // requirements panel, walked before anything is opened.
    void walk_the_scenes_hotspots(const std::string& story) {
        // Held weakly: a hotspot that moves on by itself (an automatic
        // transition) ends the scene's walk with the scene.
        std::vector<engine::Weak<Generic_Hotspot>> all;
        for (Generic_Hotspot* hs : hotspots()) all.emplace_back(hs);
        ASSERT_FALSE(all.empty());
        for (const auto& handle : all) {
            Generic_Hotspot* hs = handle.get();
            if (!hs) return;
            if (const engine::Object* area = hs->custom_mesh.get()) {
                const auto& vertices = area->get_component<engine::MeshFilter>()->mesh->vertices();
                Vec3 sum{};
                for (Vec3 v : vertices) sum = sum + area->transform().transform_point(v);
                look_at(sum / static_cast<float>(std::max<std::size_t>(vertices.size(), 1)));
                const std::string title = hs->title;
                walk(story + " icon " + title);
                EXPECT_NE(std::find(pressed_.begin(), pressed_.end(), area), pressed_.end())
                    << "the area of " << title << " is drawn around its points and takes the press";
                continue;
            }
            look_at(hs->transform().position());
            walk(story + " icon " + hs->title);
        }
        for (const auto& handle : all) {
            Generic_Hotspot* hs = handle.get();
            if (!hs) return;
            const Requirements* gate = Requirements::ins.get();
            if (hs->hotspot_type != Hotspot_Type::TRANSITION || !hs->required_panel || !gate ||
                gate->All_Requierements_Met())
                continue;
            hs->hotspot_func_and_interaction->Load_Next_Media();
            run_for(0.3f);
            if (!handle.get() || !hs->required_panel->active_in_hierarchy()) continue;
            look_at(middle_of(*hs->required_panel));
            walk(story + " requirements panel of " + hs->title);
            if (!handle.get()) return;
            hs->hotspot_func_and_interaction->Close_Requierements_Popup();
            run_for(1.0f);
        }
        for (const auto& handle : all) {
            Generic_Hotspot* hs = handle.get();
            if (!hs) return;
            // Those that leave the scene or the story when opened are walked as icons only.
            const Hotspot_Type kind = hs->hotspot_type;
            if (kind == Hotspot_Type::TRANSITION || kind == Hotspot_Type::AUTO_TRANSITION ||
                kind == Hotspot_Type::FINISH)
                continue;
            hs->hotspot_func_and_interaction->Open_Popup();
            run_for(1.5f);
            if (!handle.get()) return;
            look_at(popup_place(*hs));
            walk(story + " pop-up " + hs->title);
            if (!handle.get()) return;
            hs->hotspot_func_and_interaction->Close_Popup();
            run_for(1.0f);
        }
    }

    // Every scene of the open story in turn, its hotspots walked.
    void walk_every_scene(const std::string& story) {
        ScenesManager* session = ScenesManager::ins.get();
        ASSERT_NE(session, nullptr);
        std::vector<int> ids;
        for (const auto& scene : session->scenes)
            if (scene) ids.push_back(scene->id);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (i > 0) {
                ASSERT_NE(Offline_Player_Manager::ins.get(), nullptr);
                Offline_Player_Manager::ins->Load_Next_Scene(ids[i]);
                run_for(3.0f);
            }
            if (hotspots().empty()) continue;
            walk_the_scenes_hotspots(story + " scene " + std::to_string(ids[i]));
        }
    }

    void walk_navigation(const std::string& step) {
        Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->navigation_type, Navigation_Type::NONE);
        player->Open_Navigation();
        run_for(0.5f);
        engine::RectTransform* panel = player->navigation_type == Navigation_Type::MAP
                                           ? player->nav_map_rect_transform.get()
                                           : player->nav_list_rect_transform.get();
        ASSERT_NE(panel, nullptr);
        look_at(middle_of(panel->object()));
        EXPECT_GT(walk(step), 0);
        player->Close_Navigation();
        run_for(0.5f);
    }

    test_support::TempFolder temp_;
    app::ViewerUi ui_;
    std::shared_ptr<platform::FakeWebViewService> web_ = std::make_shared<platform::FakeWebViewService>();
    std::unique_ptr<test_support::ContentServer> server_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
    std::vector<render::UiDrawList> lists_;
    bool hold_reticle_ = true;
    std::vector<engine::Weak<const engine::Object>> pressed_;  // the last walk's pressed controls
};

TEST_F(ClickWhereDrawnTest, LobbyPanels) {
    test_support::ContentServer::Options options;
    options.https = false;
    options.demo = true;
    auto started = test_support::ContentServer::start(options);
    ASSERT_TRUE(started.ok()) << started.error().describe();
    server_ = std::move(*started);
    open_viewer(server_->lookup_url(), server_->http_base() + "probe");
    ASSERT_TRUE(run_until([] {
        return UserLogin::ins && UserLogin::ins->user_login_panel &&
               UserLogin::ins->user_login_panel->active_in_hierarchy();
    }));
    EXPECT_GT(walk("sign-in panel and keyboard"), 20);

    // The hidden opener on the sign-in screen, pressed three times.
    SettingsOpener* settings = SettingsOpener::ins.get();
    ASSERT_NE(settings, nullptr);
    for (int i = 0; i < 3; ++i) settings->On_Click();
    run_for(0.5f);
    EXPECT_GT(walk("server settings"), 0);
    settings->Close_Settings_Panel();
    run_for(0.5f);

    UserLogin* login = UserLogin::ins.get();
    login->client_input_field->text = "demo";
    login->name_input->text = "demo";
    login->password->text = "demo360";
    login->Sign_In();
    ASSERT_TRUE(run_until([&] { return login->logged_in; }));
    ASSERT_TRUE(run_until([] {
        const StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
        return bar != nullptr && bar->story_Thumbnails.size() == 4 && InternetConnectionCheck::ins &&
               InternetConnectionCheck::ins->connected;
    }));
    run_for(1.0f);
    EXPECT_GT(walk("catalogue"), 0);

    StoryThumbnail* thumb = app::bar_thumbnail("demo-city");
    ASSERT_NE(thumb, nullptr);
    thumb->Call_Back_Function();
    run_for(1.0f);
    EXPECT_GT(walk("preview"), 0);

    StoryPreviewPanel::ins->Call_Back_Function_Start_Download();
    run_for(0.5f);
    DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
    ASSERT_TRUE(chooser && chooser->panel && chooser->panel->active_in_hierarchy());
    EXPECT_GT(walk("resolution chooser"), 0);
    bool picked = false;
    for (auto& choice : chooser->ressolution_thumbs)
        if (choice && choice->ressolution == "1080" && !picked) {
            choice->Inject_New_Download_Url();
            picked = true;
        }
    ASSERT_TRUE(picked);
    StoryDownloadingManager* session = StoryDownloadingManager::ins.get();
    ASSERT_TRUE(run_until(
        [&] {
            return session->download_state == Download_State::NONE &&
                   session->currently_downloading_story_guid.empty() && !session->media_started &&
                   context_->http->active_count() == 0;
        },
        60.0f));
    run_for(1.0f);
    EXPECT_GT(walk("downloaded story's preview"), 0);

    StoryPreviewPanel::ins->Call_Back_Function_Open_Delete_Panel();
    run_for(0.5f);
    EXPECT_GT(walk("delete confirmation"), 0);
    StoryPreviewPanel::ins->Call_Back_Function_Close_Delete_Panel();
    run_for(0.5f);

    // Closed by its X, the preview opens again at the first click on a
    // story of the bar - with the reticle filling as it does, and the mouse
    // resting on the X after its click as long as the fill takes.
    hold_reticle_ = false;
    if (ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get()) reticle->speed = 1.0f;
    HorizontalThumbPreview* strip = HorizontalThumbPreview::ins.get();
    ASSERT_TRUE(strip && strip->open);
    engine::Object* close = strip->object().find_child("Strip")->find_child("Close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(click_drawn(*close));
    bool reopened = false;
    for (float t = 0.0f; t < 2.5f; t += kDt) {
        run_for(kDt);
        reopened = reopened || strip->open;
    }
    ASSERT_FALSE(reopened) << "the X closed the preview, and it stayed closed";
    StoryThumbnail* forest = app::bar_thumbnail("demo-forest");
    ASSERT_NE(forest, nullptr);
    ASSERT_TRUE(click_drawn(forest->object()));
    EXPECT_TRUE(strip->open) << "the first click on a story after the close opens its preview";
    EXPECT_EQ(StoryDownloadingManager::ins->guid, "demo-forest");
}

// A story of this test's own with a hotspot of every kind the player
// builds a pop-up for, placed around the viewer: a transition gated by a
// required text panel, a sized text panel, an INFO page, the default gallery
// (500 x 315) and a small one, a 560-wide video, a 600-wide question, and a
// polygon area authored around the viewer; a navigation list; and a video
// scene with the player's controls.
class PlayerHotspotsTest : public ClickWhereDrawnTest {
protected:
    void SetUp() override {
        ClickWhereDrawnTest::SetUp();
        open_viewer(std::nullopt, std::nullopt);
        ASSERT_TRUE(test_support::install_demo_story(context_->data_folder.path()));
        write_own_story();
    }

    std::string users() const { return context_->data_folder.path() + "/Zarn360Data/Users/"; }

    void write_own_story() {
        const std::string own = users() + "walk-story/media/";
        // A video of the demo story for the video scene and the video hotspot.
        std::string video;
        for (const auto& entry : fs::recursive_directory_iterator(users() + "demo-story"))
            if (entry.path().extension() == ".mp4" && video.empty()) video = entry.path().string();
        ASSERT_FALSE(video.empty()) << "the demo story has a video";
        fs::create_directories(own + "Scene");
        fs::create_directories(own + "Media");
        write_picture(own + "Scene/walksky.png", {0.3f, 0.5f, 0.8f, 1}, 1024, 512);
        fs::copy_file(video, own + "Scene/walkmoving_1080.mp4");
        fs::copy_file(video, own + "Media/clip.mp4");
        write_picture(own + "Media/first.png", {0.8f, 0.2f, 0.2f, 1});
        write_picture(own + "Media/second.png", {0.2f, 0.6f, 0.2f, 1});
        write_picture(own + "Media/third.png", {0.2f, 0.3f, 0.8f, 1});

        struct Own {
            int id;
            const char* type;
            const char* title;
            std::string fields;
        };
        const std::vector<Own> kinds = {
            {901, "1", "THE GATED DOOR", "<targetMediaId>2</targetMediaId>"},
            {902, "22", "READ ME FIRST",
             "<required>1</required><popup_text>Read this before you go through the door.</popup_text>"
             "<additional_data>400|200</additional_data><title_size>1</title_size>"},
            {903, "2", "A PAGE",
             "<popup_text>&lt;p&gt;A page of the story.&lt;/p&gt;</popup_text>"
             "<additional_data>600|400</additional_data>"},
            {904, "97", "THREE PICTURES",
             "<popup_text>[315, 500, 920, 921, 922]</popup_text>"
             "<additional_data>[{\"picture\":{\"image_title\":\"Red\",\"image_description\":\"The first\"}},"
             "{\"picture\":{\"image_title\":\"Green\",\"image_description\":\"The second\"}},"
             "{\"picture\":{\"image_title\":\"Blue\",\"image_description\":\"The third\"}}]</additional_data>"},
            {905, "97", "ONE PICTURE", "<popup_text>[200, 300, 920]</popup_text>"},
            {906, "98", "A CLIP",
             "<popup_text>&lt;iframe width=\"560\" height=\"315\" src=\"media/video/930?show_controls=1\"&gt;"
             "</popup_text>"},
            {907, "13", "A QUESTION", "<popup_text>1|quiz|600</popup_text>"},
            {908, "22", "AN AREA",
             "<popup_text>An area drawn around the viewer.</popup_text><title_size>1</title_size>"
             "<polygon>0.05:-0.35:-0.55;0.35:-0.35:-0.55;0.35:-0.05:-0.55;0.05:-0.05:-0.55</polygon>"
             "<polygon_rgba>rgba(255, 200, 0, 0.6)</polygon_rgba>"},
        };
        std::string hotspots;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            // Around the viewer, 1.6 units out, 45 degrees apart.
            const float turn = static_cast<float>(i) * 0.785398f;
            char place[160];
            std::snprintf(place, sizeof place, "<x>%g</x><y>%g</y><z>%g</z>", -1.6 * std::sin(turn), i % 2 ? 0.1 : -0.1,
                          1.6 * std::cos(turn));
            hotspots +=
                "<hotspot><id>" + std::to_string(kinds[i].id) + "</id><mediaId>1</mediaId><title>" + kinds[i].title +
                "</title><type>" + kinds[i].type + "</type>" + place + kinds[i].fields +
                "<title_bg>#2a7de1</title_bg><title_bg_alpha>1</title_bg_alpha><title_color>#ffffff</title_color>"
                "<body_bg>#1e2228</body_bg><body_bg_alpha>0.95</body_bg_alpha></hotspot>\n";
        }
        write_file(users() + "walk-story/Story.xml",
                   R"(<?xml version="1.0" encoding="utf-8"?>
<export><document><version>1</version></document><story><id>2</id><title>Walk</title><startingMedia>1</startingMedia>
<videoControls>1</videoControls><sceneCount>2</sceneCount><sceneList>
<scene><row>1</row><id>1</id><title>SKY</title><type>IMAGE</type><downloadURL>https://demo.invalid/storage/walksky.png</downloadURL></scene>
<scene><row>2</row><id>2</id><title>MOVING</title><type>VIDEO</type><downloadURL>https://demo.invalid/storage/walkmoving_1080.mp4</downloadURL></scene>
</sceneList><mediaList>
<media><id>920</id><title>first</title><downloadURL>https://demo.invalid/storage/first.png</downloadURL></media>
<media><id>921</id><title>second</title><downloadURL>https://demo.invalid/storage/second.png</downloadURL></media>
<media><id>922</id><title>third</title><downloadURL>https://demo.invalid/storage/third.png</downloadURL></media>
<media><id>930</id><title>clip</title><downloadURL>https://demo.invalid/storage/clip.mp4</downloadURL></media>
</mediaList><questionList>
<question><id>1</id><guid>walk-quiz</guid><question>Which colour comes first?</question><info>Pick one and check it.</info>
<required>0</required><show_result>1</show_result><multiple_answering>1</multiple_answering></question>
</questionList><answerList>
<answer><question_guid>walk-quiz</question_guid><answer>Red</answer><score>1</score><transition>0</transition></answer>
<answer><question_guid>walk-quiz</question_guid><answer>Green</answer><score>0</score><transition>0</transition></answer>
</answerList><hotspotCount>8</hotspotCount><hotspotList>
)" + hotspots + R"(</hotspotList><navigation><id>1</id><open_popup>0</open_popup><always_open>0</always_open><legacy>0</legacy>
<items><item><id>1</id><name>Sky</name><vrmedia_id>1</vrmedia_id></item><item><id>2</id><name>Moving</name><vrmedia_id>2</vrmedia_id></item></items>
</navigation></story></export>
)");
    }
};

TEST_F(PlayerHotspotsTest, TheDemoStorysHotspotsAndMap) {
    enter_player("demo-story");
    walk_navigation("demo navigation map");
    walk_every_scene("demo");
}

// While the mouse rests on each of the demo story's hotspots in turn - its
// title growing out under it - and leaves it again, the layout the frames
// keep and bring up to date is node for node the one a fresh pass gives.
TEST_F(PlayerHotspotsTest, TheKeptLayoutIsAFreshOneAsTheMouseComesAndGoesOverTheHotspots) {
    enter_player("demo-story");
    const Vec2 middle{kWidth * 0.5f, kHeight * 0.5f};
    auto expect_fresh = [&](const std::string& step) {
        draw_now();  // the drawing's pass
        const engine::UiLayout& kept = world_->ui_layout();
        engine::UiLayout fresh;
        fresh.run(world_->root_objects(), kept.screen_size());
        ASSERT_EQ(kept.canvases().size(), fresh.canvases().size()) << step;
        ASSERT_EQ(kept.nodes().size(), fresh.nodes().size()) << step;
        for (std::size_t i = 0; i < fresh.nodes().size(); ++i) {
            const engine::UiNode& a = kept.nodes()[i];
            const engine::UiNode& b = fresh.nodes()[i];
            const bool same = a.object.get() == b.object.get() && a.parent == b.parent && a.size == b.size &&
                              a.to_canvas.origin == b.to_canvas.origin && a.to_canvas.x == b.to_canvas.x &&
                              a.blocks == b.blocks && a.target == b.target && a.widget_count == b.widget_count &&
                              std::equal(kept.widgets().begin() + a.first_widget,
                                         kept.widgets().begin() + a.first_widget + a.widget_count,
                                         fresh.widgets().begin() + b.first_widget,
                                         [](const engine::UiWidgetRef& x, const engine::UiWidgetRef& y) {
                                             return x.component == y.component;
                                         });
            ASSERT_TRUE(same) << step << ": node " << i << " ("
                              << (b.object.get() ? b.object.get()->name() : std::string("gone")) << ")";
        }
    };
    int titles_shown = 0;
    for (const Generic_Hotspot* hs : hotspots()) {
        const engine::RectTransform* title = hs->expanded_title.get();
        if (!title || !hs->hotspot_bg.get()) continue;
        look_at(hs->hotspot_bg->object().transform().position());
        world_->input().move_mouse_to(middle);
        run_for(0.1f);
        expect_fresh(hs->object().name() + " under the mouse");
        run_for(0.5f);
        if (title->object().active_in_hierarchy()) ++titles_shown;
        expect_fresh(hs->object().name() + "'s title grown");
        world_->input().move_mouse_to({5.0f, 5.0f});
        run_for(0.5f);
        expect_fresh(hs->object().name() + " left");
    }
    EXPECT_GT(titles_shown, 2) << "the titles grew out under the mouse";
}

TEST_F(PlayerHotspotsTest, EveryKindsIconAndPopUpTheListAndTheControls) {
    enter_player("walk-story");

    walk_the_scenes_hotspots("own");
    walk_navigation("own navigation list");
    // The video scene's player controls.
    Offline_Player_Manager::ins->Load_Next_Scene(2);
    run_for(1.5f);
    ASSERT_NE(Offline_Player_Manager::ins.get(), nullptr);
    run_for(1.5f);
    Offline_Player_Manager::ins->Open_Video_Controls();
    run_for(0.5f);
    if (engine::RectTransform* bar = Offline_Player_Manager::ins->player_button.get())
        look_at(bar->transform().position());
    EXPECT_GT(walk("video scene controls"), 0);
}

}  // namespace
