// Scene 1, the player. The story session is not built here: it came with the
// lobby and survives. Both scenes hold an analytics recorder; behind a lobby
// this copy removes itself. The driver's objects are in player_scene_objects.
#include "app/player_scene.h"

#include "app/app_context.h"
#include "app/hotspot_icons.h"
#include "app/player_scene_objects.h"
#include "app/player_ui.h"
#include "app/player_wiring.h"
#include "app/scene_services.h"
#include "app/view_rig.h"
#include "core/input/GearVRControls.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/PANOMobileWebView.h"
#include "core/media/ZarnGifLoader.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/player/ZarnMeshSplitter.h"
#include "core/shell/analytics_prefab.h"
#include "core/shell/notification_prefab.h"
#include "core/input/CameraManager.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "hotspots/audio/AudioManager.h"
#include "hotspots/DynamicHotspotControls.h"
#include "hotspots/HotspotsCreator.h"
#include "hotspots/QuestionHotspotControls.h"
#include "hotspots/Requirements.h"
#include "hotspots/hotspot_template.h"
#include "render/text/FontManagerZarn.h"
#include "hotspots/webview/Zarn_WebView_Gazer.h"
#include "platform/video/ffmpeg_video_player.h"

namespace app {

namespace {

// Shows the static logo's material on its picture (the creator loads the
// logo into the material once the story is known), and only while the
// camera it rides with is the view's: the flat view's camera stays on in
// VR view.
class StaticLogoPicture : public engine::Component {
public:
    std::shared_ptr<Hotspot_Material> material;
    engine::Weak<engine::RawImage> picture;
    engine::Weak<engine::Camera> camera;

protected:
    void update() override {
        engine::RawImage* image = picture.get();
        if (image == nullptr || !material) return;
        if (image->texture != material->main_texture) image->texture = material->main_texture;
        const CameraManager* cameras = CameraManager::ins.get();
        const bool in_view = cameras == nullptr || cameras->active_camera.get() == nullptr ||
                             cameras->active_camera.get() == camera.get();
        if (image->enabled() != in_view) image->set_enabled(in_view);
    }
};

// The logo for one view: a small panel that rides with `camera`, low in its
// view at `at` (camera space, `distance` ahead), hidden until a logo loads.
// It takes no pointer, so nothing behind it is covered for a click or gaze.
engine::Object& static_logo(engine::World& world, const char* name, engine::Object& camera, engine::Vec3 at,
                            const std::shared_ptr<Hotspot_Material>& material) {
    engine::Object& holder = world.create_object(name, &camera);
    holder.add_component<engine::RectTransform>().set_size({160.0f, 160.0f});
    holder.transform().set_local_position(at);
    holder.transform().set_local_scale({0.002f, 0.002f, 0.002f});
    holder.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
    auto& picture = holder.add_component<engine::RawImage>();
    picture.raycast_target = false;
    auto& bridge = holder.add_component<StaticLogoPicture>();
    bridge.material = material;
    bridge.picture = engine::Weak<engine::RawImage>(&picture);
    bridge.camera = engine::Weak<engine::Camera>(camera.get_component<engine::Camera>());
    holder.set_active(false);
    return holder;
}

}  // namespace

void build_player_scene(engine::World& world, AppContext& context) {
    engine::Object& player = world.create_object("Player");

    PlayerRigs rigs = build_player_rigs(world, context.device);
    // The desktop build's player goes without a device check, as that build
    // is set up; every reader of one treats its absence as a desktop's
    // answer (gaze mode on, no standalone headset).
    Oculus_Check* device_check = nullptr;
    if (!desktop_player(context.device.get()))
        device_check = &world.create_object("Oculus_Check").add_component<Oculus_Check>(context.device);
    HeadsetRig headset = build_headset_rig(world, context.device);
    if (device_check) {
        wire_device_check(*device_check, headset, rigs.reticle);
        device_check->oculus_gv_cam = rigs.gear_vr_cam.weak();
        device_check->rotate_folower = engine::Weak<RotateFolower>(rigs.follower);
    }
    add_gaze_pointer(world, context.device, device_check);
    // Escape here belongs to the persistent CardboardSwitcher (the web panel
    // closes first); this one serves the controller's back buttons.
    world.create_object("GearVRControls").add_component<GearVRControls>(context.device);
    add_app_shell(world, context);
    // The phones' web panel (its content is not loaded by it); the back paths close it first.
    PANOMobileWebView& mobile_web = world.create_object("PANOMobileWebView").add_component<PANOMobileWebView>();
    engine::Object& mobile_panel = world.create_object("MobileWebViewPanel", &mobile_web.object());
    mobile_panel.set_active(false);
    mobile_web.mobile_web_view_panel = mobile_panel.weak();
    // The web panels' gaze ray looks from the VR camera; the controller rays click through it.
    if (engine::Object* vr_camera = rigs.gear_vr_cam.child(0)) {
        Zarn_WebView_Gazer& gazer = world.create_object("Zarn_WebView_Gazer", vr_camera).add_component<Zarn_WebView_Gazer>();
        gazer.tracking_bee = world.create_object("tracking_bee", &gazer.object()).weak();
        for (OculusController* ray : headset.oculus_cam.get_components_in_children<OculusController>(true))
            ray->vvg = engine::Weak<engine::Component>(&gazer);
    }
    // The scene's panel (no owning hotspot): it becomes Notify::ins. Its icons
    // come with the player's art, which has not landed.
    show_notification_on_screen(shell::build_notification_panel(world, &player, shell::NotificationIcons{}));
    shell::build_analytics_manager(world, analytics_services(context));
    PlayerDriver driver =
        build_player_driver(world, context.audio.get(), context.make_video_player, &rigs.follower.object());
    // The sounds that outlive the scene (kept from an earlier load when there is one).
    if (!AudioManager::ins && context.audio)
        world.create_object("AudioManager").add_component<AudioManager>().AS_misc = context.audio->create_source();
    world.create_object("ZarnGifLoader", &player).add_component<ZarnGifLoader>();
    // The hotspots that follow the video, driven through the player's seams.
    auto& dynamic =
        world.create_object("DynamicHotspotsController", &player).add_component<DynamicHotspotsController>();
    engine::Weak<DynamicHotspotsController> dyn(&dynamic);
    // A keyframed question starts unanswered again after its reset.
    dynamic.forget_answer = [](Generic_Hotspot& hotspot) {
        if (QuestionHotspotControls* question = hotspot.question_hotspot_controls.get())
            question->question_already_answered = false;
    };
    driver.opm.seams.pause_dynamic_hotspots.set([dyn] {
        if (dyn.alive()) dyn.get()->Pause_Dynamic_Hotspots();
    });
    driver.opm.seams.resume_dynamic_hotspots.set([dyn] {
        if (dyn.alive()) dyn.get()->Resume_Dynamic_Hotspots();
    });
    driver.opm.seams.reset_dynamic_hotspots.set([dyn] {
        if (dyn.alive()) dyn.get()->Reset_Dynamic_Hotspots();
    });
    driver.opm.seams.update_time_state.set([dyn](float t) {
        if (dyn.alive()) dyn.get()->Update_Time_State(t);
    });
    driver.opm.seams.jump_to_time.set([dyn](double t) {
        if (dyn.alive()) dyn.get()->Jump_To_Time(t);
    });
    // The font families hotspot titles choose by number.
    world.create_object("FontManagerZarn", &player).add_component<FontManagerZarn>().fonts =
        FontManagerZarn::built_in_families();

    // The hotspots hang in a world-space canvas that shows once the sphere
    // does; the creator inside it builds them when it first wakes.
    engine::Object& container = world.create_object("Hotspot Container", &player);
    container.set_active(false);
    container.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
    // The required-hotspot gate wakes first: the hotspots register with it as they are built.
    world.create_object("Requirements", &player).add_component<Requirements>();
    HotspotsCreator& creator = world.create_object("HotspotsCreator", &container).add_component<HotspotsCreator>();
    creator.generic_hotspot = hotspots::make_hotspot_template();
    creator.default_icon_sprites = default_hotspot_icons();
    // A story's own logo, "logo.png" in its media folder: low in the
    // corner of the flat view, low and to the left in VR view, clear of the
    // button bar in front.
    creator.static_logo_path = "logo.png";
    creator.static_logo_material = std::make_shared<Hotspot_Material>();
    if (engine::Object* vr_camera = rigs.gear_vr_cam.child(0))
        creator.static_logo_vr =
            static_logo(world, "Static Logo VR", *vr_camera, {-0.7f, -0.75f, 2.0f}, creator.static_logo_material)
                .weak();
    if (engine::Object* panorama_camera = rigs.panorama_rig.child(0))
        creator.static_logo_panorama = static_logo(world, "Static Logo Panorama", *panorama_camera,
                                                   {1.55f, -0.8f, 2.0f}, creator.static_logo_material)
                                           .weak();
    creator.reticle_canvas = rigs.reticle.object().weak();
    creator.services = player_hotspot_services(context);
    // Where the creator's video-controls panel goes; the driver shows it with
    // its own video controls. Empty until the video hotspots' controls land.
    engine::Object& creator_video_controls = world.create_object("Hotspot Video Controls", &container);
    creator_video_controls.set_active(false);

    driver.image_sphere.hotspot_container = container.weak();
    wire_player_seams(driver.opm, PlayerSeamTargets{driver.video_material, container.weak(),
                                                    creator_video_controls.weak(), context.reserve_texture_storage});
    // Video hotspots draw into textures of this pool and play their sound on
    // the app's audio output, at the hotspot.
    constexpr int kVideoHotspotTextures = 4;
    for (int i = 0; i < kVideoHotspotTextures; ++i) {
        auto texture = std::make_shared<engine::Texture>();
        texture->name = "video hotspot " + std::to_string(i);
        creator.video_rendering_textures.push_back(std::move(texture));
    }
    creator.services.video.make_video_player =
        [audio = context.audio.get()](engine::Vec3 at) -> std::unique_ptr<platform::VideoPlayer> {
        platform::FfmpegVideoOptions options;
        options.audio = audio;
        auto player = std::make_unique<platform::FfmpegVideoPlayer>(std::move(options));
        platform::AudioPlacement placement;
        placement.spatial = true;
        // The engine looks down +z, the audio listener down -z.
        placement.position = {at.x, at.y, -at.z};
        player->set_audio_placement(placement);
        return player;
    };
}

}  // namespace app
