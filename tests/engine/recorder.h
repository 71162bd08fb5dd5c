// A component that writes every hook it receives into a shared event list,
// so tests can compare the engine's call order against a table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/singleton.h"
#include "engine/world.h"

namespace engine_test {

using Events = std::vector<std::string>;

// The list is held by shared_ptr, so several recorders can write into one sequence and a test can
// still read it after its World is gone. The label tells the writers apart: label "C" and event
// "enable" give "C.enable".
class Recorder : public engine::Component {
public:
    Recorder(std::shared_ptr<Events> events, std::string label) : events_(std::move(events)), label_(std::move(label)) {}

    // A delayed call such as invoke("Ping", 0.1f) finds its method by the string given here, so
    // the two strings must match exactly.
    static void register_methods(engine::MethodTable& table) {
        table.add("Ping", &Recorder::Ping);
        table.add("Pong", &Recorder::Pong);
    }
    const engine::MethodTable& methods() const override { return engine::methods_of<Recorder>(); }

    void Ping() { record("Ping"); }
    void Pong() { record("Pong"); }
    void record(const std::string& what) { events_->push_back(label_ + "." + what); }

    // Off by default, so that update does not add a line per frame to the expected lists.
    bool record_updates = false;
    bool listen_scene_loaded = false;

protected:
    void awake() override { record("awake"); }
    // The flag is read here and again in on_disable. Set it before the component is enabled and
    // leave it until it is disabled, or subscribe and unsubscribe no longer pair up.
    void on_enable() override {
        record("enable");
        if (listen_scene_loaded) subscribe_scene_loaded();
    }
    void start() override { record("start"); }
    void update() override {
        if (record_updates) record("update");
    }
    void on_disable() override {
        record("disable");
        if (listen_scene_loaded) unsubscribe_scene_loaded();
    }
    void on_destroy() override { record("destroy"); }
    void on_scene_loaded(int index) override { record("scene_loaded " + std::to_string(index)); }
    void on_pointer_enter() override { record("pointer_enter"); }
    void on_pointer_exit() override { record("pointer_exit"); }
    void on_pointer_down() override { record("pointer_down"); }
    void on_pointer_up() override { record("pointer_up"); }
    void on_pointer_click() override { record("pointer_click"); }
    void on_mouse_enter() override { record("mouse_enter"); }
    void on_mouse_exit() override { record("mouse_exit"); }
    void on_mouse_up_as_button() override { record("mouse_up_as_button"); }

    std::shared_ptr<Events> events_;
    std::string label_;
};

// A singleton that survives loads; a second instance destroys itself.
class Survivor : public Recorder {
public:
    using Recorder::Recorder;
    static inline engine::Weak<Survivor> ins;

protected:
    // The base awake goes first, so a duplicate leaves both "awake" and "duplicate" in the list.
    // The early return skips keep_across_loads for it.
    void awake() override {
        Recorder::awake();
        if (!engine::claim_first(ins, *this)) {
            record("duplicate");
            return;
        }
        object().keep_across_loads();
    }
};

}  // namespace engine_test
