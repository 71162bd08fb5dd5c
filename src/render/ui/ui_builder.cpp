/*
 * Builds each canvas's triangles in two walks over its object tree. The first sorts components
 * into parts and widgets and notes what toggles, sliders and input fields change on other objects;
 * the second goes from parent to child, works out each rect and mapping, and emits polygons cut to
 * the scroll masks. The first walk must finish before drawing starts, since a slider or toggle may
 * come later in the tree than the object it changes. Positions stay in canvas units until they are
 * written out as pixels or world units. Pointer targets are recorded in drawing order, and hit
 * testing reads them backwards.
 */
#include "render/ui/ui_builder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/collider.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "render/ui/ui_geometry.h"

namespace render {
namespace {

using engine::Vec2;
using engine::Vec3;

// Local-to-canvas mapping of one object: a point p goes to
// origin + x * p.x + y * p.y + z * p.z.
struct Affine {
    Vec3 x{1, 0, 0};
    Vec3 y{0, 1, 0};
    Vec3 z{0, 0, 1};
    Vec3 origin{};

    Vec3 apply(Vec3 p) const { return origin + x * p.x + y * p.y + z * p.z; }
    // Leaves the origin out, so an axis is turned and stretched but not moved.
    Vec3 apply_direction(Vec3 d) const { return x * d.x + y * d.y + z * d.z; }
    // This mapping after a child's local position, rotation and scale.
    Affine then(Vec3 position, engine::Quat rotation, Vec3 scale) const {
        // Each child axis is scaled, then rotated, then mapped by the parent, while the position
        // goes through the full mapping. On x alone, a parent with scale 2 and origin 10 and a
        // child at 3 with scale 0.5 give an axis of length 1 and an origin of 16.
        Affine out;
        out.x = apply_direction(rotation * Vec3{scale.x, 0, 0});
        out.y = apply_direction(rotation * Vec3{0, scale.y, 0});
        out.z = apply_direction(rotation * Vec3{0, 0, scale.z});
        out.origin = apply(position);
        return out;
    }
};

// What other widgets change about an object or a label while drawing.
struct Overrides {
    std::unordered_set<const engine::Object*> hidden;                   // graphics of toggles that are off
    std::unordered_map<const engine::Object*, float> slider_fill;       // fill rects: right anchor
    std::unordered_map<const engine::Object*, float> slider_handle;     // handle rects: both x anchors
    std::unordered_map<const engine::Text*, std::string> display_text;  // input field labels
};

// One object's components as the build needs them, sorted out once per
// build (each lookup by type is a dynamic cast).
struct Parts {
    const engine::RectTransform* rect = nullptr;
    const engine::ScrollRect* scroll = nullptr;  // the first enabled one
    // An index rather than a pointer, because widgets_ may reallocate while collect() is still
    // adding to it.
    std::uint32_t first_widget = 0;              // into CanvasBuild::widgets_
    std::uint32_t widget_count = 0;
    bool pointer_target = false;                 // carries an enabled collider
};

enum class WidgetKind { Image, RawImage, Text };

// The kind records which dynamic cast matched in collect(), and draw_widgets() relies on it for
// its static_cast, so the two must agree.
struct Widget {
    WidgetKind kind;
    const engine::Component* component;
};

// One object placed on the canvas. Its own units are measured from its pivot and exclude its own
// scale, which to_canvas carries. An empty clip means no mask applies.
struct Node {
    const engine::Object* object = nullptr;
    Affine to_canvas;
    Vec2 size;                   // the object's rect, in its own units
    Vec2 pivot{0.5f, 0.5f};
    std::optional<engine::Rect> clip;  // canvas space
};

class CanvasBuild {
public:
    // Fixes how canvas units become output: an overlay takes its scale and size from the screen, a
    // world canvas takes its size from its own rect and its placement from the root's transform,
    // with scale_ left at 1.
    CanvasBuild(TextEngine& text, const engine::Canvas& canvas, Vec2 screen_size, UiDrawList& list,
                std::vector<UiBuilder::PointerTarget>* targets)
        : text_(text), canvas_(canvas), list_(list), targets_(targets) {
        const engine::Object& root = canvas.object();
        const auto* rect = root.get_component<engine::RectTransform>();
        if (canvas.render_mode == engine::CanvasRenderMode::ScreenSpaceOverlay) {
            list.space = UiSpace::Screen;
            scale_ = canvas.overlay_scale(screen_size);
            root_size_ = canvas.overlay_size(screen_size);
        } else {
            list.space = UiSpace::World;
            root_size_ = rect ? rect->rect_size() : Vec2{};
            const engine::Transform& t = root.transform();
            const Vec3 s = t.lossy_scale();
            const engine::Quat q = t.rotation();
            world_.x = q * Vec3{s.x, 0, 0};
            world_.y = q * Vec3{0, s.y, 0};
            world_.z = q * Vec3{0, 0, s.z};
            world_.origin = t.position();
        }
        // Canvas space has its origin at the root's pivot, so to_output() needs this to reach the
        // lower-left corner of an overlay.
        root_pivot_ = rect ? rect->pivot : Vec2{0.5f, 0.5f};
        list.sorting_order = canvas.sorting_order;
    }

    void run() {
        collect(canvas_.object(), true);
        // collect() leaves no entry for an inactive root, and at() below would throw without this
        // check.
        if (!parts_.count(&canvas_.object())) return;
        // The root keeps the identity mapping and has no clip. Its placement is applied at the
        // very end, in to_output(), so masks can be compared in plain canvas units.
        Node root;
        root.object = &canvas_.object();
        root.size = root_size_;
        root.pivot = root_pivot_;
        visit(root, parts_.at(&canvas_.object()));
    }

private:
    // Sorts out the components of every object this canvas draws (active,
    // not under another canvas) and what toggles, sliders and input fields
    // change about other objects.
    void collect(const engine::Object& object, bool is_root) {
        // Returning before an entry is made in parts_ is what keeps the object and its whole
        // subtree out of visit().
        if (!object.active_self()) return;
        Parts parts;
        parts.first_widget = static_cast<std::uint32_t>(widgets_.size());
        for (int i = 0; i < object.component_count(); ++i) {
            const engine::Component* c = object.component(i);
            if (!c || c->destroying()) continue;
            // Looked at before the enabled check below, so the first RectTransform counts for
            // layout whatever its enabled state.
            if (const auto* rect = dynamic_cast<const engine::RectTransform*>(c)) {
                if (!parts.rect) parts.rect = rect;
                continue;
            }
            // An enabled nested canvas ends the walk here. A disabled one does not, so its objects
            // are drawn as part of this canvas.
            if (!is_root)
                if (const auto* nested = dynamic_cast<const engine::Canvas*>(c); nested && nested->enabled()) {
                    // Widgets listed before the Canvas component were already added and have to be
                    // taken back.
                    widgets_.resize(parts.first_widget);  // drawn as a list of its own
                    return;
                }
            if (!c->enabled()) continue;
            if (dynamic_cast<const engine::Collider*>(c)) {
                parts.pointer_target = true;
                continue;
            }
            if (dynamic_cast<const engine::Image*>(c)) {
                widgets_.push_back({WidgetKind::Image, c});
            } else if (dynamic_cast<const engine::RawImage*>(c)) {
                widgets_.push_back({WidgetKind::RawImage, c});
            } else if (dynamic_cast<const engine::Text*>(c)) {
                widgets_.push_back({WidgetKind::Text, c});
            } else if (const auto* scroll = dynamic_cast<const engine::ScrollRect*>(c)) {
                if (!parts.scroll) parts.scroll = scroll;
            } else if (const auto* toggle = dynamic_cast<const engine::Toggle*>(c)) {
                if (!toggle->is_on())
                    if (const engine::Object* graphic = toggle->graphic.get()) overrides_.hidden.insert(graphic);
            } else if (const auto* slider = dynamic_cast<const engine::Slider*>(c)) {
                // Keyed by the object being changed, not by the slider, so child_node() can look
                // it up directly. If two sliders share a rect, the one collected last wins.
                const float value = slider->normalized_value();
                if (const engine::Object* fill = slider->fill_rect.get()) overrides_.slider_fill[fill] = value;
                if (const engine::Object* handle = slider->handle_rect.get()) overrides_.slider_handle[handle] = value;
            } else if (const auto* field = dynamic_cast<const engine::InputField*>(c)) {
                if (const engine::Text* label = field->text_component.get())
                    overrides_.display_text[label] = field->display_text();
            }
        }
        // Counted before the children are collected, so that the object's widgets form one
        // unbroken run that excludes those of its descendants.
        parts.widget_count = static_cast<std::uint32_t>(widgets_.size()) - parts.first_widget;
        parts_.emplace(&object, parts);
        for (const engine::Object* child : object.children()) collect(*child, false);
    }

    // The child's place and rect inside its parent's node.
    Node child_node(const Node& parent, const engine::Object& child, const Parts& parts) const {
        Node node;
        node.object = &child;
        node.clip = parent.clip;
        const engine::Transform& t = child.transform();
        Vec3 position = t.local_position();
        if (const engine::RectTransform* rect = parts.rect) {
            Vec2 anchor_min = rect->anchor_min;
            Vec2 anchor_max = rect->anchor_max;
            // Moving only the right anchor stretches the fill. In a parent 200 wide, with a left
            // anchor of 0, no size delta and a value of 0.25, the fill is 50 wide.
            if (auto it = overrides_.slider_fill.find(&child); it != overrides_.slider_fill.end())
                anchor_max.x = it->second;
            // With both x anchors equal the parent's width drops out of the size, so the handle
            // keeps the width of its size_delta and only its position follows the value.
            if (auto it = overrides_.slider_handle.find(&child); it != overrides_.slider_handle.end())
                anchor_min.x = anchor_max.x = it->second;
            node.size = {parent.size.x * (anchor_max.x - anchor_min.x) + rect->size_delta.x,
                         parent.size.y * (anchor_max.y - anchor_min.y) + rect->size_delta.y};
            node.pivot = rect->pivot;
            // The point between the anchors that the object's own pivot is tied to, as a fraction
            // of the parent's rect.
            const Vec2 anchor{anchor_min.x + (anchor_max.x - anchor_min.x) * rect->pivot.x,
                              anchor_min.y + (anchor_max.y - anchor_min.y) * rect->pivot.y};
            // Turns that fraction into a distance from the parent's pivot. With a parent 200 wide
            // and pivot 0.5, an anchor at 0 gives -100, the parent's left edge.
            const Vec2 reference{(anchor.x - parent.pivot.x) * parent.size.x,
                                 (anchor.y - parent.pivot.y) * parent.size.y};
            const Vec2 anchored = rect->anchored_position();
            // The layout replaces the transform's x and y, which may belong to another screen
            // size; z is kept. An object without a RectTransform keeps its local position as it
            // is.
            position = {reference.x + anchored.x, reference.y + anchored.y, position.z};
        }
        // Added after the layout so that it shifts the content whatever its anchors are. The entry
        // exists by now because visit() stores it before it goes down to the children.
        if (auto it = scroll_offset_.find(&child); it != scroll_offset_.end()) position.y += it->second;
        node.to_canvas = parent.to_canvas.then(position, t.local_rotation(), t.local_scale());
        return node;
    }

    // Draws the object first and its children afterwards, each child starting from the parent's
    // mapping and clip. This order decides what lies on top and also the order of the pointer
    // targets.
    void visit(const Node& node, const Parts& parts) {
        const engine::Object& object = *node.object;
        const bool hidden = overrides_.hidden.count(&object) > 0;
        // Hiding stops the object's own widgets and pointer target, but its children are still
        // visited.
        if (!hidden) draw_widgets(node, parts);
        // targets_ is null when a single canvas is built on its own, and world canvases record
        // nothing because their rects are not in pixels.
        if (!hidden && parts.pointer_target && targets_ && list_.space == UiSpace::Screen) record_target(node);

        // A copy, so the mask reaches the children while the scroll object's own widgets keep the
        // outer clip.
        Node inner = node;
        if (const engine::ScrollRect* scroll = parts.scroll) {
            const engine::Rect mask = canvas_rect(node);
            // Nested masks narrow each other. When they do not overlap, the clip becomes an empty
            // rect rather than no clip, so the content stays hidden.
            inner.clip = inner.clip ? intersect(*inner.clip, mask) : mask;
            if (const engine::Object* content = scroll->content.get()) {
                const auto* content_rect = content->get_component<engine::RectTransform>();
                const float excess = content_rect ? content_rect->rect_height() - node.size.y : 0.0f;
                // std::clamp would pass NaN through and spoil every position below, so a value
                // that is not finite counts as 1, the top.
                const float position = std::isfinite(scroll->vertical_normalized_position)
                                           ? std::clamp(scroll->vertical_normalized_position, 0.0f, 1.0f)
                                           : 1.0f;
                // Content 500 high in a view 200 high has an excess of 300; at position 0.25 it
                // moves up by 0.75 x 300 = 225. Content shorter than the view does not move.
                scroll_offset_[content] = (1.0f - position) * std::max(excess, 0.0f);
            }
        }
        for (const engine::Object* child : object.children()) {
            auto it = parts_.find(child);
            if (it == parts_.end()) continue;  // inactive, or another canvas's
            visit(child_node(inner, *child, it->second), it->second);
        }
    }

    // The node's rect in its own coordinates (origin at the pivot).
    static engine::Rect local_rect(const Node& node) {
        // A 100 x 40 rect with pivot (0.5, 0) becomes x -50, y 0, with the same size.
        return {-node.pivot.x * node.size.x, -node.pivot.y * node.size.y, node.size.x, node.size.y};
    }

    // The bounds of the node's rect in canvas space.
    static engine::Rect canvas_rect(const Node& node) {
        const engine::Rect r = local_rect(node);
        // Starts inside out so that the first corner sets all four bounds. For a rotated node the
        // result is the upright box around it: a 100 x 100 rect turned by 45 degrees gives about
        // 141 x 141.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (Vec2 c : {Vec2{r.x, r.y}, Vec2{r.x + r.width, r.y}, Vec2{r.x, r.y + r.height},
                       Vec2{r.x + r.width, r.y + r.height}}) {
            const Vec3 p = node.to_canvas.apply({c.x, c.y, 0});
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // The node's drawn rect in screen pixels, as a pointer target.
    void record_target(const Node& node) {
        engine::Rect r = canvas_rect(node);
        if (node.clip) r = intersect(r, *node.clip);
        // Written as negated comparisons so that NaN sizes are dropped along with targets that are
        // clipped away.
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        // Two opposite corners are enough, because overlay output only shifts and scales and so
        // keeps the rect upright.
        const Vec3 low = to_output({r.x, r.y, 0});
        const Vec3 high = to_output({r.x + r.width, r.y + r.height, 0});
        // The weak handle lets hit_test() notice an object that was destroyed after the build.
        targets_->push_back({engine::Weak<const engine::Object>(node.object), {low.x, low.y, high.x - low.x, high.y - low.y}});
    }

    void draw_widgets(const Node& node, const Parts& parts) {
        const engine::Rect rect = local_rect(node);
        for (std::uint32_t i = 0; i < parts.widget_count; ++i) {
            const Widget& widget = widgets_[parts.first_widget + i];
            switch (widget.kind) {
                case WidgetKind::Image:
                    draw_image(node, rect, static_cast<const engine::Image&>(*widget.component));
                    break;
                case WidgetKind::RawImage: {
                    // A raw image shows its texture: without one (an icon or
                    // logo not loaded) there is nothing to show, not a blank block.
                    const auto& raw = static_cast<const engine::RawImage&>(*widget.component);
                    if (raw.texture) emit_quad(node, rect, {0, 0, 1, 1}, raw.color, raw.texture);
                    break;
                }
                case WidgetKind::Text:
                    draw_text(node, rect, static_cast<const engine::Text&>(*widget.component));
                    break;
            }
        }
    }

    void draw_image(const Node& node, engine::Rect rect, const engine::Image& image) {
        engine::TextureHandle texture;
        engine::Rect uv{0, 0, 1, 1};
        if (const engine::Sprite* sprite = image.sprite.get()) {
            texture = sprite->texture;
            // Sprite rects are in texture pixels: x 64 in a texture 256 wide gives u 0.25. A
            // texture without a size keeps the full 0 to 1 range, which avoids dividing by zero.
            if (texture && texture->width > 0 && texture->height > 0) {
                const float w = static_cast<float>(texture->width);
                const float h = static_cast<float>(texture->height);
                uv = {sprite->rect.x / w, sprite->rect.y / h, sprite->rect.width / w, sprite->rect.height / h};
            }
        }
        if (image.fill_amount() >= 1.0f) {
            emit_quad(node, rect, uv, image.color, texture);
            return;
        }
        // Each piece is passed with the whole rect as its frame, so a partial fill uncovers part
        // of the picture instead of squeezing all of it into the filled area.
        for (const ConvexPolygon& piece : fill_shape(image.fill_method, image.fill_clockwise, image.fill_amount(), rect))
            emit(node, piece.data(), piece.size(), rect, uv, image.color, texture);
    }

    void draw_text(const Node& node, engine::Rect rect, const engine::Text& label) {
        // Points at the label's own text or at the override, without a copy; overrides_ no longer
        // changes once drawing has begun.
        const std::string* shown = &label.text;
        if (auto it = overrides_.display_text.find(&label); it != overrides_.display_text.end()) shown = &it->second;
        if (shown->empty()) return;
        const TextStyle style{label.font, label.font_style, static_cast<float>(label.font_size), label.line_spacing};
        const TextBox box{rect.width, rect.height, label.alignment, label.word_wrap};
        // Overlays rasterise at the pixels the canvas scale gives; world
        // canvases at one pixel per unit.
        const TextLayout& layout = text_.layout(*shown, style, box, list_.space == UiSpace::Screen ? scale_ : 1.0f);
        const engine::TextureHandle& atlas = text_.atlas_texture();
        for (const GlyphQuad& q : layout.quads) {
            // Glyph rects are relative to the lower-left corner of the text box, so the rect's
            // corner is added to bring them into the node's units.
            emit_quad(node, {rect.x + q.rect.x, rect.y + q.rect.y, q.rect.width, q.rect.height}, q.uv, label.color,
                      atlas);
        }
    }

    void emit_quad(const Node& node, engine::Rect r, engine::Rect uv, engine::Color color,
                   const engine::TextureHandle& texture) {
        // Also drops quads whose size is negative or NaN.
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        const Vec2 corners[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
        emit(node, corners, 4, r, uv, color, texture);
    }

    // One convex piece of a widget: `frame` (local units) maps linearly onto
    // the texture rect `uv`.
    void emit(const Node& node, const Vec2* points, std::size_t count, engine::Rect frame, engine::Rect uv,
              engine::Color color, const engine::TextureHandle& texture) {
        // Scratch storage shared by all pieces, so it must be emptied before each one.
        polygon_.clear();
        for (std::size_t k = 0; k < count; ++k) {
            const Vec2 p = points[k];
            // A frame of zero width or height maps to the start of the uv rect instead of dividing
            // by zero. Otherwise a point a quarter of the way across, with uv.x 0.5 and uv.width
            // 0.5, gets u 0.625.
            const float s = frame.width != 0.0f ? (p.x - frame.x) / frame.width : 0.0f;
            const float t = frame.height != 0.0f ? (p.y - frame.y) / frame.height : 0.0f;
            polygon_.push_back({node.to_canvas.apply({p.x, p.y, 0}), {uv.x + s * uv.width, uv.y + t * uv.height}});
        }
        // Has to happen before to_output(), since the clip is in canvas space and the output is
        // not.
        if (node.clip) clip_polygon(polygon_, *node.clip);
        // Leaving here, before a command is opened, keeps commands without indices out of the
        // list.
        if (polygon_.size() < 3) return;

        // Joins only with the last command. Reusing an earlier one with the same texture would
        // change the drawing order: image, text, same image must stay three commands.
        if (list_.commands.empty() || list_.commands.back().texture != texture)
            list_.commands.push_back({texture, static_cast<std::uint32_t>(list_.indices.size()), 0});
        // Indices count from the start of the whole list, so the base is taken before this piece's
        // vertices are added.
        const auto base = static_cast<std::uint32_t>(list_.vertices.size());
        for (const ClipPoint& p : polygon_) list_.vertices.push_back({to_output(p.position), p.uv, color});
        // A fan from the first point, which works because the polygon is convex. Five points give
        // the triangles 0-1-2, 0-2-3 and 0-3-4.
        for (std::uint32_t i = 1; i + 1 < polygon_.size(); ++i) {
            list_.indices.push_back(base);
            list_.indices.push_back(base + i);
            list_.indices.push_back(base + i + 1);
        }
        // Recomputed from the command's start, so it covers earlier pieces joined into the same
        // command too.
        list_.commands.back().index_count = static_cast<std::uint32_t>(list_.indices.size()) -
                                            list_.commands.back().first_index;
    }

    Vec3 to_output(Vec3 p) const {
        if (list_.space == UiSpace::World) return world_.apply(p);
        // Moves the origin from the root's pivot to the lower-left corner, then scales to pixels.
        // With an 800 x 600 root, pivot 0.5 and scale 2, canvas point (0, 0) lands on pixel (800,
        // 600).
        return {(p.x + root_pivot_.x * root_size_.x) * scale_, (p.y + root_pivot_.y * root_size_.y) * scale_, 0.0f};
    }

    TextEngine& text_;
    const engine::Canvas& canvas_;
    UiDrawList& list_;
    std::vector<UiBuilder::PointerTarget>* targets_;
    // Pixels per canvas unit on an overlay.
    float scale_ = 1.0f;
    Vec2 root_size_;
    Vec2 root_pivot_{0.5f, 0.5f};
    Affine world_;
    Overrides overrides_;
    // Upward shift of scroll contents in their parent's units, filled in during visit().
    std::unordered_map<const engine::Object*, float> scroll_offset_;
    // Having an entry here means the object belongs to this canvas and is drawn by it.
    std::unordered_map<const engine::Object*, Parts> parts_;
    std::vector<Widget> widgets_;
    std::vector<ClipPoint> polygon_;
};

}  // namespace

UiDrawList UiBuilder::build_canvas(const engine::Canvas& canvas, Vec2 screen_size) {
    // Passing no target list leaves the targets of the last build() untouched, so hit_test() still
    // answers for that build.
    return build_one(canvas, screen_size, nullptr);
}

UiDrawList UiBuilder::build_one(const engine::Canvas& canvas, Vec2 screen_size, std::vector<PointerTarget>* targets) {
    UiDrawList list;
    // Set before the early return, so that even an empty list carries the right space and order.
    list.space = canvas.render_mode == engine::CanvasRenderMode::WorldSpace ? UiSpace::World : UiSpace::Screen;
    list.sorting_order = canvas.sorting_order;
    if (!canvas.is_active_and_enabled()) return list;
    // Creates a zero hint for a new canvas. The reference stays valid during the run because
    // nothing in it touches size_hints_.
    SizeHint& hint = size_hints_[&canvas];
    list.vertices.reserve(hint.vertices);
    list.indices.reserve(hint.indices);
    CanvasBuild(text_, canvas, screen_size, list, targets).run();
    hint = {list.vertices.size(), list.indices.size()};
    return list;
}

std::vector<UiDrawList> UiBuilder::build(engine::World& world, Vec2 screen_size) {
    std::vector<const engine::Canvas*> canvases;
    for (engine::Object* root : world.root_objects())
        for (const engine::Canvas* canvas : root->get_components_in_children<engine::Canvas>())
            if (canvas->is_active_and_enabled()) canvases.push_back(canvas);
    // Must be a stable sort, or canvases of equal order could swap places. The same order decides
    // which canvas's targets hit_test() finds first.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const engine::Canvas* a, const engine::Canvas* b) { return a->sorting_order < b->sorting_order; });
    std::vector<UiDrawList> lists;
    lists.reserve(canvases.size());
    // Cleared once for the whole pass, because each canvas appends its own targets.
    targets_.clear();
    for (const engine::Canvas* canvas : canvases) lists.push_back(build_one(*canvas, screen_size, &targets_));
    // Hints only for the canvases that still exist.
    std::unordered_map<const engine::Canvas*, SizeHint> kept;
    for (const engine::Canvas* canvas : canvases) kept[canvas] = size_hints_[canvas];
    size_hints_ = std::move(kept);
    // Comes after the last canvas, when every label of the frame has asked for its layout.
    text_.end_frame();
    return lists;
}

const engine::Object* UiBuilder::hit_test(Vec2 screen_position) const {
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        const engine::Rect& r = it->screen_rect;
        // The right and top edges are left out, so neighbouring targets do not both claim their
        // shared edge: x 100 with width 50 accepts 100 but not 150.
        if (screen_position.x < r.x || screen_position.x >= r.x + r.width || screen_position.y < r.y ||
            screen_position.y >= r.y + r.height)
            continue;
        // Checked again now: the build may be a frame old (a button switched
        // off since takes no more clicks).
        const engine::Object* object = it->object.get();
        // Goes on to the next target instead of giving up, so one lying underneath can take the
        // pointer.
        if (!object || object->destroying() || !object->active_in_hierarchy()) continue;
        const auto* collider = object->get_component<engine::Collider>();
        if (collider && collider->enabled()) return object;
    }
    return nullptr;
}

}  // namespace render
