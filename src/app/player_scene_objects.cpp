// The player scene's driver objects. The panels start hidden; the driver and
// the navigation show them. The controls and the navigation panels are drawn
// (each control a picture where its collider is), on the player's canvas and
// on the follower's, which the navigation panels move to when they open.
#include "app/player_scene_objects.h"

#include <string>
#include <utility>

#include "app/loading_curtain.h"
#include "app/lobby_sphere.h"
#include "app/player_wiring.h"
#include "core/player/ZarnMeshSplitter.h"
#include "engine/mesh_renderer.h"
#include "engine/mesh_shapes.h"

#include "core/player/NavigationList.h"
#include "core/player/NavigationMap.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/shell/BackButtons.h"
#include "engine/canvas.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "platform/video/ffmpeg_video_player.h"

namespace app {

namespace {

// Owns the scene's video player; it goes with the scene.
class SceneVideoPlayer : public engine::Component {
public:
    // The driver gets only a raw pointer to this player, in `opm.vp`, so the component holding it
    // must live as long as the driver uses the video.
    std::unique_ptr<platform::VideoPlayer> player;
};

// The headset controller's click on a player control: the ray sends
// "OculusAction" to what it hits tagged "Oculus_Controller", and this runs
// what a mouse click there runs - the control's click entries, or the
// method `message` names (a pin's or a row's own click) - or `action` where
// the controller's click differs from the mouse's (the slider's seek along
// the controller's own ray).
class ControllerClick : public engine::Component {
public:
    std::string message;
    Callback_Delegate action;

    static void register_methods(engine::MethodTable& table) {
        table.add("OculusAction", &ControllerClick::OculusAction);
    }
    const engine::MethodTable& methods() const override { return engine::methods_of<ControllerClick>(); }

    void OculusAction() {
        if (action) {
            action();
        } else if (!message.empty()) {
            object().send_message(message);
        } else if (auto* trigger = object().get_component<engine::EventTrigger>()) {
            trigger->raise(engine::PointerEvent::Click);
        }
    }
};

void controller_clicks(engine::Object& object, std::string message = {}) {
    object.set_tag("Oculus_Controller");
    object.add_component<ControllerClick>().message = std::move(message);
}

// The size is set here, before anything else is added, because control() reads it back to size the
// collider. A null `parent` is used only for the canvas, the root of the layout.
engine::RectTransform& rect(engine::World& world, const char* name, engine::Object* parent, engine::Vec2 size) {
    engine::Object& object = world.create_object(name, parent);
    auto& r = object.add_component<engine::RectTransform>();
    r.set_size(size);
    return r;
}

constexpr float kBarY = -470.0f;  // canvas units below its middle

const engine::Color kPanelColour = engine::Color::from_bytes(0x1E, 0x24, 0x2E, 0xE6);
const engine::Color kButtonColour = engine::Color::from_bytes(0x2F, 0x80, 0xED);
const engine::Color kRowColour = engine::Color::from_bytes(0x3A, 0x44, 0x55);
const engine::Color kTrackColour = engine::Color::from_bytes(0x8A, 0x94, 0xA6);
const engine::Color kTimeFillColour = engine::Color::from_bytes(0xE0, 0x30, 0x30);

engine::Image& picture(engine::RectTransform& r, engine::Color colour) {
    engine::Image& image = r.object().add_component<engine::Image>();
    image.color = colour;
    return image;
}

// A caption filling its parent's rect.
engine::Text& caption(engine::World& world, engine::Object& parent, const char* text, int size = 28) {
    engine::Object& object = world.create_object("Caption", &parent);
    auto& r = object.add_component<engine::RectTransform>();
    r.anchor_min = {0.0f, 0.0f};
    r.anchor_max = {1.0f, 1.0f};
    r.size_delta = {0.0f, 0.0f};
    r.apply_layout();
    engine::Text& label = object.add_component<engine::Text>();
    label.text = text;
    label.font_size = size;
    label.alignment = engine::TextAnchor::MiddleCenter;
    return label;
}

// A control: a collider for the pointers (the layout keeps it the rect) and
// the handlers bound to it: the click for every pointer, the hover pair (the
// reticle's) for the gaze alone.
engine::EventTrigger& control(engine::RectTransform& r) {
    auto& collider = r.object().add_component<engine::BoxCollider>();
    collider.size = {r.rect_width(), r.rect_height(), 1.0f};
    controller_clicks(r.object());
    return r.object().add_component<engine::EventTrigger>();
}

// A button: a control drawn as a coloured block with its caption.
engine::EventTrigger& button(engine::World& world, engine::RectTransform& r, const char* text,
                             engine::Color colour = kButtonColour) {
    picture(r, colour);
    caption(world, r.object(), text);
    return control(r);
}

template <typename T>
void bind(engine::EventTrigger& trigger, T& target, void (T::*click)(), void (T::*hover)(), void (T::*leave)()) {
    if (click) trigger.add(engine::PointerEvent::Click, Callback_Delegate(target, click));
    if (hover) trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate(target, hover));
    if (leave) trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate(target, leave));
}

void build_map_panel(engine::World& world, NavigationMap& map, engine::Object& panel) {
    picture(*panel.get_component<engine::RectTransform>(), kPanelColour);
    auto& image = rect(world, "Map Image", &panel, {500.0f, 400.0f});
    map.navigation_map_image = &image.object().add_component<engine::RawImage>();
    auto& header = rect(world, "Drop Down Header", &panel, {700.0f, 40.0f});
    header.set_anchored_position({0.0f, 250.0f});
    picture(header, kRowColour);
    map.dropdown_collider = &header.object().add_component<engine::BoxCollider>();
    controller_clicks(header.object());
    map.dropdown_label = &header.object().add_component<engine::Text>();
    map.dropdown_label->font_size = 24;
    map.dropdown_label->alignment = engine::TextAnchor::MiddleCenter;
    auto& header_trigger = header.object().add_component<engine::EventTrigger>();
    header_trigger.add(engine::PointerEvent::Click, Callback_Delegate(map, &NavigationMap::Open_Close_Drop_Down));
    auto& content = rect(world, "Drop Down Content", &header.object(), {700.0f, 0.0f});
    content.object().set_active(false);
    map.drop_down_content = &content;
    engine::Object& legacy = world.create_object("Legacy Panel", &panel);
    legacy.set_active(false);
    map.legacy_panel = legacy.weak();
    auto& close = rect(world, "Close Map", &panel, {40.0f, 40.0f});
    close.set_anchored_position({330.0f, 250.0f});
    bind(button(world, close, "X"), map, &NavigationMap::Close_Navigation_Map, &NavigationMap::Hover_Close,
         &NavigationMap::Off_Hovering);
    map.small_map_close_btn = close.object().weak();
    map.pin_template = [](engine::World& w) -> engine::Object& {
        engine::Object& root = w.create_object("Pin");
        auto& r = root.add_component<engine::RectTransform>();
        r.set_size({30.0f, 30.0f});
        // Placed from the map image's lower-left corner: a pin's lng and lat
        // measure from there (NavigationMap::Change_Nodes).
        r.anchor_min = r.anchor_max = {0.0f, 0.0f};
        root.add_component<engine::BoxCollider>().size = {30.0f, 30.0f, 1.0f};
        controller_clicks(root, "Transit_To_Scene");
        auto& node = root.add_component<NavMapNode>();
        auto& disc = w.create_object("Disc", &root);
        disc.add_component<engine::RectTransform>().set_size({30.0f, 30.0f});
        node.pin_bg = &disc.add_component<engine::Image>();
        node.bg_color = engine::Color::white();
        engine::Text& number = caption(w, root, "", 20);
        number.color = engine::Color::from_bytes(0x20, 0x20, 0x20);
        node.label = &number;
        return root;
    };
    map.drop_down_row_template = [](engine::World& w) -> engine::Object& {
        engine::Object& root = w.create_object("Map Row");
        auto& r = root.add_component<engine::RectTransform>();
        r.set_size({700.0f, 40.0f});
        picture(r, kRowColour);
        auto& thumb = root.add_component<ThumbNavigationMap>();
        thumb.collider = &root.add_component<engine::BoxCollider>();
        controller_clicks(root, "Select_Nav_Map");
        thumb.text_label = &caption(w, root, "", 24);
        return root;
    };
}

void build_list_panel(engine::World& world, NavigationList& list, engine::Object& panel) {
    picture(*panel.get_component<engine::RectTransform>(), kPanelColour);
    auto& window = rect(world, "Window", &panel, {400.0f, 300.0f});
    // The rows show (and take the pointer) inside the window only.
    auto& mask = window.object().add_component<engine::ScrollRect>();
    auto& content = rect(world, "Content", &window.object(), {400.0f, 0.0f});
    mask.content = content.object().weak();
    list.content = &content;
    list.Content_Slider = content.object().weak();
    engine::Object& top = world.create_object("Top Reference", &window.object());
    top.transform().set_local_position({0.0f, 150.0f, 0.0f});
    list.top_Y_reference = top.weak();
    engine::Object& bottom = world.create_object("Bottom Reference", &window.object());
    bottom.transform().set_local_position({0.0f, -150.0f, 0.0f});
    list.bottom_Y_reference = bottom.weak();
    list.slider_speed = 5.0f;
    for (bool up : {true, false}) {
        auto& arrow = rect(world, up ? "Up Arrow" : "Down Arrow", &panel, {40.0f, 40.0f});
        arrow.set_anchored_position({0.0f, up ? 180.0f : -180.0f});
        // The gaze resting there or a click starts the slide, any pointer
        // leaving stops it: a mouse that only rests on an arrow slides nothing.
        auto& trigger = button(world, arrow, up ? "^" : "v");
        const Callback_Delegate slide(list, up ? &NavigationList::On_Up_Arrow : &NavigationList::On_Down_Arrow);
        trigger.add(engine::PointerEvent::GazeEnter, slide);
        trigger.add(engine::PointerEvent::Click, slide);
        trigger.add(engine::PointerEvent::Exit, Callback_Delegate(list, &NavigationList::On_Pointer_Exit));
        arrow.object().add_component<NavListArrow>().nav_list = &list;
        // The controller ray slides the list while it rests on an arrow.
        arrow.object().set_tag(up ? "Up_Navlist_arrow" : "Down_Navlist_arrow");
    }
    auto& close = rect(world, "Close List", &panel, {40.0f, 40.0f});
    close.set_anchored_position({180.0f, 180.0f});
    bind(button(world, close, "X"), list, &NavigationList::Close_Navigation_List, &NavigationList::Hover_Close,
         &NavigationList::Off_Hovering);
    list.row_template = [](engine::World& w) -> engine::Object& {
        engine::Object& root = w.create_object("List Row");
        auto& r = root.add_component<engine::RectTransform>();
        r.set_size({400.0f, 40.0f});
        picture(r, kRowColour);
        root.add_component<engine::BoxCollider>().size = {400.0f, 40.0f, 1.0f};
        controller_clicks(root, "Transit_To_Scene");
        auto& thumb = root.add_component<ThumbNavigationList>();
        thumb.text_label = &caption(w, root, "", 24);
        return root;
    };
}

}  // namespace

PlayerDriver build_player_driver(engine::World& world, platform::AudioOutput* audio,
                                 const std::function<std::unique_ptr<platform::VideoPlayer>()>& make_video_player,
                                 engine::Object* head_follower) {
    engine::Object& sphere = world.create_object("Sphere");
    // The image sphere: one panorama as the main texture of its material,
    // drawn once an image has loaded. Put together inactive, so the splitter
    // wakes with its fields set and keeps the mesh whole.
    engine::Object& image_sphere = world.create_object("Image Sphere", &sphere);
    image_sphere.set_active(false);
    image_sphere.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(64, 32, kSphereRadius);
    auto& image_renderer = image_sphere.add_component<engine::MeshRenderer>();
    auto image_material = std::make_shared<engine::Material>("Unlit/Texture");
    image_renderer.materials = {image_material};
    image_renderer.set_enabled(false);
    auto& splitter = image_sphere.add_component<ZarnMeshSplitter>();
    splitter.use_single_image = true;
    splitter.sphere_material = image_material;
    splitter.player_sphere = sphere.weak();
    image_sphere.set_active(true);

    // The video sphere: the video's frame texture on its material.
    engine::Object& video_sphere = world.create_object("Video Sphere", &sphere);
    video_sphere.add_component<engine::MeshFilter>().mesh = engine::make_uv_sphere(64, 32, kSphereRadius);
    auto video_material = std::make_shared<engine::Material>("Unlit/Texture");
    video_sphere.add_component<engine::MeshRenderer>().materials = {video_material};
    auto& holder = video_sphere.add_component<SceneVideoPlayer>();
    if (make_video_player) {
        holder.player = make_video_player();
    } else {
        platform::FfmpegVideoOptions options;
        options.audio = audio;
        holder.player = std::make_unique<platform::FfmpegVideoPlayer>(std::move(options));
    }
    video_sphere.set_active(false);

    engine::Object& root = world.create_object("Offline_Player_Manager");
    auto& opm = root.add_component<Offline_Player_Manager>();
    opm.sphere = sphere.weak();
    opm.image_Sphere = image_sphere.weak();
    opm.video_player_object = video_sphere.weak();
    opm.vp = holder.player.get();

    // Canvas / Controls Panel / Button Bar / {Player Button, Navigation Button}:
    // set-up moves the buttons up to the canvas.
    auto& canvas = rect(world, "Player Canvas", nullptr, {1920.0f, 1080.0f});
    canvas.transform().set_position({0.0f, 0.0f, 2.0f});
    canvas.transform().set_local_scale({0.002f, 0.002f, 0.002f});
    canvas.object().add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
    auto& panel = rect(world, "Controls Panel", &canvas.object(), {1200.0f, 200.0f});
    // The bar: 25 degrees below the horizon, at the foot of the view and
    // below the hotspots that stand low in front of the viewer.
    panel.set_anchored_position({0.0f, kBarY});
    auto& bar = rect(world, "Button Bar", &panel.object(), {1200.0f, 80.0f});
    auto& player_button = rect(world, "Player Button", &bar.object(), {80.0f, 80.0f});
    // Left of the middle, where an image scene's navigation button takes its
    // place: the middle is the off-screen indicator's and the low hotspots'.
    player_button.set_anchored_position({-160.0f, 0.0f});
    bind(button(world, player_button, "Video"), opm, &Offline_Player_Manager::Open_Video_Controls,
         &Offline_Player_Manager::On_Hover_Open_Video_Controls, &Offline_Player_Manager::Off_Hovering);
    opm.player_button = &player_button;
    // Shown by the set-up where the scene has video controls: until then the
    // bar shows the navigation button alone, where it stays in an image scene.
    player_button.object().set_active(false);
    auto& navigation_button = rect(world, "Navigation Button", &bar.object(), {80.0f, 80.0f});
    navigation_button.set_anchored_position({-160.0f, 0.0f});
    bind(button(world, navigation_button, "Map"), opm, &Offline_Player_Manager::Open_Navigation,
         &Offline_Player_Manager::On_Hover_Open_Nav, &Offline_Player_Manager::Off_Hovering);
    opm.navigation_button = &navigation_button;
    auto& right_anchor = rect(world, "Right Icon Anchor", &canvas.object(), {80.0f, 80.0f});
    right_anchor.set_anchored_position({700.0f, kBarY});
    opm.right_icon_anchor = &right_anchor;
    // The way back to the lobby on the screen (Escape is the key's): at the
    // bar's left end, turned to the viewer as the bar's other buttons are.
    auto& back = rect(world, "Back Button", &canvas.object(), {80.0f, 80.0f});
    back.set_anchored_position({-700.0f, kBarY});
    auto& back_to_lobby = back.object().add_component<PanoramaBackButton>();
    button(world, back, "Back").add(engine::PointerEvent::Click,
                                    Callback_Delegate(back_to_lobby, &PanoramaBackButton::To_Main_Menu));
    back.transform().look_at({0.0f, 0.0f, 0.0f});
    back.transform().rotate({0.0f, 1.0f, 0.0f}, 180.0f);

    // The video controls: play, pause, the time slider and the labels.
    auto& controls = rect(world, "Video Controls", &canvas.object(), {1200.0f, 160.0f});
    controls.set_anchored_position({0.0f, -300.0f});
    picture(controls, kPanelColour);
    controls.object().set_active(false);  // Open_Video_Controls shows them
    opm.video_controls = controls.object().weak();
    opm.video_controls_transform = controls.object().weak();
    auto& play = rect(world, "Play", &controls.object(), {60.0f, 60.0f});
    play.set_anchored_position({-560.0f, 0.0f});
    bind(button(world, play, ">"), opm, &Offline_Player_Manager::Play_Video, &Offline_Player_Manager::On_Hovering_Play,
         &Offline_Player_Manager::Off_Hovering);
    opm.play_btn = play.object().weak();
    auto& pause = rect(world, "Pause", &controls.object(), {60.0f, 60.0f});
    pause.set_anchored_position({-560.0f, 0.0f});
    bind(button(world, pause, "||"), opm, &Offline_Player_Manager::Pause_Video, &Offline_Player_Manager::On_Hovering_Pause,
         &Offline_Player_Manager::Off_Hovering);
    opm.pause_btn = pause.object().weak();
    auto& slider = rect(world, "Time Slider", &controls.object(), {900.0f, 30.0f});
    opm.time_slider = &slider.object().add_component<engine::Slider>();
    auto& slide_area = rect(world, "Handle Slide Area", &slider.object(), {900.0f, 30.0f});
    picture(slide_area, kTrackColour);
    auto& slide_trigger = control(slide_area);
    bind(slide_trigger, opm, &Offline_Player_Manager::Change_Video_Time, &Offline_Player_Manager::On_Hovering,
         &Offline_Player_Manager::Off_Hovering);
    opm.handle_slide_area_rect = &slide_area;
    slide_area.object().get_component<ControllerClick>()->action =
        Callback_Delegate(opm, &Offline_Player_Manager::Change_Video_Time_Controller);
    // What the slider shows of the time: a red fill from the left edge and a
    // white handle at the playing point. Both lie inside the slide area, so a
    // click on them is the slide area's.
    auto slider_part = [&](const char* name, float width, engine::Color colour) -> engine::Object& {
        auto& part = rect(world, name, &slide_area.object(), {width, 0.0f});
        part.anchor_min = {0.0f, 0.0f};
        part.anchor_max = {0.0f, 1.0f};
        part.pivot = {width > 0.0f ? 0.5f : 0.0f, 0.5f};
        part.size_delta = {width, 0.0f};
        picture(part, colour);
        return part.object();
    };
    opm.time_slider->fill_rect = slider_part("Fill", 0.0f, kTimeFillColour).weak();
    opm.time_slider->handle_rect = slider_part("Handle", 10.0f, engine::Color::white()).weak();
    auto& marker = rect(world, "X Ref", &slide_area.object(), {1.0f, 1.0f});
    marker.anchor_min = {0.0f, 0.5f};
    marker.anchor_max = {0.0f, 0.5f};
    opm.x_ref_anchor = marker.object().weak();
    opm.x_ref_rect = &marker;
    // The times stand between the buttons and the slider and past its end,
    // large enough to read at the controls' distance.
    auto time_label = [&](const char* name, float x) -> engine::Text& {
        auto& r = rect(world, name, &controls.object(), {80.0f, 40.0f});
        r.set_anchored_position({x, 0.0f});
        engine::Text& text = r.object().add_component<engine::Text>();
        text.text = "0:00";
        text.font_size = 26;
        text.alignment = engine::TextAnchor::MiddleCenter;
        return text;
    };
    opm.current_time_label = &time_label("Current Time", -490.0f);
    opm.total_time_label = &time_label("Total Time", 500.0f);

    // The head follower and the navigation panels. The panels move to the
    // follower when the player sets up (Offline_Player_Manager::Setup_Positions), where
    // they are drawn on its canvas at the player canvas's scale.
    engine::Object& follower = head_follower ? *head_follower : world.create_object("Rotate Follower");
    follower.transform().set_local_scale({0.002f, 0.002f, 0.002f});
    follower.add_component<engine::Canvas>().render_mode = engine::CanvasRenderMode::WorldSpace;
    opm.rotate_follower = follower.weak();
    // The panels start on the player canvas, facing the viewer as its other
    // controls do (a video scene opens them there); in an image scene the
    // player moves them to the follower and turns them (Setup_Positions).
    auto& map_panel = rect(world, "Navigation Map", &canvas.object(), {700.0f, 700.0f});
    auto& map = map_panel.object().add_component<NavigationMap>();
    map.offline_player_manager = &opm;
    build_map_panel(world, map, map_panel.object());
    map_panel.object().set_active(false);
    opm.nav_map_rect_transform = &map_panel;
    opm.navigation_map = &map;
    auto& list_panel = rect(world, "Navigation List", &canvas.object(), {400.0f, 420.0f});
    auto& list = list_panel.object().add_component<NavigationList>();
    list.offline_player_manager = &opm;
    build_list_panel(world, list, list_panel.object());
    list_panel.object().set_active(false);
    opm.nav_list_rect_transform = &list_panel;
    opm.navigation_list = &list;

    // The curtain over every scene change.
    build_loading_fader(world);
    return PlayerDriver{opm, splitter, video_material};
}

}  // namespace app
