// Scene 1, the player. The story session is not built here: it came with the
// lobby and survives. Both scenes hold an analytics recorder; behind a lobby
// this copy removes itself. The driver's objects are in player_scene_objects.
#include "app/player_scene.h"

#include "app/app_context.h"
#include "app/player_scene_objects.h"
#include "app/player_ui.h"
#include "app/scene_services.h"
#include "app/view_rig.h"
#include "core/input/GearVRControls.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/analytics_prefab.h"
#include "core/shell/notification_prefab.h"
#include "engine/world.h"
#include "hotspots/DynamicHotspotControls.h"
#include "hotspots/HotspotsCreator.h"
#include "render/text/FontManagerZarn.h"
#include "hotspots/hotspot_template.h"

namespace app {

void build_player_scene(engine::World& world, AppContext& context) {
    engine::Object& player = world.create_object("Player");

    PlayerRigs rigs = build_player_rigs(world, context.device);
    Oculus_Check& device_check = world.create_object("Oculus_Check").add_component<Oculus_Check>(context.device);
    wire_device_check(device_check, build_headset_rig(world, context.device), rigs.reticle);
    add_gaze_pointer(world, device_check);
    device_check.oculus_gv_cam = rigs.gear_vr_cam.weak();
    device_check.rotate_folower = engine::Weak<RotateFolower>(rigs.follower);
    // Escape here belongs to the persistent CardboardSwitcher (the web panel
    // closes first); this one serves the controller's back buttons.
    world.create_object("GearVRControls").add_component<GearVRControls>(context.device);
    // The scene's panel (no owning hotspot): it becomes Notify::ins. Its icons
    // come with the player's art, which has not landed.
    show_notification_on_screen(shell::build_notification_panel(world, &player, shell::NotificationIcons{}));
    shell::build_analytics_manager(world, analytics_services(context));
    Offline_Player_Manager& driver = build_player_driver(world, context.audio.get());
    // The hotspots that follow the video, driven through the player's seams.
    auto& dynamic =
        world.create_object("DynamicHotspotsController", &player).add_component<DynamicHotspotsController>();
    engine::Weak<DynamicHotspotsController> dyn(&dynamic);
    driver.seams.pause_dynamic_hotspots.set([dyn] {
        if (dyn.alive()) dyn.get()->Pause_Dynamic_Hotspots();
    });
    driver.seams.resume_dynamic_hotspots.set([dyn] {
        if (dyn.alive()) dyn.get()->Resume_Dynamic_Hotspots();
    });
    driver.seams.reset_dynamic_hotspots.set([dyn] {
        if (dyn.alive()) dyn.get()->Reset_Dynamic_Hotspots();
    });
    driver.seams.update_time_state.set([dyn](float t) {
        if (dyn.alive()) dyn.get()->Update_Time_State(t);
    });
    driver.seams.jump_to_time.set([dyn](double t) {
        if (dyn.alive()) dyn.get()->Jump_To_Time(t);
    });
    // The scene's hotspots, built when the creator wakes after this builder.
    // The font families hotspot titles choose by number.
    world.create_object("FontManagerZarn", &player).add_component<FontManagerZarn>().fonts =
        FontManagerZarn::built_in_families();
    HotspotsCreator& creator = world.create_object("HotspotsCreator", &player).add_component<HotspotsCreator>();
    creator.generic_hotspot = hotspots::make_hotspot_template();
    creator.reticle_canvas = rigs.reticle.object().weak();
}

}  // namespace app
