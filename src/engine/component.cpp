/*
 * Gives components their shared behaviour, mostly by forwarding to the world reached through the
 * owning object. Enable changes, destroy requests and scene notices go to the world itself;
 * delayed calls and routines go to its scheduler. Calls by name first look the method up in the
 * class's table and warn when it is absent. Changing the enabled flag, asking for the active state
 * and requesting destruction work without an owning object, but reaching the world does not.
 */
#include "engine/component.h"

#include <string>

#include "base/log.h"
#include "engine/object.h"
#include "engine/scheduler.h"
#include "engine/world.h"

namespace engine {
namespace {

void report_unknown_method(const Component& component, std::string_view method, std::string_view use) {
    base::log_warning("component on \"" + component.name() + "\" has no method \"" + std::string(method) + "\" (" +
                      std::string(use) + ")");
}

}  // namespace

World& Component::world() const { return object_->world(); }
Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }

void Component::set_enabled(bool enabled) {
    // Setting the same value again must not notify the world a second time.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored, so the world sees the new state when notified. Without an object
    // only the flag changes.
    if (object_) world().on_component_enabled_changed(*this);
}

bool Component::is_active_and_enabled() const {
    return enabled_ && !destroying_ && object_ && object_->active_in_hierarchy();
}

void Component::destroy() {
    if (object_) world().request_destroy(*this);
}

bool Component::invoke(std::string_view method, float delay_seconds) {
    const MethodTable::Entry* entry = methods().find(method);
    if (!entry) {
        report_unknown_method(*this, method, "delayed call");
        return false;
    }
    // Refused without a warning, unlike an unknown name, which is reported even during
    // destruction.
    if (destroying_) return false;
    // The last two arguments mark a single call: no interval, not repeating.
    world().scheduler().schedule_call(*this, *entry, delay_seconds, 0.0f, false);
    return true;
}

bool Component::invoke_repeating(std::string_view method, float delay_seconds, float interval_seconds) {
    const MethodTable::Entry* entry = methods().find(method);
    if (!entry) {
        report_unknown_method(*this, method, "repeating delayed call");
        return false;
    }
    if (destroying_) return false;
    world().scheduler().schedule_call(*this, *entry, delay_seconds, interval_seconds, true);
    return true;
}

void Component::cancel_invoke(std::string_view method) { world().scheduler().cancel_calls(*this, method); }
void Component::cancel_all_invokes() { world().scheduler().cancel_calls(*this); }
bool Component::is_invoking(std::string_view method) const { return world().scheduler().has_call(*this, method); }
bool Component::is_invoking_any() const { return world().scheduler().has_call(*this); }

bool Component::call_method(std::string_view method) {
    const MethodTable::Entry* entry = methods().find(method);
    if (!entry) {
        report_unknown_method(*this, method, "call by name");
        return false;
    }
    entry->invoke(*this);
    return true;
}

RoutineId Component::start_routine(Routine routine) {
    // Only the object's active state matters here, so a disabled component on an active object can
    // still start routines.
    if (destroying_ || !object_->active_in_hierarchy()) {
        base::log_warning("routine not started: \"" + name() + "\" is inactive or being destroyed");
        return 0;
    }
    return world().scheduler().start(*this, std::move(routine));
}

void Component::stop_routine(RoutineId id) {
    // Id 0 is what a refused start returns, so callers may pass it on unchecked; an id that is no
    // longer running is ignored too.
    if (id != 0 && world().scheduler().running(id)) world().scheduler().stop(id);
}

void Component::stop_all_routines() { world().scheduler().stop_all(*this); }
bool Component::is_running(RoutineId id) const { return id != 0 && world().scheduler().running(id); }
int Component::running_routine_count() const { return world().scheduler().running_count(*this); }

// Both directions use one world function; the flag says whether to subscribe or unsubscribe.
void Component::subscribe_scene_loaded() { world().subscribe_scene_loaded(*this, true); }
void Component::unsubscribe_scene_loaded() { world().subscribe_scene_loaded(*this, false); }

}  // namespace engine
