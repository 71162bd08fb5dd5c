// A flat software picture of the sign-in UI's widget state, for tests to look
// at and probe until the GL renderer draws it: images as filled rectangles,
// raw images with their texture (nearest sample), texts and field contents as
// one block per character, placed as the text is aligned. It is no renderer: no fonts, no blending, no masks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"

namespace signin_test {

class PanelPreview {
public:
    static constexpr int kWidth = 1280, kHeight = 720;

    explicit PanelPreview(engine::Color background) : pixels_(static_cast<std::size_t>(kWidth) * kHeight, to_bytes(background)) {}

    // Paints every object under `root` that is active in the hierarchy, parents first.
    void paint(engine::Object& root) {
        if (!root.active_in_hierarchy()) return;
        if (const auto* rect = root.get_component<engine::RectTransform>()) {
            const auto [cx, cy] = centre_of(root);
            const float w = rect->rect_width(), h = rect->rect_height();
            if (const auto* image = root.get_component<engine::Image>(); image && image->enabled())
                fill(cx - w / 2, cy - h / 2, w, h, image->color);
            if (const auto* raw = root.get_component<engine::RawImage>(); raw && raw->enabled() && raw->texture)
                blit(*raw->texture, cx - w / 2, cy - h / 2, w, h);
            if (const auto* text = root.get_component<engine::Text>(); text && text->enabled())
                blocks(text->text, line_start(*text, cx, w), cy, static_cast<float>(text->font_size), text->color);
            if (const auto* input = root.get_component<engine::InputField>(); input && input->enabled())
                blocks(input->display_text(), cx - w / 2 + 8, cy, 16.0f, engine::Color::from_bytes(0x20, 0x20, 0x20));
        }
        for (engine::Object* child : root.children()) paint(*child);
    }

    // The pixel at (x, y), counted from the lower-left corner.
    platform::Color32 at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kWidth + x]; }

    // The number of runs of `colour` along row y between x0 and x1.
    int runs_of(platform::Color32 colour, int y, int x0, int x1) const {
        int runs = 0;
        bool inside = false;
        for (int x = x0; x < x1; ++x) {
            const bool now = at(x, y) == colour;
            runs += now && !inside ? 1 : 0;
            inside = now;
        }
        return runs;
    }

    bool write_png(const std::string& path) const {
        auto texture = platform::Texture::create(kWidth, kHeight, platform::PixelFormat::Rgba8);
        if (!texture.ok()) return false;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) texture->set_pixel(x, y, at(x, y));
        auto bytes = platform::encode_png(*texture);
        if (!bytes.ok()) return false;
        return platform::write_bytes_atomic(path, *bytes).ok();
    }

    // Centre of an object's rectangle in canvas pixels: each rect's place in
    // its parent (its local position, which the layout writes from anchors,
    // pivot and anchored position) summed up the hierarchy from the canvas
    // centre, then the rect's middle off its own pivot. Scales and rotations
    // are not followed.
    static std::pair<float, float> centre_of(const engine::Object& object) {
        float x = kWidth / 2.0f, y = kHeight / 2.0f;
        for (const engine::Object* o = &object; o; o = o->parent()) {
            if (o->get_component<engine::RectTransform>()) {
                x += o->transform().local_position().x;
                y += o->transform().local_position().y;
            }
        }
        if (const auto* rect = object.get_component<engine::RectTransform>()) {
            x += (0.5f - rect->pivot.x) * rect->rect_width();
            y += (0.5f - rect->pivot.y) * rect->rect_height();
        }
        return {x, y};
    }

    static platform::Color32 to_bytes(engine::Color c) {
        auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        return {byte(c.r), byte(c.g), byte(c.b), 255};
    }

private:
    void fill(float x, float y, float w, float h, engine::Color colour) {
        const auto c = to_bytes(colour);
        for (int py = std::max(0, static_cast<int>(y)); py < std::min(kHeight, static_cast<int>(y + h)); ++py)
            for (int px = std::max(0, static_cast<int>(x)); px < std::min(kWidth, static_cast<int>(x + w)); ++px)
                pixels_[static_cast<std::size_t>(py) * kWidth + px] = c;
    }

    void blit(const engine::Texture& texture, float x, float y, float w, float h) {
        if (texture.format == engine::TextureFormat::Yuv420) {
            blit_yuv(texture, x, y, w, h);
            return;
        }
        if (texture.width <= 0 || texture.height <= 0 || texture.pixels.size() < static_cast<std::size_t>(texture.width) * texture.height * 4) return;
        for (int py = std::max(0, static_cast<int>(y)); py < std::min(kHeight, static_cast<int>(y + h)); ++py) {
            for (int px = std::max(0, static_cast<int>(x)); px < std::min(kWidth, static_cast<int>(x + w)); ++px) {
                const int tx = std::min(texture.width - 1, static_cast<int>((px - x) / w * texture.width));
                const int ty = std::min(texture.height - 1, static_cast<int>((py - y) / h * texture.height));
                const std::size_t at = (static_cast<std::size_t>(ty) * texture.width + tx) * 4;
                pixels_[static_cast<std::size_t>(py) * kWidth + px] = {texture.pixels[at], texture.pixels[at + 1], texture.pixels[at + 2], 255};
            }
        }
    }

    // A video picture as decoded (limited-range BT.601; the GL renderer
    // converts by the texture's own colour details).
    void blit_yuv(const engine::Texture& texture, float x, float y, float w, float h) {
        const int cw = (texture.width + 1) / 2, ch = (texture.height + 1) / 2;
        const std::size_t luma = static_cast<std::size_t>(texture.width) * texture.height;
        if (texture.width <= 0 || texture.height <= 0 ||
            texture.pixels.size() < luma + 2 * static_cast<std::size_t>(cw) * ch)
            return;
        auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); };
        for (int py = std::max(0, static_cast<int>(y)); py < std::min(kHeight, static_cast<int>(y + h)); ++py) {
            for (int px = std::max(0, static_cast<int>(x)); px < std::min(kWidth, static_cast<int>(x + w)); ++px) {
                const int tx = std::min(texture.width - 1, static_cast<int>((px - x) / w * texture.width));
                const int ty = std::min(texture.height - 1, static_cast<int>((py - y) / h * texture.height));
                const std::size_t c = static_cast<std::size_t>(ty / 2) * cw + tx / 2;
                const double l = (texture.pixels[static_cast<std::size_t>(ty) * texture.width + tx] - 16) * 255.0 / 219.0;
                const double u = (texture.pixels[luma + c] - 128) * 255.0 / 224.0;
                const double v = (texture.pixels[luma + static_cast<std::size_t>(cw) * ch + c] - 128) * 255.0 / 224.0;
                pixels_[static_cast<std::size_t>(py) * kWidth + px] = {byte(l + 1.402 * v), byte(l - 0.344 * u - 0.714 * v),
                                                                       byte(l + 1.772 * u), 255};
            }
        }
    }

    // Where a text's line of blocks starts in its rect (centre x `cx`, width
    // `w`): 4 in from the left edge, centred, or 4 in from the right edge, as
    // the text is aligned.
    static float line_start(const engine::Text& text, float cx, float w) {
        const float size = static_cast<float>(text.font_size);
        std::size_t characters = 0;
        for (unsigned char c : text.text) characters += (c & 0xC0) == 0x80 ? 0 : 1;
        const float length = characters == 0 ? 0.0f : (characters - 1) * size * 0.6f + size * 0.45f;
        switch (text.alignment) {
            case engine::TextAnchor::UpperCenter:
            case engine::TextAnchor::MiddleCenter:
            case engine::TextAnchor::LowerCenter: return cx - length / 2;
            case engine::TextAnchor::UpperRight:
            case engine::TextAnchor::MiddleRight:
            case engine::TextAnchor::LowerRight: return cx + w / 2 - 4 - length;
            default: return cx - w / 2 + 4;
        }
    }

    // One block per character (a space leaves a gap), 0.5 em wide with a gap, 0.7 em high.
    void blocks(const std::string& text, float x, float centre_y, float size, engine::Color colour) {
        const float advance = size * 0.6f, width = size * 0.45f, height = size * 0.7f;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // UTF-8 continuation bytes
            if (text[i] != ' ') fill(x, centre_y - height / 2, width, height, colour);
            x += advance;
        }
    }

    std::vector<platform::Color32> pixels_;
};

}  // namespace signin_test
