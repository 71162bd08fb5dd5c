// Applying a template or a built-in scheme to the lobby's widgets. The client
// logo is decoded on the main thread: it is one small picture per sign-in.
#include "lobby/AutomaticTemplating.h"

#include <memory>

#include "base/log.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/singleton.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"

// Brands the lobby by painting four widget groups and putting one logo texture on up to three
// widgets. While hardcoded_template_on is set, start applies the first marked scheme and
// Apply_Template returns at once; otherwise start does nothing and the colours come through
// Apply_Template. Both routes have the same shape: fit the logo to a box, hand texture and size to
// show_logo, then paint each group. A logo that cannot be used is skipped without holding back the
// colours.
engine::Weak<AutomaticTemplating> AutomaticTemplating::ins;

namespace branding {

namespace {
constexpr float kSchemeBoxWidth = 256.0f, kSchemeBoxHeight = 140.0f;
constexpr float kTemplateBoxWidth = 300.0f, kTemplateBoxHeight = 130.0f;
// A client logo file larger than this is not a logo (and is not read).
constexpr std::uint64_t kMaxLogoFileBytes = std::uint64_t{16} << 20;
// Logos are small; a picture with more pixels than this is refused before decoding.
constexpr std::uint64_t kMaxLogoPixels = std::uint64_t{4096} * 4096;
}  // namespace

// Scales to the full width first, so a small logo is enlarged too: 64 x 16 gives 256 x 64. When
// the resulting height exceeds the box, the width shrinks by the same ratio and the aspect is
// kept: 512 x 512 scales to 256 x 256, and 256 / (256 / 140) gives 140 x 140.
std::optional<engine::Vec2> fit_scheme_logo(int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float scaled = h * kSchemeBoxWidth / w;
    if (scaled > kSchemeBoxHeight) return engine::Vec2{kSchemeBoxWidth / (scaled / kSchemeBoxHeight), kSchemeBoxHeight};
    return engine::Vec2{kSchemeBoxWidth, scaled};
}

// Only ever shrinks, width first and then height: 600 x 200 is twice too wide and becomes 300 x
// 100, while 200 x 100 passes both tests and is returned unchanged.
std::optional<engine::Vec2> fit_template_logo(int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    float fitted_w = w, fitted_h = h;
    if (w > kTemplateBoxWidth) {
        fitted_h = h / (w / kTemplateBoxWidth);
        fitted_w = kTemplateBoxWidth;
    }
    // Tests the height left after the width step but computes from the original sides, which gives
    // the same aspect without compounding the rounding. 600 x 400 is first 300 x 200, still too
    // high, and ends as 195 x 130. The width can only get smaller here, so it stays inside the
    // box.
    if (fitted_h > kTemplateBoxHeight) {
        fitted_w = w / (h / kTemplateBoxHeight);
        fitted_h = kTemplateBoxHeight;
    }
    return engine::Vec2{fitted_w, fitted_h};
}

namespace {

// The engine's RGBA texture of a decoded picture (both keep the bottom row first).
engine::TextureHandle to_engine_texture(const platform::Texture& decoded, std::string name) {
    auto texture = std::make_shared<engine::Texture>();
    texture->name = std::move(name);
    texture->width = decoded.width();
    texture->height = decoded.height();
    // Four bytes per pixel. The sides are widened before multiplying so that the product is not
    // formed in int. The loop below must write exactly this many bytes, row by row in r, g, b, a
    // order: a 2 x 2 picture takes 16, with pixel (1, 1) starting at byte 12.
    texture->pixels.resize(static_cast<std::size_t>(decoded.width()) * static_cast<std::size_t>(decoded.height()) * 4);
    std::size_t at = 0;
    for (int y = 0; y < decoded.height(); ++y) {
        for (int x = 0; x < decoded.width(); ++x) {
            const platform::Color32 c = decoded.get_pixel(x, y);
            texture->pixels[at++] = c.r;
            texture->pixels[at++] = c.g;
            texture->pixels[at++] = c.b;
            texture->pixels[at++] = c.a;
        }
    }
    return texture;
}

}  // namespace

// The client logo as a texture, or null when the file is missing, too large,
// not a picture, or has a zero side: such a file counts as no logo.
engine::TextureHandle load_client_logo(const std::string& path) {
    // A missing file returns without a log line, unlike the failures below, which each leave a
    // warning.
    if (!platform::file_exists(path)) return nullptr;
    auto bytes = platform::read_bytes(path, kMaxLogoFileBytes);
    if (!bytes.ok()) {
        base::log_warning("client logo not read: " + bytes.error().describe());
        return nullptr;
    }
    platform::DecodeOptions options;
    options.channels = platform::ChannelChoice::Rgba;
    // The file size limit alone does not bound memory, since a small compressed file can unpack to
    // a huge picture. At this limit the RGBA pixels take at most 64 MiB.
    options.max_pixels = kMaxLogoPixels;
    auto decoded = platform::decode_image(*bytes, options);
    if (!decoded.ok() || decoded->empty()) {
        base::log_warning("client logo " + path + " is not a picture; the logo stays as it was");
        return nullptr;
    }
    return to_engine_texture(*decoded, path);
}

}  // namespace branding

AutomaticTemplating::AutomaticTemplating(std::string logo_folder, std::function<std::string()> current_guid)
    : logo_folder_(std::move(logo_folder)), current_guid_(std::move(current_guid)) {}

void AutomaticTemplating::awake() { engine::claim_newest(ins, *this); }

void AutomaticTemplating::start() {
    // With the flag on but no scheme marked, nothing is painted at all, because Apply_Template is
    // blocked by the same flag; the widgets then keep the look they have in the scene.
    if (!hardcoded_template_on) return;
    for (const auto& scheme : color_schemes) {
        if (scheme.use_this_scheme) {
            Apply_Hard_Coded_Scheme(scheme);
            return;
        }
    }
}

void AutomaticTemplating::show_logo(const engine::TextureHandle& texture, engine::Vec2 size) {
    // Recorded before the widgets are visited, so logo_size() reports the last fitted size even if
    // none of the three is alive.
    logo_size_ = size;
    for (const auto& widget : {logo, stories_panel_logo, story_preview_logo}) {
        engine::RawImage* image = widget.get();
        if (image == nullptr) continue;
        image->texture = texture;  // the previous texture goes when no widget holds it
        if (auto* rect = image->object().get_component<engine::RectTransform>()) rect->set_size(size);
    }
    // Only the main logo's object is switched on; the two story logos get the texture and size but
    // keep their own active state.
    if (engine::RawImage* main = logo.get()) main->object().set_active(true);
}

namespace {

template <typename Widget>
void paint(const std::vector<engine::Weak<Widget>>& group, engine::Color color) {
    // Widgets that are unset or already destroyed are skipped, so a group may hold dead entries.
    for (const auto& widget : group) {
        if (Widget* w = widget.get()) w->color = color;
    }
}

engine::Color colour_or_default(const std::string& text, engine::Color fallback) {
    // Empty text means that the template sets no colour, so it takes the default silently; text
    // that is present but cannot be parsed takes it with a warning.
    if (text.empty()) return fallback;
    if (auto parsed = engine::parse_html_color(text)) return *parsed;
    base::log_warning("template colour \"" + text + "\" is not a colour; the group keeps its default");
    return fallback;
}

}  // namespace

void AutomaticTemplating::Apply_Hard_Coded_Scheme(const Color_Scheme& _color_scheme) {
    // A null texture or one with a zero side skips only the logo. The colours below come from the
    // scheme itself, not from the component's fields of the same names.
    if (_color_scheme.logo_texture) {
        if (auto size = branding::fit_scheme_logo(_color_scheme.logo_texture->width, _color_scheme.logo_texture->height)) {
            show_logo(_color_scheme.logo_texture, *size);
        }
    }
    paint(primary_images, _color_scheme.primary_default_images);
    paint(primary_texts, _color_scheme.primary_default_texts);
    paint(secondary_images, _color_scheme.secondary_default_images);
    paint(secondary_texts, _color_scheme.secondary_default_texts);
}

void AutomaticTemplating::Apply_Template(const std::string& _primary_image, const std::string& _primary_text,
                                         const std::string& _secondary_image, const std::string& _secondary_text,
                                         const std::string& /*_template_client*/) {
    // Keeps a template that arrives later from painting over the built-in scheme applied in start.
    if (hardcoded_template_on) return;
    // Read anew at each call, so the logo follows the template that is current now. An empty guid
    // or logo folder skips the file look-up and leaves the logo alone.
    const std::string guid = current_guid_ ? current_guid_() : std::string();
    if (!guid.empty() && !logo_folder_.empty()) {
        if (auto texture = branding::load_client_logo(logo_folder_ + "/" + guid + ".png")) {
            if (auto size = branding::fit_template_logo(texture->width, texture->height)) show_logo(texture, *size);
        }
    }
    // Each group falls back on its own, so one bad colour text does not affect the other three.
    paint(primary_images, colour_or_default(_primary_image, primary_default_images));
    paint(primary_texts, colour_or_default(_primary_text, primary_default_texts));
    paint(secondary_images, colour_or_default(_secondary_image, secondary_default_images));
    paint(secondary_texts, colour_or_default(_secondary_text, secondary_default_texts));
}
