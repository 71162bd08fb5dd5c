// Routines under the stepped clock: each kind of wait, stopping, and ending
// with the object's destroy or deactivation (ASan guards the frames).
#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/object.h"
#include "engine/world.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::Object;
using engine::Routine;
using engine::World;

// Stands in for a long-running operation: wait_done needs a done() to ask, and the test decides
// when it turns true.
struct Operation {
    bool finished = false;
    bool done() const { return finished; }
};

class Runner : public engine::Component {
public:
    explicit Runner(std::shared_ptr<Events> events) : events_(std::move(events)) {}

    // Adds the frame number to each line, so an expected list checks timing as well as order. The
    // count is 0 until the first run_frame, so "begin@0" means the step ran inside start_routine.
    void mark(const std::string& what) {
        events_->push_back(what + "@" + std::to_string(world().clock().frame_count()));
    }

    // With steps of 0.1 s the clock reads 0.1, 0.2 and 0.3, so a wait of 0.25 s ends in frame 3. A
    // wait of 0 s still gives up the rest of that frame and ends in frame 4.
    Routine Seconds() {
        mark("begin");
        co_await engine::wait_seconds(0.25f);
        mark("after 0.25 s");
        co_await engine::wait_seconds(0.0f);
        mark("after 0 s");
    }
    Routine Frames() {
        mark("begin");
        co_await engine::next_frame();
        mark("next");
        co_await engine::next_frame();
        mark("next");
    }
    Routine Until() {
        mark("begin");
        co_await engine::wait_until([this] { return flag; });
        mark("flag");
        co_await engine::wait_until([] { return true; });  // already true: no wait
        mark("again");
    }
    // The pointer is taken by value, so the routine's frame holds its own share of the operation
    // while it is suspended.
    Routine Async(std::shared_ptr<Operation> operation) {
        co_await engine::wait_done(operation);
        mark("done");
    }
    Routine Child() {
        mark("child begin");
        co_await engine::wait_seconds(0.1f);
        mark("child end");
    }
    // The child's first step runs in the same frame as the parent's, and the parent goes on in the
    // frame in which the child ends: "child end@1" is followed directly by "parent end@1".
    Routine Parent() {
        mark("parent begin");
        co_await Child();
        mark("parent end");
    }
    // Has no end of its own, so a missing tick shows exactly when something outside stopped it.
    Routine Forever() {
        for (;;) {
            mark("tick");
            co_await engine::next_frame();
        }
    }
    // Stopping does not cut off the step that is running. The code goes on to its next co_await
    // and is ended there, so the last mark is not reached.
    Routine Stops_Itself() {
        mark("before");
        stop_all_routines();
        co_await engine::next_frame();
        mark("never");
    }

    bool flag = false;

private:
    std::shared_ptr<Events> events_;
};

constexpr float kDt = 0.1f;

TEST(Routines, WaitsUnderTheSteppedClock) {
    struct Case {
        const char* name;
        std::function<void(Runner&)> start;
        // Called after run_frame, so a change made here is first noticed by the routine one frame
        // later.
        std::function<void(Runner&, int frame)> each_frame;
        Events expected;
    };
    auto operation = std::make_shared<Operation>();
    const std::vector<Case> cases = {
        {"seconds: first step at once, never the same frame",
         [](Runner& r) { r.start_routine(r.Seconds()); },
         nullptr,
         {"begin@0", "after 0.25 s@3", "after 0 s@4"}},
        {"next frame, twice", [](Runner& r) { r.start_routine(r.Frames()); }, nullptr, {"begin@0", "next@1", "next@2"}},
        {"until a predicate, tested once per frame",
         [](Runner& r) { r.start_routine(r.Until()); },
         [](Runner& r, int frame) {
             // Set after frame 2, so the predicate first holds when it is tested in frame 3.
             if (frame == 2) r.flag = true;
         },
         {"begin@0", "flag@3", "again@3"}},
        {"an asynchronous operation",
         [&](Runner& r) { r.start_routine(r.Async(operation)); },
         [&](Runner&, int frame) {
             // Set after frame 1 has run, so the waiting routine sees it in frame 2.
             if (frame == 1) operation->finished = true;
         },
         {"done@2"}},
        {"a sub-routine runs to its end first",
         [](Runner& r) { r.start_routine(r.Parent()); },
         nullptr,
         {"parent begin@0", "child begin@0", "child end@1", "parent end@1"}},
        {"a routine that stops itself ends at its wait",
         [](Runner& r) { r.start_routine(r.Stops_Itself()); },
         nullptr,
         {"before@0"}},
    };
    for (const Case& c : cases) {
        auto events = std::make_shared<Events>();
        World world;
        Runner& runner = world.create_object("Runner").add_component<Runner>(events);
        c.start(runner);
        for (int frame = 1; frame <= 5; ++frame) {
            world.run_frame(kDt);
            if (c.each_frame) c.each_frame(runner, frame);
        }
        EXPECT_EQ(*events, c.expected) << c.name;
        // Every case has to finish within five frames, including the routine that stopped itself,
        // which must not stay listed as running.
        EXPECT_EQ(runner.running_routine_count(), 0) << c.name;
    }
}

// Each way of ending is applied after frame 1, when "tick@0" and "tick@1" are recorded. Three more
// frames then show whether it took hold. Disabling just the component leaves the routine running,
// unlike deactivating its object or a parent.
TEST(Routines, StopDestroyAndDeactivateEndThem) {
    struct Case {
        const char* name;
        std::function<void(Runner&)> end;
        bool keeps_running;
    };
    const std::vector<Case> cases = {
        {"stop_routine", [](Runner& r) { r.stop_routine(1); }, false},
        {"stop_all_routines", [](Runner& r) { r.stop_all_routines(); }, false},
        {"object destroyed", [](Runner& r) { r.object().destroy(); }, false},
        {"component destroyed", [](Runner& r) { r.destroy(); }, false},
        {"object deactivated", [](Runner& r) { r.object().set_active(false); }, false},
        {"parent deactivated", [](Runner& r) { r.object().parent()->set_active(false); }, false},
        {"component disabled: keeps running", [](Runner& r) { r.set_enabled(false); }, true},
    };
    for (const Case& c : cases) {
        auto events = std::make_shared<Events>();
        World world;
        Object& parent = world.create_object("Parent");
        Runner& runner = world.create_object("Runner", &parent).add_component<Runner>(events);
        engine::Weak<Runner> handle(runner);
        engine::RoutineId id = runner.start_routine(runner.Forever());
        // The stop_routine case passes a literal 1, so it depends on the first routine of a fresh
        // world getting that id.
        ASSERT_EQ(id, 1u);
        world.run_frame(kDt);
        c.end(runner);
        world.run_frames(3, kDt);
        Events expected = {"tick@0", "tick@1"};
        if (c.keeps_running) expected.insert(expected.end(), {"tick@2", "tick@3", "tick@4"});
        EXPECT_EQ(*events, expected) << c.name;
        // The handle is null where the component itself was destroyed, so is_running is asked only
        // of a runner that still exists.
        if (handle) {
            EXPECT_EQ(handle->is_running(id), c.keeps_running) << c.name;
        }
    }
}

// A routine's frame goes while its component still exists: locals that touch
// the component in their destructors are safe, in a sub-routine too.
TEST(Routines, FramesAreFreedBeforeTheirComponent) {
    struct Case {
        const char* name;
        std::function<void(Runner&)> end;
    };
    const std::vector<Case> cases = {
        {"object destroyed", [](Runner& r) { r.object().destroy(); }},
        {"component destroyed", [](Runner& r) { r.destroy(); }},
        {"scene unloaded", [](Runner& r) { ASSERT_TRUE(r.world().load_scene(1).ok()); }},
        {"world gone", nullptr},
    };
    for (const Case& c : cases) {
        auto events = std::make_shared<Events>();
        {
            World world;
            world.register_scene(1, [](World& w) { w.create_object("Next"); });
            Runner& runner = world.create_object("Runner").add_component<Runner>(events);
            struct Guard {
                Runner* owner;
                // mark reads the component's event list and the world's clock, so both must still
                // be usable when the frame is freed. A frame freed too late would touch dead
                // memory here.
                ~Guard() { owner->mark("frame freed, flag " + std::to_string(owner->flag)); }
            };
            auto inner = [](Runner& r) -> Routine {
                Guard guard{&r};
                // flag stays false throughout, so both routines are still suspended, each with a
                // live Guard, when the end comes.
                co_await engine::wait_until([&r] { return r.flag; });
            };
            // This lambda is a temporary that is gone after the statement, while its coroutine
            // lives on. Captures would go with it, so the runner and the inner lambda come in as
            // parameters, which are kept in the coroutine's frame.
            runner.start_routine([](Runner& r, decltype(inner) child) -> Routine {
                Guard guard{&r};
                co_await child(r);
            }(runner, inner));
            world.run_frame(kDt);
            if (c.end) {
                c.end(runner);
                world.run_frame(kDt);
                EXPECT_EQ(events->size(), 2u) << c.name;  // gone within the frame of the request
            }
        }
        // A requested end is carried out in the next frame, frame 2. Without one, the world goes
        // after frame 1 at the end of the scope. There are two equal lines, one for each Guard.
        EXPECT_EQ(*events, (Events{"frame freed, flag 0@" + std::to_string(c.end ? 2 : 1),
                                   "frame freed, flag 0@" + std::to_string(c.end ? 2 : 1)}))
            << c.name;
    }
}

// Forever() is called before start_routine can refuse, so the empty list also shows that calling a
// routine does not run its first step. An id of 0 means not started.
TEST(Routines, NotStartedOnAnInactiveObject) {
    auto events = std::make_shared<Events>();
    World world;
    Runner& runner = world.create_object("Runner").add_component<Runner>(events);
    runner.object().set_active(false);
    base::LogCapture log;
    EXPECT_EQ(runner.start_routine(runner.Forever()), 0u);
    EXPECT_TRUE(events->empty());
    EXPECT_TRUE(log.contains("routine not started"));
}

// The callback returns true to go on. Its third call makes steps 3 and returns false, so polling
// stops after frame 4 although eight frames are run.
TEST(Routines, PollEveryRunsAtOnceThenEveryInterval) {
    auto events = std::make_shared<Events>();
    World world;
    Runner& runner = world.create_object("Runner").add_component<Runner>(events);
    int steps = 0;
    runner.start_routine(engine::poll_every(0.2f, [&] {
        runner.mark("poll");
        return ++steps < 3;
    }));
    world.run_frames(8, kDt);
    EXPECT_EQ(*events, (Events{"poll@0", "poll@2", "poll@4"}));
}

// The routine runs up to its wait inside start_routine, so its wake is queued between Ping and
// Pong. All three are due at 0.1 s, and the tie is settled by the order in which they were queued.
// The start hook comes before any of them.
TEST(Routines, TimedWakesShareTheOrderOfDelayedCalls) {
    auto events = std::make_shared<Events>();
    World world;
    Object& object = world.create_object("Both");
    auto& recorder = object.add_component<Recorder>(events, "R");
    Runner& runner = object.add_component<Runner>(events);
    events->clear();
    recorder.invoke("Ping", 0.1f);
    runner.start_routine([](Runner& r) -> Routine {
        co_await engine::wait_seconds(0.1f);
        r.mark("routine");
    }(runner));
    recorder.invoke("Pong", 0.1f);
    world.run_frame(kDt);
    EXPECT_EQ(*events, (Events{"R.start", "R.Ping", "routine@1", "R.Pong"}));
}

}  // namespace
}  // namespace engine_test
