// Messages by method name to an object: every registered receiver runs, no
// receiver is logged at debug level and is not an error.
#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/object.h"
#include "engine/world.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::Object;
using engine::World;

// Registers "Ping" too, and inherits nothing from Recorder's table.
class OtherReceiver : public engine::Component {
public:
    // The log is shared with the Recorder on the same object, so the order between the two
    // receivers can be checked.
    explicit OtherReceiver(std::shared_ptr<Events> events) : events_(std::move(events)) {}
    static void register_methods(engine::MethodTable& table) { table.add("Ping", &OtherReceiver::Ping); }
    // Messages are looked up in the table this returns, and the table is filled by
    // register_methods above.
    const engine::MethodTable& methods() const override { return engine::methods_of<OtherReceiver>(); }
    void Ping() { events_->push_back("Other.Ping"); }

private:
    std::shared_ptr<Events> events_;
};

// Inherits Recorder's names and adds one.
class DerivedReceiver : public Recorder {
public:
    using Recorder::Recorder;
    static void register_methods(engine::MethodTable& table) {
        // Tables do not inherit by themselves. Without this call a DerivedReceiver would answer to
        // Extra but not to Ping or Pong.
        Recorder::register_methods(table);
        table.add("Extra", &DerivedReceiver::Extra);
    }
    const engine::MethodTable& methods() const override { return engine::methods_of<DerivedReceiver>(); }
    void Extra() { record("Extra"); }
};

// The return value counts the components that ran the method. Disabling a component does not stop
// it from receiving, but an inactive or dying object receives nothing at all.
TEST(Messages, ByNameToAnObject) {
    struct Case {
        const char* name;
        const char* method;
        // Puts the object into the state under test before sending. Null leaves it as created.
        std::function<void(Object&)> prepare;
        int receivers;
        Events expected;
        bool logs_no_receiver;
    };
    const std::vector<Case> cases = {
        {"two receivers run in add order", "Ping", nullptr, 2, {"R.Ping", "Other.Ping"}, false},
        {"one receiver", "Pong", nullptr, 1, {"R.Pong"}, false},
        {"no receiver", "OculusAction", nullptr, 0, {}, true},
        {"a disabled component still receives", "Ping",
         [](Object& o) { o.get_component<Recorder>()->set_enabled(false); }, 2, {"R.Ping", "Other.Ping"}, false},
        {"an inactive object receives nothing", "Ping", [](Object& o) { o.set_active(false); }, 0, {}, true},
        {"a dying object receives nothing", "Ping", [](Object& o) { o.destroy(); }, 0, {}, true},
    };
    for (const Case& c : cases) {
        auto events = std::make_shared<Events>();
        World world;
        Object& object = world.create_object("Hotspot");
        object.add_component<Recorder>(events, "R");
        object.add_component<OtherReceiver>(events);
        if (c.prepare) c.prepare(object);
        // Drops what creation and preparation logged, such as the disable event, so that only the
        // message's own effects remain.
        events->clear();
        // Opened only now, so the lines it holds come from sending the message.
        base::LogCapture log;
        EXPECT_EQ(object.send_message(c.method), c.receivers) << c.name;
        EXPECT_EQ(*events, c.expected) << c.name;
        bool logged = log.contains("has no receiver");
        EXPECT_EQ(logged, c.logs_no_receiver) << c.name;
        // Covers every captured line, so a warning or an error from an unheard message fails the
        // case.
        for (const base::LogLine& line : log.lines()) EXPECT_EQ(line.level, base::LogLevel::Debug) << c.name;
    }
}

// Names from the base class and from the derived one are found both by a message to the object and
// by a direct call on the component.
TEST(Messages, DerivedTablesInheritTheirBaseNames) {
    auto events = std::make_shared<Events>();
    World world;
    Object& object = world.create_object("O");
    auto& derived = object.add_component<DerivedReceiver>(events, "D");
    events->clear();
    EXPECT_EQ(object.send_message("Ping"), 1);
    EXPECT_EQ(object.send_message("Extra"), 1);
    // Calls this one component by name and reports whether the name was found, where send_message
    // gives a count for the object.
    EXPECT_TRUE(derived.call_method("Pong"));
    EXPECT_EQ(*events, (Events{"D.Ping", "D.Extra", "D.Pong"}));
    // The base table does not gain the derived name.
    EXPECT_FALSE(engine::methods_of<Recorder>().has("Extra"));
}

}  // namespace
}  // namespace engine_test
