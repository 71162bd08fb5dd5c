// Hooks that change the world while the engine is walking it: scene loads
// requested from inside hooks, and destroy hooks that add components,
// re-parent children or make objects. ASan guards against freed memory.
#include <gtest/gtest.h>

#include <functional>

#include "base/log.h"
#include "engine/object.h"
#include "engine/scene_load.h"
#include "engine/world.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::Object;
using engine::World;

constexpr float kDt = 0.1f;

// Runs a chosen action from one of its hooks.
class Hooked : public Recorder {
public:
    using Recorder::Recorder;
    // An empty function is skipped. Setting on_awake_do after add_component works inside a scene
    // builder, because the awake hooks run once the builder has returned; on an object made
    // directly in a test, awake has already run by then.
    std::function<void(Hooked&)> on_awake_do;
    std::function<void(Hooked&)> on_update_do;
    std::function<void(Hooked&)> on_disable_do;
    std::function<void(Hooked&)> on_destroy_do;

protected:
    // Each override records its event before it runs the action, so whatever the action causes
    // comes later in the list, for example "C.destroy" before "C.load now".
    void awake() override {
        Recorder::awake();
        if (on_awake_do) on_awake_do(*this);
    }
    void update() override {
        Recorder::update();
        if (on_update_do) on_update_do(*this);
    }
    void on_disable() override {
        Recorder::on_disable();
        if (on_disable_do) on_disable_do(*this);
    }
    void on_destroy() override {
        Recorder::on_destroy();
        if (on_destroy_do) on_destroy_do(*this);
    }
};

// load_scene_now reports ok inside a hook, but the load itself is put off until the frame's walk
// is over. If it ran at once, the caller would be freed while its own hook was still on the stack.
TEST(SceneLoadFromCallbacks, LoadNowInsideAFrameWaitsForTheEndOfThatFrame) {
    struct Case {
        const char* name;
        // A pointer to a data member, so one test body can install the same action in whichever
        // hook the case names.
        std::function<void(Hooked&)> Hooked::*hook;
    };
    const std::vector<Case> cases = {
        {"from update", &Hooked::on_update_do},
        {"from a destroy hook of the frame", &Hooked::on_destroy_do},
    };
    for (const Case& c : cases) {
        auto events = std::make_shared<Events>();
        World world;
        world.register_scene(1, [&](World& w) { w.create_object("Next").add_component<Recorder>(events, "N"); });
        Hooked& caller = world.create_object("Caller").add_component<Hooked>(events, "C");
        // This frame uses up the caller's start hook before the action is installed. The clear
        // below then drops awake, enable and start from the list.
        world.run_frame(kDt);
        caller.*(c.hook) = [](Hooked& self) {
            self.record("load now");
            EXPECT_TRUE(self.world().load_scene_now(1).ok());
            self.record("still here");  // the caller's memory is still valid
        };
        // destroy() only marks the object here; its hooks run in the next run_frame. That is why
        // "C.disable" and "C.destroy" are still expected after the clear.
        if (c.hook == &Hooked::on_destroy_do) caller.object().destroy();
        events->clear();
        world.run_frame(kDt);
        // From update, the caller is alive when the load comes, so the load itself disables and
        // destroys it after "still here". From the destroy hook it is already on its way out, and
        // the load adds no second disable or destroy for it.
        Events expected = c.hook == &Hooked::on_update_do
                              ? Events{"C.load now", "C.still here", "C.disable", "C.destroy", "N.awake", "N.enable"}
                              : Events{"C.disable", "C.destroy", "C.load now", "C.still here", "N.awake", "N.enable"};
        EXPECT_EQ(*events, expected) << c.name;
        EXPECT_EQ(world.active_scene(), 1) << c.name;
        EXPECT_NE(world.find_object("Next"), nullptr) << c.name;
    }
}

// The request is made while scene 0 is still loading, so scene 0 completes first and stays active
// after the call returns. The next frame still runs Lobby's start hook, and scene 1 replaces it at
// the end of that frame.
TEST(SceneLoadFromCallbacks, LoadNowFromTheNewScenesAwakeRunsAfterThatLoad) {
    auto events = std::make_shared<Events>();
    World world;
    world.register_scene(0, [&](World& w) {
        Hooked& h = w.create_object("Lobby").add_component<Hooked>(events, "L");
        h.on_awake_do = [](Hooked& self) { EXPECT_TRUE(self.world().load_scene_now(1).ok()); };
    });
    world.register_scene(1, [&](World& w) { w.create_object("Player").add_component<Recorder>(events, "P"); });
    ASSERT_TRUE(world.load_scene_now(0).ok());
    EXPECT_EQ(*events, (Events{"L.awake", "L.enable"}));
    EXPECT_EQ(world.active_scene(), 0);
    world.run_frame(kDt);
    EXPECT_EQ(world.active_scene(), 1);
    EXPECT_EQ(*events, (Events{"L.awake", "L.enable", "L.start", "L.disable", "L.destroy", "P.awake", "P.enable"}));
}

// The builder holds a reference to its root across the load request. An immediate load would
// remove Popup before Body could be attached to it, so the request has to wait until a frame runs.
TEST(SceneLoadFromCallbacks, LoadNowFromATemplateBuilderWaitsForTheFrame) {
    World world;
    world.register_scene(1, [](World& w) { w.create_object("Player"); });
    engine::Template popup = [](World& w) -> Object& {
        Object& root = w.create_object("Popup");
        EXPECT_TRUE(w.load_scene_now(1).ok());
        w.create_object("Body", &root);
        return root;
    };
    Object& made = world.instantiate(popup);
    EXPECT_EQ(made.find_child("Body")->name(), "Body");
    // No scene has been loaded yet, which the world reports as -1. Popup therefore belongs to no
    // numbered scene, yet the load below still clears it away.
    EXPECT_EQ(world.active_scene(), -1);
    world.run_frame(kDt);
    EXPECT_EQ(world.active_scene(), 1);
    EXPECT_EQ(world.find_object("Popup"), nullptr);
}

// A request made in the middle of a load must stay pending and not be merged into the load being
// carried out. Frame 1 completes scene 1 and leaves the second handle open; frame 2 then loads
// scene 2.
TEST(SceneLoadFromCallbacks, AsyncLoadRequestedDuringALoadIsNotDoneByIt) {
    struct Case {
        const char* name;
        bool from_old_scene;  // the request comes from the old scene's destroy hook, else the new scene's awake
    };
    for (const Case& c : {Case{"from the old scene's on_destroy", true}, Case{"from the new scene's awake", false}}) {
        auto events = std::make_shared<Events>();
        World world;
        std::shared_ptr<const engine::SceneLoad> second;
        // The builders store copies of this lambda, but each copy refers to the same local handle,
        // so the test body can see it. The check keeps the first request's handle if the hook
        // should run again.
        auto request = [&](Hooked& self) {
            if (!second) second = self.world().load_scene_async(2);
        };
        world.register_scene(0, [&](World& w) {
            Hooked& h = w.create_object("Lobby").add_component<Hooked>(events, "L");
            if (c.from_old_scene) h.on_destroy_do = request;
        });
        world.register_scene(1, [&](World& w) {
            Hooked& h = w.create_object("Player").add_component<Hooked>(events, "P");
            if (!c.from_old_scene) h.on_awake_do = request;
        });
        world.register_scene(2, [&](World& w) { w.create_object("End"); });
        ASSERT_TRUE(world.load_scene_now(0).ok());
        auto first = world.load_scene_async(1);
        world.run_frame(kDt);
        EXPECT_TRUE(first->done()) << c.name;
        EXPECT_EQ(world.active_scene(), 1) << c.name;
        ASSERT_TRUE(second) << c.name;
        EXPECT_FALSE(second->done()) << c.name;  // scene 2 has not loaded yet
        world.run_frame(kDt);
        EXPECT_TRUE(second->done()) << c.name;
        EXPECT_EQ(world.active_scene(), 2) << c.name;
    }
}

// The old scene is cleared until nothing is left, not just once over the objects it had at the
// start. Leftover is made by Lobby's destroy hook, wakes at once, and is itself disabled and
// destroyed before Player wakes.
TEST(SceneLoadFromCallbacks, ObjectsMadeWhileTheOldSceneGoesDoNotSurviveIt) {
    auto events = std::make_shared<Events>();
    World world;
    world.register_scene(0, [&](World& w) {
        Hooked& h = w.create_object("Lobby").add_component<Hooked>(events, "L");
        h.on_destroy_do = [&](Hooked& self) {
            self.world().create_object("Leftover").add_component<Recorder>(events, "X");
        };
    });
    world.register_scene(1, [&](World& w) { w.create_object("Player").add_component<Recorder>(events, "P"); });
    ASSERT_TRUE(world.load_scene_now(0).ok());
    events->clear();
    // Called outside any hook or frame, the load is complete when this returns, so the whole
    // sequence can be checked without running a frame.
    ASSERT_TRUE(world.load_scene_now(1).ok());
    EXPECT_EQ(*events, (Events{"L.disable", "L.destroy", "X.awake", "X.enable", "X.disable", "X.destroy", "P.awake",
                               "P.enable"}));
    EXPECT_EQ(world.find_object("Leftover"), nullptr);
    EXPECT_EQ(world.object_count(), 1);
}

// The list and the built flag live outside the inner scope because they are read after the World
// is gone. An ok result means the request was accepted, not that the scene was built.
TEST(SceneLoadFromCallbacks, LoadNowWhileTheWorldGoesIsNeverCarriedOut) {
    auto events = std::make_shared<Events>();
    bool built = false;
    {
        World world;
        world.register_scene(1, [&](World& w) {
            built = true;
            w.create_object("Player");
        });
        Hooked& h = world.create_object("Lobby").add_component<Hooked>(events, "L");
        h.on_destroy_do = [](Hooked& self) { EXPECT_TRUE(self.world().load_scene_now(1).ok()); };
    }
    EXPECT_FALSE(built);
    EXPECT_EQ(events->back(), "L.destroy");
}

// Each of the four actions runs from both the disable and the destroy hook, which makes eight
// worlds. In every one the dying object takes its whole tree along, so moving a child elsewhere
// does not rescue it.
TEST(DestroyHooks, ChangesToTheDyingTreeAreSafe) {
    struct Case {
        const char* name;
        std::function<void(Hooked& self, Object& child, Object& elsewhere)> act;
        int objects_left;  // besides nothing else: "Elsewhere" and whatever the hook kept alive
    };
    const std::vector<Case> cases = {
        {"a component added to the dying object",
         [](Hooked& self, Object&, Object&) { self.object().add_component<Recorder>(std::make_shared<Events>(), "late"); }, 1},
        {"a child moved to the root list", [](Hooked&, Object& child, Object&) { child.set_parent(nullptr); }, 1},
        {"a child moved under a live object",
         [](Hooked&, Object& child, Object& elsewhere) { child.set_parent(&elsewhere); }, 1},
        {"a child made under the dying object",
         [](Hooked& self, Object&, Object&) { self.world().create_object("Late", &self.object()); }, 1},
    };
    for (const Case& c : cases) {
        for (auto hook : {&Hooked::on_disable_do, &Hooked::on_destroy_do}) {
            auto events = std::make_shared<Events>();
            World world;
            Object& elsewhere = world.create_object("Elsewhere");
            Object& dying = world.create_object("Dying");
            Object& child = world.create_object("Child", &dying);
            // The child reference dangles once the child is destroyed. The weak handle compares
            // equal to nullptr then, so it can be checked after the frames.
            engine::Weak<Object> child_handle = child.weak();
            Hooked& h = dying.add_component<Hooked>(events, "D");
            // act is copied into the hook, while child and elsewhere are held by reference. Both
            // are still alive when the hook runs, during the first frame below.
            h.*hook = [&, act = c.act](Hooked& self) { act(self, child, elsewhere); };
            dying.destroy();
            world.run_frame(kDt);
            // A second frame walks the world again after the removal, so a pointer left behind in
            // one of its lists would be used here and show up under ASan.
            world.run_frame(kDt);
            EXPECT_EQ(child_handle, nullptr) << c.name;
            EXPECT_EQ(world.object_count(), c.objects_left) << c.name;
            EXPECT_EQ(world.root_objects(), (std::vector<Object*>{&elsewhere})) << c.name;
            EXPECT_EQ(elsewhere.child_count(), 0) << c.name;
        }
    }
}

}  // namespace
}  // namespace engine_test
