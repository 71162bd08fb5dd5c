// UiLayout: the one place UI rectangles are laid out. A pass walks every
// enabled canvas and, top down, gives each object its rect (size from the
// parent's rect and the anchors, place from the anchored position), writes
// that place into the object's transform and fits its box colliders to the
// rect. What the pass leaves behind - each object's rect, its mapping to the
// screen or the world, its scroll mask, its draw order - is what the renderer
// draws and what pointers are tested against; nothing else computes a layout.
// Drawing itself (glyphs, fills, textures) is the render layer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/collider.h"
#include "engine/quat.h"
#include "engine/resources.h"
#include "engine/vec.h"
#include "engine/weak.h"

namespace engine {

class BoxCollider;
class Canvas;
class Component;
class RectTransform;
class Object;
class Text;

// An affine map: a point p goes to origin + x * p.x + y * p.y + z * p.z.
struct UiAffine {
    Vec3 x{1, 0, 0};
    Vec3 y{0, 1, 0};
    Vec3 z{0, 0, 1};
    Vec3 origin{};

    Vec3 apply(Vec3 p) const { return origin + x * p.x + y * p.y + z * p.z; }
    Vec3 apply_direction(Vec3 d) const { return x * d.x + y * d.y + z * d.z; }
    // This map after a child's local position, rotation and scale.
    UiAffine then(Vec3 position, Quat rotation, Vec3 scale) const;
};

enum class UiWidgetKind : std::uint8_t { Image, RawImage, Text };

struct UiWidgetRef {
    UiWidgetKind kind;
    const Component* component;  // valid while the node's object lives
};

// One laid-out object of a canvas. Nodes of a canvas are stored in draw
// order (parents before children, siblings in sibling order): a later node
// is drawn over an earlier one.
struct UiNode {
    Weak<Object> object;
    int canvas = 0;      // index into UiLayout::canvases()
    int parent = -1;     // index of the parent node; -1 for the canvas root
    UiAffine to_canvas;  // the object's rect units to canvas units
    Vec2 size;           // the rect's width and height, in the object's units
    Vec2 pivot{0.5f, 0.5f};
    std::optional<Rect> clip;  // canvas units: the scroll masks above it
    bool hidden = false;       // a toggle's graphic while the toggle is off: neither drawn nor hit
    bool target = false;       // carries an enabled collider: takes pointer events
    bool blocks = false;       // draws a picture that stops the pointer (see UiLayout::hit_*)
    std::uint32_t first_widget = 0;
    std::uint32_t widget_count = 0;

    // The rect in the object's own units, origin at the pivot.
    Rect local_rect() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
};

struct UiCanvasLayout {
    Weak<Canvas> canvas;
    bool overlay = false;  // a screen overlay (pixels); else a panel in the world
    int sorting_order = 0;
    float scale = 1.0f;  // overlays: pixels per canvas unit
    Vec2 root_size;      // canvas units
    Vec2 root_pivot{0.5f, 0.5f};
    UiAffine world;  // world canvases: canvas units to world units
    std::size_t first_node = 0;
    std::size_t node_count = 0;

    // What the pass read besides the nodes (toggles, sliders, fields, scroll views).
    std::size_t first_read = 0;
    std::size_t read_count = 0;

    // A canvas point where it is shown: world units, or pixels from the
    // lower-left corner of the screen for an overlay (z 0).
    Vec3 to_output(Vec3 canvas_point) const;
};

// The objects whose components, activity, parent or children changed since
// the layout's last pass, as the World noted them (World::note_ui_change):
// `object` itself changed (its subtree may hold a canvas now or no longer),
// or only the list of its children did. `object` is for finding its node and
// is read only while `alive` holds. `complete` is false once more changes
// came than the list keeps: then nothing can be concluded from it.
struct UiChange {
    const Object* object = nullptr;
    Weak<Object> alive;
    bool itself = true;
};
struct UiChanges {
    const std::vector<UiChange>* list = nullptr;
    bool complete = false;
};

// What a pointer meets in the UI: the control that takes it, or none when a
// picture that is no control (and lies in none) is in front.
struct UiHit {
    Object* target = nullptr;  // valid until the next pass
    Vec3 point{};              // world units (world canvases) or pixels (overlays)
    float distance = 0.0f;     // along the ray; 0 for overlays
};

class UiLayout {
public:
    // Lays out every enabled canvas on an active object under `roots`,
    // nested canvases as canvases of their own. Canvases come out in draw
    // order: by sorting order, equal orders in scene order. Overlays are laid
    // out for a screen of `screen_size` pixels (their root rect is driven to
    // it); world canvases from their root's rect.
    // `revision` is the World's count of changes to what exists, is active
    // or enabled, or where it hangs (World::ui_structure_revision).
    void run(const std::vector<Object*>& roots, Vec2 screen_size, std::uint64_t revision = 0);
    // Brings the last pass up to date: with the same revision and screen,
    // only the canvases something of which moved, resized or changed state
    // since are laid out again; after a change of the revision every canvas
    // is, each taking over the subtrees of the last pass in which nothing
    // changed (Object::ui_stamp); with a new screen everything is laid out.
    // `changes` (the World's notes since the last pass) lets it lay out
    // again in place only the subtrees around what changed.
    void refresh(const std::vector<Object*>& roots, Vec2 screen_size, std::uint64_t revision,
                 UiChanges changes = {});
    // Canvases laid out by the last run or refresh (for tests and benches).
    std::size_t canvases_laid_out() const { return laid_out_count_; }
    // Lays out one canvas alone (nothing else is kept).
    void run_canvas(const Canvas& canvas, Vec2 screen_size);

    const std::vector<UiCanvasLayout>& canvases() const { return canvases_; }
    const std::vector<UiNode>& nodes() const { return nodes_; }
    const std::vector<UiWidgetRef>& widgets() const { return widgets_; }
    Vec2 screen_size() const { return screen_size_; }
    // The node of `object` from the last pass, or null.
    const UiNode* node_of(const Object& object) const;
    // The text an input field shows in place of its label's own text.
    const std::string* shown_text(const Text& label) const;

    // The front-most thing drawn under a screen point (pixels from the
    // lower-left corner) among the overlays: the last drawn node whose rect,
    // inside its masks, holds the point and that is a control or a blocking
    // picture. A picture resolves to the nearest control at or above it in
    // its canvas; with none, the hit has no target. nullopt: no overlay
    // drawn there.
    std::optional<UiHit> hit_screen(Vec2 pixel, std::uint32_t layer_mask = kAllLayers) const;
    // The same along a world ray through the world canvases, within
    // `max_distance`: the last drawn node it passes through, as the renderer
    // draws world canvases one after another over the scene.
    std::optional<UiHit> hit_ray(const Ray& ray, float max_distance, std::uint32_t layer_mask = kAllLayers) const;

private:
    friend class UiCanvasPass;
    // What a node's place and size were computed from.
    struct NodeInputs {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
        Vec2 anchor_min, anchor_max, pivot, size_delta;
        Object* object = nullptr;       // the node's object (read while no change note says it went)
        RectTransform* rect = nullptr;  // the object's rect transform, if any
        BoxCollider* box = nullptr;     // its first box collider, of `boxes`
        std::uint8_t boxes = 0;         // (2: two or more)
    };
    // A widget state the pass read that changes other nodes.
    struct StateRead {
        enum class Kind : std::uint8_t { Toggle, Slider, Field, Scroll } kind;
        const Component* component;
        float value = 0.0f;
        const void* first = nullptr;
        const void* second = nullptr;
        std::string text;
    };
    enum class Freshness { Current, Stale, Reorder };
    // One canvas's nodes of the pass before, for a new pass to take over
    // the subtrees that did not change (nodes are in depth-first order, so a
    // subtree is a run of nodes).
    struct Previous {
        std::vector<UiNode>& nodes;  // a subtree taken over is moved out
        const std::vector<NodeInputs>& inputs;
        const std::vector<UiWidgetRef>& widgets;
        std::size_t first = 0;
        std::size_t count = 0;
        std::vector<std::size_t> last;  // by node index: the last node of its subtree
        std::vector<char> clean;        // by node index: nothing in its subtree changed
    };

    void clear();
    // `previous`: the canvas's nodes of the pass before, which was made at
    // `revision` (the World's UI revision), or null.
    void lay_out_canvas(const Canvas& canvas, int index, Vec2 screen_size, Previous* previous = nullptr);
    // Lays every canvas out again after a change to what exists or where it
    // hangs, taking over the unchanged subtrees of the pass before.
    void rebuild(const std::vector<Object*>& roots, Vec2 screen_size, std::uint64_t revision);
    // Marks which nodes of the canvas `previous` describes are as they were.
    void judge(Previous& previous, std::uint64_t revision) const;
    Freshness freshness(std::size_t canvas_index) const;
    // Lays out again, in place, only the subtrees around the noted changes
    // and the nodes whose inputs changed; false (nothing touched) when the
    // changes reach further than that (a canvas came, went or moved, a
    // canvas reads widget states, a canvas root changed).
    bool patch(const std::vector<Object*>& roots, std::uint64_t revision, const UiChanges& changes);
    // Whether node `i`'s object moved, resized or changed what it blocks
    // since the pass (its object known to be there).
    bool node_changed(std::size_t i) const;
    // The same for a canvas's root node, whose place and size are the canvas's.
    bool root_changed(std::size_t i) const;
    // Asks the memory for what node_changed(i) reads.
    void prefetch(std::size_t i) const;
    // One past the last node of node `i`'s subtree.
    std::size_t subtree_end(std::size_t i) const;
    // Replaces the subtree at node `i` by a new pass over its object; false
    // when that pass read widget states (the canvas must be laid out whole).
    bool relay(std::size_t canvas_index, std::size_t i);
    UiHit resolve(std::size_t node_index, Vec3 point, float distance) const;

    std::vector<UiCanvasLayout> canvases_;
    std::vector<UiNode> nodes_;
    std::vector<NodeInputs> inputs_;  // one per node
    std::vector<UiWidgetRef> widgets_;
    std::vector<StateRead> reads_;
    std::unordered_map<const Text*, std::string> shown_text_;
    Vec2 screen_size_;
    std::uint64_t revision_ = 0;
    bool laid_out_ = false;
    std::size_t laid_out_count_ = 0;
};

}  // namespace engine
