// Scene transitions on a stepped clock: the required-hotspot gate (met,
// unmet, the override's forms, targets 0 and 999, a repeat while loading),
// the effects and their delays, the jump times, the automatic transition and
// the requirements panel; and z_Destroyer's trigger volume.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/rigidbody.h"
#include "hotspots/HoverOutExpandedHS.h"
#include "hotspots/z_Destroyer.h"
#include "interaction_fixture.h"

namespace hotspot_test {
namespace {

// Adds a camera tagged MainCamera to the interaction scene, raised one unit above the origin, so
// that distances taken from the camera differ from distances taken from the origin. The scene, the
// gate, the reticle and the recorders for loads and actions come from the base fixture.
class Gate : public InteractionScene {
protected:
    void SetUp() override {
        InteractionScene::SetUp();
        engine::Object& cam = world.create_object("Main Camera");
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 1, 0});
        camera = &cam.add_component<engine::Camera>();
    }
    // Borrowed from the world's camera object and set anew by SetUp for each test.
    engine::Camera* camera = nullptr;
};

// Each row rebuilds the scene in the same world, asks the door to load and steps 0.3 s. That is
// longer than the 0.2 s a plain transition waits, so an empty list means the load was refused and
// not merely late.
TEST_F(Gate, Table) {
    struct Row {
        const char* name;
        const char* target;
        // With nullptr the record's own additional data is left as add_kind made it.
        const char* additional_data;
        bool unmet_required;  // an unopened required INFO hotspot in the scene
        int loads;            // scene id loaded, 0 none
        bool panel;           // the requirements panel shows
    } rows[] = {
        {"met, target 12", "12", nullptr, false, 12, false},
        {"unmet", "12", nullptr, true, 0, true},
        {"unmet, override true", "12", "{\"override_requirements\":\"true\"}", true, 12, false},
        {"unmet, override false with true elsewhere", "12",
         "{\"override_requirements\":\"false\",\"auto_play\":\"true\"}", true, 0, true},
        {"unmet, true only in another member", "12", "{\"title\":\"a true story override_requirements\"}", true, 0,
         true},
        {"met, target 0", "0", nullptr, false, 0, false},
        {"met, target 999", "999", nullptr, false, 0, false},
        {"unmet, target 999", "999", nullptr, true, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The records go first, then the built hotspots, then the gate's list, so the next build
        // starts from nothing. The recorders are emptied after the frame, so whatever that frame
        // still records from the previous row is not counted against this one.
        scene().hotspots.clear();
        creator->Destroy_Hotspots();
        gate->required_hotspots.clear();
        world.run_frame(0.01f);
        transitions.clear();
        actions.clear();
        // The returned record must be filled in before build(), which makes the hotspot from it.
        auto door = add_kind("1", "Door");
        door->target_media_id = row.target;
        if (row.additional_data) door->additional_data = row.additional_data;
        // Nothing opens this hotspot during the row, so its requirement stays unmet.
        if (row.unmet_required) add_kind("2", "Must")->required = "1";
        build();
        Generic_Hotspot& hs = get("Door");
        // Called directly and not through Open_Popup, so no OPEN_HOTSPOT entry is recorded and the
        // action list can be compared whole.
        hfai(hs).Load_Next_Media();
        step(0.3f);
        if (row.loads) {
            ASSERT_EQ(transitions.size(), 1u);
            EXPECT_EQ(transitions[0].second, row.loads);
            EXPECT_EQ(actions, std::vector<std::string>{"LOAD_SCENE ID " + std::to_string(row.loads)});
        } else {
            EXPECT_TRUE(transitions.empty());
            EXPECT_TRUE(actions.empty());
        }
        // The panel answers only an unmet requirement: targets 0 and 999 with the gate met are
        // refused silently. With the gate unmet, target 999 still shows the panel although it
        // could never load, so the requirement is judged ahead of the target.
        EXPECT_EQ(hs.required_panel->active_self(), row.panel);
        // The flag is down in every outcome, after a finished load as well as after a refusal.
        EXPECT_FALSE(hfai(hs).loading_media);
    }
}

// The two steps bracket the delay: nothing at 0.15 s, the load by 0.25 s.
TEST_F(Gate, PlainTransitionWaitsAFifthAndStartsTheInteractionDelay) {
    auto door = add_kind("1", "Door");
    door->target_media_id = "12";
    build();
    Generic_Hotspot& hs = get("Door");
    hfai(hs).Load_Next_Media();
    // The reticle's delay is pending as soon as the load is asked for, before any frame has run.
    EXPECT_TRUE(reticle->is_invoking("Delay_Interaction"));
    EXPECT_TRUE(hfai(hs).loading_media);
    hfai(hs).Load_Next_Media();  // a repeat while loading
    step(0.15f);
    EXPECT_TRUE(transitions.empty());
    step(0.1f);
    ASSERT_EQ(transitions.size(), 1u);
    // The recorded time is the world's own, so this relies on the clock still standing at zero
    // when the load was asked for. The test of the effects subtracts its start time instead.
    EXPECT_NEAR(transitions[0].first, 0.2f, 0.015f);
    EXPECT_FLOAT_EQ(session->jump_time_for_next_scene, 0.0f);
    EXPECT_EQ(session->current_hotspot_transition_type, Hotspot_Transition_Type::NONE);
    // One action and one transition for two calls show that the repeat neither recorded anything
    // nor queued a second load.
    EXPECT_EQ(actions.size(), 1u);
    EXPECT_FALSE(hfai(hs).loading_media);
}

// Ids 0 and 1 both close the curtains and 2 zooms, each holding the load back to 1 s, while 3 has
// no effect and keeps the plain 0.2 s. A jump time that is absent or is not a number gives 0. As
// the row after 12.5 expects 0 again, each transition must write the jump time anew.
TEST_F(Gate, EffectsAndJumpTimes) {
    struct Row {
        const char* additional_data;
        const char* effect;  // logged at once, or nullptr
        float load_at;
        float jump;
        Hotspot_Transition_Type type;
    } rows[] = {
        {"{\"animation_id\":\"0\",\"to_time\":\"12.5\"}", "close_curtains 0 0.000000", 1.0f, 12.5f,
         Hotspot_Transition_Type::FADE_TO_BLACK},
        {"{\"animation_id\":\"1\"}", "close_curtains 0 0.000000", 1.0f, 0.0f, Hotspot_Transition_Type::FADE_TO_BLACK},
        {"{\"animation_id\":\"2\",\"to_time\":\"3\"}", "zoom_in", 1.0f, 3.0f, Hotspot_Transition_Type::ZOOM_IN_AND_OUT},
        {"{\"animation_id\":\"3\",\"to_time\":\"x\"}", nullptr, 0.2f, 0.0f, Hotspot_Transition_Type::NONE},
    };
    int n = 0;
    // All the doors stand in one scene and are used one after another, named D0 to D3 by their
    // row.
    for (const Row& row : rows) {
        auto door = add_kind("1", "D" + std::to_string(n++));
        door->target_media_id = "12";
        door->additional_data = row.additional_data;
    }
    build();
    n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.additional_data);
        Generic_Hotspot& hs = get("D" + std::to_string(n++));
        log.clear();
        transitions.clear();
        // The clock runs on from row to row, so each delay is measured from here.
        const float start = world.time();
        hfai(hs).Load_Next_Media();
        if (row.effect) {
            ASSERT_EQ(log.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The zoom row can therefore name the effect without whatever the logged line
            // adds after it.
            EXPECT_EQ(log[0].rfind(row.effect, 0), 0u) << log[0];
        } else {
            EXPECT_TRUE(log.empty());
        }
        EXPECT_EQ(session->current_hotspot_transition_type, row.type);
        // Stops 0.05 s short of the expected time and then goes 0.05 s past it: 0.95 s and 1.05 s
        // for an effect, 0.15 s and 0.25 s for the plain move.
        step(row.load_at - 0.05f);
        EXPECT_TRUE(transitions.empty());
        step(0.1f);
        ASSERT_EQ(transitions.size(), 1u);
        EXPECT_NEAR(transitions[0].first - start, row.load_at, 0.015f);
        EXPECT_FLOAT_EQ(session->jump_time_for_next_scene, row.jump);
    }
}

TEST_F(Gate, UnmetRequirementShowsThePanelAndOpeningTheHotspotLetsItThrough) {
    auto door = add_kind("1", "Door");
    door->target_media_id = "12";
    add_kind("2", "Must")->required = "1";
    build();
    Generic_Hotspot& hs = get("Door");
    Generic_Hotspot& must = get("Must");
    // Only the INFO hotspot is on the list; the door that asks the gate is not itself a
    // requirement.
    ASSERT_EQ(gate->required_hotspots.size(), 1u);
    EXPECT_FALSE(gate->All_Requierements_Met());

    hfai(hs).Open_Popup();  // by gaze: the open callback runs the gated move
    engine::Object& panel = *hs.required_panel;
    EXPECT_TRUE(panel.active_self());
    // The panel is reached through its hotspot but hangs under the creator, as the last of its
    // children.
    EXPECT_EQ(panel.parent(), &creator->object());
    EXPECT_EQ(panel.sibling_index(), creator->object().child_count() - 1);
    // Straight ahead of the camera, as far out as the hotspot stands (in
    // front of the scene's sphere), facing the camera.
    const engine::Vec3 camera_at = camera->transform().position();
    // Measured from the camera, which stands at height 1, and not from the origin.
    const float hotspot_distance = engine::distance(hs.transform().position(), camera_at);
    EXPECT_NEAR(engine::distance(panel.transform().position(), camera_at), hotspot_distance, 1e-3f);
    EXPECT_LT(hotspot_distance, 100.0f);
    const engine::Vec3 to_camera = (camera_at - panel.transform().position()).normalized();
    // The panel's forward runs towards the camera, and the camera's forward runs exactly against
    // the direction from panel to camera. Together with the equal distance this leaves one
    // possible place and facing for the panel.
    EXPECT_NEAR(engine::dot(panel.transform().forward(), to_camera), 1.0f, 1e-4f);
    EXPECT_NEAR(engine::dot(camera->transform().forward(), to_camera), -1.0f, 1e-4f);
    // Its close control closes it, by a click or the gaze's fill.
    engine::Object* close = panel.find_child("Required_Close");
    ASSERT_NE(close, nullptr);
    EXPECT_NE(close->get_component<engine::BoxCollider>(), nullptr);
    // A refused load has to lower the flag, or the later click would count as a repeat and be
    // ignored.
    EXPECT_FALSE(hfai(hs).loading_media);
    EXPECT_TRUE(hs.hotspot_open);  // hidden behind the panel
    EXPECT_EQ(actions, std::vector<std::string>{"OPEN_HOTSPOT ID " + std::to_string(hs.hotspot_id)});

    hfai(hs).Close_Requierements_Popup();
    EXPECT_FALSE(panel.active_self());
    // The panel is hidden at once, but the hotspot behind it gets 0.6 s to close and take hits
    // again.
    step(0.6f);
    EXPECT_FALSE(hs.hotspot_open);
    EXPECT_TRUE(hs.my_collider->enabled());

    web_ok = true;
    hfai(must).Open_Popup();  // an INFO marks itself met on its first Start_Browser
    EXPECT_TRUE(gate->All_Requierements_Met());
    // Drops the opens recorded so far, so the comparison below sees only what this click adds.
    actions.clear();
    hfai(hs).Load_Next_Media();  // a click: only the load is recorded
    step(0.3f);
    EXPECT_EQ(actions, std::vector<std::string>{"LOAD_SCENE ID 12"});
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0].second, 12);
}

TEST_F(Gate, AutomaticTransitionIgnoresTheGate) {
    struct Row {
        const char* target;
        int loads;
    } rows[] = {{"7", 7}, {"0", 0}, {"999", 0}};
    // Left unmet for the whole test, so a load can only mean that the gate was not asked.
    add_kind("2", "Must")->required = "1";
    int n = 0;
    for (const Row& row : rows) add_kind("4", "A" + std::to_string(n++))->next_sphere_media_AT = row.target;
    build();
    n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        Generic_Hotspot& hs = get("A" + std::to_string(n++));
        // The number is set on the built hotspot directly, so the row does not depend on how the
        // build reads the record's text.
        hs.next_media_auto_transition = std::stoi(row.target);
        transitions.clear();
        actions.clear();
        hfai(hs).Load_Next_Media_AT();
        step(0.3f);
        if (row.loads) {
            ASSERT_EQ(transitions.size(), 1u);
            EXPECT_EQ(transitions[0].second, 7);
            // The automatic move is recorded under its own action name, unlike the LOAD_SCENE of a
            // move the user makes.
            EXPECT_EQ(actions, std::vector<std::string>{"AT_LOAD_SCENE ID 7"});
        } else {
            EXPECT_TRUE(transitions.empty());
            EXPECT_TRUE(actions.empty());
            EXPECT_TRUE(hfai(hs).loading_media);  // stays "loading": it can never move anyway
        }
        EXPECT_FALSE(hs.required_panel->active_self());
    }
}

// A transition taken by the gaze's dwell and one taken by a click are
// recorded alike: the open, then the load. A click leaves the hotspot as it
// is (it goes past Open_Popup), whichever click path brought it.
TEST_F(Gate, GazeAndClickBothRecordTheOpenThenTheLoad) {
    add_kind("1", "ByGaze")->target_media_id = "12";
    add_kind("1", "ByClick")->target_media_id = "13";
    add_kind("1", "ByTitle")->target_media_id = "14";
    build();
    Generic_Hotspot& gazed = get("ByGaze");
    hfai(gazed).Open_Popup();
    // Both entries are present before the clock moves, so the load is recorded when asked for and
    // not when the scene changes. The extra parentheses keep the comma inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(actions, (std::vector<std::string>{"OPEN_HOTSPOT ID " + std::to_string(gazed.hotspot_id),
                                                 "LOAD_SCENE ID 12"}));
    EXPECT_TRUE(gazed.hotspot_open);
    actions.clear();
    Generic_Hotspot& clicked = get("ByClick");
    hfai(clicked).Pointer_Up();
    EXPECT_EQ(actions, (std::vector<std::string>{"OPEN_HOTSPOT ID " + std::to_string(clicked.hotspot_id),
                                                 "LOAD_SCENE ID 13"}));
    EXPECT_FALSE(clicked.hotspot_open);
    EXPECT_TRUE(clicked.my_collider->enabled());
    // The controller's click on the expanded title.
    actions.clear();
    Generic_Hotspot& titled = get("ByTitle");
    ASSERT_TRUE(titled.hover_out_expanded_HS);
    titled.hover_out_expanded_HS->OculusAction();
    EXPECT_EQ(actions, (std::vector<std::string>{"OPEN_HOTSPOT ID " + std::to_string(titled.hotspot_id),
                                                 "LOAD_SCENE ID 14"}));
    step(0.3f);
    ASSERT_EQ(transitions.size(), 3u);  // all in flight; the player keeps the latest load
    // The loads were asked for at the same world time and arrive in the order of the calls, so
    // index 1 is the plain click.
    EXPECT_EQ(transitions[1].second, 13);
}

// Works the gate's list by hand, without built hotspots: an empty list counts as met, and
// otherwise each living entry must be met.
TEST_F(Gate, RequirementsWalk) {
    Requirements& g = *gate;
    EXPECT_TRUE(g.All_Requierements_Met());
    engine::Object& a = world.create_object("A");
    engine::Object& b = world.create_object("B");
    auto& ra = a.add_component<Required>();
    auto& rb = b.add_component<Required>();
    ra.Init();
    rb.Init();
    g.required_hotspots = {engine::Weak<Required>(ra), engine::Weak<Required>(rb)};
    EXPECT_FALSE(g.All_Requierements_Met());
    ra.requierement_met = true;
    EXPECT_FALSE(g.All_Requierements_Met());
    rb.requierement_met = true;
    EXPECT_TRUE(g.All_Requierements_Met());
    // Made unmet again first, so that only the object's destruction can open the gate.
    rb.requierement_met = false;
    b.destroy();  // a hotspot that went (a failed set-up) no longer holds the gate
    EXPECT_TRUE(g.All_Requierements_Met());
}

// ---- z_Destroyer ----

class Destroyer : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Object& volume = world.create_object("Destroyer");
        auto& box = volume.add_component<engine::BoxCollider>();
        box.is_trigger = true;
        // Centred on the origin, the box reaches 5 units each way: the things placed 1 or 2 units
        // out are inside it, the one at 50 is not.
        box.size = {10, 10, 10};
        auto& body = volume.add_component<engine::Rigidbody>();
        destroyer = &volume.add_component<z_Destroyer>();
        // The volume's collider and body are handed over here, before the first frame runs.
        destroyer->my_collider = engine::Weak<engine::Collider>(&box);
        destroyer->rb = body;
    }
    // Makes an active object with a collider, which the volume needs in order to notice it.
    engine::Object& thing(const char* name, const char* tag, engine::Vec3 at) {
        engine::Object& o = world.create_object(name);
        o.set_tag(tag);
        o.transform().set_position(at);
        o.add_component<engine::BoxCollider>();
        return o;
    }
    engine::World world;
    z_Destroyer* destroyer = nullptr;
};

TEST_F(Destroyer, HidesTaggedHotspotsShowsThemWhileDisabledAndSkipsTheDestroyed) {
    engine::Object& a = thing("A", "Hotspot", {1, 0, 0});
    engine::Object& b = thing("B", "Hotspot", {-1, 0, 0});
    // Inside the volume but without the tag; the next one has the tag but stands outside. Neither
    // may be hidden or listed.
    engine::Object& other = thing("Other", "Untagged", {0, 1, 0});
    thing("Far", "Hotspot", {50, 0, 0});
    world.run_frame(0.02f);
    EXPECT_FALSE(a.active_self());
    EXPECT_FALSE(b.active_self());
    EXPECT_TRUE(other.active_self());
    EXPECT_EQ(destroyer->hotspots.size(), 2u);

    // Destroyed while hidden, so its entry in the list is dead when the volume next shows and
    // hides its hotspots.
    b.destroy();
    world.run_frame(0.02f);
    destroyer->set_enabled(false);
    // Shown by the disabling itself, with no frame in between; enabling hides it again just as
    // directly, from the kept list.
    EXPECT_TRUE(a.active_self());
    world.run_frame(0.02f);
    EXPECT_TRUE(a.active_self());  // a disabled volume hides nothing new
    destroyer->set_enabled(true);
    EXPECT_FALSE(a.active_self());
    EXPECT_EQ(destroyer->hotspots.size(), 2u);  // never emptied; the dead entry is skipped
}

TEST_F(Destroyer, CannotDestroyAndDisableOnce) {
    destroyer->can_destroy = false;
    engine::Object& a = thing("A", "Hotspot", {1, 0, 0});
    world.run_frame(0.02f);
    EXPECT_TRUE(a.active_self());
    // Raised again so that the flag cannot be the reason why the last hotspot stays visible.
    destroyer->can_destroy = true;
    destroyer->Disable();
    // A second call within the same frame must be harmless; the components are looked for only
    // after the next frame.
    destroyer->Disable();
    EXPECT_TRUE(destroyer->destroyed);
    world.run_frame(0.02f);
    EXPECT_EQ(destroyer->object().get_component<engine::Rigidbody>(), nullptr);
    EXPECT_EQ(destroyer->object().get_component<engine::BoxCollider>(), nullptr);
    engine::Object& c = thing("C", "Hotspot", {2, 0, 0});
    world.run_frame(0.02f);
    EXPECT_TRUE(c.active_self());  // no volume any more
}

}  // namespace
}  // namespace hotspot_test
