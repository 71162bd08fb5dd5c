// The notification panel: texts and codes, icons, timed close, gaze close and
// the polygon hotspot's collider.
#include <gtest/gtest.h>

#include "core/input/GazeProtocol.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/input/reticle_prefab.h"
#include "core/shell/Notify.h"
#include "core/shell/notification_prefab.h"
#include "engine/world.h"

namespace {

// Checks a notification panel from message to close: by call, by timer or by gaze. The fixture
// loads a scene whose builder creates the shared panel, which Notify::ins then points to. Other
// tests add panels owned by a hotspot, which leave that field alone and switch on their owner's
// collider when closed. The gaze tests also build a reticle, whose pending callback decides
// whether the panel may start a fill. Times are exact, as the step is an eighth of a second.
constexpr float kDt = 0.125f;

// The name serves as the texture's identity, so a test can tell which icon is shown by comparing
// strings.
engine::TextureHandle texture(const char* name) {
    auto t = std::make_shared<engine::Texture>();
    t->name = name;
    return t;
}

// A hotspot owning its own panel, with a polygon's mesh collider.
class PolygonHotspot : public engine::Component, public shell::NotifyOwner {
public:
    // Weak, so the hotspot does not keep the collider alive; once this is reset, the method below
    // returns null, which stands for a hotspot without a polygon.
    engine::Weak<engine::MeshCollider> custom_mesh_collider;
    engine::Collider* custom_mesh_collider_for_notify() const override { return custom_mesh_collider.get(); }
};

class NotifyTest : public ::testing::Test {
protected:
    NotifyTest() {
        // Has to be filled before the scene loads, because the builder below reads icons_ while
        // the load runs.
        icons_ = {texture("info"), texture("warning"), texture("error")};
        world_.register_scene(1, [this](engine::World& world) {
            scene_panel_ = &shell::build_notification_panel(world, nullptr, icons_);
        });
        // The load runs the builder and so sets scene_panel_, which panel() dereferences without a
        // check. EXPECT is used because gtest's ASSERT macros do not compile in a constructor.
        EXPECT_TRUE(world_.load_scene_now(1).ok());
    }
    Notify& panel() { return *scene_panel_; }
    bool shown() { return panel().notification_panel->active_self(); }
    const std::string& text() { return panel().info_txt->text; }
    const std::string& icon() { return panel().icon_component->texture->name; }

    engine::World world_;
    shell::NotificationIcons icons_;
    Notify* scene_panel_ = nullptr;
};

TEST_F(NotifyTest, TheScenePanelIsInsAndStartsHidden) {
    EXPECT_EQ(Notify::ins.get(), scene_panel_);
    EXPECT_FALSE(shown());
}

TEST_F(NotifyTest, ErrorCodesShowTheirTextWithTheErrorIcon) {
    for (const char* code : {"10", "11", "12", "13", "14", "15", "16"}) {
        // Closing first makes the shown() check below prove that this code opened the panel, not
        // the one before it.
        panel().Close_Notification_Panel();
        panel().Pop_Up_Error(code, Notification_Type::ERROR, 0.0f);
        EXPECT_TRUE(shown());
        // The whole string is compared, so a change to the panel's wording has to be made here
        // too.
        EXPECT_EQ(text(), std::string("Error: plese try redownloading the story (") + code + ").");
        EXPECT_EQ(icon(), "error");
    }
    // It stays up until closed.
    world_.run_for(30.0f, kDt);
    EXPECT_TRUE(shown());
    panel().Close_Notification_Panel();
    EXPECT_FALSE(shown());
}

TEST_F(NotifyTest, IconFollowsTheTypeAndAnUnknownTypeKeepsThePreviousOne) {
    panel().Pop_The_Notification("note", Notification_Type::INFO, 0.0f);
    EXPECT_EQ(text(), "note");
    EXPECT_EQ(icon(), "info");
    panel().Pop_The_Notification("careful", Notification_Type::WARNING, 0.0f);
    EXPECT_EQ(icon(), "warning");
    // The value 7 matches no icon: the text still changes, but the warning icon from the previous
    // message stays.
    panel().Pop_The_Notification("odd", static_cast<Notification_Type>(7), 0.0f);
    EXPECT_EQ(text(), "odd");
    EXPECT_EQ(icon(), "warning");
}

TEST_F(NotifyTest, ClosesAfterItsDieTimeOnlyWhenAboveZero) {
    for (float none : {0.0f, -1.0f}) {
        panel().Pop_Up_Error("12", Notification_Type::ERROR, none);
        // Zero and negative times schedule no close at all, so the panel waits for a call or a
        // gaze.
        EXPECT_FALSE(panel().is_invoking("Close_Notification_Panel"));
    }
    panel().Pop_Up_Error("12", Notification_Type::ERROR, 2.0f);
    // Fifteen frames end at 1.875 seconds. The sixteenth reaches exactly 2.0, and the close fires
    // within that frame.
    world_.run_for(1.875f, kDt);
    EXPECT_TRUE(shown());
    world_.run_frame(kDt);
    EXPECT_FALSE(shown());
}

TEST_F(NotifyTest, ANewMessageIsNotClosedByAnEarlierMessagesTimer) {
    panel().Pop_Up_Error("12", Notification_Type::ERROR, 1.0f);
    world_.run_for(0.5f, kDt);
    // This message sets no timer of its own but still has to cancel the one due at t = 1; the run
    // below goes on to t = 3.5.
    panel().Pop_Up_Error("13", Notification_Type::ERROR, 0.0f);
    world_.run_for(3.0f, kDt);
    EXPECT_TRUE(shown());
    EXPECT_EQ(text(), "Error: plese try redownloading the story (13).");
}

TEST_F(NotifyTest, GazeClosesOnlyWhenNothingElseIsPending) {
    ReticleAndFillbar& reticle = input::build_reticle(world_, nullptr, {.speed = 2.0f});
    panel().Pop_Up_Error("14", Notification_Type::ERROR, 0.0f);

    // Another control's action is pending: the panel starts no fill.
    engine::Object& other = world_.create_object("Other");
    bool other_ran = false;
    // Occupies the reticle's one callback slot, as another control would in the middle of its
    // fill. The lambda holds other_ran by reference, so the flag must outlive the reticle's use of
    // it.
    reticle.callback_delegate = Callback_Delegate::bound_to(other, [&] { other_ran = true; });
    panel().On_Enter();
    EXPECT_FALSE(reticle.grow);
    // Gazing away from the panel clears whatever is pending.
    panel().On_Exit();
    EXPECT_TRUE(reticle.callback_delegate.empty());
    world_.run_for(2.0f, kDt);
    // The run proves that the cleared callback is really dropped and does not fire late.
    EXPECT_FALSE(other_ran);
    EXPECT_TRUE(shown());

    panel().On_Enter();
    EXPECT_TRUE(reticle.grow);
    // With the slot empty, On_Enter starts the fill, and at speed 2 it completes and closes the
    // panel within these five frames, or 0.625 seconds.
    world_.run_frames(5, kDt);
    EXPECT_FALSE(shown());
}

TEST_F(NotifyTest, ThePanelsOwnColliderTakesTheGaze) {
    ReticleAndFillbar& reticle = input::build_reticle(world_, nullptr, {.speed = 2.0f});
    engine::Object& camera = world_.create_object("Camera");
    camera.set_tag("MainCamera");
    camera.add_component<engine::Camera>();
    // Here the pointer has to find the panel by itself, through its collider, where the previous
    // test called On_Enter and On_Exit by hand.
    world_.gaze_pointer().enabled = true;
    // Puts the panel three units in front of the camera, which stays at its default place.
    panel().object().transform().set_local_position({0.0f, 0.0f, 3.0f});
    panel().Pop_Up_Error("12", Notification_Type::ERROR, 0.0f);
    world_.run_frame(kDt);
    EXPECT_TRUE(reticle.grow);
    world_.run_frames(6, kDt);
    EXPECT_FALSE(shown());
}

TEST_F(NotifyTest, ClosingAPolygonHotspotsPanelEnablesItsCollider) {
    engine::Object& hotspot_object = world_.create_object("Hotspot");
    PolygonHotspot& hotspot = hotspot_object.add_component<PolygonHotspot>();
    engine::MeshCollider& mesh = world_.create_object("Polygon").add_component<engine::MeshCollider>();
    // Starts disabled, so that its being enabled later can be traced to the close of the owner's
    // panel.
    mesh.set_enabled(false);
    hotspot.custom_mesh_collider = engine::Weak<engine::MeshCollider>(mesh);
    // The callable returns the root object, and the panel component is then fetched from the
    // result. Passing the hotspot as owner is what sets this panel apart from the scene's.
    Notify& own = *world_.instantiate([&](engine::World& world) -> engine::Object& {
                            return shell::build_notification_panel(world, &hotspot_object, icons_,
                                                                   engine::Weak<engine::Component>(hotspot))
                                .object();
                        })
                      .get_component<Notify>();
    EXPECT_EQ(Notify::ins.get(), scene_panel_) << "a hotspot's panel never takes the field";

    // Both panels are open at once, so closing the scene's one shows whether the two are kept
    // apart.
    own.Pop_Up_Error("10", Notification_Type::ERROR, 0.0f);
    panel().Pop_Up_Error("12", Notification_Type::ERROR, 0.0f);
    panel().Close_Notification_Panel();
    EXPECT_FALSE(mesh.enabled()) << "the scene's panel touches no collider";
    own.Close_Notification_Panel();
    EXPECT_TRUE(mesh.enabled());
    EXPECT_FALSE(own.notification_panel->active_self());

    // A hotspot without a polygon, and one already gone: closing still works.
    hotspot.custom_mesh_collider.reset();
    // The owner now returns a null collider, and the close has to cope with that.
    own.Close_Notification_Panel();
    hotspot_object.destroy();
    world_.run_frame(kDt);
}

TEST_F(NotifyTest, AHotspotPanelBuiltWhileTheSceneRunsLeavesTheFieldAlone) {
    // Hotspots are also built after the scene's build, where components wake
    // as soon as they are added.
    engine::Object& hotspot_object = world_.create_object("Hotspot");
    PolygonHotspot& hotspot = hotspot_object.add_component<PolygonHotspot>();
    // Calls the builder directly on the running world, without instantiate, so the owner has to be
    // known by the time the panel wakes; otherwise it would take ins like a scene panel.
    Notify& own = shell::build_notification_panel(world_, &hotspot_object, icons_,
                                                  engine::Weak<engine::Component>(hotspot));
    EXPECT_EQ(Notify::ins.get(), scene_panel_);
    EXPECT_EQ(own.generic_hotspot.get(), &hotspot);
}

TEST_F(NotifyTest, ALaterScenePanelTakesTheField) {
    Notify& later = *world_.instantiate([&](engine::World& world) -> engine::Object& {
                              return shell::build_notification_panel(world, nullptr, icons_).object();
                          })
                        .get_component<Notify>();
    // The newest panel without an owner wins the field, and the earlier one stays alive, unlike a
    // second InfoLabel, which removes itself.
    EXPECT_EQ(Notify::ins.get(), &later);
    EXPECT_FALSE(scene_panel_->object().destroying());
}

}  // namespace
