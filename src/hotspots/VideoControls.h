// VideoControls: the flat video panel of a VIDEO hotspot - title and
// description over the picture, play / pause, the big play button, the time
// labels and the timeline - and the state of the video it plays. A local
// story video plays through the engine video player into the hotspot's pool
// texture; a hosted-service video goes to the hosted-video player.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/input/input_seams.h"
#include "engine/collider.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "hotspots/hotspot_services.h"
#include "platform/video/video_player.h"

class Generic_Hotspot;

enum class Video_Type { NONE = 0, YOUTUBE = 1, STREAM = 2, LOCAL = 3 };

// The video hotspot's additional data; every value a string, missing (or
// non-string) keys empty, other keys ignored.
struct V_T_D {
    std::string title, description, show_controls, youtube_url, auto_play;
    // An empty or unreadable text gives every key empty.
    static V_T_D parse(const std::string& json_text);
};

namespace hotspots {

// m:ss below an hour, h:m:ss from an hour on (75 -> "1:15", 3725 -> "1:2:05").
std::string video_time_text(double seconds);
// The start second of a hosted address: the leading digits of its `t` or
// `start` parameter; 0 when there is none or it holds no digits.
int video_start_second(const std::string& address);
// Whether an address is an http(s) address of the video-hosting service,
// with no user part and nothing that could break out of the address.
bool is_hosted_video_address(const std::string& address);
// The seek fraction of a marker at `anchored_x` on a slide area `width`
// wide, clamped to [0, 1]; none for a width that is not above 0.
std::optional<double> seek_fraction(double anchored_x, double width);

}  // namespace hotspots

class VideoControls : public engine::Component, public input::VideoTimeTarget {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<VideoControls>(); }

    // ---- State ----
    Video_Type video_type = Video_Type::NONE;
    engine::Weak<Generic_Hotspot> generic_hotspot;
    int video_id = 0;
    std::string local_video_path;
    std::string stream_url;
    bool playing = false;
    bool local_video_prepared = true;
    bool show_controls = true;
    float paused_time = 0.0f;
    engine::TextureHandle render_texture;
    V_T_D v_t_d;
    float time_to_jump_at = 0.0f;
    float second = 0.0f;
    bool isss_playing = false;
    float distance = 500.0f;

    // ---- Panel parts (set by the template builder) ----
    engine::Weak<engine::Object> play_btn, pause_btn;
    engine::Weak<engine::Text> time_elapsed_label, total_time_label;
    // One widget serves both: its maximum is the length and scales a seek.
    engine::Weak<engine::Slider> timeline_slider, time_slider;
    engine::Weak<engine::RectTransform> video_plane_bg;
    engine::Weak<engine::RawImage> video_raw_image;
    engine::Weak<engine::Object> video_controls, black_cover;
    engine::Weak<engine::RectTransform> title_rect, description_rect, video_canvas;
    engine::Weak<engine::BoxCollider> bg_pause_button_col;
    engine::Weak<engine::Object> main_play_btn;
    engine::Weak<engine::BoxCollider> main_play_btn_col;
    engine::Weak<engine::Object> x_ref_anchor;  // its transform is the marker
    engine::Weak<engine::RectTransform> handle_slide_area_rect, x_ref_rect;

    // ---- Players (made at set-up from the hotspot's services) ----
    std::unique_ptr<platform::VideoPlayer> video_player;
    std::unique_ptr<hotspots::HostedVideoPlayer> you_tube_player;

    // ---- Operations ----
    void Initialize_Video(engine::TextureHandle _render_texture, engine::Object* _vide_canvas_hs_creator);
    void Resize_Title_And_Description();
    void Play_Video();
    void Play_YouTube();
    void Play_Local_Video();
    void Pause_Video();
    void Stop_Video();
    void Close_Video_Hotspot();
    void Change_Video_Time();
    void Oculus_Change_Video_Time(engine::Vec3 _hit_point) override;
    void Jump_To_Time(double _time);
    // Gaze on the controls: arm Play_Video, Pause_Video or the timeline's
    // gaze seek (which does nothing) on the reticle, replacing whatever was
    // pending; Hover_OFF clears it and shrinks the reticle.
    void Hover_Play();
    void Hover_Pause();
    void On_Hover_Change_Time();
    void Gaze_Ray_Cast_To_Time_Slider();
    void Hover_OFF();
    // For the panel's open: plays when `auto_play` is exactly "true".
    void Play_If_Auto_Play();

protected:
    void update() override;
    void on_destroy() override;

private:
    void once_a_second();
    void seek_to_marker();
    void show_big_play_button(bool show);
    void copy_frame();
    std::uint64_t copied_revision_ = 0;
};
