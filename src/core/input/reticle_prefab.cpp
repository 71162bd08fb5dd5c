// The reticle's objects and their wiring.
#include "core/input/reticle_prefab.h"

#include "engine/animator.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"

namespace input {

ReticleAndFillbar& build_reticle(engine::World& world, engine::Object* parent, const ReticleSettings& settings) {
    engine::Object& canvas = world.create_object("Reticle Canvas", parent);
    canvas.transform().set_local_position({0.0f, 0.0f, settings.distance});
    canvas.add_component<engine::RectTransform>();

    engine::Object& dot_object = world.create_object("Reticle", &canvas);
    dot_object.add_component<engine::RectTransform>().size_delta = {8.0f, 8.0f};
    engine::Image& dot = dot_object.add_component<engine::Image>();
    engine::Animator& animator = dot_object.add_component<engine::Animator>();

    engine::Object& ring_object = world.create_object("FillBar", &dot_object);
    ring_object.add_component<engine::RectTransform>().size_delta = {24.0f, 24.0f};
    engine::Image& ring = ring_object.add_component<engine::Image>();
    ring.set_fill_amount(0.0f);

    ReticleAndFillbar& reticle = canvas.add_component<ReticleAndFillbar>();
    reticle.anim = engine::Weak<engine::Animator>(animator);
    reticle.reticle = engine::Weak<engine::Image>(dot);
    reticle.fillBar = engine::Weak<engine::Image>(ring);
    reticle.speed = settings.speed;
    reticle.threeD_lobby = settings.threeD_lobby;
    return reticle;
}

}  // namespace input
