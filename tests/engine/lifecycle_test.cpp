// Lifecycle order: scene loads with a surviving singleton and its duplicate,
// activation and enabling, deferred destroy, templates and the hierarchy.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/log.h"
#include "engine/animator.h"
#include "engine/mesh_renderer.h"
#include "engine/object.h"
#include "engine/world.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::Object;
using engine::World;

constexpr float kDt = 1.0f / 60.0f;

// One action and the complete list of events it must cause, in order; an empty list means that
// nothing may be heard.
struct Step {
    const char* what;
    std::function<void(World&)> act;
    Events expected;
};

// Runs the steps on one world, so each begins where the last one ended and their order can't be
// changed. The shared list is emptied in place because the recorders write to that same list, and
// a mismatch doesn't stop the later steps.
void run_steps(World& world, const std::shared_ptr<Events>& events, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        events->clear();
        step.act(world);
        EXPECT_EQ(*events, step.expected) << "step: " << step.what;
    }
}

TEST(Lifecycle, SceneLoadWithSurvivingSingletonAndDuplicate) {
    auto events = std::make_shared<Events>();
    World world;
    // A handle, not a pointer: the second load destroys the component, and the test then asks
    // whether it is gone.
    engine::Weak<Recorder> a0;
    // The builder runs when the scene is loaded, not when it is registered, so what it captures by
    // reference must still exist then.
    world.register_scene(0, [&](World& w) {
        w.create_object("Manager").add_component<Survivor>(events, "M0").listen_scene_loaded = true;
        Recorder& a = w.create_object("A").add_component<Recorder>(events, "A0");
        a.listen_scene_loaded = true;
        a0 = engine::Weak<Recorder>(a);
    });
    world.register_scene(1, [&](World& w) {
        // A second Manager while M0 is still alive. M1 wakes, finds itself a duplicate and is
        // destroyed without ever being enabled or told of the load.
        w.create_object("Manager").add_component<Survivor>(events, "M1").listen_scene_loaded = true;
        w.create_object("B").add_component<Recorder>(events, "B1").listen_scene_loaded = true;
    });

    run_steps(world, events,
              {
                  {"load scene 0",
                   [](World& w) {
                       // load_scene only asks for the load; run_frame carries it out at its end.
                       // All awakes come first, then all enables, then the scene_loaded calls, and
                       // the starts wait for the next frame.
                       ASSERT_TRUE(w.load_scene(0).ok());
                       w.run_frame(kDt);
                   },
                   {"M0.awake", "A0.awake", "M0.enable", "A0.enable", "M0.scene_loaded 0", "A0.scene_loaded 0"}},
                  {"first frame of scene 0", [](World& w) { w.run_frame(kDt); }, {"M0.start", "A0.start"}},
                  {"load scene 1",
                   [](World& w) {
                       // The old scene's A0 goes before anything new wakes. M0 hears of the new
                       // scene but gets no second awake, enable or start.
                       ASSERT_TRUE(w.load_scene(1).ok());
                       w.run_frame(kDt);
                   },
                   {"A0.disable", "A0.destroy", "M1.awake", "M1.duplicate", "B1.awake", "B1.enable",
                    "M0.scene_loaded 1", "B1.scene_loaded 1", "M1.destroy"}},
                  {"first frame of scene 1", [](World& w) { w.run_frame(kDt); }, {"B1.start"}},
                  {"nothing more", [](World& w) { w.run_frame(kDt); }, {}},
              });

    // Fatal, because the next lines read through the handle.
    ASSERT_NE(Survivor::ins.get(), nullptr);
    EXPECT_EQ(Survivor::ins->object().name(), "Manager");
    EXPECT_TRUE(Survivor::ins->object().kept_across_loads());
    EXPECT_EQ(a0, nullptr);  // the old scene's component reads as absent
    EXPECT_EQ(world.active_scene(), 1);
    EXPECT_EQ(world.object_count(), 2);  // the survivor and B; the duplicate is gone
}

TEST(Lifecycle, SingletonHandleClearsWhenTheWorldGoes) {
    // Declared outside the block so that it outlives the world, whose teardown still records
    // M.destroy.
    auto events = std::make_shared<Events>();
    {
        World world;
        world.create_object("Manager").add_component<Survivor>(events, "M");
        EXPECT_NE(Survivor::ins, nullptr);
    }
    // The handle is static and outlives any one world. Left set, it would carry over into the next
    // test that uses a Survivor.
    EXPECT_EQ(Survivor::ins, nullptr);
    EXPECT_EQ(events->back(), "M.destroy");
}

// Follows a parent and child through their whole life. Waking goes phase by phase over both
// objects, while destroying finishes the parent before it begins the child.
TEST(Lifecycle, ActivationAndEnablingOrder) {
    auto events = std::make_shared<Events>();
    World world;
    // Filled by the first step and used by the later ones. After the last step they point at
    // destroyed objects.
    Object* parent = nullptr;
    Object* child = nullptr;
    Recorder* p = nullptr;
    Recorder* c = nullptr;
    run_steps(world, events,
              {
                  {"add to an inactive object: nothing yet",
                   [&](World& w) {
                       parent = &w.create_object("Parent");
                       // Switched off before anything is added, so the child, though active
                       // itself, is inactive through its parent and neither recorder wakes.
                       parent->set_active(false);
                       child = &w.create_object("Child", parent);
                       p = &parent->add_component<Recorder>(events, "P");
                       c = &child->add_component<Recorder>(events, "C");
                       // Only C records its updates, which is why no P.update appears in the
                       // expected lists.
                       c->record_updates = true;
                       w.run_frame(kDt);
                   },
                   {}},
                  {"activate the parent: awake then enable, parents first",
                   [&](World&) { parent->set_active(true); },
                   {"P.awake", "C.awake", "P.enable", "C.enable"}},
                  {"next frame: start before update",
                   [&](World& w) { w.run_frame(kDt); },
                   {"P.start", "C.start", "C.update"}},
                  {"disable the component: no update", [&](World& w) {
                       // The disable is heard during this call; the frame after it shows that the
                       // update has stopped.
                       c->set_enabled(false);
                       w.run_frame(kDt);
                   },
                   {"C.disable"}},
                  {"deactivate the parent of a disabled child: only the parent hears it",
                   [&](World&) { parent->set_active(false); },
                   {"P.disable"}},
                  {"enable the child while the parent is inactive: nothing",
                   [&](World& w) {
                       // Sets the flag without any event, as the object is still inactive. It
                       // counts at the next step, where C is enabled together with its parent.
                       c->set_enabled(true);
                       w.run_frame(kDt);
                   },
                   {}},
                  {"reactivate: both enabled, no second awake or start",
                   [&](World& w) {
                       parent->set_active(true);
                       w.run_frame(kDt);
                   },
                   {"P.enable", "C.enable", "C.update"}},
                  {"destroy: deferred to the end of the frame",
                   [&](World& w) {
                       parent->destroy();
                       // Only the parent was asked to go, yet the child is marked at once. Neither
                       // updates in the frame that follows, although C is enabled.
                       EXPECT_TRUE(child->destroying());
                       w.run_frame(kDt);
                   },
                   {"P.disable", "P.destroy", "C.disable", "C.destroy"}},
              });
    EXPECT_EQ(world.object_count(), 0);
}

TEST(Lifecycle, WeakHandleAfterDestroy) {
    World world;
    Object& object = world.create_object("Target");
    auto& component = object.add_component<engine::Animator>();
    engine::Weak<Object> object_handle = object.weak();
    // Held as the base type and cast back below, so the test covers handles of both types to one
    // component.
    engine::Weak<engine::Component> component_handle(component);
    engine::Weak<engine::Animator> copy = component_handle.get() ? engine::weak_cast<engine::Animator>(component_handle)
                                                                 : engine::Weak<engine::Animator>();

    object.destroy();
    // Requested, not yet done: still there until the end of the frame.
    EXPECT_TRUE(object_handle.alive());
    EXPECT_TRUE(object_handle->destroying());
    EXPECT_EQ(object.get_component<engine::Animator>(), nullptr);  // being destroyed: not found any more

    // From here on the references object and component are dangling, and only the handles may be
    // used.
    world.run_frame(kDt);
    EXPECT_FALSE(object_handle.alive());
    EXPECT_EQ(object_handle, nullptr);
    EXPECT_EQ(object_handle.get(), nullptr);
    EXPECT_EQ(component_handle, nullptr);
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(copy == component_handle);  // two dead handles compare equal

    // A new object, possibly at the same address, does not revive the handle.
    world.create_object("Other");
    EXPECT_EQ(object_handle.get(), nullptr);
}

TEST(Lifecycle, DestroyingOneComponentKeepsTheObject) {
    auto events = std::make_shared<Events>();
    World world;
    Object& object = world.create_object("O");
    Recorder& first = object.add_component<Recorder>(events, "R1");
    object.add_component<Recorder>(events, "R2");
    // Drops the awake and enable events, so the later comparison shows only what the frame adds.
    events->clear();
    first.destroy();
    // The lookup passes over the component being destroyed, so the second recorder answers.
    EXPECT_EQ(object.get_component<Recorder>()->name(), "O");
    world.run_frame(kDt);
    // R1 never starts, though it existed when the frame began: a component asked to go gets no
    // start, only its disable and destroy at the end.
    EXPECT_EQ(*events, (Events{"R2.start", "R1.disable", "R1.destroy"}));
    EXPECT_EQ(object.component_count(), 1);
}

TEST(Lifecycle, TemplateInstanceIsWokenAfterItsBuilder) {
    auto events = std::make_shared<Events>();
    World world;
    Object& parent = world.create_object("Parent");
    parent.transform().set_position({10, 0, 0});
    // Runs anew for each instantiate call and returns the root of what it built. Waking is held
    // back until it returns.
    engine::Template hotspot = [&](World& w) -> Object& {
        Object& root = w.create_object("Hotspot");
        Recorder& r = root.add_component<Recorder>(events, "H");
        r.record("built");  // fields can be set before awake
        w.create_object("Title", &root).add_component<Recorder>(events, "T");
        return root;
    };
    // The pose given is in world space: with the parent at x = 10, a world position of (1, 2, 3)
    // becomes the local position (-9, 2, 3).
    Object& a = world.instantiate(hotspot, &parent, {1, 2, 3}, engine::Quat::euler(0, 90, 0));
    // Without a pose the instance sits at its parent's origin, which is (10, 0, 0) in the world.
    Object& b = world.instantiate(hotspot, &parent);
    // The first instance is fully awake and enabled before the second is built; the two are not
    // woken together.
    EXPECT_EQ(*events, (Events{"H.built", "H.awake", "T.awake", "H.enable", "T.enable", "H.built", "H.awake",
                               "T.awake", "H.enable", "T.enable"}));
    EXPECT_NE(&a, &b);
    EXPECT_NE(a.find_child("Title"), b.find_child("Title"));
    EXPECT_EQ(a.parent(), &parent);
    EXPECT_TRUE(engine::approx_equal(a.transform().position(), {1, 2, 3}));
    EXPECT_TRUE(engine::approx_equal(a.transform().local_position(), {-9, 2, 3}));
    EXPECT_TRUE(engine::approx_equal(b.transform().position(), {10, 0, 0}));
    EXPECT_EQ(parent.child_count(), 2);
}

TEST(Lifecycle, ActiveChangesInsideABuilder) {
    auto events = std::make_shared<Events>();
    World world;
    Object& kept = world.create_object("Kept");
    kept.add_component<Recorder>(events, "K");
    // Keeps the object alive through the load, so its only event here is the disable made by the
    // builder.
    kept.keep_across_loads();
    world.register_scene(0, [&](World& w) {
        kept.set_active(false);  // a live object: hears it at once
        Object& fresh = w.create_object("Fresh");
        fresh.add_component<Recorder>(events, "F");
        fresh.set_active(false);
        // Off and on again inside the builder leaves no trace: F gets one awake and one enable,
        // both after "builder done".
        fresh.set_active(true);  // a built object: nothing until the builder returns
        events->push_back("builder done");
    });
    events->clear();
    // Loads within the call itself, so no frame is needed before the events are checked.
    ASSERT_TRUE(world.load_scene_now(0).ok());
    EXPECT_EQ(*events, (Events{"K.disable", "builder done", "F.awake", "F.enable"}));
}

// Records a frame's phases from inside them.
class PhaseProbe : public Recorder {
public:
    using Recorder::Recorder;
    static void register_methods(engine::MethodTable& table) {
        // Adds the base class's methods first, so their names can still be invoked on a probe.
        Recorder::register_methods(table);
        // This string is the name that invoke() is given, so the two must match.
        table.add("Delayed", &PhaseProbe::Delayed);
    }
    // Hands out the probe's own table, the one that holds "Delayed".
    const engine::MethodTable& methods() const override { return engine::methods_of<PhaseProbe>(); }
    void Delayed() { record("delayed call"); }
    engine::Routine Wait() {
        co_await engine::next_frame();
        record("routine");
    }

protected:
    void update() override {
        // Replaces the base update and speaks only if the key is down, so its line proves that the
        // key press had arrived by the time of the updates.
        if (world().input().key_down(engine::Key::Escape)) record("update sees Escape");
    }
};

TEST(Lifecycle, FrameOrder) {
    auto events = std::make_shared<Events>();
    World world;
    world.register_scene(3, [&](World& w) { w.create_object("New").add_component<Recorder>(events, "N"); });
    PhaseProbe& probe = world.create_object("Probe").add_component<PhaseProbe>(events, "P");
    Recorder& doomed = world.create_object("Doomed").add_component<Recorder>(events, "D");
    // The key is pressed before the frame, yet the pump still reads it as up (0) while the update
    // sees it: presses take effect after the pumps.
    world.add_frame_pump([&] {
        events->push_back("pump sees Escape: " + std::to_string(world.input().key_down(engine::Key::Escape)));
    });
    // Gets the starts out of the way, so that the list below holds only the phases of one ordinary
    // frame.
    world.run_frame(0.1f);
    events->clear();

    world.input().press_key(engine::Key::Escape);
    // Everything is asked for before the frame begins, so the order of the events comes from
    // run_frame and not from these calls.
    probe.invoke("Delayed", 0.0f);
    probe.start_routine(probe.Wait());
    doomed.object().destroy();
    ASSERT_TRUE(world.load_scene(3).ok());
    world.run_frame(0.1f);
    // The order is pumps, updates, delayed calls, routines, destroys, then the scene load, which
    // removes the old scene's probe before the new object wakes. N.start is absent because it
    // belongs to the next frame.
    EXPECT_EQ(*events, (Events{"pump sees Escape: 0", "P.update sees Escape", "P.delayed call", "P.routine",
                               "D.disable", "D.destroy", "P.disable", "P.destroy", "N.awake", "N.enable"}));
}

TEST(Lifecycle, FramePumpsAddedOrRemovedDuringThePhase) {
    World world;
    Events events;
    // Declared ahead of the pumps, which capture the ids by reference and read them only when the
    // frame runs, after both have been set.
    engine::FramePumpId second = 0;
    engine::FramePumpId first = world.add_frame_pump([&] {
        events.push_back("first");
        world.remove_frame_pump(second);  // its owner may already be gone: it must not run
        // The pump removes itself and goes on running. The next line still uses its captures, so
        // the callable has to stay alive until it returns.
        world.remove_frame_pump(first);
        // Added during the phase, so it first runs in the next frame.
        world.add_frame_pump([&] { events.push_back("added"); });
    });
    second = world.add_frame_pump([&] { events.push_back("second"); });
    world.run_frame(kDt);
    EXPECT_EQ(events, (Events{"first"}));
    world.run_frame(kDt);
    // The list isn't cleared between the frames, so it shows that "first" ran once and "second"
    // not at all.
    EXPECT_EQ(events, (Events{"first", "added"}));
}

// The present passes close the frame: they see the scene a load of this
// frame built and the destroys already done, and a pass removed by an earlier
// one does not run.
TEST(Lifecycle, PresentPassesRunLastOverTheFramesFinalState) {
    auto events = std::make_shared<Events>();
    World world;
    world.register_scene(3, [&](World& w) { w.create_object("New").add_component<Recorder>(events, "N"); });
    Recorder& doomed = world.create_object("Doomed").add_component<Recorder>(events, "D");
    world.run_frame(kDt);
    engine::PresentPassId second = 0;
    world.add_present_pass([&] {
        events->push_back(std::string("present: New ") + (world.find_object("New") ? "built" : "missing") +
                          ", Doomed " + (world.find_object("Doomed") ? "alive" : "gone"));
        // The id is read when the frame runs, by which time it names the pass added below.
        world.remove_present_pass(second);
    });
    second = world.add_present_pass([&] { events->push_back("second pass"); });
    events->clear();

    doomed.object().destroy();
    ASSERT_TRUE(world.load_scene(3).ok());
    world.run_frame(kDt);
    EXPECT_EQ(*events, (Events{"D.disable", "D.destroy", "N.awake", "N.enable", "present: New built, Doomed gone"}));
}

TEST(Lifecycle, AsyncSceneLoadIsAwaitable) {
    auto events = std::make_shared<Events>();
    World world;
    world.register_scene(0, [](World& w) { w.create_object("Lobby"); });
    world.register_scene(1, [](World& w) { w.create_object("Player"); });
    ASSERT_TRUE(world.load_scene_now(0).ok());
    Object& session = world.create_object("Session");
    // The probe must survive the load it is waiting for, or its routine would go with the old
    // scene.
    session.keep_across_loads();
    PhaseProbe& probe = session.add_component<PhaseProbe>(events, "S");
    auto load = world.load_scene_async(1);
    EXPECT_FALSE(load->done());
    // The probe and the load are passed as parameters, not captured: the lambda is a temporary
    // that is gone after this statement, while parameters are kept in the coroutine's own frame.
    // The shared pointer keeps the load alive for as long as the routine waits.
    probe.start_routine([](PhaseProbe& p, std::shared_ptr<const engine::SceneLoad> op) -> engine::Routine {
        co_await engine::wait_done(op);
        p.record("loaded " + std::to_string(p.world().active_scene()));
    }(probe, load));
    world.run_frame(0.1f);
    EXPECT_TRUE(load->done());
    EXPECT_NE(world.find_object("Player"), nullptr);
    EXPECT_EQ(world.find_object("Lobby"), nullptr);
    // The load finished within the frame before; one more frame gives the waiting routine its
    // turn.
    world.run_frame(0.1f);
    EXPECT_EQ(events->back(), "S.loaded 1");

    base::LogCapture log;
    EXPECT_FALSE(world.load_scene(7).ok());
    // For an unknown scene the returned load is already done, so a routine waiting on it would not
    // hang.
    EXPECT_TRUE(world.load_scene_async(7)->done());
    EXPECT_TRUE(log.contains("scene 7 is not registered"));
    world.run_frame(0.1f);
    EXPECT_EQ(world.active_scene(), 1);
}

TEST(Lifecycle, HierarchyOrderAndReparenting) {
    World world;
    Object& root = world.create_object("Root");
    Object& a = world.create_object("A", &root);
    Object& b = world.create_object("B", &root);
    Object& c = world.create_object("C", &root);
    EXPECT_EQ(root.child(0), &a);
    EXPECT_EQ(root.child(3), nullptr);
    EXPECT_EQ(root.find_child("B"), &b);
    EXPECT_EQ(root.find_child("Missing"), nullptr);
    a.set_as_last_sibling();
    // Moving A to the end closes the gap it leaves, so B and C each go down by one index.
    EXPECT_EQ(root.children(), (std::vector<Object*>{&b, &c, &a}));
    EXPECT_EQ(a.sibling_index(), 2);
    c.set_sibling_index(0);
    EXPECT_EQ(root.children(), (std::vector<Object*>{&c, &b, &a}));

    // The root is moved and turned so that world and local poses differ for its children; at the
    // identity the two kinds of reparenting below would look alike.
    root.transform().set_position({0, 0, 5});
    root.transform().set_rotation(engine::Quat::euler(0, 90, 0));
    Object& other = world.create_object("Other");
    other.transform().set_position({1, 1, 1});
    other.set_parent(&root, true);  // keeps the world pose
    EXPECT_TRUE(engine::approx_equal(other.transform().position(), {1, 1, 1}));
    other.set_parent(nullptr, false);  // keeps the local pose
    EXPECT_TRUE(engine::approx_equal(other.transform().position(), other.transform().local_position()));

    // A is a child of the root. The call returns false and leaves the tree as it was.
    EXPECT_FALSE(root.set_parent(&a));  // a cycle is refused
    EXPECT_EQ(root.parent(), nullptr);
    Object& grandchild = world.create_object("G", &b);
    // The path starts below the object it is called on, so the root's own name isn't part of it.
    EXPECT_EQ(root.find_path("B/G"), &grandchild);
    EXPECT_EQ(&grandchild.root(), &root);
}

// The renderer's list of mesh renderers is the walk's answer after each of
// the changes that add one, take one away or hide one.
TEST(MeshRenderers, TheWorldsListMatchesAWalkOverTheObjects) {
    World world;
    Object& a = world.create_object("A");
    Object& b = world.create_object("B");
    Object& child = world.create_object("Child", &a);
    // Added out of creation order: the list still gives objects in creation order.
    b.add_component<engine::MeshRenderer>();
    child.add_component<engine::MeshRenderer>();
    // The first of two renderers on one object, so that destroying it leaves the other listed.
    // After that step the reference is dangling and later steps must not use it.
    engine::MeshRenderer& first_of_a = a.add_component<engine::MeshRenderer>();
    a.add_component<engine::MeshRenderer>();
    struct Step {
        const char* change;
        std::function<void()> apply;
    };
    // The steps add up on one world: each starts from the state the last one left, so their order
    // matters.
    const std::vector<Step> steps = {
        {"as made", [] {}},
        {"a parent switched off", [&] { a.set_active(false); }},
        {"switched on again", [&] { a.set_active(true); }},
        {"one disabled (still listed, as by the walk)", [&] { first_of_a.set_enabled(false); }},
        {"a renderer destroyed", [&] { first_of_a.destroy(); }},
        {"an object destroyed", [&] { child.destroy(); }},
        {"one added to a new object", [&] { world.create_object("C", &b).add_component<engine::MeshRenderer>(); }},
        {"a parent moved under another", [&] { a.set_parent(&b); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        world.run_frame(0.01f);  // destroys take effect
        // Compares the whole lists, order included, so a renderer that is missing, extra, doubled
        // or out of place fails the step.
        EXPECT_EQ(world.find_mesh_renderers(), world.find_components<engine::MeshRenderer>());
    }
}

}  // namespace
}  // namespace engine_test
