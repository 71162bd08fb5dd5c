#include "engine/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
// How many nodes ahead a check over every node asks for their objects.
constexpr std::size_t kAhead = 8;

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

// The object's rect transform, found by role (the pass asks for it of every node).
RectTransform* rect_of(const Object& object) {
    if (!(object.ui_roles() & ui_role_bit(UiRole::RectTransform))) return nullptr;
    for (int i = 0; i < object.component_count(); ++i) {
        Component* c = object.component(i);
        if (c && !c->destroying() && c->ui_role() == UiRole::RectTransform) return static_cast<RectTransform*>(c);
    }
    return nullptr;
}

// An enabled canvas on the object, not being destroyed.
bool has_canvas(const Object& object) {
    if (!(object.ui_roles() & ui_role_bit(UiRole::Canvas))) return false;
    for (int i = 0; i < object.component_count(); ++i) {
        const Component* c = object.component(i);
        if (c && !c->destroying() && c->ui_role() == UiRole::Canvas && c->enabled()) return true;
    }
    return false;
}

// Every enabled canvas on an active object at or below `object`, in scene order.
void find_canvases(const Object& object, std::vector<const Canvas*>& found) {
    if (!object.active_self()) return;
    if (!object.destroying() && (object.ui_roles() & ui_role_bit(UiRole::Canvas)))
        for (int i = 0; i < object.component_count(); ++i) {
            const Component* c = object.component(i);
            if (c && !c->destroying() && c->ui_role() == UiRole::Canvas && c->enabled())
                found.push_back(static_cast<const Canvas*>(c));
        }
    for (const Object* child : object.children()) find_canvases(*child, found);
}

// The canvases under `roots` in the order they are laid out and drawn: by
// sorting order, scene order among equals.
std::vector<const Canvas*> canvases_in_order(const std::vector<Object*>& roots) {
    std::vector<const Canvas*> found;
    for (const Object* root : roots) find_canvases(*root, found);
    std::stable_sort(found.begin(), found.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sorting_order < b->sorting_order; });
    return found;
}

bool live(const Object* object) { return object && !object->destroying() && object->active_in_hierarchy(); }

bool takes_pointer(const Object& object) {
    if (!(object.ui_roles() & ui_role_bit(UiRole::Collider))) return false;
    for (int i = 0; i < object.component_count(); ++i) {
        const Component* c = object.component(i);
        if (c && c->ui_role() == UiRole::Collider && c->enabled() && !c->destroying()) return true;
    }
    return false;
}

bool on_layer(const Object& object, std::uint32_t layer_mask) { return (layer_bit(object.layer()) & layer_mask) != 0; }

// Whether a node under the pointer takes or stops it now: its object is
// there, active and on the layers asked, and it blocks or (checked again
// now: a control switched off since the pass takes nothing) takes pointers.
bool pointer_meets(const UiNode& node, std::uint32_t layer_mask) {
    const Object* object = node.object.get();
    if (!live(object) || !on_layer(*object, layer_mask)) return false;
    return node.blocks || (node.target && takes_pointer(*object));
}

}  // namespace

UiAffine UiAffine::then(Vec3 position, Quat rotation, Vec3 scale) const {
    UiAffine out;
    if (rotation == Quat::identity()) {
        // Most UI is not turned: no rotation of the three axes.
        out.x = x * scale.x;
        out.y = y * scale.y;
        out.z = z * scale.z;
        out.origin = apply(position);
        return out;
    }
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

// Whether a picture stops the pointer where it is drawn.
static bool widget_blocks(const UiWidgetRef& widget) {
    switch (widget.kind) {
        case UiWidgetKind::Image: {
            const auto& image = static_cast<const Image&>(*widget.component);
            return image.raycast_target && image.color.a > kVisibleAlpha && image.fill_amount() > 0.0f;
        }
        case UiWidgetKind::RawImage: {
            const auto& raw = static_cast<const RawImage&>(*widget.component);
            return raw.raycast_target && raw.texture && raw.color.a > kVisibleAlpha;
        }
        case UiWidgetKind::Text: return false;
    }
    return false;
}

// One canvas's pass: first what toggles, sliders and input fields change
// about other objects, then the rects top down.
class UiCanvasPass {
public:
    UiCanvasPass(int canvas_index, UiLayout& layout) : canvas_index_(canvas_index), layout_(layout) {}

    void prepare(const Object& object, bool is_root) { prepare(object, is_root, old_root(object)); }

    // The root's node of the last pass, or -1.
    long old_root(const Object& root) const {
        if (previous_ && previous_->count > 0 && previous_->nodes[previous_->first].object.get() == &root)
            return static_cast<long>(previous_->first);
        return -1;
    }

private:
    void prepare(const Object& object, bool is_root, long old) {
        if (!is_root && !object.active_self()) return;
        // A subtree as the last pass left it holds nothing to read: its
        // canvas read nothing then, and nothing in it was added or switched.
        if (!is_root && previous_ && old >= 0 && previous_->clean[static_cast<std::size_t>(old)]) return;
        constexpr std::uint32_t kRead = ui_role_bit(UiRole::Canvas) | ui_role_bit(UiRole::Toggle) |
                                        ui_role_bit(UiRole::Slider) | ui_role_bit(UiRole::InputField);
        if ((object.ui_roles() & kRead) && !read_states(object, is_root)) return;
        std::size_t cursor = static_cast<std::size_t>(old + 1);
        for (const Object* child : object.children()) {
            if (!child->active_self()) continue;
            prepare(*child, false, previous_ && old >= 0 ? find_old_child(old, cursor, *child) : -1);
        }
    }

    // What the object's toggles, sliders and fields change; false at a
    // nested canvas (its own pass reads it).
    bool read_states(const Object& object, bool is_root) {
        for (int i = 0; i < object.component_count(); ++i) {
            const Component* c = object.component(i);
            if (!c || c->destroying()) continue;
            const UiRole role = c->ui_role();
            if (!is_root && role == UiRole::Canvas && c->enabled()) return false;
            if (!c->enabled()) continue;
            if (role == UiRole::Toggle) {
                const auto* toggle = static_cast<const Toggle*>(c);
                const Object* graphic = toggle->graphic.get();
                read(UiLayout::StateRead::Kind::Toggle, c, toggle->is_on() ? 1.0f : 0.0f, graphic);
                if (!toggle->is_on() && graphic) hidden_.push_back(graphic);
            } else if (role == UiRole::Slider) {
                const auto* slider = static_cast<const Slider*>(c);
                // The slider drives its parts' anchors: the fill's right edge
                // and the handle's place follow the value.
                const float value = slider->normalized_value();
                Object* fill = slider->fill_rect.get();
                Object* handle = slider->handle_rect.get();
                read(UiLayout::StateRead::Kind::Slider, c, value, fill, handle);
                if (fill)
                    if (auto* rect = rect_of(*fill)) rect->anchor_max.x = value;
                if (handle)
                    if (auto* rect = rect_of(*handle))
                        rect->anchor_min.x = rect->anchor_max.x = value;
            } else if (role == UiRole::InputField) {
                const auto* field = static_cast<const InputField*>(c);
                if (const Text* label = field->text_component.get()) {
                    std::string shown = field->display_text();
                    layout_.shown_text_[label] = shown;
                    read(UiLayout::StateRead::Kind::Field, c, 0.0f, label).text = std::move(shown);
                } else {
                    read(UiLayout::StateRead::Kind::Field, c, 0.0f, nullptr);
                }
            }
        }
        return true;
    }

public:
    // Nodes of this canvas's last pass to take over where nothing changed.
    void reuse(const UiLayout::Previous* previous) { previous_ = previous; }

    void root(Object& object, Vec2 size, Vec2 pivot) {
        UiNode node;
        node.object = Weak<Object>(&object);
        node.canvas = canvas_index_;
        node.size = size;
        node.pivot = pivot;
        // What toggles, sliders and fields change lies anywhere in the
        // canvas: with any of them, everything is laid out.
        if (layout_.reads_.size() > first_read_) previous_ = nullptr;
        visit(object, std::move(node), old_root(object));
    }

    void set_first_read(std::size_t first) { first_read_ = first; }

    // A pass over `object`'s subtree alone, under node `parent` of the
    // layout: its nodes are appended at the end of the layout's.
    void subtree(Object& object, std::size_t parent) {
        prepare(object, false, -1);
        visit(object, child_node(object, parent, layout_.nodes_[parent].clip), -1);
    }

private:
    UiLayout::StateRead& read(UiLayout::StateRead::Kind kind, const Component* component, float value,
                              const void* first, const void* second = nullptr) {
        UiLayout::StateRead& r = layout_.reads_.emplace_back();
        r.kind = kind;
        r.component = component;
        r.value = value;
        r.first = first;
        r.second = second;
        return r;
    }

    void visit(Object& object, UiNode node, long old) {
        const ScrollRect* scroll = sort_components(object, node);
        std::vector<UiNode>& nodes = layout_.nodes_;
        const std::size_t at = nodes.size();
        nodes.push_back(std::move(node));
        layout_.inputs_.push_back(inputs_of(object));

        std::optional<Rect> inner_clip = nodes[at].clip;
        if (scroll) {
            const Rect mask = canvas_bounds(nodes[at]);
            inner_clip = inner_clip ? overlap(*inner_clip, mask) : mask;
            const Object* content = scroll->content.get();
            read(UiLayout::StateRead::Kind::Scroll, scroll, scroll->vertical_normalized_position, content);
            if (content) {
                const auto* content_rect = rect_of(*content);
                const float excess = content_rect ? content_rect->rect_height() - nodes[at].size.y : 0.0f;
                const float position = std::isfinite(scroll->vertical_normalized_position)
                                           ? std::clamp(scroll->vertical_normalized_position, 0.0f, 1.0f)
                                           : 1.0f;
                scroll_shift_.emplace_back(content, (1.0f - position) * std::max(excess, 0.0f));
            }
        }
        // A scroll view shifts its content wherever it lies below it: the
        // rest of the canvas is laid out anew.
        if (scroll) previous_ = nullptr;
        // A child whose subtree is as the last pass left it, under a node
        // of the same rect and mapping, gets the same nodes again.
        const bool same_frame =
            previous_ && old >= 0 && same_place(nodes[at], previous_->nodes[static_cast<std::size_t>(old)]);
        std::size_t cursor = static_cast<std::size_t>(old + 1);
        for (Object* child : object.children()) {
            if (!child->active_self() || nested_canvas(*child)) continue;
            const long old_child = previous_ && old >= 0 ? find_old_child(old, cursor, *child) : -1;
            if (same_frame && old_child >= 0 && previous_->clean[static_cast<std::size_t>(old_child)]) {
                take_over(static_cast<std::size_t>(old_child), at);
                continue;
            }
            visit(*child, child_node(*child, at, inner_clip), old_child);
        }
    }

    static bool same_place(const UiNode& a, const UiNode& b) {
        return a.size == b.size && a.pivot == b.pivot && a.to_canvas.x == b.to_canvas.x &&
               a.to_canvas.y == b.to_canvas.y && a.to_canvas.z == b.to_canvas.z &&
               a.to_canvas.origin == b.to_canvas.origin && a.clip.has_value() == b.clip.has_value() &&
               (!a.clip || (a.clip->x == b.clip->x && a.clip->y == b.clip->y && a.clip->width == b.clip->width &&
                            a.clip->height == b.clip->height));
    }

    // The last pass's node of `child` among the children of old node
    // `parent`, looked for from `cursor` on (children keep their order, so
    // it is nearly always the next one); -1 when it had none.
    long find_old_child(long parent, std::size_t& cursor, const Object& child) const {
        const UiLayout::Previous& p = *previous_;
        std::size_t at = cursor;
        for (int tries = 0; tries < 4 && at < p.first + p.count; ++tries) {
            const UiNode& node = p.nodes[at];
            if (node.parent != parent) break;
            if (node.object.get() == &child) {
                cursor = p.last[at] + 1;
                return static_cast<long>(at);
            }
            at = p.last[at] + 1;
        }
        return -1;
    }

    // Appends the last pass's nodes of the subtree at `old`, under node `parent`.
    void take_over(std::size_t old, std::size_t parent) {
        const UiLayout::Previous& p = *previous_;
        std::vector<UiNode>& nodes = layout_.nodes_;
        std::vector<UiWidgetRef>& widgets = layout_.widgets_;
        const std::size_t start = nodes.size();
        for (std::size_t k = old; k <= p.last[old]; ++k) {
            UiNode node = std::move(p.nodes[k]);
            node.canvas = canvas_index_;
            node.parent = k == old ? static_cast<int>(parent)
                                   : static_cast<int>(start + (static_cast<std::size_t>(node.parent) - old));
            const std::uint32_t first = node.first_widget;
            node.first_widget = static_cast<std::uint32_t>(widgets.size());
            widgets.insert(widgets.end(), p.widgets.begin() + first, p.widgets.begin() + first + node.widget_count);
            const UiLayout::NodeInputs& in = p.inputs[k];
            fit_boxes(in, node);
            nodes.push_back(std::move(node));
            layout_.inputs_.push_back(in);
        }
    }

public:
    // A kept node's box colliders fitted to its rect again, as placing it does.
    // `in` is the node's inputs, taken while nothing the object holds has
    // been switched or taken since (so its rect is still there).
    static void fit_boxes(const UiLayout::NodeInputs& in, const UiNode& node) {
        if (!in.rect || in.boxes == 0) return;
        if (in.boxes == 1)
            in.rect->fit_box(*in.box, node.size);
        else
            in.rect->fit_boxes(node.size);
    }

private:

    static UiLayout::NodeInputs inputs_of(const Object& object) {
        UiLayout::NodeInputs in;
        in.object = const_cast<Object*>(&object);
        const Transform& t = object.transform();
        in.position = t.local_position();
        in.rotation = t.local_rotation();
        in.scale = t.local_scale();
        if (object.ui_roles() & ui_role_bit(UiRole::Collider))
            for (int i = 0; i < object.component_count(); ++i) {
                Component* c = object.component(i);
                if (!c || c->destroying() || c->ui_role() != UiRole::Collider) continue;
                if (auto* box = dynamic_cast<BoxCollider*>(c)) {
                    if (!in.box) in.box = box;
                    in.boxes = static_cast<std::uint8_t>(std::min(in.boxes + 1, 2));
                }
            }
        if (auto* rect = rect_of(object)) {
            in.rect = rect;
            in.anchor_min = rect->anchor_min;
            in.anchor_max = rect->anchor_max;
            in.pivot = rect->pivot;
            in.size_delta = rect->size_delta;
        }
        return in;
    }

    UiNode child_node(Object& child, std::size_t parent_index, const std::optional<Rect>& clip) {
        const UiNode& parent = layout_.nodes_[parent_index];
        UiNode node;
        node.object = Weak<Object>(&child);
        node.canvas = canvas_index_;
        node.parent = static_cast<int>(parent_index);
        node.clip = clip;
        Transform& t = child.transform();
        if (RectTransform* rect = rect_of(child)) {
            float shift = 0.0f;
            for (const auto& [content, amount] : scroll_shift_)
                if (content == &child) shift = amount;
            rect->scroll_shift_ = {0.0f, shift};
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
        std::vector<UiWidgetRef>& widgets = layout_.widgets_;
        const ScrollRect* scroll = nullptr;
        node.first_widget = static_cast<std::uint32_t>(widgets.size());
        node.hidden = !hidden_.empty() && std::find(hidden_.begin(), hidden_.end(), &object) != hidden_.end();
        constexpr std::uint32_t kSorted = ui_role_bit(UiRole::Collider) | ui_role_bit(UiRole::Image) |
                                          ui_role_bit(UiRole::RawImage) | ui_role_bit(UiRole::Text) |
                                          ui_role_bit(UiRole::ScrollRect);
        for (int i = 0; (object.ui_roles() & kSorted) && i < object.component_count(); ++i) {
            const Component* c = object.component(i);
            if (!c || c->destroying() || !c->enabled()) continue;
            switch (c->ui_role()) {
                case UiRole::Collider: node.target = true; break;
                case UiRole::Image:
                    widgets.push_back({UiWidgetKind::Image, c});
                    node.blocks = node.blocks || widget_blocks(widgets.back());
                    break;
                case UiRole::RawImage:
                    widgets.push_back({UiWidgetKind::RawImage, c});
                    node.blocks = node.blocks || widget_blocks(widgets.back());
                    break;
                case UiRole::Text: widgets.push_back({UiWidgetKind::Text, c}); break;
                case UiRole::ScrollRect:
                    if (!scroll) scroll = static_cast<const ScrollRect*>(c);
                    break;
                default: break;
            }
        }
        node.widget_count = static_cast<std::uint32_t>(widgets.size()) - node.first_widget;
        if (node.hidden) node.target = node.blocks = false;
        return scroll;
    }

    static bool nested_canvas(const Object& object) { return has_canvas(object); }

    int canvas_index_;
    UiLayout& layout_;
    const UiLayout::Previous* previous_ = nullptr;
    std::size_t first_read_ = 0;
    std::vector<const Object*> hidden_;
    // A scroll view's content and its shift (a canvas has few).
    std::vector<std::pair<const Object*, float>> scroll_shift_;
};

void UiLayout::clear() {
    canvases_.clear();
    nodes_.clear();
    inputs_.clear();
    widgets_.clear();
    reads_.clear();
    shown_text_.clear();
    laid_out_count_ = 0;
}

void UiLayout::run(const std::vector<Object*>& roots, Vec2 screen_size, std::uint64_t revision) {
    clear();
    screen_size_ = screen_size;
    revision_ = revision;
    laid_out_ = true;
    const std::vector<const Canvas*> found = canvases_in_order(roots);
    for (const Canvas* canvas : found) lay_out_canvas(*canvas, static_cast<int>(canvases_.size()), screen_size);
}

void UiLayout::run_canvas(const Canvas& canvas, Vec2 screen_size) {
    clear();
    screen_size_ = screen_size;
    // A lone canvas's pass is no frame's layout: the next refresh starts over.
    laid_out_ = false;
    if (canvas.is_active_and_enabled()) lay_out_canvas(canvas, 0, screen_size);
}

namespace {

// The world map of a world canvas's root, as the pass computes it.
UiAffine world_map(const Object& root) {
    const Transform& t = root.transform();
    UiAffine world;
    world.x = t.transform_vector(Vec3::right());
    world.y = t.transform_vector(Vec3::up());
    world.z = t.transform_vector(Vec3::forward());
    world.origin = t.position();
    return world;
}

bool same(const UiAffine& a, const UiAffine& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.origin == b.origin;
}

}  // namespace

UiLayout::Freshness UiLayout::freshness(std::size_t canvas_index) const {
    const UiCanvasLayout& layout = canvases_[canvas_index];
    const Canvas* canvas = layout.canvas.get();
    if (!canvas) return Freshness::Reorder;
    if (canvas->sorting_order != layout.sorting_order ||
        (canvas->render_mode == CanvasRenderMode::ScreenSpaceOverlay) != layout.overlay)
        return Freshness::Reorder;
    const Object& root = canvas->object();
    if (layout.overlay) {
        if (canvas->overlay_scale(screen_size_) != layout.scale || canvas->overlay_size(screen_size_) != layout.root_size)
            return Freshness::Stale;
    } else {
        const auto* root_rect = rect_of(root);
        if ((root_rect ? root_rect->rect_size() : Vec2{}) != layout.root_size) return Freshness::Stale;
        if (!same(world_map(root), layout.world)) return Freshness::Stale;
    }
    for (std::size_t i = layout.first_node; i < layout.first_node + layout.node_count; ++i) {
        const UiNode& node = nodes_[i];
        const Object* object = node.object.get();
        if (!object) return Freshness::Reorder;
        const NodeInputs& in = inputs_[i];
        const Transform& t = object->transform();
        if (t.local_position() != in.position || t.local_rotation() != in.rotation || t.local_scale() != in.scale)
            return Freshness::Stale;
        if (in.rect) {
            // Nothing was added, switched or taken since (the revision is
            // the same), so the rect is the one the pass read.
            const RectTransform* rect = in.rect;
            if (rect->anchor_min != in.anchor_min || rect->anchor_max != in.anchor_max ||
                rect->pivot != in.pivot || rect->size_delta != in.size_delta)
                return Freshness::Stale;
        }
        if (!node.hidden) {
            bool blocks = false;
            for (std::uint32_t w = node.first_widget; w < node.first_widget + node.widget_count; ++w)
                blocks = blocks || widget_blocks(widgets_[w]);
            if (blocks != node.blocks) return Freshness::Stale;
        }
    }
    for (std::size_t r = layout.first_read; r < layout.first_read + layout.read_count; ++r) {
        const StateRead& read = reads_[r];
        switch (read.kind) {
            case StateRead::Kind::Toggle: {
                const auto& toggle = static_cast<const Toggle&>(*read.component);
                if ((toggle.is_on() ? 1.0f : 0.0f) != read.value || toggle.graphic.get() != read.first)
                    return Freshness::Stale;
                break;
            }
            case StateRead::Kind::Slider: {
                const auto& slider = static_cast<const Slider&>(*read.component);
                if (slider.normalized_value() != read.value || slider.fill_rect.get() != read.first ||
                    slider.handle_rect.get() != read.second)
                    return Freshness::Stale;
                break;
            }
            case StateRead::Kind::Field: {
                const auto& field = static_cast<const InputField&>(*read.component);
                const Text* label = field.text_component.get();
                if (label != read.first || (label && field.display_text() != read.text)) return Freshness::Stale;
                break;
            }
            case StateRead::Kind::Scroll: {
                const auto& scroll = static_cast<const ScrollRect&>(*read.component);
                // Bitwise: a position that is not a number is the same one again.
                if (std::memcmp(&scroll.vertical_normalized_position, &read.value, sizeof(float)) != 0 ||
                    scroll.content.get() != read.first)
                    return Freshness::Stale;
                break;
            }
        }
    }
    return Freshness::Current;
}

void UiLayout::judge(Previous& p, std::uint64_t revision) const {
    if (p.last.size() != p.nodes.size()) {
        p.last.resize(p.nodes.size());
        p.clean.resize(p.nodes.size());
    }
    const std::size_t end = p.first + p.count;
    for (std::size_t i = p.first; i < end; ++i) {
        p.last[i] = i;
        const UiNode& node = p.nodes[i];
        const Object* object = node.object.get();
        // Nothing it holds or shows was switched, added or taken since.
        bool clean = object && !object->destroying() && object->ui_stamp() <= revision && !node.hidden;
        if (clean) {
            const NodeInputs& in = p.inputs[i];
            const Transform& t = object->transform();
            clean = t.local_position() == in.position && t.local_rotation() == in.rotation &&
                    t.local_scale() == in.scale;
            if (clean && in.rect) {
                // The object's components are as they were (its stamp says).
                const RectTransform* rect = in.rect;
                clean = rect->anchor_min == in.anchor_min && rect->anchor_max == in.anchor_max &&
                        rect->pivot == in.pivot && rect->size_delta == in.size_delta;
            }
        }
        if (clean) {
            bool blocks = false;
            for (std::uint32_t w = node.first_widget; w < node.first_widget + node.widget_count; ++w)
                blocks = blocks || widget_blocks(p.widgets[w]);
            clean = blocks == node.blocks;
        }
        p.clean[i] = clean ? 1 : 0;
    }
    // Children follow their parent: from the end, each node hands its
    // subtree's end and state up.
    for (std::size_t i = end; i-- > p.first + 1;) {
        const auto parent = static_cast<std::size_t>(p.nodes[i].parent);
        if (parent < p.first || parent >= i) continue;
        p.last[parent] = std::max(p.last[parent], p.last[i]);
        if (!p.clean[i]) p.clean[parent] = 0;
    }
}

void UiLayout::rebuild(const std::vector<Object*>& roots, Vec2 screen_size, std::uint64_t revision) {
    const std::vector<UiCanvasLayout> old_canvases = std::move(canvases_);
    std::vector<UiNode> old_nodes = std::move(nodes_);
    const std::vector<NodeInputs> old_inputs = std::move(inputs_);
    const std::vector<UiWidgetRef> old_widgets = std::move(widgets_);
    const std::uint64_t old_revision = revision_;
    clear();
    screen_size_ = screen_size;
    revision_ = revision;
    laid_out_ = true;
    const std::vector<const Canvas*> found = canvases_in_order(roots);
    std::unordered_map<const Canvas*, std::size_t> old_index;
    for (std::size_t i = 0; i < old_canvases.size(); ++i)
        if (const Canvas* c = old_canvases[i].canvas.get()) old_index.emplace(c, i);
    Previous previous{old_nodes, old_inputs, old_widgets, 0, 0, {}, {}};
    for (const Canvas* canvas : found) {
        const auto it = old_index.find(canvas);
        const UiCanvasLayout* old = it == old_index.end() ? nullptr : &old_canvases[it->second];
        // A canvas whose toggles, sliders, fields or scroll views were read
        // is laid out whole.
        if (!old || old->read_count > 0 || old->overlay != (canvas->render_mode == CanvasRenderMode::ScreenSpaceOverlay)) {
            lay_out_canvas(*canvas, static_cast<int>(canvases_.size()), screen_size);
            continue;
        }
        previous.first = old->first_node;
        previous.count = old->node_count;
        judge(previous, old_revision);
        lay_out_canvas(*canvas, static_cast<int>(canvases_.size()), screen_size, &previous);
    }
}

void UiLayout::refresh(const std::vector<Object*>& roots, Vec2 screen_size, std::uint64_t revision,
                       UiChanges changes) {
    if (!laid_out_ || screen_size != screen_size_) {
        run(roots, screen_size, revision);
        return;
    }
    if (patch(roots, revision, changes)) return;
    if (revision != revision_) {
        rebuild(roots, screen_size, revision);
        return;
    }
    std::vector<Freshness> states(canvases_.size());
    bool any_stale = false;
    for (std::size_t i = 0; i < canvases_.size(); ++i) {
        states[i] = freshness(i);
        if (states[i] == Freshness::Reorder) {
            rebuild(roots, screen_size, revision);
            return;
        }
        any_stale = any_stale || states[i] == Freshness::Stale;
    }
    laid_out_count_ = 0;
    if (!any_stale) {
        // As a pass would, the boxes fit their rects again (a box resized
        // by hand since is fitted back).
        for (const UiNode& node : nodes_)
            if (node.object.get()) UiCanvasPass::fit_boxes(inputs_[static_cast<std::size_t>(&node - nodes_.data())], node);
        return;
    }

    // Lay the stale canvases out again in their places, taking over what
    // did not change; the others keep their nodes, moved along to where
    // they now start.
    const std::vector<UiCanvasLayout> old_canvases = std::move(canvases_);
    std::vector<UiNode> old_nodes = std::move(nodes_);
    const std::vector<NodeInputs> old_inputs = std::move(inputs_);
    const std::vector<UiWidgetRef> old_widgets = std::move(widgets_);
    std::vector<StateRead> old_reads = std::move(reads_);
    clear();
    nodes_.reserve(old_nodes.size());
    inputs_.reserve(old_inputs.size());
    widgets_.reserve(old_widgets.size());
    Previous previous{old_nodes, old_inputs, old_widgets, 0, 0, {}, {}};
    for (std::size_t i = 0; i < old_canvases.size(); ++i) {
        const UiCanvasLayout& old = old_canvases[i];
        if (states[i] == Freshness::Stale) {
            if (old.read_count > 0) {
                lay_out_canvas(*old.canvas.get(), static_cast<int>(i), screen_size);
            } else {
                previous.first = old.first_node;
                previous.count = old.node_count;
                judge(previous, revision_);
                lay_out_canvas(*old.canvas.get(), static_cast<int>(i), screen_size, &previous);
            }
            continue;
        }
        UiCanvasLayout kept = old;
        kept.first_node = nodes_.size();
        kept.first_read = reads_.size();
        const auto node_shift = static_cast<long>(kept.first_node) - static_cast<long>(old.first_node);
        for (std::size_t k = old.first_node; k < old.first_node + old.node_count; ++k) {
            // Moved: `previous` reads only the stale canvases' nodes.
            UiNode node = std::move(old_nodes[k]);
            if (node.parent >= 0) node.parent = static_cast<int>(node.parent + node_shift);
            const std::uint32_t first = node.first_widget;
            node.first_widget = static_cast<std::uint32_t>(widgets_.size());
            widgets_.insert(widgets_.end(), old_widgets.begin() + first,
                            old_widgets.begin() + first + node.widget_count);
            if (node.object.get()) UiCanvasPass::fit_boxes(old_inputs[k], node);
            nodes_.push_back(std::move(node));
            inputs_.push_back(old_inputs[k]);
        }
        for (std::size_t r = old.first_read; r < old.first_read + old.read_count; ++r) {
            StateRead& read = reads_.emplace_back(std::move(old_reads[r]));
            if (read.kind == StateRead::Kind::Field && read.first)
                shown_text_[static_cast<const Text*>(read.first)] = read.text;
        }
        canvases_.push_back(kept);
    }
}

namespace {

// Whether the object or anything below it, active or not, holds a canvas.
bool holds_canvas(const Object& object) {
    if (object.ui_roles() & ui_role_bit(UiRole::Canvas)) return true;
    for (const Object* child : object.children())
        if (holds_canvas(*child)) return true;
    return false;
}

// Replaces v[at, at + old_count) by the elements from `base` to the end.
template <typename T>
void splice(std::vector<T>& v, std::size_t at, std::size_t old_count, std::size_t base) {
    const std::size_t added = v.size() - base;
    const std::size_t common = std::min(added, old_count);
    std::move(v.begin() + static_cast<long>(base), v.begin() + static_cast<long>(base + common),
              v.begin() + static_cast<long>(at));
    if (added > old_count) {
        // The rest goes in after the ones that took the old places.
        std::vector<T> rest(std::make_move_iterator(v.begin() + static_cast<long>(base + common)),
                            std::make_move_iterator(v.end()));
        v.erase(v.begin() + static_cast<long>(base), v.end());
        v.insert(v.begin() + static_cast<long>(at + common), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
    } else {
        v.erase(v.begin() + static_cast<long>(base), v.end());
        v.erase(v.begin() + static_cast<long>(at + common), v.begin() + static_cast<long>(at + old_count));
    }
}

}  // namespace

bool UiLayout::node_changed(std::size_t i) const {
    const UiNode& node = nodes_[i];
    const NodeInputs& in = inputs_[i];
    const Transform& t = in.object->transform();
    if (t.local_position() != in.position || t.local_rotation() != in.rotation || t.local_scale() != in.scale)
        return true;
    if (const RectTransform* rect = in.rect)
        if (rect->anchor_min != in.anchor_min || rect->anchor_max != in.anchor_max || rect->pivot != in.pivot ||
            rect->size_delta != in.size_delta)
            return true;
    if (node.hidden) return false;
    bool blocks = false;
    for (std::uint32_t w = node.first_widget; w < node.first_widget + node.widget_count && !blocks; ++w)
        blocks = widget_blocks(widgets_[w]);
    return blocks != node.blocks;
}

bool UiLayout::root_changed(std::size_t i) const {
    const UiNode& node = nodes_[i];
    const NodeInputs& in = inputs_[i];
    // Its rect's size, pivot and the canvas's place are the canvas's: what
    // is left is what it blocks (and anchors, which a fresh pass would store).
    if (const RectTransform* rect = in.rect)
        if (rect->anchor_min != in.anchor_min || rect->anchor_max != in.anchor_max) return true;
    bool blocks = false;
    for (std::uint32_t w = node.first_widget; w < node.first_widget + node.widget_count && !blocks; ++w)
        blocks = widget_blocks(widgets_[w]);
    return blocks != node.blocks;
}

void UiLayout::prefetch(std::size_t i) const {
    const NodeInputs& in = inputs_[i];
    __builtin_prefetch(&in.object->transform());
    if (in.rect) __builtin_prefetch(&in.rect->anchor_min);
    const UiNode& node = nodes_[i];
    for (std::uint32_t w = node.first_widget; w < node.first_widget + node.widget_count; ++w)
        __builtin_prefetch(widgets_[w].component);
}

std::size_t UiLayout::subtree_end(std::size_t i) const {
    // Nodes are depth first: the subtree runs on while parents lie inside it.
    std::size_t end = i + 1;
    while (end < nodes_.size() && nodes_[end].parent >= static_cast<int>(i)) ++end;
    return end;
}

bool UiLayout::relay(std::size_t canvas_index, std::size_t at) {
    const std::size_t end = subtree_end(at);
    const auto parent = static_cast<std::size_t>(nodes_[at].parent);
    Object& object = *inputs_[at].object;
    const std::size_t base = nodes_.size();
    const std::size_t widget_base = widgets_.size();
    const std::size_t reads = reads_.size();
    UiCanvasPass pass(static_cast<int>(canvas_index), *this);
    pass.subtree(object, parent);
    if (reads_.size() != reads) return false;
    const std::uint32_t first_widget = nodes_[at].first_widget;
    const std::uint32_t widget_end = end < base ? nodes_[end].first_widget : static_cast<std::uint32_t>(widget_base);
    // The new nodes were numbered from the end; they go where the old ones were.
    for (std::size_t j = base; j < nodes_.size(); ++j) {
        UiNode& node = nodes_[j];
        if (j != base) node.parent = static_cast<int>(static_cast<std::size_t>(node.parent) - base + at);
        node.first_widget = node.first_widget - static_cast<std::uint32_t>(widget_base) + first_widget;
    }
    const std::size_t added = nodes_.size() - base;
    const std::size_t added_widgets = widgets_.size() - widget_base;
    splice(nodes_, at, end - at, base);
    splice(inputs_, at, end - at, base);
    splice(widgets_, first_widget, widget_end - first_widget, widget_base);
    const long shift = static_cast<long>(added) - static_cast<long>(end - at);
    const long widget_shift = static_cast<long>(added_widgets) - static_cast<long>(widget_end - first_widget);
    if (shift != 0 || widget_shift != 0)
        for (std::size_t j = at + added; j < nodes_.size(); ++j) {
            UiNode& node = nodes_[j];
            if (node.parent >= static_cast<int>(end)) node.parent = static_cast<int>(node.parent + shift);
            node.first_widget = static_cast<std::uint32_t>(node.first_widget + widget_shift);
        }
    if (shift != 0) {
        UiCanvasLayout& layout = canvases_[canvas_index];
        layout.node_count = static_cast<std::size_t>(static_cast<long>(layout.node_count) + shift);
        for (std::size_t c = canvas_index + 1; c < canvases_.size(); ++c)
            canvases_[c].first_node = static_cast<std::size_t>(static_cast<long>(canvases_[c].first_node) + shift);
    }
    return true;
}

bool UiLayout::patch(const std::vector<Object*>& roots, std::uint64_t revision, const UiChanges& changes) {
    if (!changes.list || !changes.complete) return false;
    // A canvas that may have come or gone (made, switched, moved or destroyed
    // with what it held): the canvases are found again.
    for (const UiChange& change : *changes.list) {
        if (!change.itself) continue;
        const Object* object = change.alive.get();
        if (!object || holds_canvas(*object)) return false;
    }
    // Every canvas as the pass left it: there, on, in its place in the order,
    // of the same size. A world canvas that moved (one that follows the
    // view) only maps its nodes elsewhere: they lie in canvas units.
    std::vector<std::pair<std::size_t, UiAffine>> moved;
    for (const UiCanvasLayout& layout : canvases_) {
        const Canvas* canvas = layout.canvas.get();
        if (!canvas || canvas->destroying() || canvas->object().destroying() || !canvas->is_active_and_enabled() ||
            canvas->sorting_order != layout.sorting_order ||
            (canvas->render_mode == CanvasRenderMode::ScreenSpaceOverlay) != layout.overlay)
            return false;
        const Object& root = canvas->object();
        if (layout.overlay) {
            if (canvas->overlay_scale(screen_size_) != layout.scale ||
                canvas->overlay_size(screen_size_) != layout.root_size)
                return false;
        } else {
            const auto* root_rect = rect_of(root);
            if ((root_rect ? root_rect->rect_size() : Vec2{}) != layout.root_size) return false;
            const UiAffine world = world_map(root);
            if (!same(world, layout.world))
                moved.emplace_back(static_cast<std::size_t>(&layout - canvases_.data()), world);
        }
        const auto* root_rect = rect_of(root);
        if ((root_rect ? root_rect->pivot : Vec2{0.5f, 0.5f}) != layout.root_pivot) return false;
    }

    // The nodes whose subtrees the changes reach: an object that changed
    // itself changes its parent's list of children (the one it left and the
    // one it is in now); one whose children changed, its own subtree.
    std::vector<std::pair<const Object*, bool>> noted;  // (object, itself)
    for (const UiChange& change : *changes.list) {
        noted.emplace_back(change.object, change.itself);
        if (change.itself)
            if (const Object* object = change.alive.get(); object && object->parent())
                noted.emplace_back(object->parent(), false);
    }
    std::sort(noted.begin(), noted.end());
    noted.erase(std::unique(noted.begin(), noted.end()), noted.end());
    std::vector<std::size_t> starts;
    if (!noted.empty())
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            const Object* object = inputs_[i].object;
            auto it = std::lower_bound(noted.begin(), noted.end(), std::pair<const Object*, bool>{object, false});
            for (; it != noted.end() && it->first == object; ++it) {
                const int start = it->second ? nodes_[i].parent : static_cast<int>(i);
                // The canvas's root itself: the canvas is laid out whole.
                if (start < 0 || nodes_[static_cast<std::size_t>(start)].parent < 0) return false;
                starts.push_back(static_cast<std::size_t>(start));
            }
        }
    // The outermost of them, each with its subtree's end.
    auto outermost = [this](std::vector<std::size_t>& at) {
        std::sort(at.begin(), at.end());
        std::vector<std::size_t> kept;
        std::size_t end = 0;
        for (std::size_t i : at) {
            if (!kept.empty() && i < end) continue;
            kept.push_back(i);
            end = subtree_end(i);
        }
        at = std::move(kept);
    };
    outermost(starts);

    // The other nodes as they were, or their subtrees laid out again too. A
    // canvas that reads widget states is kept only when nothing in it changed.
    std::vector<std::size_t> all = starts;
    std::vector<char> patched(canvases_.size(), 0);
    for (std::size_t s : starts) {
        const auto c = static_cast<std::size_t>(nodes_[s].canvas);
        if (canvases_[c].read_count > 0) return false;
        patched[c] = 1;
    }
    std::size_t next = 0;  // into starts
    for (std::size_t c = 0; c < canvases_.size(); ++c) {
        const UiCanvasLayout& layout = canvases_[c];
        const std::size_t end = layout.first_node + layout.node_count;
        if (layout.read_count > 0) {
            if (freshness(c) != Freshness::Current) return false;
            continue;
        }
        for (std::size_t i = layout.first_node; i < end;) {
            while (next < starts.size() && starts[next] < i) ++next;
            if (next < starts.size() && starts[next] == i) {
                i = subtree_end(i);
                continue;
            }
            // The objects lie all over the heap: ask for those a few nodes
            // on while this one is looked at.
            if (i + kAhead < end) prefetch(i + kAhead);
            // The root's own place is the canvas's (checked above).
            if (i == layout.first_node ? !root_changed(i) : !node_changed(i)) {
                ++i;
                continue;
            }
            if (i == layout.first_node) return false;
            all.push_back(i);
            patched[c] = 1;
            i = subtree_end(i);
        }
    }
    outermost(all);
    // What is laid out again is there, where it was.
    for (std::size_t s : all) {
        const Object* object = inputs_[s].object;
        if (object->destroying() || !object->active_self() ||
            object->parent() != inputs_[static_cast<std::size_t>(nodes_[s].parent)].object)
            return false;
    }

    // From the last, so that the places of those before stay.
    for (std::size_t k = all.size(); k-- > 0;) {
        if (!relay(static_cast<std::size_t>(nodes_[all[k]].canvas), all[k])) {
            // A new part reads widget states: its canvas is read whole.
            run(roots, screen_size_, revision);
            return true;
        }
    }
    for (const auto& [c, world] : moved) {
        canvases_[c].world = world;
        patched[c] = 1;
    }
    revision_ = revision;
    laid_out_count_ = static_cast<std::size_t>(std::count(patched.begin(), patched.end(), 1));
    // As a pass would, the boxes fit their rects again (a box resized by
    // hand since is fitted back).
    for (std::size_t i = 0; i < nodes_.size(); ++i) UiCanvasPass::fit_boxes(inputs_[i], nodes_[i]);
    return true;
}

void UiLayout::lay_out_canvas(const Canvas& canvas, int index, Vec2 screen_size, Previous* previous) {
    // The pass places the canvas's objects: it owns their x, y.
    Object& root = const_cast<Object&>(canvas.object());
    RectTransform* root_rect = rect_of(root);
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
        layout.world = world_map(root);
    }
    layout.root_pivot = root_rect ? root_rect->pivot : Vec2{0.5f, 0.5f};
    layout.first_node = nodes_.size();
    layout.first_read = reads_.size();
    UiCanvasPass pass(index, *this);
    pass.set_first_read(layout.first_read);
    pass.reuse(previous);
    pass.prepare(root, true);
    pass.root(root, layout.root_size, layout.root_pivot);
    layout.node_count = nodes_.size() - layout.first_node;
    layout.read_count = reads_.size() - layout.first_read;
    canvases_.push_back(layout);
    ++laid_out_count_;
}

const UiNode* UiLayout::node_of(const Object& object) const {
    for (const UiNode& node : nodes_)
        if (node.object.get() == &object) return &node;
    return nullptr;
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
            // What the pass left rules out most nodes; the objects are asked
            // only about the nodes under the pointer.
            if (!node.blocks && !node.target) continue;
            if (node.clip && !holds(*node.clip, at.x, at.y)) continue;
            const UiAffine& m = node.to_canvas;
            const float det = m.x.x * m.y.y - m.x.y * m.y.x;
            if (std::abs(det) < 1e-12f) continue;
            const float dx = at.x - m.origin.x;
            const float dy = at.y - m.origin.y;
            const float u = (dx * m.y.y - dy * m.y.x) / det;
            const float v = (m.x.x * dy - m.x.y * dx) / det;
            if (!holds(node.local_rect(), u, v)) continue;
            if (!pointer_meets(node, layer_mask)) continue;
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
            if (!node.blocks && !node.target) continue;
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
            if (!pointer_meets(node, layer_mask)) continue;
            return resolve(i, ray.origin + direction * t, t);
        }
    }
    return std::nullopt;
}

}  // namespace engine
