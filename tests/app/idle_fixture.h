// The assembled viewer with its UI pass, as main runs it, for tests that point
// at what is on the screen: each frame the World runs, then the UI is built
// (the next frame's mouse hits come from it). The mouse is moved onto a
// control by finding a screen point where the mouse pointer's own rules (the
// screen overlays first, then the scene ray through the main camera) hit it,
// and resting there is checked against a snapshot of everything an action
// would change.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/viewer_ui.h"
#include "core/input/ReticleAndFillbar.h"
#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/quat.h"
#include "engine/object.h"
#include "engine/widgets.h"
#include "platform/webview/fake_web_view.h"
#include "viewer_fixture.h"

namespace test_support {

// What any action the viewer can take leaves behind: the scene, a quit, the
// controls on show (every active object with an enabled collider), the
// texts of the input fields and the states of the toggles, the analytics
// events on disk and the requests the content server saw (its connectivity
// probe aside).
struct ViewerSnapshot {
    int scene = -1;
    bool quit = false;
    std::vector<std::string> controls;
    std::vector<std::string> fields;
    std::string analytics;
    std::size_t requests = 0;

    bool operator==(const ViewerSnapshot&) const = default;
};

inline std::string path_of(const engine::Object& object) {
    std::string path = object.name();
    for (const engine::Object* up = object.parent(); up != nullptr; up = up->parent()) path = up->name() + "/" + path;
    return path;
}

// The lines of `after` missing from `before` and the other way round, for
// a failure message that says what changed.
inline std::string difference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::ostringstream out;
    for (const std::string& line : after)
        if (std::find(before.begin(), before.end(), line) == before.end()) out << "\n  + " << line;
    for (const std::string& line : before)
        if (std::find(after.begin(), after.end(), line) == after.end()) out << "\n  - " << line;
    return out.str();
}

class IdleViewerFixture : public ViewerFixture {
protected:
    static constexpr float kWidth = 1280.0f;
    static constexpr float kHeight = 720.0f;
    static constexpr float kDt = 0.1f;

    // The viewer against the demo server (or none), one frame run with its UI pass.
    void open_idle_viewer(bool with_server = true) {
        if (with_server) start_demo_server();
        open_viewer(with_server ? std::optional<std::string>(server_->lookup_url()) : std::nullopt);
        // Web panels are made as on a display, on pages that stay blank.
        context_->web = std::make_shared<platform::FakeWebViewService>();
        world_->set_screen_size({kWidth, kHeight});
        frame();
    }

    // One frame of the viewer, then its UI pass; the network works between frames.
    void frame() {
        world_->run_frame(kDt);
        ui_.build(*world_, world_->screen_size());
        context_->http->wait(std::chrono::milliseconds(1));
    }
    // Frames until `done` (or about `limit` of wall-clock time).
    bool frames_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) return true;
            context_->http->wait(std::chrono::milliseconds(2));
        }
        return false;
    }
    void frames_for(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) frame();
    }

    // What the mouse pointer would hit at `p`: what the World's pointers
    // meet there as the last UI pass laid it out.
    const engine::Object* mouse_hit_at(engine::Vec2 p) const {
        const engine::MousePointer& mouse = world_->mouse_pointer();
        const auto hit = world_->pointer_hit_at(p, mouse.max_distance, mouse.layer_mask);
        return hit ? hit->object : nullptr;
    }
    // A screen point over `target`, searched on a grid, nearest the middle of
    // where it takes the pointer; none when it takes it nowhere.
    std::optional<engine::Vec2> point_over(const engine::Object& target) const {
        constexpr float kStep = 6.0f;
        float sum_x = 0.0f, sum_y = 0.0f;
        std::vector<engine::Vec2> found;
        for (float y = kStep / 2.0f; y < kHeight; y += kStep)
            for (float x = kStep / 2.0f; x < kWidth; x += kStep)
                if (mouse_hit_at({x, y}) == &target) {
                    found.push_back({x, y});
                    sum_x += x;
                    sum_y += y;
                }
        if (found.empty()) return std::nullopt;
        const engine::Vec2 middle{sum_x / static_cast<float>(found.size()), sum_y / static_cast<float>(found.size())};
        auto distance = [&](engine::Vec2 p) { return (p.x - middle.x) * (p.x - middle.x) + (p.y - middle.y) * (p.y - middle.y); };
        return *std::min_element(found.begin(), found.end(),
                                 [&](engine::Vec2 a, engine::Vec2 b) { return distance(a) < distance(b); });
    }
    // A point over `target`; when it takes the pointer nowhere on the
    // screen, the view is first turned to look at it, as a viewer drags the
    // panorama round to a panel that opened out of sight.
    std::optional<engine::Vec2> find_on_screen(const engine::Object& target) {
        if (std::optional<engine::Vec2> p = point_over(target)) return p;
        const engine::Collider* collider = target.get_component<engine::Collider>();
        engine::Camera* camera = world_->main_camera();
        if (collider == nullptr || camera == nullptr) return std::nullopt;
        const engine::Bounds bounds = collider->world_bounds();
        const engine::Vec3 centre = (bounds.min + bounds.max) * 0.5f;
        const engine::Vec3 from = camera->transform().position();
        camera->transform().set_rotation(engine::Quat::look_rotation((centre - from).normalized()));
        frame();
        return point_over(target);
    }
    // Moves the mouse onto `target` and checks through the real pointer path
    // that it rests there.
    void rest_mouse_on(const engine::Object& target) {
        const std::optional<engine::Vec2> p = find_on_screen(target);
        ASSERT_TRUE(p) << path_of(target) << " takes the mouse nowhere on the screen";
        world_->input().move_mouse_to(*p);
        frame();
        ASSERT_EQ(world_->mouse_pointer().hovered(), &target) << path_of(target);
    }
    // A click (press and release) on `target` through the real pointer path.
    void click(const engine::Object& target) {
        const std::optional<engine::Vec2> p = find_on_screen(target);
        ASSERT_TRUE(p) << path_of(target) << " takes the mouse nowhere on the screen";
        world_->input().click_mouse(*p);
        frame();
    }

    ViewerSnapshot snapshot() const {
        ViewerSnapshot s;
        s.scene = world_->active_scene();
        s.quit = world_->quit_requested();
        for (const engine::Collider* collider : world_->find_components<engine::Collider>())
            if (collider->enabled()) s.controls.push_back(path_of(collider->object()));
        std::sort(s.controls.begin(), s.controls.end());
        for (const engine::InputField* field : world_->find_components<engine::InputField>())
            s.fields.push_back(path_of(field->object()) + " = " + field->text);
        for (const engine::Toggle* toggle : world_->find_components<engine::Toggle>())
            s.fields.push_back(path_of(toggle->object()) + (toggle->is_on() ? " on" : " off"));
        const std::filesystem::path analytics = context_->data_folder.path() + "/Analytics";
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(analytics))
            for (const auto& entry : std::filesystem::directory_iterator(analytics)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            s.analytics += file.filename().string() + ":" + std::string(std::istreambuf_iterator<char>(in), {});
        }
        if (server_) {
            auto requests = server_->requests();
            if (requests.ok())
                for (const RecordedRequest& request : *requests)
                    if (request.path.find("probe") == std::string::npos) ++s.requests;
        }
        return s;
    }

    // Ten seconds of the stepped clock with the mouse resting on `target`
    // and nothing pressed: the reticle never fills on the desktop, and
    // nothing an action leaves behind changes.
    void expect_idle_on(const engine::Object& target, const std::string& what) {
        SCOPED_TRACE(what + ", the mouse on " + path_of(target));
        rest_mouse_on(target);
        if (::testing::Test::HasFatalFailure()) return;
        expect_idle();
    }
    // As expect_idle_on where the mouse can reach `target`. Where it cannot
    // (a panel laid out out of the mouse's reach, off the sphere or a few
    // hundredths of a unit wide), the mouse stays where it is - on what
    // opened the panel - for the ten seconds instead, and the test says
    // which control it could not reach.
    void expect_idle_on_reachable(const engine::Object& target, const std::string& what) {
        if (find_on_screen(target)) {
            expect_idle_on(target, what);
            return;
        }
        unreachable_.push_back(path_of(target));
        std::cout << "[ NOTE     ] the mouse cannot reach " << path_of(target) << " (" << what
                  << "); it rests where it is\n";
        SCOPED_TRACE(what + ", the mouse where it was");
        expect_idle();
    }
    // The same with the mouse left where it is (on whatever is there now).
    void expect_idle() {
        const engine::Object* resting_on = world_->mouse_pointer().hovered();
        frames_for(1.0f);  // what the move itself started settles
        const ViewerSnapshot before = snapshot();
        bool filled = false, gazed = false;
        for (int i = 0; i < static_cast<int>(10.0f / kDt); ++i) {
            frame();
            if (const ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get())
                filled = filled || reticle->grow || !reticle->callback_delegate.empty();
            gazed = gazed || world_->gaze_pointer().hovered() != nullptr;
        }
        EXPECT_EQ(world_->mouse_pointer().hovered(), resting_on) << "the mouse stayed where it was";
        EXPECT_FALSE(filled) << "the reticle filled";
        EXPECT_FALSE(gazed) << "the middle of a flat desktop view pointed at something";
        const ViewerSnapshot after = snapshot();
        EXPECT_EQ(after.scene, before.scene);
        EXPECT_FALSE(after.quit);
        EXPECT_TRUE(after.controls == before.controls) << "controls changed:" << difference(before.controls, after.controls);
        EXPECT_TRUE(after.fields == before.fields) << "fields changed:" << difference(before.fields, after.fields);
        EXPECT_EQ(after.analytics, before.analytics) << "an analytics event was recorded";
        EXPECT_EQ(after.requests, before.requests) << "the content server was asked for something";
    }

    // The first object of that name at or below `root`, active or not.
    static engine::Object* find_below(engine::Object& root, std::string_view name) {
        if (root.name() == name) return &root;
        for (engine::Object* child : root.children())
            if (engine::Object* found = find_below(*child, name)) return found;
        return nullptr;
    }
    engine::Object* find_named(std::string_view name) const {
        for (engine::Object* root : world_->root_objects())
            if (engine::Object* found = find_below(*root, name)) return found;
        return nullptr;
    }

    app::ViewerUi ui_;
    std::vector<std::string> unreachable_;  // controls expect_idle_on_reachable could not reach
};

}  // namespace test_support
