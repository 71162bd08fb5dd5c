// A pointer's rest ends with the object it rests on: hiding it (itself, an
// ancestor, or by moving it under a hidden object) or destroying it raises
// the exits of every pointer resting there at once, while the object can
// still hear them, so what its enter armed is disarmed and cannot act later.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/world.h"

namespace {

// Arms on the gaze's enter and disarms on its exit, as the reticle's
// controls do; notes every pointer hook and whether it heard it while active.
class Armer : public engine::Component {
public:
    explicit Armer(std::vector<std::string>& heard) : heard_(heard) {}
    bool armed = false;

protected:
    void on_pointer_enter() override { note("enter"); }
    void on_pointer_exit() override { note("exit"); }
    void on_gaze_enter() override {
        armed = true;
        note("gaze_enter");
    }
    void on_gaze_exit() override {
        armed = false;
        note("gaze_exit");
    }
    void on_mouse_enter() override { note("mouse_enter"); }
    void on_mouse_exit() override { note("mouse_exit"); }

private:
    void note(const char* hook) {
        heard_.push_back(std::string(hook) + (object().active_in_hierarchy() ? "" : " (inactive)"));
    }
    std::vector<std::string>& heard_;
};

struct Scene {
    engine::World world;
    std::vector<std::string> heard;
    engine::Object* panel = nullptr;
    engine::Object* button = nullptr;
    engine::Object* hidden = nullptr;
    Armer* armer = nullptr;

    // A button straight ahead, under a panel; the gaze and the mouse (at the
    // middle of the screen) both rest on it.
    Scene() {
        world.set_screen_size({200.0f, 200.0f});
        engine::Object& camera = world.create_object("Camera");
        camera.set_tag("MainCamera");
        camera.add_component<engine::Camera>();
        panel = &world.create_object("Panel");
        panel->transform().set_position({0, 0, 5});
        button = &world.create_object("Button", panel);
        button->add_component<engine::BoxCollider>().size = {1, 1, 1};
        armer = &button->add_component<Armer>(heard);
        hidden = &world.create_object("Hidden");
        hidden->set_active(false);
        world.gaze_pointer().enabled = true;
        world.input().move_mouse_to({100.0f, 100.0f});
        world.run_frame(0.1f);
    }
};

TEST(PointerRelease, HidingOrDestroyingARestedOnObjectEndsEveryPointersRestAtOnce) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> leave;
        bool comes_back;  // shown again afterwards, it is entered anew
    };
    const Case cases[] = {
        {"the button hidden", [](Scene& s) { s.button->set_active(false); }, true},
        {"its panel hidden", [](Scene& s) { s.panel->set_active(false); }, true},
        {"moved under a hidden object", [](Scene& s) { s.button->set_parent(s.hidden, true); }, false},
        {"the button destroyed", [](Scene& s) { s.button->destroy(); }, false},
        {"its panel destroyed", [](Scene& s) { s.panel->destroy(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        ASSERT_EQ(s.world.gaze_pointer().hovered(), s.button);
        ASSERT_EQ(s.world.mouse_pointer().hovered(), s.button);
        ASSERT_TRUE(s.armer->armed);
        s.heard.clear();

        c.leave(s);
        // At once, before any further frame, and heard while still active.
        EXPECT_EQ(s.heard, (std::vector<std::string>{"exit", "gaze_exit", "exit", "mouse_exit"}));
        EXPECT_FALSE(s.armer->armed) << "what the gaze armed on it is disarmed";
        EXPECT_EQ(s.world.gaze_pointer().hovered(), nullptr);
        EXPECT_EQ(s.world.mouse_pointer().hovered(), nullptr);
        s.world.run_frames(3, 0.1f);
        EXPECT_EQ(s.heard.size(), 4u) << "no second exit, no enter while it is gone";

        if (!c.comes_back) continue;
        s.heard.clear();
        s.button->set_active(true);
        s.panel->set_active(true);
        s.world.run_frame(0.1f);
        EXPECT_EQ(s.heard, (std::vector<std::string>{"enter", "gaze_enter", "enter", "mouse_enter"}));
        EXPECT_TRUE(s.armer->armed);
    }
}

// What no pointer rests on is left alone, and an exit handler that hides the
// object again and destroys it while it is being left makes no second exit.
TEST(PointerRelease, OnlyThePointersRestingThereLeaveAndOnlyOnce) {
    Scene s;
    s.world.gaze_pointer().enabled = false;
    s.world.input().move_mouse_to({1.0f, 1.0f});
    s.world.run_frame(0.1f);
    ASSERT_EQ(s.world.mouse_pointer().hovered(), nullptr);
    s.heard.clear();
    s.button->set_active(false);
    EXPECT_TRUE(s.heard.empty());

    Scene again;
    again.heard.clear();
    struct Hider : engine::Component {
        void on_pointer_exit() override {
            object().parent()->set_active(false);
            object().destroy();
        }
    };
    again.button->add_component<Hider>();
    again.panel->set_active(false);
    for (const char* hook : {"exit", "gaze_exit", "mouse_exit"})
        EXPECT_LE(std::count(again.heard.begin(), again.heard.end(), hook), hook == std::string("exit") ? 2 : 1)
            << hook;
    EXPECT_EQ(std::count(again.heard.begin(), again.heard.end(), "exit"), 2) << "both pointers left it";
    EXPECT_EQ(again.world.gaze_pointer().hovered(), nullptr);
    EXPECT_EQ(again.world.mouse_pointer().hovered(), nullptr);
    again.world.run_frames(2, 0.1f);
}

}  // namespace
