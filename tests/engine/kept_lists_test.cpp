// The World keeps short lists where a frame used to look at every component
// or collider: the components that update, the colliders the pointers can
// meet outside the UI, whether any trigger volume can exist. Each list must
// give what a look at everything gives, whatever changes between frames or
// inside one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "engine/pointer_hits.h"
#include "engine/rect_transform.h"
#include "engine/rigidbody.h"
#include "engine/world.h"

namespace engine_test {
namespace {

using engine::BoxCollider;
using engine::Object;
using engine::Ray;
using engine::RayHit;
using engine::Vec3;
using engine::World;

// ---- Updates ----

struct Log {
    std::vector<std::string> lines;
};

// Logs its object's name at each update, so the log is the order in which updates ran. on_update
// lets a case change the world from the middle of the update phase, during a chosen ticker's turn.
class Ticker : public engine::Component {
public:
    // Not owned, and read unchecked in update(): set it before the ticker's first frame.
    Log* log = nullptr;
    std::function<void(Ticker&)> on_update;  // run once, at the next update

protected:
    void update() override {
        log->lines.push_back(object().name());
        if (on_update) {
            // Moved to a local and cleared before the call, so the action runs once, stays alive
            // while it runs, and may set a new on_update. The explicit nullptr is needed because a
            // moved-from std::function has an unspecified value.
            auto act = std::move(on_update);
            on_update = nullptr;
            act(*this);
        }
    }
};

// A world with tickers A to D at indexes 0 to 3. The world is the first member and so is destroyed
// last, after the log: a Ticker must not write to the log from a teardown hook.
struct Tickers {
    World world;
    Log log;
    std::vector<Object*> objects;
    // Looks the ticker up at each call and dereferences it unchecked. An object being destroyed no
    // longer finds its components, so don't call this for one.
    Ticker& at(int i) { return *objects[static_cast<size_t>(i)]->get_component<Ticker>(); }
    Tickers() {
        // A plain component keeps the default update: it never shows, and
        // the others go on in order around it.
        world.create_object("plain").add_component<engine::Component>();
        for (const char* name : {"A", "B", "C", "D"}) {
            Object& o = world.create_object(name);
            // The tickers hold the address of this member, so a Tickers must stay where it was
            // built.
            o.add_component<Ticker>().log = &log;
            objects.push_back(&o);
        }
        // One frame gets the starts over with; its lines are dropped, so each case begins from a
        // settled world.
        world.run_frame(0.1f);
        log.lines.clear();
    }
    // Clears the log first, so lines from frames that a case ran while preparing don't show in the
    // result.
    std::vector<std::string> frame() {
        log.lines.clear();
        world.run_frame(0.1f);
        return log.lines;
    }
};

using Lines = std::vector<std::string>;

// Each case gets its own world, prepares a change and runs two frames. The first shows what a
// change in the middle of the updates does to the turns still to come, the second the order it
// settles into.
TEST(UpdateList, UpdatesGoInCreationOrderAsAWalkOverEveryComponentWould) {
    struct Case {
        const char* name;
        std::function<void(Tickers&)> prepare;  // before the first frame
        Lines first, second;
    };
    const Case cases[] = {
        {"all due", [](Tickers&) {}, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        {"B enables D, disabled before: D's turn is still to come",
         [](Tickers& t) {
             t.at(3).set_enabled(false);
             // D sits out a whole frame first, so B's action has to bring back a component that
             // was already left out, not one switched off and on between two frames.
             t.world.run_frame(0.1f);
             t.at(1).on_update = [&t](Ticker&) { t.at(3).set_enabled(true); };
         },
         {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        {"B enables A, disabled before: A's turn has passed",
         [](Tickers& t) {
             t.at(0).set_enabled(false);
             t.world.run_frame(0.1f);
             // A comes before B in creation order, so it gets no late turn: the first frame gives
             // B, C, D and the second puts A in front again.
             t.at(1).on_update = [&t](Ticker&) { t.at(0).set_enabled(true); };
         },
         {"B", "C", "D"}, {"A", "B", "C", "D"}},
        {"B disables C", [](Tickers& t) { t.at(1).on_update = [&t](Ticker&) { t.at(2).set_enabled(false); }; },
         {"A", "B", "D"}, {"A", "B", "D"}},
        {"B hides and shows C's object again: C is due at its turn",
         [](Tickers& t) {
             t.at(1).on_update = [&t](Ticker&) {
                 // Both calls fall within B's turn, so C is active again when its own turn comes
                 // and must show once, neither skipped nor doubled.
                 t.objects[2]->set_active(false);
                 t.objects[2]->set_active(true);
             };
         },
         {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        {"C hides and shows A's object again: A was done this frame",
         [](Tickers& t) {
             t.at(2).on_update = [&t](Ticker&) {
                 // A has already logged in this frame. Coming back to life during C's turn must
                 // not give it a second line.
                 t.objects[0]->set_active(false);
                 t.objects[0]->set_active(true);
             };
         },
         {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        {"B destroys C", [](Tickers& t) { t.at(1).on_update = [&t](Ticker&) { t.objects[2]->destroy(); }; },
         {"A", "B", "D"}, {"A", "B", "D"}},
        {"D hidden for a frame comes back in its place",
         [](Tickers& t) {
             t.objects[3]->set_active(false);
             t.world.run_frame(0.1f);
             t.objects[3]->set_active(true);
         },
         {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
        {"B adds a ticker to A's object: it updates from the next frame, last",
         [](Tickers& t) {
             // The new ticker sits on the first object yet updates after D: the order is that of
             // the components' creation, not of their objects. Both tickers log the same object's
             // name, hence the two A lines.
             t.at(1).on_update = [&t](Ticker&) { t.objects[0]->add_component<Ticker>().log = &t.log; };
         },
         {"A", "B", "C", "D"}, {"A", "B", "C", "D", "A"}},
        {"hidden before its start, shown after the updates: in order from the next frame",
         [](Tickers& t) {
             Object& late = t.world.create_object("late");
             // Switched off before the ticker is added, so the ticker can't start in the frame
             // below, while E, created after it, does.
             late.set_active(false);
             late.add_component<Ticker>().log = &t.log;
             t.world.create_object("E").add_component<Ticker>().log = &t.log;
             t.world.run_frame(0.1f);
             // Present passes close the frame, so "late" appears after the first frame's updates
             // and is missing there. In the second frame it takes its place between D and E,
             // though E started earlier.
             t.world.add_present_pass([&late] { late.set_active(true); });
         },
         {"A", "B", "C", "D", "E"}, {"A", "B", "C", "D", "late", "E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tickers t;
        c.prepare(t);
        EXPECT_EQ(t.frame(), c.first);
        EXPECT_EQ(t.frame(), c.second);
    }
}

// ---- Ray casts outside the UI ----

// The pointers' cast before it kept a list: every hit in distance order, the
// first one not on a UI object.
std::optional<RayHit> walk_outside_ui(const World& world, const Ray& ray, float max_distance, std::uint32_t mask) {
    // The hits come nearest first, so the search can stop at the first match. A hit with no object
    // is passed over too.
    for (const RayHit& hit : world.ray_cast_all(ray, max_distance, mask))
        if (hit.object && !engine::is_ui_object(*hit.object)) return hit;
    return std::nullopt;
}

// The whole pointer path as it was: the UI drawn in front unless that hit
// lies farther (the gaze, the mouse and the controller ray all go this way).
std::optional<RayHit> walk_pointer(const World& world, const Ray& ray, float max_distance, std::uint32_t mask) {
    const std::optional<RayHit> solid = walk_outside_ui(world, ray, max_distance, mask);
    // The solid hit limits the reach of the UI cast: with a solid at 3 and a max_distance of 1000,
    // a UI object at 4 is never found. With no solid the full reach is used.
    const std::optional<engine::UiHit> ui = world.ui_layout().hit_ray(ray, solid ? solid->distance : max_distance, mask);
    if (!ui) return solid;
    // Only object and distance are filled for a UI hit, so the pointer comparison below checks
    // those two and leaves the collider out.
    RayHit hit;
    hit.object = ui->target;
    hit.distance = ui->distance;
    return hit;
}

// Rays from the origin over the whole sphere, each with each layer mask and
// two reaches: the physics cast and the whole pointer path.
void expect_same_hits(const World& world, const std::string& step) {
    SCOPED_TRACE(step);
    int hits = 0;
    for (int n = 0; n < 400; ++n) {
        // Takes the middle of 400 equal steps in height, from 0.9975 down to -0.9975, so no ray
        // points exactly along the y axis. The radius r then gives the direction unit length.
        const float y = 1.0f - 2.0f * (static_cast<float>(n) + 0.5f) / 400.0f;
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        // Each ray turns on from the one before, so rays of nearly the same height point to
        // different sides.
        const float a = static_cast<float>(n) * 2.39996323f;
        const Ray ray{{0.1f, -0.05f, 0.02f}, {r * std::cos(a), y, r * std::sin(a)}};
        // Layer 5 holds one box of the scene, so its mask must look past shapes on other layers.
        // The reach of 1000 covers the whole scene, while 6 ends about at the far box's centre.
        for (std::uint32_t mask : {engine::kAllLayers, engine::layer_bit(0), engine::layer_bit(5)})
            for (float max_distance : {1000.0f, 6.0f}) {
                const std::optional<RayHit> kept = world.physics().ray_cast_outside_ui(ray, max_distance, mask);
                const std::optional<RayHit> walked = walk_outside_ui(world, ray, max_distance, mask);
                // A fatal check, since the lines below dereference both results. It leaves this
                // function only; the calling test goes on.
                ASSERT_EQ(kept.has_value(), walked.has_value()) << "ray " << n;
                if (!kept) continue;
                ++hits;
                EXPECT_EQ(kept->object, walked->object) << "ray " << n;
                EXPECT_EQ(kept->collider, walked->collider) << "ray " << n;
                // Compared exactly, with no tolerance: both ways must come to the same number for
                // the same collider.
                EXPECT_EQ(kept->distance, walked->distance) << "ray " << n;
                const std::optional<RayHit> pointer = world.pointer_hit(ray, max_distance, mask);
                const std::optional<RayHit> walked_pointer = walk_pointer(world, ray, max_distance, mask);
                ASSERT_EQ(pointer.has_value(), walked_pointer.has_value()) << "ray " << n;
                if (!pointer) continue;
                EXPECT_EQ(pointer->object, walked_pointer->object) << "ray " << n;
                EXPECT_EQ(pointer->distance, walked_pointer->distance) << "ray " << n;
            }
    }
    EXPECT_GT(hits, 0);  // the rays meet something: the comparison says something
}

// A ring of UI boxes around the origin with solid shapes inside, across and beyond it. The cases
// pick solids by index, so the order of the push_back calls matters: 0 near box, 1 far box, 2
// sphere, 3 polygon, 4 layer 5, 5 loose rect, 6 canvas child without a rect.
struct Colliders {
    World world;
    Object* canvas = nullptr;
    std::vector<Object*> ui;     // rect and collider under the canvas
    std::vector<Object*> solid;  // colliders outside the UI
    Object& box(const char* name, Vec3 at, Object* parent = nullptr, float size = 1.5f) {
        Object& o = world.create_object(name, parent);
        o.transform().set_position(at);
        o.add_component<BoxCollider>().size = {size, size, size};
        return o;
    }
    Colliders() {
        canvas = &world.create_object("Canvas");
        canvas->add_component<engine::RectTransform>();
        canvas->add_component<engine::Canvas>();
        for (int i = 0; i < 24; ++i) {
            // 24 steps of 0.2618 radians make one full turn, at radius 4. The heights cycle
            // through five values from -0.6 to 0.6.
            const float a = static_cast<float>(i) * 0.2618f;
            Object& o = box("ui", {4.0f * std::cos(a), 0.3f * static_cast<float>(i % 5) - 0.6f, 4.0f * std::sin(a)},
                            canvas, 1.2f);
            // The rect comes after the collider, so the box turns from solid into UI only here,
            // when its collider already exists.
            o.add_component<engine::RectTransform>();
            ui.push_back(&o);
        }
        // Solid shapes nearer and farther than the UI, some overlapping it.
        solid.push_back(&box("near box", {2.5f, 0.0f, 0.5f}));
        solid.push_back(&box("far box", {6.0f, 0.2f, 1.0f}, nullptr, 3.0f));
        Object& sphere = world.create_object("sphere");
        sphere.transform().set_position({-3.0f, 0.5f, 2.0f});
        sphere.add_component<engine::SphereCollider>().radius = 1.4f;
        solid.push_back(&sphere);
        Object& polygon = world.create_object("polygon");
        polygon.transform().set_position({0.0f, 0.0f, -3.5f});
        auto& mesh = polygon.add_component<engine::MeshCollider>();
        // Two triangles in one plane that overlap near y = 1, so a ray can meet both at the same
        // distance.
        mesh.triangles = {{Vec3{-2, -2, 0}, Vec3{2, -2, 0}, Vec3{0, 2, 0}}, {Vec3{-2, 1, 0}, Vec3{2, 1, 0}, Vec3{0, 3, 0}}};
        mesh.convex = true;
        solid.push_back(&polygon);
        Object& layered = box("layer 5", {0.0f, 3.0f, 0.0f}, nullptr, 2.0f);
        layered.set_layer(5);
        solid.push_back(&layered);
        // A rect outside any canvas is no UI; a canvas child without a rect neither.
        Object& loose_rect = box("rect, no canvas", {0.0f, -3.0f, 0.5f}, nullptr, 2.0f);
        loose_rect.add_component<engine::RectTransform>();
        solid.push_back(&loose_rect);
        solid.push_back(&box("canvas child, no rect", {-2.0f, -2.0f, -2.0f}, canvas));
        world.run_frame(0.1f);
    }
};

// Runs one action from inside the update phase, where a case needs its change and its casts in the
// same frame.
class Mutator : public engine::Component {
public:
    std::function<void()> act;

protected:
    void update() override {
        if (act) {
            auto run = std::move(act);
            act = nullptr;
            run();
        }
    }
};

// Each change is made twice: between frames, with casts before and after the next frame, and in a
// second scene from inside an update, with casts straight after it.
TEST(PointerRayCast, TheKeptListOutsideTheUiGivesTheWalksHit) {
    struct Case {
        const char* name;
        std::function<void(Colliders&)> change;
    };
    const Case cases[] = {
        {"as built", [](Colliders&) {}},
        {"a solid box moves in front of the UI", [](Colliders& s) { s.solid[1]->transform().set_position({3.5f, 0, 0}); }},
        {"a solid object deactivated", [](Colliders& s) { s.solid[0]->set_active(false); }},
        {"a solid collider disabled", [](Colliders& s) { s.solid[2]->get_component<engine::Collider>()->set_enabled(false); }},
        {"a solid collider removed", [](Colliders& s) { s.solid[0]->get_component<BoxCollider>()->destroy(); }},
        {"a collider added", [](Colliders& s) { s.box("new", {-1.0f, 1.0f, 3.0f}); }},
        {"a solid moved under the canvas with a rect: UI now",
         [](Colliders& s) {
             // The rect alone doesn't make it UI, as it isn't under a canvas yet. The move does,
             // so the list has to follow changes of parent.
             s.solid[0]->add_component<engine::RectTransform>();
             s.solid[0]->set_parent(s.canvas);
         }},
        {"a UI object moved out of the canvas: solid now", [](Colliders& s) { s.ui[3]->set_parent(nullptr); }},
        {"a rect added to the canvas child without one", [](Colliders& s) { s.solid[6]->add_component<engine::RectTransform>(); }},
        {"a UI object's rect removed", [](Colliders& s) { s.ui[5]->get_component<engine::RectTransform>()->destroy(); }},
        {"the canvas component removed: all solid", [](Colliders& s) { s.canvas->get_component<engine::Canvas>()->destroy(); }},
        {"a canvas added above the loose rect", [](Colliders& s) {
             Object& holder = s.world.create_object("holder");
             holder.add_component<engine::Canvas>();
             // This object already has a rect, so gaining a canvas above it is what turns it into
             // UI.
             s.solid[5]->set_parent(&holder);
         }},
        {"the canvas deactivated", [](Colliders& s) { s.canvas->set_active(false); }},
        {"a UI object destroyed", [](Colliders& s) { s.ui[7]->destroy(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Colliders s;
        // Casting before the change matters: the list has then been used in its old state, so one
        // that isn't brought up to date shows in the next comparison.
        expect_same_hits(s.world, "before");
        // Between frames, then inside a frame's update where the same
        // change is made to a fresh scene and cast at once.
        c.change(s);
        // No frame runs between the change and these casts, so an update made only once per frame
        // would come too late.
        expect_same_hits(s.world, "between frames");
        s.world.run_frame(0.1f);
        expect_same_hits(s.world, "next frame");

        Colliders inside;
        auto& mutator = inside.world.create_object("mutator").add_component<Mutator>();
        // Lets the mutator start before it is given its action, so that the next frame's update
        // runs it.
        inside.world.run_frame(0.1f);
        // Holds references to this turn's case and scene. It runs inside the run_frame call below,
        // while both still exist.
        mutator.act = [&] {
            c.change(inside);
            expect_same_hits(inside.world, "in the same update");
        };
        inside.world.run_frame(0.1f);
        expect_same_hits(inside.world, "after that frame");
    }
}

// ---- Trigger volumes ----

struct EnterCount : engine::Component {
    int enters = 0;
    void on_trigger_enter(engine::Collider&) override { ++enters; }
};

// Both objects stay at the origin, so the colliders overlap throughout. Only the body comes and
// goes, and each change in the count must come from it.
TEST(Triggers, ABodyAddedOrRemovedLaterMakesOrEndsTheVolume) {
    World world;
    Object& volume = world.create_object("Volume");
    auto& trigger = volume.add_component<BoxCollider>();
    trigger.is_trigger = true;
    trigger.size = {4, 4, 4};
    auto& count = volume.add_component<EnterCount>();
    world.create_object("Inside").add_component<BoxCollider>();
    world.run_frames(2, 0.1f);
    EXPECT_EQ(count.enters, 0);  // no body: no volume
    auto& body = volume.add_component<engine::Rigidbody>();
    // The other collider was inside before the volume existed, and still counts as entering once
    // it does.
    world.run_frame(0.1f);
    EXPECT_EQ(count.enters, 1);
    body.destroy();
    // The destroy takes effect at the end of the first frame, so the second is the one that runs
    // without the body.
    world.run_frames(2, 0.1f);
    EXPECT_EQ(count.enters, 1);
    volume.add_component<engine::Rigidbody>();
    world.run_frame(0.1f);
    EXPECT_EQ(count.enters, 2);  // the contact ended with the body: a new one enters
}

}  // namespace
}  // namespace engine_test
