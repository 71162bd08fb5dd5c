// EventTrigger: the "handlers bound in the scene" for pointer events - a
// component whose entries run an action on pointer enter, exit, down, up or
// click on its object. Disabling it (the "gaze trigger" switch) stops its
// entries; the object's other components still get their own pointer hooks.
#pragma once

#include <utility>
#include <vector>

#include "engine/callback_delegate.h"
#include "engine/component.h"

namespace engine {

// GazeEnter and GazeExit come from the gaze pointer only; Enter and Exit from
// either pointer.
enum class PointerEvent { Enter, Exit, Down, Up, Click, GazeEnter, GazeExit };

class EventTrigger : public Component {
public:
    // Entries of one kind run in the order added.
    void add(PointerEvent event, Callback_Delegate action) { entries_.push_back({event, std::move(action)}); }
    int entry_count() const { return static_cast<int>(entries_.size()); }
    // Runs the entries of that kind now (the event system calls this).
    void raise(PointerEvent event);

protected:
    void on_pointer_enter() override { raise(PointerEvent::Enter); }
    void on_pointer_exit() override { raise(PointerEvent::Exit); }
    void on_pointer_down() override { raise(PointerEvent::Down); }
    void on_pointer_up() override { raise(PointerEvent::Up); }
    void on_pointer_click() override { raise(PointerEvent::Click); }
    void on_gaze_enter() override { raise(PointerEvent::GazeEnter); }
    void on_gaze_exit() override { raise(PointerEvent::GazeExit); }

private:
    struct Entry {
        PointerEvent event;
        Callback_Delegate action;
    };
    std::vector<Entry> entries_;
};

}  // namespace engine
