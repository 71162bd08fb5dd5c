// The status line's object and its wiring.
#include "core/shell/info_label_prefab.h"

#include "engine/rect_transform.h"
#include "engine/widgets.h"

namespace shell {

// Creates the object, gives it a rectangle and a centred text, and hands the InfoLabel a weak
// reference to that text.
InfoLabel& build_info_label(engine::World& world, engine::Object* parent, const InfoLabelSettings& settings) {
    engine::Object& object = world.create_object("Info Label", parent);
    object.add_component<engine::RectTransform>().size_delta = {600.0f, 40.0f};
    engine::Text& text = object.add_component<engine::Text>();
    text.font_size = settings.font_size;
    text.alignment = engine::TextAnchor::MiddleCenter;
    text.set_enabled(false);
    InfoLabel& label = object.add_component<InfoLabel>();
    label.info_label = engine::Weak<engine::Text>(text);
    // A speed of 0.5 makes a fade last 2 s; zero would give it no end.
    label.fade_speed = settings.fade_speed;
    return label;
}

}  // namespace shell
