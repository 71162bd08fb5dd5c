// The element-wise template of the lobby (colour, font, size and style per
// group of texts and images, plus four logos) and the lobby sphere's built-in
// or downloaded background. Nothing in the system calls Apply or
// Reset_To_Zarn; they act when bound to a control. The sphere itself is
// reached through two seams (its loader is another component's).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"

enum class Font_Style { NONE = 0, NORMAL = 1, ITALIC = 2, BOLD = 3, ITALIC_BOLD = 4 };

struct Element_UI_Zarn {
    std::string name;
    engine::Color color = engine::Color::white();
    engine::FontHandle font;               // may be null: size and style are then left
    Font_Style font_style = Font_Style::NONE;
    int font_size = 0;                     // 0 keeps the size
    std::vector<engine::Weak<engine::Text>> texts;
    std::vector<engine::Weak<engine::Image>> images;
    engine::SpriteHandle _login_panel_logo, _authors_logo, _authors_footer_logo, _authors_logo_at_story_view_panel;

    void Apply_Template() const;
};

// What the sphere background needs from the scene sphere.
struct SphereBackground {
    std::function<bool()> sphere_exists;                           // unset: no sphere
    std::function<void()> load_lobby_sphere_images;                // the built-in lobby background
    std::function<void(const std::string& folder)> load_images;    // tiles of a folder
};

class Templating : public engine::Component {
public:
    // `data_folder`: p (the downloaded background is under p/Zarn360Data/Templating/Sphere_Background).
    explicit Templating(std::string data_folder = {}, SphereBackground sphere = {});

    engine::Weak<engine::Image> login_panel_logo, authors_logo, authors_footer_logo, authors_logo_at_story_view_panel;
    bool is_3D_lobby = false;
    std::vector<Element_UI_Zarn> custom_template;
    std::vector<Element_UI_Zarn> zarn_default_template;

    void Apply();
    void Reset_To_Zarn();
    void Initialize_Sphere_BG();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void start() override;

private:
    void apply_elements(const std::vector<Element_UI_Zarn>& elements);

    std::string data_folder_;
    SphereBackground sphere_;
};
