// Callback_Delegate: join order, weak binding, equality and the tests the
// reticle's rules need (is / contains / empty).
#include <gtest/gtest.h>

#include "engine/callback_delegate.h"
#include "engine/object.h"
#include "engine/world.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::World;

// Actions hold their target weakly, so a joined delegate shrinks as targets die without anyone
// unsubscribing.
TEST(CallbackDelegate, JoinsRunInOrderAndSkipDeadTargets) {
    auto events = std::make_shared<Events>();
    World world;
    Recorder& a = world.create_object("A").add_component<Recorder>(events, "A");
    Recorder& b = world.create_object("B").add_component<Recorder>(events, "B");
    // Creating the recorders has already logged their awake and enable calls, which must not mix
    // with the invocations.
    events->clear();

    Callback_Delegate pending;
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(pending == nullptr);
    pending.invoke();  // nothing to run

    pending += Callback_Delegate(a, &Recorder::Ping);
    pending += Callback_Delegate(b, &Recorder::Ping);
    pending += Callback_Delegate(a, &Recorder::Pong);
    pending.invoke();
    EXPECT_EQ(*events, (Events{"A.Ping", "B.Ping", "A.Pong"}));
    EXPECT_EQ(pending.size(), 3);

    // Destruction is only requested here. The frame below carries it out, and also logs lifecycle
    // events, hence the clear after it.
    b.object().destroy();
    world.run_frame(0.1f);
    events->clear();
    pending.invoke();
    EXPECT_EQ(*events, (Events{"A.Ping", "A.Pong"}));
    // Dead actions are not counted: three were joined and B's one is gone.
    EXPECT_EQ(pending.size(), 2);

    a.object().destroy();
    world.run_frame(0.1f);
    EXPECT_TRUE(pending.empty());  // only dead actions: nothing pending
}

// Two method actions are equal when both target and method match. A bound lambda has no such pair
// to compare, so it equals only its own copies.
TEST(CallbackDelegate, EqualityAndIdentity) {
    auto events = std::make_shared<Events>();
    World world;
    Recorder& a = world.create_object("A").add_component<Recorder>(events, "A");
    Recorder& b = world.create_object("B").add_component<Recorder>(events, "B");

    Callback_Delegate ping_a(a, &Recorder::Ping);
    EXPECT_TRUE(ping_a == Callback_Delegate(a, &Recorder::Ping));
    EXPECT_FALSE(ping_a == Callback_Delegate(a, &Recorder::Pong));
    EXPECT_FALSE(ping_a == Callback_Delegate(b, &Recorder::Ping));
    EXPECT_TRUE(ping_a.is(a, &Recorder::Ping));
    EXPECT_FALSE(ping_a.is(b, &Recorder::Ping));

    // Joining builds a new delegate and leaves ping_a with its single action, which the comparison
    // after the removal relies on.
    Callback_Delegate joined = ping_a + Callback_Delegate(b, &Recorder::Pong);
    EXPECT_FALSE(joined.is(a, &Recorder::Ping));  // two actions: not exactly that one
    EXPECT_TRUE(joined.contains(b, &Recorder::Pong));
    EXPECT_TRUE(joined.targets(b));
    EXPECT_FALSE(joined == ping_a);

    // Removal finds the action by equality, so a freshly built delegate with the same target and
    // method is enough.
    joined -= Callback_Delegate(b, &Recorder::Pong);
    EXPECT_TRUE(joined == ping_a);

    int runs = 0;
    Callback_Delegate lambda = Callback_Delegate::bound_to(a, [&] { ++runs; });
    Callback_Delegate copy = lambda;
    EXPECT_TRUE(copy == lambda);
    // The same source text still makes a separate action, so this one could not be used to remove
    // the first.
    EXPECT_FALSE(lambda == Callback_Delegate::bound_to(a, [&] { ++runs; }));
    copy.invoke();
    EXPECT_EQ(runs, 1);
}

// Invoking walks the actions as they stood at the start, so a callback may rewrite the delegate
// that is running it.
TEST(CallbackDelegate, InvokeRunsASnapshot) {
    World world;
    auto events = std::make_shared<Events>();
    Recorder& a = world.create_object("A").add_component<Recorder>(events, "A");
    events->clear();
    Callback_Delegate pending;
    // The first action clears the slot and arms another, as the reticle does.
    pending += Callback_Delegate::bound_to(a, [&] {
        pending.clear();
        pending += Callback_Delegate(a, &Recorder::Pong);
    });
    pending += Callback_Delegate(a, &Recorder::Ping);
    pending.invoke();
    // Ping still ran although the slot was cleared before its turn, and Pong, added during the
    // run, waits for the next invoke.
    EXPECT_EQ(*events, (Events{"A.Ping"}));
    EXPECT_TRUE(pending.is(a, &Recorder::Pong));
}

}  // namespace
}  // namespace engine_test
