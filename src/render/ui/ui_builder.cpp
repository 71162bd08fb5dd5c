#include "render/ui/ui_builder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/object.h"
#include "engine/widgets.h"
#include "render/ui/ui_geometry.h"

namespace render {
namespace {

using engine::Vec2;
using engine::Vec3;

// The geometry of one laid-out canvas.
class CanvasDraw {
public:
    CanvasDraw(TextEngine& text, const engine::UiLayout& layout, const engine::UiCanvasLayout& canvas, UiDrawList& list)
        : text_(text), layout_(layout), canvas_(canvas), list_(list) {}

    void run() {
        const std::vector<engine::UiNode>& nodes = layout_.nodes();
        for (std::size_t i = canvas_.first_node; i < canvas_.first_node + canvas_.node_count; ++i) {
            const engine::UiNode& node = nodes[i];
            if (!node.hidden && node.object.alive()) draw_widgets(node);
        }
    }

private:
    void draw_widgets(const engine::UiNode& node) {
        const engine::Rect rect = node.local_rect();
        const std::vector<engine::UiWidgetRef>& widgets = layout_.widgets();
        for (std::uint32_t i = 0; i < node.widget_count; ++i) {
            const engine::UiWidgetRef& widget = widgets[node.first_widget + i];
            switch (widget.kind) {
                case engine::UiWidgetKind::Image:
                    draw_image(node, rect, static_cast<const engine::Image&>(*widget.component));
                    break;
                case engine::UiWidgetKind::RawImage: {
                    // A raw image shows its texture: without one (an icon or
                    // logo not loaded) there is nothing to show, not a blank block.
                    const auto& raw = static_cast<const engine::RawImage&>(*widget.component);
                    if (raw.texture) {
                        emit_quad(node, rect, {0, 0, 1, 1}, raw.color, raw.texture);
                        note_drawn(node, rect);
                    }
                    break;
                }
                case engine::UiWidgetKind::Text:
                    draw_text(node, rect, static_cast<const engine::Text&>(*widget.component));
                    break;
            }
        }
    }

    void draw_image(const engine::UiNode& node, engine::Rect rect, const engine::Image& image) {
        engine::TextureHandle texture;
        engine::Rect uv{0, 0, 1, 1};
        if (const engine::Sprite* sprite = image.sprite.get()) {
            texture = sprite->texture;
            if (texture && texture->width > 0 && texture->height > 0) {
                const float w = static_cast<float>(texture->width);
                const float h = static_cast<float>(texture->height);
                uv = {sprite->rect.x / w, sprite->rect.y / h, sprite->rect.width / w, sprite->rect.height / h};
            }
        }
        note_drawn(node, rect);
        if (image.fill_amount() >= 1.0f) {
            emit_quad(node, rect, uv, image.color, texture);
            return;
        }
        for (const ConvexPolygon& piece :
             fill_shape(image.fill_method, image.fill_clockwise, image.fill_amount(), rect))
            emit(node, piece.data(), piece.size(), rect, uv, image.color, texture);
    }

    void draw_text(const engine::UiNode& node, engine::Rect rect, const engine::Text& label) {
        const std::string* shown = layout_.shown_text(label);
        if (!shown) shown = &label.text;
        if (shown->empty()) return;
        TextStyle style{label.font, label.font_style, static_cast<float>(label.font_size), label.line_spacing};
        const TextBox box{rect.width, rect.height, label.alignment, label.word_wrap};
        // Overlays rasterise at the pixels the canvas scale gives; world
        // canvases at one pixel per unit.
        const float raster_scale = canvas_.overlay ? canvas_.scale : 1.0f;
        // An overlay's label that is drawn is asked for as a label (its
        // picture once it holds still); the sizes a best fit only tries are
        // measured. World-space text keeps its glyph quads: seen at any size
        // and slant, thousands of small titles in a scene, a picture's wider
        // quads and spread-out texels cost the rasteriser more than the
        // triangles they save.
        const bool as_picture = canvas_.overlay;
        auto drawn = [&]() -> const TextLayout& {
            return as_picture ? text_.label(*shown, style, box, raster_scale)
                              : text_.layout(*shown, style, box, raster_scale);
        };
        const TextLayout* fitted = label.best_fit ? &text_.layout(*shown, style, box, raster_scale) : &drawn();
        if (label.best_fit) {
            // A hair of slack, so a text measured exactly at its box fits it.
            auto fits = [&](const TextLayout& l) {
                return l.size.x <= box.width + 0.5f && l.size.y <= box.height + 0.5f;
            };
            const float floor = static_cast<float>(std::max(1, std::min(label.min_font_size, label.font_size)));
            while (!fits(*fitted) && style.font_size - 1.0f >= floor) {
                style.font_size -= 1.0f;
                fitted = &text_.layout(*shown, style, box, raster_scale);
            }
            fitted = &drawn();
        }
        const TextLayout& layout = *fitted;
        // A label's picture is a quad a band of lines where its glyphs are
        // two triangles each, the same pixels for far less to set up.
        const bool picture = !layout.picture.empty();
        const engine::TextureHandle& texture = picture ? text_.label_texture() : text_.atlas_texture();
        for (const GlyphQuad& q : picture ? layout.picture : layout.quads) {
            emit_quad(node, {rect.x + q.rect.x, rect.y + q.rect.y, q.rect.width, q.rect.height}, q.uv, label.color,
                      texture);
        }
    }

    // The picture's rect, cut to its masks as its geometry is, as the list's
    // record of it: the part left, as a rect of the picture's own plane.
    void note_drawn(const engine::UiNode& node, engine::Rect r) {
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        Vec2 low{r.x, r.y};
        Vec2 high{r.x + r.width, r.y + r.height};
        if (node.clip) {
            polygon_.clear();
            for (Vec2 c : {low, Vec2{high.x, low.y}, high, Vec2{low.x, high.y}})
                polygon_.push_back({node.to_canvas.apply({c.x, c.y, 0}), {}});
            clip_polygon(polygon_, *node.clip);
            if (polygon_.size() < 3) return;
            // Back onto the picture's own axes: the cut points lie in its plane.
            const Vec3 x = node.to_canvas.x, y = node.to_canvas.y;
            const float xx = dot(x, x), xy = dot(x, y), yy = dot(y, y);
            const float det = xx * yy - xy * xy;
            if (!(std::abs(det) > 0.0f)) return;
            low = {1e30f, 1e30f};
            high = {-1e30f, -1e30f};
            for (const ClipPoint& p : polygon_) {
                const Vec3 d = p.position - node.to_canvas.origin;
                const float px = dot(x, d), py = dot(y, d);
                const Vec2 local{(yy * px - xy * py) / det, (xx * py - xy * px) / det};
                low = {std::min(low.x, local.x), std::min(low.y, local.y)};
                high = {std::max(high.x, local.x), std::max(high.y, local.y)};
            }
        }
        std::array<Vec3, 4> corners;
        const Vec2 local[4] = {low, {high.x, low.y}, high, {low.x, high.y}};
        for (int k = 0; k < 4; ++k) corners[k] = canvas_.to_output(node.to_canvas.apply({local[k].x, local[k].y, 0}));
        list_.drawn.push_back({engine::Weak<const engine::Object>(node.object.get()), corners});
    }

    void emit_quad(const engine::UiNode& node, engine::Rect r, engine::Rect uv, engine::Color color,
                   const engine::TextureHandle& texture) {
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        const Vec2 corners[4] = {
            {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
        emit(node, corners, 4, r, uv, color, texture);
    }

    // One convex piece of a widget: `frame` (local units) maps linearly onto
    // the texture rect `uv`.
    void emit(const engine::UiNode& node, const Vec2* points, std::size_t count, engine::Rect frame, engine::Rect uv,
              engine::Color color, const engine::TextureHandle& texture) {
        polygon_.clear();
        for (std::size_t k = 0; k < count; ++k) {
            const Vec2 p = points[k];
            const float s = frame.width != 0.0f ? (p.x - frame.x) / frame.width : 0.0f;
            const float t = frame.height != 0.0f ? (p.y - frame.y) / frame.height : 0.0f;
            polygon_.push_back({node.to_canvas.apply({p.x, p.y, 0}), {uv.x + s * uv.width, uv.y + t * uv.height}});
        }
        if (node.clip) clip_polygon(polygon_, *node.clip);
        if (polygon_.size() < 3) return;

        if (list_.commands.empty() || list_.commands.back().texture != texture)
            list_.commands.push_back({texture, static_cast<std::uint32_t>(list_.indices.size()), 0});
        const auto base = static_cast<std::uint32_t>(list_.vertices.size());
        for (const ClipPoint& p : polygon_) list_.vertices.push_back({canvas_.to_output(p.position), p.uv, color});
        for (std::uint32_t i = 1; i + 1 < polygon_.size(); ++i) {
            list_.indices.push_back(base);
            list_.indices.push_back(base + i);
            list_.indices.push_back(base + i + 1);
        }
        list_.commands.back().index_count =
            static_cast<std::uint32_t>(list_.indices.size()) - list_.commands.back().first_index;
    }

    TextEngine& text_;
    const engine::UiLayout& layout_;
    const engine::UiCanvasLayout& canvas_;
    UiDrawList& list_;
    std::vector<ClipPoint> polygon_;
};

}  // namespace

UiDrawList UiBuilder::build_canvas(const engine::Canvas& canvas, Vec2 screen_size) {
    engine::UiLayout layout;
    layout.run_canvas(canvas, screen_size);
    if (layout.canvases().empty()) {
        UiDrawList list;
        list.space = canvas.render_mode == engine::CanvasRenderMode::WorldSpace ? UiSpace::World : UiSpace::Screen;
        list.sorting_order = canvas.sorting_order;
        return list;
    }
    return build_one(layout, 0);
}

UiDrawList UiBuilder::build_one(const engine::UiLayout& layout, std::size_t canvas_index) {
    const engine::UiCanvasLayout& canvas = layout.canvases()[canvas_index];
    UiDrawList list;
    list.space = canvas.overlay ? UiSpace::Screen : UiSpace::World;
    list.sorting_order = canvas.sorting_order;
    SizeHint& hint = size_hints_[canvas.canvas.get()];
    list.vertices.reserve(hint.vertices);
    list.indices.reserve(hint.indices);
    CanvasDraw(text_, layout, canvas, list).run();
    hint = {list.vertices.size(), list.indices.size()};
    return list;
}

std::vector<UiDrawList> UiBuilder::build(engine::World& world, Vec2 screen_size) {
    world.lay_out_ui(screen_size);
    const engine::UiLayout& layout = world.ui_layout();
    std::vector<UiDrawList> lists;
    lists.reserve(layout.canvases().size());
    for (std::size_t i = 0; i < layout.canvases().size(); ++i) lists.push_back(build_one(layout, i));
    // Hints only for the canvases that still exist, pruned once gone ones
    // pile up (not each frame: a map of thousands of canvases made anew
    // each frame costs more than the hints save).
    if (size_hints_.size() > 2 * layout.canvases().size() + 16) {
        std::unordered_map<const engine::Canvas*, SizeHint> kept;
        for (const engine::UiCanvasLayout& canvas : layout.canvases())
            kept[canvas.canvas.get()] = size_hints_[canvas.canvas.get()];
        size_hints_ = std::move(kept);
    }
    text_.end_frame();
    return lists;
}

}  // namespace render
