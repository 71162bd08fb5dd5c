#include "app/loading_curtain.h"

#include <memory>

#include "app/player_wiring.h"
#include "core/shell/LoadingFader.h"
#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"

namespace app {

namespace {

// Paints the curtain in the colour the fader gives its material; the fader
// animates the material, this picture shows it.
class CurtainPicture : public engine::Component {
public:
    shell::MaterialHandle material;
    engine::Image* picture = nullptr;

protected:
    void on_enable() override { paint(); }
    void update() override { paint(); }

private:
    void paint() {
        if (material && picture) picture->color = material->color;
    }
};

}  // namespace

LoadingFader& build_loading_fader(engine::World& world) {
    engine::Object& fader_object = world.create_object("Loading Fader");
    // Put together inactive, so the fader wakes with its curtain given.
    fader_object.set_active(false);
    auto& fader = fader_object.add_component<LoadingFader>();
    fader.view_mode = &fader_view_mode;
    fader.loading_fader_mat = std::make_shared<shell::Material>();
    fader.loading_fader_mat->color = engine::Color::clear();

    engine::Object& quad = world.create_object("Fader Quad", &fader_object);
    quad.add_component<engine::RectTransform>();
    auto& canvas = quad.add_component<engine::Canvas>();
    canvas.render_mode = engine::CanvasRenderMode::ScreenSpaceOverlay;
    canvas.sorting_order = kCurtainSortingOrder;
    engine::Object& cloth = world.create_object("Curtain", &quad);
    auto& rect = cloth.add_component<engine::RectTransform>();
    rect.anchor_min = {0.0f, 0.0f};
    rect.anchor_max = {1.0f, 1.0f};
    rect.size_delta = {0.0f, 0.0f};
    auto& image = cloth.add_component<engine::Image>();
    image.color = engine::Color::clear();
    // The curtain hides the view; it takes no pointer from what is behind it.
    image.raycast_target = false;
    auto& painter = quad.add_component<CurtainPicture>();
    painter.material = fader.loading_fader_mat;
    painter.picture = &image;
    quad.set_active(false);
    fader.fader_quad = quad.weak();
    fader_object.set_active(true);
    return fader;
}

}  // namespace app
