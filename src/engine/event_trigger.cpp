/*
 * Runs matching entries from a copy, so an action may add entries.
 */
#include "engine/event_trigger.h"

namespace engine {

void EventTrigger::raise(PointerEvent event) {
    std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot)
        if (entry.event == event) entry.action.invoke();
}

}  // namespace engine
