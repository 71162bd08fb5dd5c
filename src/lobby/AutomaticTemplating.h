// Client branding on the lobby: a server template (four HTML colour texts and
// the client's logo file) or one of the build's built-in colour schemes,
// applied to the lobby's four colour groups and its logo widgets. It does not
// fetch or store templates (UserLogin does) and draws nothing itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/resources.h"
#include "engine/vec.h"
#include "engine/weak.h"
#include "engine/widgets.h"

// A built-in scheme, set on the component in the scene.
struct Color_Scheme {
    std::string name;
    bool use_this_scheme = false;          // the first marked scheme is the one applied
    engine::TextureHandle logo_texture;    // may be null: the logo is then left as it is
    engine::Color primary_default_images = engine::Color::white();
    engine::Color primary_default_texts = engine::Color::white();
    engine::Color secondary_default_images = engine::Color::white();
    engine::Color secondary_default_texts = engine::Color::white();
};

namespace branding {

// A built-in scheme's logo in a 256 x 140 box at full width where it fits.
// A zero side gives nullopt (nothing to fit).
std::optional<engine::Vec2> fit_scheme_logo(int width, int height);
// A client logo in a 300 x 130 box keeping its aspect; a logo that fits keeps its size.
std::optional<engine::Vec2> fit_template_logo(int width, int height);
// The client logo file as a texture; null when it is missing, too large, not
// a picture or has a zero side (such a file counts as no logo).
engine::TextureHandle load_client_logo(const std::string& path);

}  // namespace branding

class AutomaticTemplating : public engine::Component {
public:
    // The lobby's instance; the newest takes it.
    static engine::Weak<AutomaticTemplating> ins;

    // `logo_folder`: p + "/Zarn360Data/ClientLogos"; the logo file is
    // <folder>/<guid>.png. `current_guid` reads UserLogin's current template's
    // guid at each apply (unset: no client logo).
    AutomaticTemplating(std::string logo_folder = {}, std::function<std::string()> current_guid = {});

    engine::Weak<engine::RawImage> logo;
    engine::Weak<engine::RawImage> stories_panel_logo;   // may be unset
    engine::Weak<engine::RawImage> story_preview_logo;   // may be unset
    std::vector<engine::Weak<engine::Image>> primary_images;
    std::vector<engine::Weak<engine::Text>> primary_texts;
    std::vector<engine::Weak<engine::Image>> secondary_images;
    std::vector<engine::Weak<engine::Text>> secondary_texts;
    engine::Color primary_default_images = engine::Color::white();
    engine::Color primary_default_texts = engine::Color::white();
    engine::Color secondary_default_images = engine::Color::white();
    engine::Color secondary_default_texts = engine::Color::white();
    bool hardcoded_template_on = false;
    std::vector<Color_Scheme> color_schemes;

    // Applies a server template's colours (empty or unparsable texts take the
    // group default) and the client logo file when it decodes to a picture
    // with two non-zero sides. Does nothing while hardcoded_template_on.
    // `_template_client` has no effect.
    void Apply_Template(const std::string& _primary_image, const std::string& _primary_text,
                        const std::string& _secondary_image, const std::string& _secondary_text,
                        const std::string& _template_client);
    void Apply_Hard_Coded_Scheme(const Color_Scheme& _color_scheme);

    // The logo widgets' size is kept here until the renderer's rect layout
    // takes it (the raw image has no size of its own).
    engine::Vec2 logo_size() const { return logo_size_; }

protected:
    void awake() override;
    void start() override;

private:
    void show_logo(const engine::TextureHandle& texture, engine::Vec2 size);

    std::string logo_folder_;
    std::function<std::string()> current_guid_;
    engine::Vec2 logo_size_{0.0f, 0.0f};
};
