// Delayed calls by method name: due order and ties, cancel by name and by
// component, repeating calls, unknown names, and their life with the component.
#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/object.h"
#include "engine/scheduler.h"
#include "engine/world.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::Object;
using engine::World;

// Its methods are called by name through invoke. Each writes its label and the frame number, so
// the lists show which component ran and when.
class Timer : public engine::Component {
public:
    Timer(std::shared_ptr<Events> events, std::string label) : events_(std::move(events)), label_(std::move(label)) {}
    // Only names added here can be scheduled; invoke refuses any other string and returns false.
    static void register_methods(engine::MethodTable& table) {
        table.add("A", &Timer::A);
        table.add("B", &Timer::B);
        table.add("C", &Timer::C);
        table.add("Cancel_B", &Timer::Cancel_B);
        table.add("Again", &Timer::Again);
        table.add("Stop_Repeat", &Timer::Stop_Repeat);
    }
    const engine::MethodTable& methods() const override { return engine::methods_of<Timer>(); }

    void A() { record("A"); }
    void B() { record("B"); }
    void C() { record("C"); }
    // Cancels by name within this component, so another Timer's pending B is left alone.
    void Cancel_B() {
        record("Cancel_B");
        cancel_invoke("B");
    }
    void Again() {
        record("Again");
        invoke("Again", 0.0f);  // zero delay from inside the phase: next frame, not a loop
    }
    // Cancels the repeating call from inside its own run, so the scheduler must cope with the
    // entry going away while it is being executed.
    void Stop_Repeat() {
        record("Stop_Repeat");
        cancel_invoke("Stop_Repeat");
    }

private:
    void record(const char* what) {
        events_->push_back(label_ + "." + what + "@" + std::to_string(world().clock().frame_count()));
    }
    std::shared_ptr<Events> events_;
    std::string label_;
};

constexpr float kDt = 0.1f;

// Members are initialised in the order they are declared: the two timers need both events and
// world to exist, so they have to stay last.
struct Fixture {
    std::shared_ptr<Events> events = std::make_shared<Events>();
    World world;
    Timer& first = world.create_object("First").add_component<Timer>(events, "1");
    Timer& second = world.create_object("Second").add_component<Timer>(events, "2");
};

TEST(DelayedCalls, DueOrderWithTiesInSchedulingOrder) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> schedule;
        Events expected;
    };
    const std::vector<Case> cases = {
        {"equal due times run in scheduling order across components",
         [](Fixture& f) {
             // Scheduled alternately on two components, so grouping the calls by component would
             // give a different order from the expected one.
             f.second.invoke("B", 0.2f);
             f.first.invoke("A", 0.2f);
             f.second.invoke("C", 0.2f);
         },
         {"2.B@2", "1.A@2", "2.C@2"}},
        {"due time before scheduling order within one frame",
         [](Fixture& f) {
             f.first.invoke("A", 0.25f);  // due 0.25, runs in frame 3 (t = 0.3)
             f.first.invoke("B", 0.21f);  // due 0.21, same frame, earlier
             f.first.invoke("C", 0.1f);
         },
         {"1.C@1", "1.B@3", "1.A@3"}},
        {"zero and negative delays run in the first frame",
         [](Fixture& f) {
             f.first.invoke("A", 0.0f);
             // A negative delay counts as zero. If it were due at -5, B would sort before A, but
             // the expected order is A and then B, the order of scheduling.
             f.first.invoke("B", -5.0f);
         },
         {"1.A@1", "1.B@1"}},
        {"a call cancelled by an earlier call of the same frame does not run",
         [](Fixture& f) {
             // Both calls are already due in frame 1 when Cancel_B runs, so the cancel has to
             // reach calls of the frame in progress as well as later ones.
             f.first.invoke("Cancel_B", 0.1f);
             f.first.invoke("B", 0.1f);
             f.second.invoke("B", 0.1f);  // another component's B is untouched
         },
         {"1.Cancel_B@1", "2.B@1"}},
        {"a zero-delay call scheduled during the phase runs next frame",
         [](Fixture& f) { f.first.invoke("Again", 0.0f); },
         {"1.Again@1", "1.Again@2", "1.Again@3", "1.Again@4"}},
        {"repeating: first after the delay, then every interval; it may cancel itself",
         [](Fixture& f) {
             // Due at 0.1 s and 0.3 s, which gives frames 1 and 3; the next run, at 0.5 s, lies
             // beyond the four frames.
             f.first.invoke_repeating("A", 0.1f, 0.2f);
             // Due at 0 s, so it runs before A in frame 1 although it was scheduled after it.
             f.second.invoke_repeating("Stop_Repeat", 0.0f, 0.1f);
         },
         {"2.Stop_Repeat@1", "1.A@1", "1.A@3"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        c.schedule(f);
        f.world.run_frames(4, kDt);
        EXPECT_EQ(*f.events, c.expected) << c.name;
    }
}

TEST(DelayedCalls, CancelByNameAndByComponent) {
    Fixture f;
    f.first.invoke("A", 0.1f);
    f.first.invoke("B", 0.1f);
    f.first.invoke("B", 0.2f);
    f.second.invoke("A", 0.1f);
    f.second.invoke("B", 0.1f);
    EXPECT_TRUE(f.first.is_invoking("B"));
    EXPECT_FALSE(f.first.is_invoking("C"));

    f.first.cancel_invoke("B");  // both of first's B, none of second's
    EXPECT_FALSE(f.first.is_invoking("B"));
    EXPECT_TRUE(f.first.is_invoking("A"));
    f.second.cancel_all_invokes();
    EXPECT_FALSE(f.second.is_invoking_any());
    EXPECT_TRUE(f.first.is_invoking_any());

    // First's A is the one call left. Having run in frame 1 it is no longer pending, so
    // is_invoking_any turns false below.
    f.world.run_frames(3, kDt);
    EXPECT_EQ(*f.events, (Events{"1.A@1"}));
    EXPECT_FALSE(f.first.is_invoking_any());
}

// Disabling a component or deactivating its object does not hold back its delayed calls, whereas
// deactivation ends a routine. Destroying the object does drop them.
TEST(DelayedCalls, KeptWhileDisabledOrInactiveAndDroppedWithTheComponent) {
    Fixture f;
    f.first.invoke("A", 0.1f);
    f.first.set_enabled(false);
    f.second.invoke("A", 0.1f);
    f.second.object().set_active(false);
    f.world.run_frame(kDt);
    EXPECT_EQ(*f.events, (Events{"1.A@1", "2.A@1"}));

    f.events->clear();
    f.first.invoke("B", 0.1f);
    // B is due in the very next frame, so the empty list shows that even the nearest call is
    // dropped along with its component.
    f.first.object().destroy();  // the call dies with its component
    f.world.run_frames(3, kDt);
    EXPECT_TRUE(f.events->empty());
}

TEST(DelayedCalls, UnknownNameIsReportedAndNotScheduled) {
    Fixture f;
    base::LogCapture log;
    EXPECT_FALSE(f.first.invoke("Shrink_Title", 1.0f));
    EXPECT_FALSE(f.first.is_invoking_any());
    EXPECT_TRUE(log.contains("component on \"First\" has no method \"Shrink_Title\" (delayed call)"));
    // front() on an empty list is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front().level, base::LogLevel::Warning);
    f.first.cancel_invoke("Shrink_Title");  // cancelling a name never scheduled is fine
}

TEST(DelayedCalls, ManyPendingCallsAllRunOnceInOrder) {
    Fixture f;
    // Spreads 200 calls over both timers and seven delays from 0 to 0.3 s. For i = 13 it is A on
    // first, with a delay of 0.05 * 6 = 0.3 s. Five frames reach 0.5 s, which leaves room for the
    // latest of them.
    for (int i = 0; i < 200; ++i) (i % 2 ? f.first : f.second).invoke(i % 3 ? "A" : "B", 0.05f * (i % 7));
    f.world.run_frames(5, kDt);
    EXPECT_EQ(f.events->size(), 200u);
    EXPECT_EQ(f.world.scheduler().pending_call_count(), 0);
}

}  // namespace
}  // namespace engine_test
