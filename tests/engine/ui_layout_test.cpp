// The UI layout pass and what pointers meet through it: a rect's size or
// anchor change moves what hangs in it (places and box colliders), a moved
// transform keeps its place, and every pointer - the mouse over an overlay or
// a world panel, a ray - takes the control drawn in front: the later drawn
// over the earlier, a picture stopping what lies behind it, masks cutting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace engine_test {
namespace {

using engine::BoxCollider;
using engine::Object;
using engine::RectTransform;
using engine::Vec2;
using engine::Vec3;
using engine::World;

// Adds the rect before setting its size and place, so the layout has a rect to work on from the
// start. With no place given the child sits at its parent's anchor point; the tests below rely on
// that being the parent's middle, until they change the anchors.
Object& rect_child(World& world, Object& parent, const char* name, Vec2 size, Vec2 at = {}) {
    Object& o = world.create_object(name, &parent);
    RectTransform& rect = o.add_component<RectTransform>();
    rect.set_size(size);
    rect.set_anchored_position(at);
    return o;
}

// The mode picks both the name and how the canvas is met: a world canvas stands in the scene with
// its size in its own units, an overlay lies over the screen. The canvas itself draws nothing, so
// without a picture on it or in it a pointer passes through.
Object& canvas_root(World& world, engine::CanvasRenderMode mode, Vec2 size = {400, 300}) {
    Object& root = world.create_object(mode == engine::CanvasRenderMode::WorldSpace ? "Panel" : "Overlay");
    root.add_component<RectTransform>().set_size(size);
    root.add_component<engine::Canvas>().render_mode = mode;
    return root;
}

// The default grey is opaque, which matters for pointers: an opaque picture stops them, while one
// with an alpha of zero lets them through. The image is returned so a test can change its colour,
// switch it off or clear raycast_target.
engine::Image& picture(Object& o, engine::Color colour = engine::Color::grey()) {
    engine::Image& image = o.add_component<engine::Image>();
    image.color = colour;
    return image;
}

// Takes both ways a rect can change: through a setter, whose effect on the children is read back
// at once, and through plain fields, which wait for a frame. The same button is used for both, so
// the second half starts from the 500 wide panel left by the first.
TEST(UiLayout, ASizeChangeLaysOutWhatHangsInIt) {
    World world;
    Object& root = canvas_root(world, engine::CanvasRenderMode::WorldSpace);
    Object& panel = rect_child(world, root, "Panel", {200, 100});
    // A button on the panel's right edge, placed by its own right edge.
    Object& button = rect_child(world, panel, "Button", {40, 20});
    RectTransform& rect = *button.get_component<RectTransform>();
    // Both anchors at one point tie the button to the middle of the panel's right edge without
    // stretching it, so size_delta alone gives its size.
    rect.anchor_min = rect.anchor_max = {1.0f, 0.5f};
    rect.pivot = {1.0f, 0.5f};
    rect.set_anchored_position({-10, 0});
    BoxCollider& box = button.add_component<BoxCollider>();
    // The 1 by 1 face is wrong on purpose, so the check below can tell that the layout replaced
    // it, while the depth of 5 has to survive.
    box.size = {1, 1, 5};
    // The panel is 200 wide around its middle, so its right edge is at 100; the anchored offset of
    // -10 brings the button's pivot to 90.
    EXPECT_FLOAT_EQ(button.transform().local_position().x, 90.0f);

    // Only the panel is resized, yet the button must move: the right edge goes from 100 to 250,
    // and 250 - 10 = 240. The button's own size stays 40 by 20.
    panel.get_component<RectTransform>()->set_size({500, 100});
    EXPECT_FLOAT_EQ(button.transform().local_position().x, 240.0f) << "set at once, before any frame";
    EXPECT_EQ(box.size, (Vec3{40, 20, 5})) << "the box is the rect; its depth is kept";
    // With the pivot at the right edge, the middle of a 40 wide rect lies half its width to the
    // left, at -20.
    EXPECT_EQ(box.center, (Vec3{-20, 0, 0})) << "the rect's middle, left of its right-edge pivot";

    // Fields written directly are laid out by the next frame's pass.
    rect.anchor_min = rect.anchor_max = {0.0f, 0.5f};
    // The anchored position of -10 is left as it was, so against the left edge at -250 the pivot
    // lands on -260. With the pivot on the rect's left side, the middle of the new 60 wide box is
    // at +30.
    rect.pivot = {0.0f, 0.5f};
    rect.size_delta = {60, 20};
    world.run_frame(0.01f);
    EXPECT_FLOAT_EQ(button.transform().local_position().x, -250.0f - 10.0f);
    EXPECT_EQ(box.size, (Vec3{60, 20, 5}));
    EXPECT_EQ(box.center, (Vec3{30, 0, 0}));
    // node_of gives a pointer that may be null, so it is asserted before its size is read.
    const engine::UiNode* node = world.ui_layout().node_of(button);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->size, (Vec2{60, 20}));
}

// Follows one label through three moves, each starting from the place the last one left. The
// layout must take a place set on the transform over into the anchored position; otherwise the
// next pass would put the label back at (10, 10).
TEST(UiLayout, AMovedTransformKeepsItsPlace) {
    World world;
    Object& root = canvas_root(world, engine::CanvasRenderMode::WorldSpace);
    Object& panel = rect_child(world, root, "Panel", {200, 100});
    Object& other = rect_child(world, root, "Other", {100, 100}, {150, 0});
    Object& label = rect_child(world, panel, "Label", {50, 20}, {10, 10});
    label.transform().set_local_position({30, -5, 0});
    world.run_frame(0.01f);
    EXPECT_EQ(label.transform().local_position(), (Vec3{30, -5, 0}));
    // Anchors and pivot are both in the middle here, so the anchored position is simply the local
    // x and y.
    EXPECT_EQ(label.get_component<RectTransform>()->anchored_position(), (Vec2{30, -5}));
    // A new parent that keeps the world place keeps it through the layout.
    const Vec3 world_place = label.transform().position();
    label.set_parent(&other, true);
    world.run_frame(0.01f);
    // The place is compared with a small tolerance because it has gone through a change of parent
    // and back into world space, which can round.
    EXPECT_LT(engine::distance(label.transform().position(), world_place), 1e-4f);
    // One that does not keeps the anchored position instead.
    label.set_parent(&panel, false);
    world.run_frame(0.01f);
    // Under Other, which stands at x = 150, the label's world x of 30 became 30 - 150 = -120. That
    // value is what the label carries back to the panel, where it now means a different place in
    // the world.
    EXPECT_EQ(label.get_component<RectTransform>()->anchored_position(), (Vec2{-120, -5}));
}

// A kept layout agrees canvas for canvas and node for node with a fresh one.
void expect_same_layout(const engine::UiLayout& kept, const engine::UiLayout& fresh) {
    // The sizes are asserted first because the loops index both layouts by the fresh one's length.
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_EQ(kept.canvases().size(), fresh.canvases().size());
    ASSERT_EQ(kept.nodes().size(), fresh.nodes().size());
    for (std::size_t i = 0; i < fresh.canvases().size(); ++i) {
        EXPECT_EQ(kept.canvases()[i].canvas.get(), fresh.canvases()[i].canvas.get());
        EXPECT_EQ(kept.canvases()[i].first_node, fresh.canvases()[i].first_node);
        EXPECT_EQ(kept.canvases()[i].world.origin, fresh.canvases()[i].world.origin);
    }
    for (std::size_t i = 0; i < fresh.nodes().size(); ++i) {
        const engine::UiNode& a = kept.nodes()[i];
        const engine::UiNode& b = fresh.nodes()[i];
        // The index is added to the message, since a mismatch in a long list of nodes could not be
        // placed without it.
        EXPECT_EQ(a.object.get(), b.object.get()) << i;
        EXPECT_EQ(a.canvas, b.canvas) << i;
        EXPECT_EQ(a.parent, b.parent) << i;
        EXPECT_EQ(a.size, b.size) << i;
        EXPECT_EQ(a.to_canvas.origin, b.to_canvas.origin) << i;
        EXPECT_EQ(a.to_canvas.x, b.to_canvas.x) << i;
        EXPECT_EQ(a.clip.has_value(), b.clip.has_value()) << i;
        EXPECT_EQ(a.hidden, b.hidden) << i;
        EXPECT_EQ(a.blocks, b.blocks) << i;
        EXPECT_EQ(a.target, b.target) << i;
        // The counts must agree before the widgets are walked. Each layout then adds its own
        // first_widget, so the two may keep their widgets at different offsets and still agree, as
        // long as a node has the same components in the same order.
        ASSERT_EQ(a.widget_count, b.widget_count) << i;
        for (std::uint32_t w = 0; w < a.widget_count; ++w)
            EXPECT_EQ(kept.widgets()[a.first_widget + w].component, fresh.widgets()[b.first_widget + w].component)
                << i;
    }
}

// The drawing's pass (World::lay_out_ui) after the input phase's: what an
// update changed in between is laid out again - only its canvas, unless
// the change reaches the canvas's root or the order of the canvases - and
// the result is the layout a fresh pass gives.
struct ChangedAfterInput {
    // Builds two world canvases and an overlay, then runs one frame. That frame has to come last:
    // it is the pass the later drawing pass is measured against, and anything built after it would
    // count as a change.
    ChangedAfterInput() {
        world.set_screen_size({640, 480});
        // Walks the addresses of the two members, so that writing through root fills first and
        // second, and **root is the canvas object just made.
        for (Object** root : {&first, &second}) {
            *root = &canvas_root(world, engine::CanvasRenderMode::WorldSpace);
            Object& panel = rect_child(world, **root, "Panel", {200, 100});
            picture(panel);
            panel.add_component<BoxCollider>();
        }
        Object& overlay = canvas_root(world, engine::CanvasRenderMode::ScreenSpaceOverlay);
        // Listed in the order they were made, because the comparison goes canvas by canvas and a
        // different order would show up as a difference.
        roots = {first, second, &overlay};
        Object& box = rect_child(world, overlay, "Box", {20, 20});
        toggle = &box.add_component<engine::Toggle>();
        check = &rect_child(world, box, "Check", {16, 16});
        picture(*check);
        Object& field_object = rect_child(world, overlay, "Field", {100, 20});
        field = &field_object.add_component<engine::InputField>();
        Object& label_object = rect_child(world, field_object, "Label", {100, 20});
        label = &label_object.add_component<engine::Text>();
        // Ties the label to the field, so that the text shown in the label is the field's and
        // typing into the field has to reach the layout of another object.
        field->text_component = engine::Weak<engine::Text>(label);
        world.run_frame(0.01f);  // the input phase's pass
    }

    // The drawing's pass agrees node for node with a fresh pass.
    void expect_fresh() {
        // The fresh layout has no earlier pass to keep anything from, so it works out the whole
        // result from the objects as they stand now. It must get the world's own screen size, or
        // the overlay could differ for that reason alone.
        engine::UiLayout fresh;
        fresh.run(roots, world.screen_size());
        const engine::UiLayout& kept = world.ui_layout();
        expect_same_layout(kept, fresh);
        // Node comparison does not look at text, so the shown string is checked separately. After
        // a case types into the field, a text kept from the input phase would fail here.
        const std::string* shown = kept.shown_text(*label);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(*shown, field->display_text());
    }

    // Takes the first child, so it needs a root that has one. Objects that a case adds inside the
    // panel do not disturb it, and a panel that is switched off is still found.
    Object* panel_of(Object& root) { return root.children().front(); }

    // Declared ahead of the pointers, which refer to objects and components made in this world by
    // the constructor body.
    World world;
    Object* first = nullptr;
    Object* second = nullptr;
    std::vector<Object*> roots;
    engine::Toggle* toggle = nullptr;
    Object* check = nullptr;
    engine::InputField* field = nullptr;
    engine::Text* label = nullptr;
};

// Checks two things that pull against each other: the pass must do no more work than the change
// calls for, and its result must still equal a full one. The count guards the first, expect_fresh
// the second.
TEST(UiLayout, TheDrawingPassLaysOutAgainOnlyWhatChangedSinceTheInputPhase) {
    struct Case {
        const char* change;
        std::function<void(ChangedAfterInput&)> apply;
        std::size_t canvases_laid_out;  // of the three
    };
    // The expected counts are 0 when nothing changed, 1 when the change stays within one canvas,
    // even if that canvas itself moves or gains an object, and 3 when an object or collider is
    // switched off or the drawing order changes.
    const std::vector<Case> cases = {
        {"nothing", [](ChangedAfterInput&) {}, 0},
        {"a rect's size field", [](ChangedAfterInput& s) {
             // Written straight to the field, so no setter announces it; the pass has to find the
             // difference by itself.
             s.panel_of(*s.second)->get_component<RectTransform>()->size_delta = {50, 60};
         }, 1},
        {"a rect's anchors", [](ChangedAfterInput& s) {
             s.panel_of(*s.first)->get_component<RectTransform>()->anchor_max = {1.0f, 1.0f};
         }, 1},
        {"a child moved", [](ChangedAfterInput& s) {
             s.panel_of(*s.first)->transform().set_local_position({7, 8, 0});
         }, 1},
        {"a world canvas moved", [](ChangedAfterInput& s) { s.second->transform().set_position({3, 0, 2}); }, 1},
        {"a toggle switched off", [](ChangedAfterInput& s) {
             // The graphic is tied to the toggle only here, after the input phase's pass, so the
             // check mark is hidden by a link that pass never saw.
             s.toggle->graphic = engine::Weak<Object>(s.check);
             s.toggle->set_without_notify(false);
         }, 1},
        {"a picture made clear", [](ChangedAfterInput& s) {
             s.panel_of(*s.first)->get_component<engine::Image>()->color.a = 0.0f;
         }, 1},
        {"a field typed into", [](ChangedAfterInput& s) { s.field->text = "typed"; }, 1},
        {"an object made", [](ChangedAfterInput& s) {
             rect_child(s.world, *s.panel_of(*s.first), "New", {10, 10});
         }, 1},
        {"an object switched off", [](ChangedAfterInput& s) { s.panel_of(*s.second)->set_active(false); }, 3},
        {"a collider switched off", [](ChangedAfterInput& s) {
             s.panel_of(*s.first)->get_component<BoxCollider>()->set_enabled(false);
         }, 3},
        {"a canvas drawn later", [](ChangedAfterInput& s) {
             // The fresh pass still gets the roots in the order they were made, so the new drawing
             // order has to come from sorting_order and not from the list.
             s.first->get_component<engine::Canvas>()->sorting_order = 5;
         }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ChangedAfterInput scene;
        c.apply(scene);
        // Passes the unchanged screen size, because a new one lays out all three canvases and
        // would hide the count being tested.
        scene.world.lay_out_ui(scene.world.screen_size());
        EXPECT_EQ(scene.world.ui_layout().canvases_laid_out(), c.canvases_laid_out);
        scene.expect_fresh();
        // A second drawing pass finds nothing new.
        scene.world.lay_out_ui(scene.world.screen_size());
        // The count belongs to the latest pass and does not add up over passes; a change that was
        // laid out but not remembered would show here as 1 or 3.
        EXPECT_EQ(scene.world.ui_layout().canvases_laid_out(), 0u);
    }
}

// A world canvas of many hotspot-like groups (a backing picture with a
// collider, an icon, a title that shows on hover), laid out by a frame;
// then one change, and the drawing pass: it keeps what did not change and
// must agree, node for node, with a fresh pass over the same objects.
struct ManyGroups {
    static constexpr int kGroups = 12;

    ManyGroups() {
        world.set_screen_size({640, 480});
        root = &canvas_root(world, engine::CanvasRenderMode::WorldSpace, {1200, 300});
        for (int i = 0; i < kGroups; ++i) {
            // Twelve groups of 100 fill the 1200 wide canvas edge to edge: the first is centred at
            // -600 + 50 = -550, the last at -550 + 1100 = 550.
            Object& group = rect_child(world, *root, "Group", {100, 100}, {-550.0f + 100.0f * i, 0});
            picture(group);
            group.add_component<BoxCollider>();
            Object& icon = rect_child(world, group, "Icon", {70, 70});
            picture(icon, engine::Color::white());
            Object& title = rect_child(world, group, "Title", {90, 20}, {0, -60});
            title.add_component<engine::Text>().text = "door";
            // Hidden before the first frame, so showing a title later brings in something the kept
            // layout has not laid out as shown.
            title.set_active(false);
            groups.push_back(&group);
        }
        roots = {root};
        world.run_frame(0.01f);
    }

    // Relies on the order in which the constructor made the children: icon first, title second.
    // Once a case has moved or destroyed a group's icon, these indices no longer fit that group.
    Object& icon(int i) { return *groups[static_cast<std::size_t>(i)]->children()[0]; }
    Object& title(int i) { return *groups[static_cast<std::size_t>(i)]->children()[1]; }

    void expect_fresh() {
        engine::UiLayout fresh;
        fresh.run(roots, world.screen_size());
        expect_same_layout(world.ui_layout(), fresh);
    }

    World world;
    Object* root = nullptr;
    std::vector<Object*> groups;
    std::vector<Object*> roots;
};

// Runs over changes to structure, size, order and components, often two at once in different
// groups, since a pass that keeps parts of the old layout must get both the changed parts and
// their neighbours right.
TEST(UiLayout, APassAfterAChangeInsideACanvasAgreesWithAFreshPass) {
    struct Case {
        const char* change;
        std::function<void(ManyGroups&)> apply;
    };
    const std::vector<Case> cases = {
        {"a title shown, its icon hidden", [](ManyGroups& s) {
             s.title(3).set_active(true);
             s.icon(3).get_component<engine::Image>()->set_enabled(false);
         }},
        {"a title shown and its group moved", [](ManyGroups& s) {
             s.title(5).set_active(true);
             s.groups[5]->get_component<RectTransform>()->set_anchored_position({40, 30});
         }},
        {"a title shown and every group made wider", [](ManyGroups& s) {
             s.title(0).set_active(true);
             // At 140 wide and still 100 apart, neighbouring groups now overlap by 40.
             for (Object* g : s.groups) g->get_component<RectTransform>()->size_delta = {140, 100};
         }},
        {"the canvas made taller while a title shows", [](ManyGroups& s) {
             s.title(7).set_active(true);
             s.root->get_component<RectTransform>()->size_delta = {1200, 500};
         }},
        {"a group switched off", [](ManyGroups& s) { s.groups[4]->set_active(false); }},
        {"a group made in the middle", [](ManyGroups& s) {
             Object& made = rect_child(s.world, *s.root, "Made", {50, 50});
             picture(made);
             // The new object is made as the last child and then put at index 6, between groups 5
             // and 6, so half of the groups follow it.
             made.set_sibling_index(6);
         }},
        {"a group moved first", [](ManyGroups& s) { s.groups[9]->set_as_first_sibling(); }},
        {"an icon moved to another group", [](ManyGroups& s) { s.icon(2).set_parent(s.groups[8], false); }},
        {"a group's collider switched off", [](ManyGroups& s) {
             s.groups[1]->get_component<BoxCollider>()->set_enabled(false);
         }},
        {"a collider added to an icon", [](ManyGroups& s) { s.icon(6).add_component<BoxCollider>(); }},
        {"an icon made clear while a title shows", [](ManyGroups& s) {
             s.title(2).set_active(true);
             // The second change lies well after the first one in the canvas, so the pass must
             // find the icon of group 10 even if showing title 2 has shifted what follows.
             s.icon(10).get_component<engine::Image>()->color.a = 0.0f;
         }},
        {"a group made a canvas of its own", [](ManyGroups& s) {
             s.groups[3]->add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
         }},
        {"a toggle added to a group, off, hiding its icon", [](ManyGroups& s) {
             auto& toggle = s.groups[5]->add_component<engine::Toggle>();
             toggle.graphic = engine::Weak<Object>(&s.icon(5));
             toggle.set_without_notify(false);
         }},
        {"titles shown in two groups far apart", [](ManyGroups& s) {
             s.title(2).set_active(true);
             s.title(9).set_active(true);
         }},
        {"a title hidden again", [](ManyGroups& s) {
             s.title(4).set_active(true);
             // The frame in between makes the shown title part of the kept layout; without it,
             // showing and hiding would cancel out before any pass saw them.
             s.world.run_frame(0.01f);
             s.title(4).set_active(false);
         }},
        {"a title grown while it shows", [](ManyGroups& s) {
             s.title(6).set_active(true);
             s.world.run_frame(0.01f);
             s.title(6).get_component<RectTransform>()->size_delta = {300, 40};
         }},
        {"an icon moved, a title shown elsewhere", [](ManyGroups& s) {
             s.icon(11).transform().set_local_position({5, 7, -1});
             s.title(1).set_active(true);
         }},
        {"a label made under a title that shows", [](ManyGroups& s) {
             s.title(8).set_active(true);
             s.world.run_frame(0.01f);
             // The title was already laid out by the frame above, so the label is new beneath a
             // node that is itself kept.
             Object& label = rect_child(s.world, s.title(8), "Label", {40, 10}, {3, 0});
             label.add_component<engine::Text>().text = "open";
             picture(label);
         }},
        {"an icon destroyed", [](ManyGroups& s) {
             s.icon(5).destroy();
             s.world.run_frame(0.01f);
         }},
        {"a canvas made inside a group", [](ManyGroups& s) {
             Object& inner = rect_child(s.world, *s.groups[6], "Inner", {30, 30});
             inner.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
             picture(rect_child(s.world, inner, "InnerPicture", {10, 10}));
         }},
        {"a group's own canvas switched off", [](ManyGroups& s) {
             auto& canvas = s.groups[3]->add_component<engine::Canvas>();
             canvas.render_mode = engine::CanvasRenderMode::WorldSpace;
             // Lays the group out as a canvas of its own first, so that switching the canvas off
             // changes a layout that already holds it.
             s.world.run_frame(0.01f);
             canvas.set_enabled(false);
         }},
        {"a scroll view over a group's children", [](ManyGroups& s) {
             auto& scroll = s.groups[2]->add_component<engine::ScrollRect>();
             scroll.content = engine::Weak<Object>(&s.title(2));
             s.title(2).set_active(true);
             // The content is 400 tall in a group 100 tall, so 300 of it is out of view and the
             // scroll position has something to move.
             s.title(2).get_component<RectTransform>()->size_delta = {90, 400};
             scroll.vertical_normalized_position = 0.0f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ManyGroups scene;
        c.apply(scene);
        scene.world.lay_out_ui(scene.world.screen_size());
        scene.expect_fresh();
        // The next frame's input phase takes the drawing pass's layout over.
        scene.world.run_frame(0.01f);
        // Checked a second time because the frame builds on the drawing pass's layout; an error in
        // what that pass kept for later could show only now.
        scene.expect_fresh();
    }
}

// The box is set to 300 by 300 on a group whose rect is 100 by 100, and a frame must bring it
// back. The first round changes nothing else, so the pass may not skip the box because the rects
// are unchanged; the second adds a change in another group.
TEST(UiLayout, APassFitsABoxResizedByHandBackToItsRect) {
    ManyGroups scene;
    BoxCollider& box = *scene.groups[4]->get_component<BoxCollider>();
    for (bool structure_changed : {false, true}) {
        SCOPED_TRACE(structure_changed ? "after a change elsewhere" : "with nothing else changed");
        box.size = {300, 300, box.size.z};
        if (structure_changed) scene.title(9).set_active(true);
        scene.world.run_frame(0.01f);
        EXPECT_EQ(box.size.x, 100.0f);
        EXPECT_EQ(box.size.y, 100.0f);
    }
}

// The constructor's frame used 640 by 480 and nothing else changes, so the count of 3 comes from
// the size alone and includes the two world canvases.
TEST(UiLayout, ANewScreenSizeLaysEverythingOutAgain) {
    ChangedAfterInput scene;
    scene.world.lay_out_ui({800, 600});
    EXPECT_EQ(scene.world.ui_layout().canvases_laid_out(), 3u);
    EXPECT_EQ(scene.world.ui_layout().screen_size(), (Vec2{800, 600}));
}

// Two panels in the world, one behind the other along the view and drawn
// before it, and a camera at the origin looking along +z: the pointer takes
// what is drawn in front.
struct TwoPanels {
    // At a scale of 0.01 the 400 by 300 canvases are 4 by 3 units in the world. The far panel is
    // made first, and that order is what makes it the earlier drawn one while the sorting orders
    // are equal.
    TwoPanels() {
        Object& camera = world.create_object("Main Camera");
        camera.set_tag("MainCamera");
        camera.add_component<engine::Camera>();
        world.set_screen_size({640, 480});
        far_panel = &canvas_root(world, engine::CanvasRenderMode::WorldSpace);
        far_panel->transform().set_position({0, 0, 8});
        far_panel->transform().set_local_scale({0.01f, 0.01f, 0.01f});
        near_panel = &canvas_root(world, engine::CanvasRenderMode::WorldSpace);
        near_panel->transform().set_position({0, 0, 5});
        near_panel->transform().set_local_scale({0.01f, 0.01f, 0.01f});
        behind = &rect_child(world, *far_panel, "Behind", {400, 300});
        picture(*behind);
        behind->add_component<BoxCollider>();
    }
    // Gives null both when the ray meets nothing and when a picture without a control stops it, so
    // a case that expects null needs something behind that would otherwise be hit; here that is
    // Behind.
    Object* hit(Vec3 direction) {
        auto h = world.pointer_hit(engine::Ray{{0, 0, 0}, direction});
        return h ? h->object : nullptr;
    }

    World world;
    Object* near_panel = nullptr;
    Object* far_panel = nullptr;
    Object* behind = nullptr;
};

TEST(FrontMost, ThePictureOrControlDrawnInFrontTakesThePointer) {
    struct Case {
        const char* name;
        // Sets up the near panel's content; returns the object expected to take the pointer.
        std::function<Object*(TwoPanels&)> build;
    };
    const std::vector<Case> cases = {
        {"nothing in front: the control behind", [](TwoPanels& f) { return f.behind; }},
        {"a plain picture in front stops the pointer",
         [](TwoPanels& f) {
             picture(rect_child(f.world, *f.near_panel, "Card", {100, 100}));
             return static_cast<Object*>(nullptr);
         }},
        {"a picture inside a control is the control's",
         [](TwoPanels& f) {
             // The icon has no collider of its own; the hit on it must go to the button it hangs
             // in and not count as a plain picture that stops the pointer.
             Object& button = rect_child(f.world, *f.near_panel, "Button", {100, 100});
             button.add_component<BoxCollider>().size = {1, 1, 1};  // the layout makes it the rect
             picture(rect_child(f.world, button, "Icon", {60, 60}));
             return &button;
         }},
        {"a later sibling is drawn over an earlier one, thick box or not",
         [](TwoPanels& f) {
             Object& first = rect_child(f.world, *f.near_panel, "First", {100, 100});
             picture(first);
             // A depth of 500 at a scale of 0.01 is 5 units, so this box reaches from z = 2.5 to
             // 7.5. The ray enters it well before the second button at z = 5, yet the later drawn
             // one must win.
             first.add_component<BoxCollider>().size = {1, 1, 500};
             Object& second = rect_child(f.world, *f.near_panel, "Second", {100, 100});
             picture(second);
             second.add_component<BoxCollider>();
             return &second;
         }},
        {"a transparent or pass-through picture lets it through",
         [](TwoPanels& f) {
             picture(rect_child(f.world, *f.near_panel, "Clear", {100, 100}), {1, 1, 1, 0});
             picture(rect_child(f.world, *f.near_panel, "Mark", {100, 100})).raycast_target = false;
             return f.behind;
         }},
        {"a control switched off takes nothing, its picture still stops",
         [](TwoPanels& f) {
             Object& button = rect_child(f.world, *f.near_panel, "Button", {100, 100});
             picture(button);
             button.add_component<BoxCollider>().set_enabled(false);
             return static_cast<Object*>(nullptr);
         }},
        {"a mask cuts what scrolls out of it",
         [](TwoPanels& f) {
             // The view covers y from 50 to 150 on the canvas. The row, 300 tall around the same
             // middle, reaches from -50 to 250 and so crosses the ray at y = 0, but only in the
             // part that the view cuts away.
             Object& view = rect_child(f.world, *f.near_panel, "View", {100, 100}, {0, 100});
             view.add_component<engine::ScrollRect>();
             Object& row = rect_child(f.world, view, "Row", {100, 300});  // down past the ray
             picture(row);
             row.add_component<BoxCollider>();
             return f.behind;
         }},
        {"a solid collider nearer than the panels takes it",
         [](TwoPanels& f) {
             picture(rect_child(f.world, *f.near_panel, "Card", {100, 100}));
             Object& block = f.world.create_object("Block");
             block.transform().set_position({0, 0, 2});
             block.add_component<BoxCollider>();
             return &block;
         }},
        {"a solid collider behind the panel does not",
         [](TwoPanels& f) {
             Object& button = rect_child(f.world, *f.near_panel, "Button", {100, 100});
             button.add_component<BoxCollider>();
             Object& block = f.world.create_object("Block");
             // Stands between the near panel at z = 5 and the far one at z = 8, so it is the
             // button's nearness that keeps the block from being hit.
             block.transform().set_position({0, 0, 6});
             block.add_component<BoxCollider>();
             return &button;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoPanels f;
        Object* expected = c.build(f);
        // The frame lays out what the case has just built and fits the boxes to their rects; the
        // ray is asked only after it.
        f.world.run_frame(0.01f);
        EXPECT_EQ(f.hit({0, 0, 1}), expected);
        // The mouse at the screen's middle meets the same.
        f.world.input().move_mouse_to({320, 240});
        // Hovering is brought up to date by a frame, unlike the ray above, so the moved mouse
        // needs one before it is read.
        f.world.run_frame(0.01f);
        EXPECT_EQ(f.world.mouse_pointer().hovered(), expected);
    }
}

// A panel drawn later (a canvas of a higher sorting order, or of the same
// order later in the scene) is over an earlier one wherever they overlap, as
// the renderer draws world panels one after another, even when it stands
// farther away.
TEST(FrontMost, TheLaterCanvasIsOverTheEarlierOne) {
    TwoPanels f;
    World& world = f.world;
    Object* behind = f.behind;
    auto hit = [&](Vec3 d) { return f.hit(d); };
    f.far_panel->get_component<engine::Canvas>()->sorting_order = 1;
    Object& button = rect_child(world, *f.near_panel, "Button", {100, 100});
    picture(button);
    button.add_component<BoxCollider>();
    world.run_frame(0.01f);
    EXPECT_EQ(hit({0, 0, 1}), behind);
    // At z = 5 this ray is at x = 0.75, past the button's edge at 0.5; at z = 8 it is at 1.2,
    // still within the far panel's half width of 2. The near canvas has no picture there to stop
    // it.
    EXPECT_EQ(hit({0.15f, 0, 1}), behind) << "beside the button: the far panel alone";
    // With equal orders the scene order decides again, and the near panel was made later.
    f.far_panel->get_component<engine::Canvas>()->sorting_order = 0;
    world.run_frame(0.01f);
    EXPECT_EQ(hit({0, 0, 1}), &button);
}

// An overlay is over the whole scene: the mouse over its control takes it;
// its picture stops the mouse from reaching the panel behind; beside it the
// mouse reaches the world. The gaze of the flat main camera looks through
// the screen's middle and meets the overlay there too.
TEST(FrontMost, AnOverlayIsOverTheWorld) {
    TwoPanels f;
    World& world = f.world;
    Object* behind = f.behind;
    Object& overlay = canvas_root(world, engine::CanvasRenderMode::ScreenSpaceOverlay);
    Object& card = rect_child(world, overlay, "Card", {100, 100});  // 270..370 x 190..290
    picture(card);
    Object& button = rect_child(world, card, "Button", {40, 40}, {30, 0});  // 330..370
    button.add_component<BoxCollider>();
    world.gaze_pointer().enabled = true;
    // Makes the main camera a flat one, so its gaze goes through the middle of the screen and can
    // meet the overlay.
    world.main_camera()->target_eye = engine::TargetEye::None;
    struct Case {
        Vec2 at;
        Object* expected;
    };
    // Going right along the middle row, the three places are on the button (330 to 370), on the
    // card beside the button, and past the card's edge at 370.
    for (const Case& c : {Case{{350, 240}, &button}, Case{{290, 240}, nullptr}, Case{{400, 240}, behind}}) {
        world.input().move_mouse_to(c.at);
        world.run_frame(0.01f);
        EXPECT_EQ(world.mouse_pointer().hovered(), c.expected) << c.at.x;
    }
    // The gaze is at x = 320, left of the button's edge at 330, so it meets the card's picture
    // alone and is stopped.
    EXPECT_EQ(world.gaze_pointer().hovered(), nullptr) << "the card is in the middle";
    // With its picture off the card has nothing to stop a pointer with, and the gaze goes on to
    // the world although the overlay and its button are still there.
    card.get_component<engine::Image>()->set_enabled(false);
    world.run_frame(0.01f);
    EXPECT_EQ(world.gaze_pointer().hovered(), behind);
}

}  // namespace
}  // namespace engine_test
