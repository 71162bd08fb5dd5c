// Animator: named states played by name and bool parameters, recorded so
// tests and components can see what was played. There are no curves: the
// visible effect of a state belongs to the component that plays it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace engine {

class Animator : public Component {
public:
    // Plays a state: it becomes the current state and is appended to the
    // played record (every call, even for the current state).
    void play(std::string_view state);
    const std::string& current_state() const { return current_; }
    const std::vector<std::string>& played() const { return played_; }
    void clear_played() { played_.clear(); }

    // Parameters unknown so far read as false.
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;
    // Trigger parameters: set until reset (no transitions consume them here).
    void set_trigger(std::string_view name) { set_bool(name, true); }
    void reset_trigger(std::string_view name) { set_bool(name, false); }

private:
    std::string current_;
    std::vector<std::string> played_;
    std::map<std::string, bool, std::less<>> bools_;
};

}  // namespace engine
