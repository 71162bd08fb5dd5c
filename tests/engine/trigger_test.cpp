// Trigger contacts: a trigger collider with a Rigidbody hears the colliders
// that come to overlap it, once per overlap; a collider shown again enters
// again; a receiver that destroys the other side mid-delivery is safe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collider.h"
#include "engine/object.h"
#include "engine/rigidbody.h"
#include "engine/world.h"

namespace engine_test {
namespace {

using engine::BoxCollider;
using engine::Object;
using engine::Vec3;
using engine::World;

// Puts a four-unit trigger box with a rigid body at the origin and records the name of the object
// behind each collider reported to on_trigger_enter. Scene builds that set-up; a test then adds
// boxes inside or outside the volume, runs frames and compares the recorded list. Contacts are
// found while a frame runs, so a move or a change of active state needs a run_frame before its
// effect can be checked. With destroy_other set, the recorder also destroys the object it was just
// told about, from within the callback.
struct EnterRecorder : engine::Component {
    std::vector<std::string> entered;
    bool destroy_other = false;
    void on_trigger_enter(engine::Collider& other) override {
        entered.push_back(other.object().name());
        if (destroy_other) other.object().destroy();
    }
};

struct Scene {
    World world;
    Object* volume = nullptr;
    EnterRecorder* recorder = nullptr;
    Object& box(const char* name, Vec3 at) {
        Object& o = world.create_object(name);
        o.transform().set_position(at);
        o.add_component<BoxCollider>();
        return o;
    }
    Scene() {
        volume = &box("Volume", {0, 0, 0});
        volume->get_component<BoxCollider>()->is_trigger = true;
        // The cube reaches 2 units from the origin along an axis, so a box at x = 1 overlaps it
        // and one at x = 10 stays clear.
        volume->get_component<BoxCollider>()->size = {4, 4, 4};
        volume->add_component<engine::Rigidbody>();
        recorder = &volume->add_component<EnterRecorder>();
    }
};

TEST(Triggers, EnterOncePerOverlapAndAgainAfterReactivation) {
    Scene s;
    Object& inside = s.box("Inside", {1, 0, 0});
    s.box("Outside", {10, 0, 0});
    s.world.run_frame(0.1f);
    EXPECT_EQ(s.recorder->entered, std::vector<std::string>{"Inside"});
    s.world.run_frames(3, 0.1f);
    EXPECT_EQ(s.recorder->entered.size(), 1u);  // the overlap goes on: no second enter
    inside.set_active(false);
    // This frame runs while the box is hidden, so the overlap has ended before the box is shown
    // again and the next contact counts as a new one.
    s.world.run_frame(0.1f);
    inside.set_active(true);
    s.world.run_frame(0.1f);
    EXPECT_EQ(s.recorder->entered, (std::vector<std::string>{"Inside", "Inside"}));
    // The same by movement: one frame far away ends the overlap, and coming back at a different
    // place inside the volume gives the third enter.
    inside.transform().set_position({20, 0, 0});
    s.world.run_frame(0.1f);
    inside.transform().set_position({0, 1, 0});
    s.world.run_frame(0.1f);
    EXPECT_EQ(s.recorder->entered.size(), 3u);  // left and came back
}

TEST(Triggers, NoBodyOrNotTriggerOrDisabledReceiverHearsNothing) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*prepare)(Scene&);
    };
    const Case cases[] = {
        {"no rigid body", [](Scene& s) { s.volume->get_component<engine::Rigidbody>()->destroy(); }},
        {"not a trigger", [](Scene& s) { s.volume->get_component<BoxCollider>()->is_trigger = false; }},
        {"receiver disabled", [](Scene& s) { s.recorder->set_enabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        // The condition is broken before the inner box exists, so no enter can be recorded while
        // the set-up is still complete.
        c.prepare(s);
        s.box("Inside", {1, 0, 0});
        s.world.run_frames(2, 0.1f);
        EXPECT_TRUE(s.recorder->entered.empty());
    }
}

TEST(Triggers, DestroyingTheOtherSideDuringDeliveryIsSafe) {
    Scene s;
    s.recorder->destroy_other = true;
    // Both boxes overlap in the same frame. Destroying A from its own callback must not lose the
    // delivery to B, and the further frames must not repeat either name.
    s.box("A", {1, 0, 0});
    s.box("B", {-1, 0, 0});
    s.world.run_frames(3, 0.1f);
    EXPECT_EQ(s.recorder->entered, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(s.world.find_object("A"), nullptr);
}

}  // namespace
}  // namespace engine_test
