#include "engine/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/object.h"
#include "engine/quat.h"
#include "engine/rect_transform.h"
#include "engine/transform.h"
#include "engine/widgets.h"

namespace engine {
namespace {

// Below this alpha a picture shows nothing a user could see, so it stops no pointer.
constexpr float kVisibleAlpha = 0.01f;

Rect overlap(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

bool holds(const Rect& r, float x, float y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }

// The bounds of a node's rect in canvas units.
Rect canvas_bounds(const UiNode& node) {
    const Rect r = node.local_rect();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 c :
         {Vec2{r.x, r.y}, Vec2{r.x + r.width, r.y}, Vec2{r.x, r.y + r.height}, Vec2{r.x + r.width, r.y + r.height}}) {
        const Vec3 p = node.to_canvas.apply({c.x, c.y, 0});
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool live(const Object* object) { return object && !object->destroying() && object->active_in_hierarchy(); }

bool takes_pointer(const Object& object) {
    for (const Collider* collider : object.get_components<Collider>())
        if (collider->enabled() && !collider->destroying()) return true;
    return false;
}

bool on_layer(const Object& object, std::uint32_t layer_mask) { return (layer_bit(object.layer()) & layer_mask) != 0; }

}  // namespace

UiAffine UiAffine::then(Vec3 position, Quat rotation, Vec3 scale) const {
    UiAffine out;
    out.x = apply_direction(rotation * Vec3{scale.x, 0, 0});
    out.y = apply_direction(rotation * Vec3{0, scale.y, 0});
    out.z = apply_direction(rotation * Vec3{0, 0, scale.z});
    out.origin = apply(position);
    return out;
}

Vec3 UiCanvasLayout::to_output(Vec3 p) const {
    if (!overlay) return world.apply(p);
    return {(p.x + root_pivot.x * root_size.x) * scale, (p.y + root_pivot.y * root_size.y) * scale, 0.0f};
}

// One canvas's pass: first what toggles, sliders and input fields change
// about other objects, then the rects top down.
class UiCanvasPass {
public:
    UiCanvasPass(int canvas_index, std::vector<UiNode>& nodes, std::vector<UiWidgetRef>& widgets,
                 std::unordered_map<const Object*, std::size_t>& index,
                 std::unordered_map<const Text*, std::string>& shown_text)
        : canvas_index_(canvas_index), nodes_(nodes), widgets_(widgets), index_(index), shown_text_(shown_text) {}

    void prepare(const Object& object, bool is_root) {
        if (!is_root && !object.active_self()) return;
        for (int i = 0; i < object.component_count(); ++i) {
            const Component* c = object.component(i);
            if (!c || c->destroying()) continue;
            if (!is_root)
                if (const auto* nested = dynamic_cast<const Canvas*>(c); nested && nested->enabled()) return;
            if (!c->enabled()) continue;
            if (const auto* toggle = dynamic_cast<const Toggle*>(c)) {
                if (!toggle->is_on())
                    if (const Object* graphic = toggle->graphic.get()) hidden_.push_back(graphic);
            } else if (const auto* slider = dynamic_cast<const Slider*>(c)) {
                // The slider drives its parts' anchors: the fill's right edge
                // and the handle's place follow the value.
                const float value = slider->normalized_value();
                if (Object* fill = slider->fill_rect.get())
                    if (auto* rect = fill->get_component<RectTransform>()) rect->anchor_max.x = value;
                if (Object* handle = slider->handle_rect.get())
                    if (auto* rect = handle->get_component<RectTransform>())
                        rect->anchor_min.x = rect->anchor_max.x = value;
            } else if (const auto* field = dynamic_cast<const InputField*>(c)) {
                if (const Text* label = field->text_component.get()) shown_text_[label] = field->display_text();
            }
        }
        for (const Object* child : object.children()) prepare(*child, false);
    }

    void root(Object& object, Vec2 size, Vec2 pivot) {
        UiNode node;
        node.object = Weak<Object>(&object);
        node.canvas = canvas_index_;
        node.size = size;
        node.pivot = pivot;
        visit(object, std::move(node));
    }

private:
    void visit(Object& object, UiNode node) {
        const ScrollRect* scroll = sort_components(object, node);
        const std::size_t at = nodes_.size();
        index_[&object] = at;
        nodes_.push_back(node);

        std::optional<Rect> inner_clip = node.clip;
        if (scroll) {
            const Rect mask = canvas_bounds(node);
            inner_clip = inner_clip ? overlap(*inner_clip, mask) : mask;
            if (const Object* content = scroll->content.get()) {
                const auto* content_rect = content->get_component<RectTransform>();
                const float excess = content_rect ? content_rect->rect_height() - node.size.y : 0.0f;
                const float position = std::isfinite(scroll->vertical_normalized_position)
                                           ? std::clamp(scroll->vertical_normalized_position, 0.0f, 1.0f)
                                           : 1.0f;
                scroll_shift_[content] = (1.0f - position) * std::max(excess, 0.0f);
            }
        }
        for (Object* child : object.children()) {
            if (!child->active_self() || nested_canvas(*child)) continue;
            visit(*child, child_node(*child, at, inner_clip));
        }
    }

    UiNode child_node(Object& child, std::size_t parent_index, const std::optional<Rect>& clip) {
        const UiNode& parent = nodes_[parent_index];
        UiNode node;
        node.object = Weak<Object>(&child);
        node.canvas = canvas_index_;
        node.parent = static_cast<int>(parent_index);
        node.clip = clip;
        Transform& t = child.transform();
        if (RectTransform* rect = child.get_component<RectTransform>()) {
            const auto shift = scroll_shift_.find(&child);
            rect->scroll_shift_ = {0.0f, shift != scroll_shift_.end() ? shift->second : 0.0f};
            node.size = {parent.size.x * (rect->anchor_max.x - rect->anchor_min.x) + rect->size_delta.x,
                         parent.size.y * (rect->anchor_max.y - rect->anchor_min.y) + rect->size_delta.y};
            node.pivot = rect->pivot;
            rect->place(rect->reference_in(parent.size, parent.pivot), node.size);
        }
        node.to_canvas = parent.to_canvas.then(t.local_position(), t.local_rotation(), t.local_scale());
        return node;
    }

    // The node's widgets, in component order, and whether it takes or stops
    // the pointer; returns its first enabled scroll rect.
    const ScrollRect* sort_components(const Object& object, UiNode& node) {
        const ScrollRect* scroll = nullptr;
        node.first_widget = static_cast<std::uint32_t>(widgets_.size());
        node.hidden = std::find(hidden_.begin(), hidden_.end(), &object) != hidden_.end();
        for (int i = 0; i < object.component_count(); ++i) {
            const Component* c = object.component(i);
            if (!c || c->destroying() || !c->enabled()) continue;
            if (dynamic_cast<const Collider*>(c)) {
                node.target = true;
            } else if (const auto* image = dynamic_cast<const Image*>(c)) {
                widgets_.push_back({UiWidgetKind::Image, c});
                node.blocks = node.blocks ||
                              (image->raycast_target && image->color.a > kVisibleAlpha && image->fill_amount() > 0.0f);
            } else if (const auto* raw = dynamic_cast<const RawImage*>(c)) {
                widgets_.push_back({UiWidgetKind::RawImage, c});
                node.blocks = node.blocks || (raw->raycast_target && raw->texture && raw->color.a > kVisibleAlpha);
            } else if (dynamic_cast<const Text*>(c)) {
                widgets_.push_back({UiWidgetKind::Text, c});
            } else if (const auto* rect = dynamic_cast<const ScrollRect*>(c)) {
                if (!scroll) scroll = rect;
            }
        }
        node.widget_count = static_cast<std::uint32_t>(widgets_.size()) - node.first_widget;
        if (node.hidden) node.target = node.blocks = false;
        return scroll;
    }

    static bool nested_canvas(const Object& object) {
        for (int i = 0; i < object.component_count(); ++i) {
            const Component* c = object.component(i);
            if (!c || c->destroying()) continue;
            if (const auto* canvas = dynamic_cast<const Canvas*>(c); canvas && canvas->enabled()) return true;
        }
        return false;
    }

    int canvas_index_;
    std::vector<UiNode>& nodes_;
    std::vector<UiWidgetRef>& widgets_;
    std::unordered_map<const Object*, std::size_t>& index_;
    std::unordered_map<const Text*, std::string>& shown_text_;
    std::vector<const Object*> hidden_;
    std::unordered_map<const Object*, float> scroll_shift_;
};

void UiLayout::run(const std::vector<Object*>& roots, Vec2 screen_size) {
    canvases_.clear();
    nodes_.clear();
    widgets_.clear();
    index_.clear();
    shown_text_.clear();
    screen_size_ = screen_size;
    std::vector<const Canvas*> found;
    for (Object* root : roots)
        for (const Canvas* canvas : root->get_components_in_children<Canvas>())
            if (canvas->is_active_and_enabled() && !canvas->destroying() && !canvas->object().destroying())
                found.push_back(canvas);
    std::stable_sort(found.begin(), found.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sorting_order < b->sorting_order; });
    for (const Canvas* canvas : found) lay_out_canvas(*canvas, static_cast<int>(canvases_.size()), screen_size);
}

void UiLayout::run_canvas(const Canvas& canvas, Vec2 screen_size) {
    canvases_.clear();
    nodes_.clear();
    widgets_.clear();
    index_.clear();
    shown_text_.clear();
    screen_size_ = screen_size;
    if (canvas.is_active_and_enabled()) lay_out_canvas(canvas, 0, screen_size);
}

void UiLayout::lay_out_canvas(const Canvas& canvas, int index, Vec2 screen_size) {
    // The pass places the canvas's objects: it owns their x, y.
    Object& root = const_cast<Object&>(canvas.object());
    RectTransform* root_rect = root.get_component<RectTransform>();
    UiCanvasLayout layout;
    layout.canvas = Weak<Canvas>(const_cast<Canvas*>(&canvas));
    layout.overlay = canvas.render_mode == CanvasRenderMode::ScreenSpaceOverlay;
    layout.sorting_order = canvas.sorting_order;
    if (layout.overlay) {
        layout.scale = canvas.overlay_scale(screen_size);
        layout.root_size = canvas.overlay_size(screen_size);
        // An overlay's rect is the screen: what reads it (a stretched child's
        // width) reads the screen.
        if (root_rect) root_rect->size_delta = root_rect->size_delta + (layout.root_size - root_rect->rect_size());
    } else {
        layout.root_size = root_rect ? root_rect->rect_size() : Vec2{};
        const Transform& t = root.transform();
        layout.world.x = t.transform_vector(Vec3::right());
        layout.world.y = t.transform_vector(Vec3::up());
        layout.world.z = t.transform_vector(Vec3::forward());
        layout.world.origin = t.position();
    }
    layout.root_pivot = root_rect ? root_rect->pivot : Vec2{0.5f, 0.5f};
    layout.first_node = nodes_.size();
    UiCanvasPass pass(index, nodes_, widgets_, index_, shown_text_);
    pass.prepare(root, true);
    pass.root(root, layout.root_size, layout.root_pivot);
    layout.node_count = nodes_.size() - layout.first_node;
    canvases_.push_back(layout);
}

const UiNode* UiLayout::node_of(const Object& object) const {
    auto it = index_.find(&object);
    return it == index_.end() ? nullptr : &nodes_[it->second];
}

const std::string* UiLayout::shown_text(const Text& label) const {
    auto it = shown_text_.find(&label);
    return it == shown_text_.end() ? nullptr : &it->second;
}

UiHit UiLayout::resolve(std::size_t node_index, Vec3 point, float distance) const {
    UiHit hit;
    hit.point = point;
    hit.distance = distance;
    // A picture is part of the control it lies in: the nearest one above it
    // takes the pointer; with none, the picture only stops it.
    for (int i = static_cast<int>(node_index); i >= 0; i = nodes_[static_cast<std::size_t>(i)].parent) {
        const UiNode& node = nodes_[static_cast<std::size_t>(i)];
        Object* object = node.object.get();
        if (node.target && live(object) && takes_pointer(*object)) {
            hit.target = object;
            break;
        }
    }
    return hit;
}

std::optional<UiHit> UiLayout::hit_screen(Vec2 pixel, std::uint32_t layer_mask) const {
    for (auto c = canvases_.rbegin(); c != canvases_.rend(); ++c) {
        if (!c->overlay || !(c->scale > 0.0f)) continue;
        const Vec2 at{pixel.x / c->scale - c->root_pivot.x * c->root_size.x,
                      pixel.y / c->scale - c->root_pivot.y * c->root_size.y};
        for (std::size_t k = c->node_count; k-- > 0;) {
            const std::size_t i = c->first_node + k;
            const UiNode& node = nodes_[i];
            const Object* object = node.object.get();
            if (!live(object) || !on_layer(*object, layer_mask)) continue;
            // Checked again now: a control switched off since the pass takes nothing.
            if (!node.blocks && !(node.target && takes_pointer(*object))) continue;
            if (node.clip && !holds(*node.clip, at.x, at.y)) continue;
            const UiAffine& m = node.to_canvas;
            const float det = m.x.x * m.y.y - m.x.y * m.y.x;
            if (std::abs(det) < 1e-12f) continue;
            const float dx = at.x - m.origin.x;
            const float dy = at.y - m.origin.y;
            const float u = (dx * m.y.y - dy * m.y.x) / det;
            const float v = (m.x.x * dy - m.x.y * dx) / det;
            if (!holds(node.local_rect(), u, v)) continue;
            return resolve(i, {pixel.x, pixel.y, 0.0f}, 0.0f);
        }
    }
    return std::nullopt;
}

std::optional<UiHit> UiLayout::hit_ray(const Ray& ray, float max_distance, std::uint32_t layer_mask) const {
    const Vec3 direction = ray.direction.normalized();
    if (direction == Vec3::zero() || !(max_distance >= 0.0f)) return std::nullopt;
    for (auto c = canvases_.rbegin(); c != canvases_.rend(); ++c) {
        if (c->overlay) continue;
        for (std::size_t k = c->node_count; k-- > 0;) {
            const std::size_t i = c->first_node + k;
            const UiNode& node = nodes_[i];
            const Object* object = node.object.get();
            if (!live(object) || !on_layer(*object, layer_mask)) continue;
            // Checked again now: a control switched off since the pass takes nothing.
            if (!node.blocks && !(node.target && takes_pointer(*object))) continue;
            // The node's rect plane in the world, and where the ray meets it.
            const Vec3 x = c->world.apply_direction(node.to_canvas.x);
            const Vec3 y = c->world.apply_direction(node.to_canvas.y);
            const Vec3 origin = c->world.apply(node.to_canvas.origin);
            const Vec3 normal = cross(x, y);
            const float facing = dot(direction, normal);
            if (std::abs(facing) <= 1e-12f * normal.magnitude()) continue;
            const float t = dot(origin - ray.origin, normal) / facing;
            if (!(t >= 0.0f) || t > max_distance) continue;
            const Vec3 offset = ray.origin + direction * t - origin;
            const float xx = dot(x, x), xy = dot(x, y), yy = dot(y, y);
            const float det = xx * yy - xy * xy;
            if (!(std::abs(det) > 0.0f)) continue;
            const float px = dot(x, offset), py = dot(y, offset);
            const float u = (yy * px - xy * py) / det;
            const float v = (xx * py - xy * px) / det;
            if (!holds(node.local_rect(), u, v)) continue;
            if (node.clip) {
                const Vec3 in_canvas = node.to_canvas.apply({u, v, 0.0f});
                if (!holds(*node.clip, in_canvas.x, in_canvas.y)) continue;
            }
            return resolve(i, ray.origin + direction * t, t);
        }
    }
    return std::nullopt;
}

}  // namespace engine
