/*
 * Turns what the gaze and the mouse rest on into enter, exit, press and click hooks on components.
 * Each pass finds a target, compares it with the remembered weak handle, stores the new one and
 * only then raises the hooks. That order matters because a hook can hide or destroy objects, which
 * comes back in through release and clears the same handles. A Scope around each pass names the
 * acting pointer for dwell_allowed.
 */
#include "engine/pointer_events.h"

#include <vector>

#include "engine/camera_registry.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/pointer_hits.h"

namespace engine {

void PointerEvents::raise(Object& object, void (Component::*hook)()) {
    if (object.destroying_ || !object.active_in_hierarchy()) return;
    // Hooks may add or remove components, so the walk uses weak handles. Each component is checked
    // just before its own call: one that an earlier hook disabled or destroyed is skipped.
    std::vector<Weak<Component>> snapshot;
    for (auto& c : object.components_) snapshot.emplace_back(c.get());
    for (const Weak<Component>& handle : snapshot) {
        Component* c = handle.get();
        if (c && c->is_active_and_enabled()) (c->*hook)();
    }
}

void PointerEvents::update(Vec2 screen_size) {
    update_gaze_pointer(screen_size);
    update_mouse_pointer(screen_size);
}

void PointerEvents::release(Object& leaving) {
    auto under = [&leaving](const Object* object) {
        return object != nullptr && (object == &leaving || object->is_descendant_of(leaving));
    };
    // Each pointer forgets its rest before its exits run: an exit handler
    // that hides or destroys more reaches here again and finds it gone.
    if (Object* rested = gaze_pointer_.hovered_.get(); under(rested)) {
        Scope acting(*this, PointerKind::Gaze);
        gaze_pointer_.hovered_.reset();
        raise(*rested, &Component::on_pointer_exit);
        raise(*rested, &Component::on_gaze_exit);
    }
    if (Object* rested = mouse_pointer_.hovered_.get(); under(rested)) {
        // The kind found on the last pass is used, as release can run outside a pass.
        Scope acting(*this, mouse_pointer_.kind_);
        mouse_pointer_.hovered_.reset();
        mouse_pointer_.hit_point_.reset();
        raise(*rested, &Component::on_pointer_exit);
        raise(*rested, &Component::on_mouse_exit);
    }
}

void PointerEvents::forget_rests() {
    gaze_pointer_.hovered_.reset();
    mouse_pointer_.hovered_.reset();
    mouse_pointer_.pressed_.reset();
    mouse_pointer_.hit_point_.reset();
}

bool PointerEvents::dwell_allowed() const {
    // While hooks run, the acting kind alone decides: a mouse enter may not arm the reticle even
    // if the gaze pointer may dwell.
    if (current_) return may_dwell(*current_);
    return gaze_pointer_.may_dwell;
}

Object* PointerEvents::gaze_target(Vec2 screen_size) const {
    // A null target is also how a pointer that was switched off leaves its control:
    // update_gaze_pointer sees the change and raises the exits.
    if (!gaze_pointer_.enabled || !gaze_pointer_.may_dwell) return nullptr;
    Camera* camera = gaze_pointer_.camera.get();
    if (!camera) camera = cameras_.main_camera();
    if (!camera || !camera->is_active_and_enabled()) return nullptr;
    std::optional<RayHit> hit;
    // Taking the layer out of the mask lets the gaze pass through such objects to what lies behind
    // them.
    const std::uint32_t mask = gaze_pointer_.layer_mask & ~layer_bit(kUngazedLayer);
    // The main camera's flat view shows the screen overlays over its middle,
    // where it looks: they are in front there.
    if (camera == cameras_.main_camera() && camera->target_eye == TargetEye::None)
        hit = hits_.at_screen(screen_size * 0.5f, camera, screen_size, gaze_pointer_.max_distance, mask);
    else
        hit = hits_.along(camera->forward_ray(), gaze_pointer_.max_distance, mask);
    // A hit on a picture that is no control has a null object, so the gaze then rests on nothing.
    return hit ? hit->object : nullptr;
}

std::optional<RayHit> PointerEvents::mouse_target(Vec2 screen_size) const {
    if (!mouse_pointer_.enabled) return std::nullopt;
    const Vec2 at = input_.mouse_position();
    if (mouse_pointer_.screen_ray_cast)
        if (Object* overlay = mouse_pointer_.screen_ray_cast(at)) {
            // Only the object and the point are filled in; collider and distance keep their
            // defaults.
            RayHit hit;
            hit.object = overlay;
            hit.point = {at.x, at.y, 0.0f};
            return hit;
        }
    return hits_.at_screen(at, cameras_.main_camera(), screen_size, mouse_pointer_.max_distance,
                           mouse_pointer_.layer_mask);
}

void PointerEvents::update_gaze_pointer(Vec2 screen_size) {
    Scope acting(*this, PointerKind::Gaze);
    Object* hit_object = gaze_target(screen_size);
    Object* previous = gaze_pointer_.hovered_.get();
    if (previous == hit_object) return;
    // Stored before the exits run, so that release can clear it if an exit handler hides or
    // destroys the new target.
    gaze_pointer_.hovered_ = Weak<Object>(hit_object);
    if (previous) {
        raise(*previous, &Component::on_pointer_exit);
        raise(*previous, &Component::on_gaze_exit);
    }
    // If an exit handler took the new target away, the handle no longer matches and the enters are
    // skipped. Only the pointers are compared, so the object is not touched before this is known.
    if (hit_object && gaze_pointer_.hovered_.get() == hit_object) {
        raise(*hit_object, &Component::on_pointer_enter);
        raise(*hit_object, &Component::on_gaze_enter);
    }
}

void PointerEvents::update_mouse_pointer(Vec2 screen_size) {
    // Set before the Scope opens, so that this pass's hooks see the right kind.
    mouse_pointer_.kind_ = input_.touch_count() > 0 ? PointerKind::Touch : PointerKind::Mouse;
    Scope acting(*this, mouse_pointer_.kind_);
    const std::optional<RayHit> hit = mouse_target(screen_size);
    Object* hit_object = hit ? hit->object : nullptr;
    // Updated on each pass, even when the hover stays the same, and ahead of the hooks, so a press
    // handler reads the present point.
    mouse_pointer_.hit_point_ = hit_object ? std::optional<Vec3>(hit->point) : std::nullopt;
    Object* previous = mouse_pointer_.hovered_.get();
    if (previous != hit_object) {
        mouse_pointer_.hovered_ = Weak<Object>(hit_object);
        if (previous) {
            raise(*previous, &Component::on_pointer_exit);
            raise(*previous, &Component::on_mouse_exit);
        }
        if (hit_object) {
            raise(*hit_object, &Component::on_pointer_enter);
            raise(*hit_object, &Component::on_mouse_enter);
        }
    }
    // Comes after the hover change: a disabled pointer still raises its exits, but takes no
    // buttons.
    if (!mouse_pointer_.enabled) return;
    if (input_.mouse_button_down(MouseButton::Left)) {
        Object* target = mouse_pointer_.hovered_.get();
        // A press over nothing stores null. Pressing on empty space, moving onto a button and
        // letting go there therefore raises neither up nor click.
        mouse_pointer_.pressed_ = Weak<Object>(target);
        if (target) {
            raise(*target, &Component::on_pointer_down);
            raise(*target, &Component::on_mouse_down);
        }
    }
    // Tested after the press, so a button that goes down and up within one frame still makes a
    // full click.
    if (input_.mouse_button_up(MouseButton::Left)) {
        Object* pressed = mouse_pointer_.pressed_.get();
        mouse_pointer_.pressed_.reset();
        if (pressed) {
            raise(*pressed, &Component::on_pointer_up);
            raise(*pressed, &Component::on_mouse_up);
            // Pressing on A and letting go over B gives A its up and no click. The hover is read
            // after the up hooks, so an up handler that hides the control also prevents the click.
            if (mouse_pointer_.hovered_.get() == pressed) {
                raise(*pressed, &Component::on_pointer_click);
                raise(*pressed, &Component::on_mouse_up_as_button);
            }
        }
    }
}

}  // namespace engine
