// Offline_Player_Manager: the driver of the player scene, made fresh with
// every load of it. It puts the current story scene's image or video on the
// sphere, runs the video's state machine, keeps the time slider and labels,
// seeks from pointing rays, places the navigation and video-control buttons
// and moves to other scenes. Drawing, the sphere itself and the hotspots are
// elsewhere; it reaches them through PlayerSeams.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/player/VideoFrameTexture.h"
#include "core/player/player_seams.h"
#include "engine/collider.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "platform/video/video_player.h"

class NavigationMap;
class NavigationList;
class Scene;

enum class Navigation_Type { NONE = 0, MAP = 1, LIST = 2 };

class Offline_Player_Manager : public engine::Component {
public:
    // The live player; a second one in the same scene destroys its own object.
    static engine::Weak<Offline_Player_Manager> ins;

    // The player scene's index, loaded again for every story scene.
    static constexpr int kPlayerScene = 1;
    // How long a video may take to prepare before the scene shows error "12"
    // instead of waiting for ever (a stalled stream, a decoder that hangs).
    static constexpr float kPrepareGiveUpSeconds = 60.0f;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<Offline_Player_Manager>(); }

    // ---- Set on the component (the scene's layout) ----
    engine::Weak<engine::Object> image_Sphere;
    platform::VideoPlayer* vp = nullptr;               // owned by the scene; outlives the player
    engine::Weak<engine::Object> video_player_object;  // the video player's object, shown for video scenes
    engine::Weak<engine::Object> sphere;
    engine::Weak<engine::Object> video_controls;
    engine::Weak<engine::RectTransform> player_button;
    engine::Weak<engine::Object> video_controls_transform;
    engine::Weak<engine::Text> current_time_label;
    engine::Weak<engine::Text> total_time_label;
    engine::Weak<engine::Object> rotate_follower;  // the head follower's object; its flag is seams.set_follower_rotate
    engine::Weak<engine::Slider> time_slider;
    engine::Weak<engine::Object> x_ref_anchor;
    engine::Weak<engine::RectTransform> handle_slide_area_rect;
    engine::Weak<engine::RectTransform> x_ref_rect;
    float distance = 50000.0f;
    std::uint32_t layer_mask = engine::kAllLayers;
    engine::Weak<engine::Object> play_btn;
    engine::Weak<engine::Object> pause_btn;
    engine::Weak<engine::RectTransform> nav_map_rect_transform;
    engine::Weak<engine::RectTransform> nav_list_rect_transform;
    engine::Weak<engine::RectTransform> navigation_button;
    engine::Weak<NavigationMap> navigation_map;
    engine::Weak<NavigationList> navigation_list;
    engine::Weak<engine::RectTransform> right_icon_anchor;
    player::PlayerSeams seams;

    // ---- Run-time state (fresh with every load) ----
    std::string folder_path;
    std::string media_name;
    std::optional<std::string> path;  // absent until a file is found
    std::vector<std::string> fi;
    bool auto_paused = false;
    bool paused = false;
    Navigation_Type navigation_type = Navigation_Type::NONE;
    bool show_video_controlls = false;
    bool video_ctr_open = false;
    float _video_cnt = 0.0f;
    float buffer_seconds = 0.0f;
    bool finished = false;
    bool media_paused = false;
    bool held_for_hotspot = false;  // the automatic start waits for the viewer

    // The scene's video frame as the sphere's texture (pixels copied from the
    // player's frame when it changes).
    const engine::TextureHandle& video_texture() const { return video_texture_.texture(); }
    // Set-up (Initialize_Sphere_Media) has run.
    bool media_set_up() const { return media_set_up_; }

    // ---- Operations ----
    void Initialize_Sphere_Media();
    void Load_Media_File();
    void Play_Video();
    void Pause_Video();
    // A stop-auto-play hotspot of the scene: the video is paused (and
    // auto_paused set); one that has not started yet does not start by
    // itself, but stands at its start until the viewer plays it.
    void Hold_For_Hotspot();
    void Pause_Sphere_Media();
    void Resume_Sphere_Media();
    void Load_Next_Scene(int _next_scene_id);
    void Check_Nav_Type();
    void Setup_Positions();
    void Initialize_Navigation_Map();
    void Init_Nav_Map();
    void Init_Nav_List();
    void Open_Navigation();
    void Close_Navigation();
    void Open_Video_Controls();
    void Close_Video_Controls();

    // Seeking by pointing at the time slider: the mouse or touch pointer
    // (from the main camera), the head gaze, the active controller.
    void Change_Video_Time();
    void Change_Video_Time_Gaze();
    void Change_Video_Time_Controller();

    // Gaze handlers: each arms its operation when gaze control is on and
    // nothing is pending; Off_Hovering clears whatever is pending.
    void On_Hover_Open_Nav();
    void On_Hovering();
    void On_Hovering_Play();
    void On_Hovering_Pause();
    void On_Hover_Open_Video_Controls();
    void On_Hover_Close_Video_Controls();
    void Off_Hovering();

    // m:ss, or h:m:ss from one hour on (clock components: whole days are
    // dropped). Not-a-number, infinities and negative times show "0:00".
    static std::string BeautifulTime(double absoluteSeconds);

    // The scene at the session's current_scene_index; null when there is none.
    static const Scene* current_scene();

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    void show(const engine::Weak<engine::Object>& object, bool shown);
    void show(const engine::Weak<engine::RectTransform>& rect, bool shown);
    void show_play_control(bool play_shown);
    void seek_along(const engine::Ray& ray, bool set_slider);
    void show_missing_video();
    template <typename Method>
    void arm(Method method);

    player::VideoFrameTexture video_texture_;
    bool media_set_up_ = false;
    bool open_navigation_after_set_up_ = false;
    bool gave_up_preparing_ = false;
    // The scene's video has an address: only then is there a video to play
    // (an image scene's play control starts nothing and reports nothing).
    bool video_given_ = false;
    float prepare_waited_ = 0.0f;
};
