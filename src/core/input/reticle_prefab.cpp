// The reticle's objects and their wiring.
#include "core/input/reticle_prefab.h"

#include <algorithm>
#include <cmath>

#include "core/input/canvas_view_mode.h"
#include "engine/animator.h"
#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"

namespace input {

namespace {

// A white disc (inner 0) or ring (inner > 0) with a dark rim, so the mark
// reads over light and dark alike. Radii and the rim are fractions of the
// half size; edges are smoothed over one texture pixel.
engine::SpriteHandle round_sprite(const char* name, float inner, float rim) {
    constexpr int kSize = 64;
    constexpr float kRimAlpha = 0.6f;
    constexpr float kRimGrey = 0.12f;
    auto texture = std::make_shared<engine::Texture>();
    texture->name = name;
    texture->width = kSize;
    texture->height = kSize;
    texture->pixels.assign(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    const float half = kSize / 2.0f;
    // Coverage of the band between radii a and b at distance d.
    auto band = [](float d, float a, float b) {
        const float inside_outer = std::clamp(b - d, 0.0f, 1.0f);
        const float outside_inner = a > 0.0f ? std::clamp(d - a, 0.0f, 1.0f) : 1.0f;
        return inside_outer * outside_inner;
    };
    const float r0 = inner * half, r1 = half - 0.5f, edge = rim * half;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float d = std::hypot(x + 0.5f - half, y + 0.5f - half);
            const float white = band(d, inner > 0.0f ? r0 + edge : 0.0f, r1 - edge);
            const float outline = std::max(band(d, r0, r1) - white, 0.0f) * kRimAlpha;
            const float alpha = white + outline;
            const std::size_t i = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
            const float grey = alpha > 0.0f ? (white + outline * kRimGrey) / alpha : 1.0f;
            const auto level = static_cast<std::uint8_t>(std::lround(255.0f * grey));
            texture->pixels[i] = texture->pixels[i + 1] = texture->pixels[i + 2] = level;
            texture->pixels[i + 3] = static_cast<std::uint8_t>(std::lround(255.0f * alpha));
        }
    return engine::make_sprite(texture);
}

}  // namespace

ReticleAndFillbar& build_reticle(engine::World& world, engine::Object* parent, const ReticleSettings& settings) {
    engine::Object& canvas = world.create_object("Reticle Canvas", parent);
    canvas.transform().set_local_position({0.0f, 0.0f, settings.distance});
    canvas.add_component<engine::RectTransform>();
    // A small panel at its distance in VR view (8 units = 1.6 cm at 2 m), a
    // mark in the middle of the screen otherwise; over every other canvas.
    canvas.transform().set_local_scale(engine::Vec3{1.0f, 1.0f, 1.0f} * settings.world_units_per_point);
    engine::Canvas& ui = canvas.add_component<engine::Canvas>();
    ui.sorting_order = kReticleSortingOrder;
    use_screen_scaling(ui);
    canvas.add_component<CanvasViewMode>().canvas = engine::Weak<engine::Canvas>(ui);

    engine::Object& dot_object = world.create_object("Reticle", &canvas);
    dot_object.add_component<engine::RectTransform>().size_delta = {8.0f, 8.0f};
    engine::Image& dot = dot_object.add_component<engine::Image>();
    dot.sprite = round_sprite("reticle dot", 0.0f, 0.25f);
    dot.raycast_target = false;  // a mark over the view: the pointers see what lies under it
    engine::Animator& animator = dot_object.add_component<engine::Animator>();

    engine::Object& ring_object = world.create_object("FillBar", &dot_object);
    ring_object.add_component<engine::RectTransform>().size_delta = {24.0f, 24.0f};
    engine::Image& ring = ring_object.add_component<engine::Image>();
    ring.sprite = round_sprite("reticle ring", 0.5f, 0.1f);
    ring.raycast_target = false;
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
