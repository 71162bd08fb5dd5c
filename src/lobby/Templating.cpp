// The element-wise template and the sphere background.
#include "lobby/Templating.h"

#include "base/log.h"
#include "platform/files/file_system.h"

// Applies lobby templates, lists of elements that each carry a look and the widgets it goes to,
// and starts the sphere background. Apply and Reset_To_Zarn run the same loop over different
// lists: each element first styles its texts and images, then hands its logos to the component's
// widgets. Unset values leave a widget as it is, and widgets that are gone are skipped.
void Element_UI_Zarn::Apply_Template() const {
    for (const auto& weak : texts) {
        engine::Text* text = weak.get();
        if (text == nullptr) continue;
        text->color = color;
        // Without a font the text gets the colour only; size and style are left even when the
        // element sets them.
        if (!font) continue;
        text->font = font;
        if (font_size != 0) text->font_size = font_size;
        switch (font_style) {
            case Font_Style::NORMAL: text->font_style = engine::FontStyle::Normal; break;
            case Font_Style::ITALIC: text->font_style = engine::FontStyle::Italic; break;
            case Font_Style::BOLD: text->font_style = engine::FontStyle::Bold; break;
            case Font_Style::ITALIC_BOLD: text->font_style = engine::FontStyle::BoldItalic; break;
            // NONE keeps the style the text already has, unlike NORMAL, which resets it.
            case Font_Style::NONE: break;
        }
    }
    for (const auto& weak : images) {
        if (engine::Image* image = weak.get()) image->color = color;
    }
}

Templating::Templating(std::string data_folder, SphereBackground sphere)
    : data_folder_(std::move(data_folder)), sphere_(std::move(sphere)) {}

void Templating::register_methods(engine::MethodTable& table) {
    table.add("Apply", &Templating::Apply);
    table.add("Reset_To_Zarn", &Templating::Reset_To_Zarn);
    table.add("Initialize_Sphere_BG", &Templating::Initialize_Sphere_BG);
}

const engine::MethodTable& Templating::methods() const { return engine::methods_of<Templating>(); }

void Templating::start() {
    // The seams may be unset, and calling an empty std::function throws, so each is tested before
    // it is called.
    if (is_3D_lobby && sphere_.sphere_exists && sphere_.sphere_exists() && sphere_.load_lobby_sphere_images) {
        sphere_.load_lobby_sphere_images();
    }
}

// Elements are applied in list order, so when two of them set the same widget or logo, the later
// one wins.
void Templating::apply_elements(const std::vector<Element_UI_Zarn>& elements) {
    for (const auto& element : elements) {
        element.Apply_Template();
        const std::pair<const engine::SpriteHandle*, engine::Weak<engine::Image>*> logos[] = {
            {&element._login_panel_logo, &login_panel_logo},
            {&element._authors_logo, &authors_logo},
            {&element._authors_footer_logo, &authors_footer_logo},
            {&element._authors_logo_at_story_view_panel, &authors_logo_at_story_view_panel},
        };
        for (const auto& [logo, widget] : logos) {
            if (!*logo) continue;
            if (engine::Image* image = widget->get()) image->sprite = *logo;
        }
    }
}

void Templating::Apply() {
    apply_elements(custom_template);
    base::log_debug("New Template Applied!");
}

// Overwrites only what the default elements set: a default font_size of 0, for example, keeps the
// size a custom template gave.
void Templating::Reset_To_Zarn() {
    apply_elements(zarn_default_template);
    base::log_debug("Zarn Template Applied!");
}

void Templating::Initialize_Sphere_BG() {
    // A missing, unreadable or empty folder ends the call early, and the background shown so far
    // stays.
    if (data_folder_.empty() || !sphere_.load_images) return;
    const std::string folder = data_folder_ + "/Zarn360Data/Templating/Sphere_Background/";
    if (!platform::directory_exists(folder)) return;
    auto entries = platform::list_folder(folder);
    if (!entries.ok() || entries->empty()) return;
    sphere_.load_images(folder);
}
