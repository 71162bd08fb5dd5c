// The seams through which the hotspot set-up reaches services that other
// areas build: the player's scene media, audio clips and their sources, GIF
// icons, the off-screen indicator and the analytics and notification sinks.
// Each hook defaults to a logged no-op (see default_hotspot_services), so a
// scene without the service still builds its hotspots.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/resources.h"
#include "engine/vec.h"

class Generic_Hotspot;

namespace engine {
class Object;
class Text;
}

namespace platform {
class VideoPlayer;
}

namespace hotspots {

// Which platform's branches the set-up takes; Linux desktops take WINDOWS.
enum class HotspotPlatform { OCULUS, ANDROID, IOS, WINDOWS };

// The scene's video and audio (the player driver): what the automatic
// transition, VIDEO_LOOP, VIDEO_STOP_AUTO_PLAY and the media pause use.
struct PlayerMediaSeam {
    std::function<bool()> video_is_playing;  // the scene video plays now
    std::function<bool()> media_paused;      // paused for another hotspot's media
    std::function<bool()> paused_by_viewer;  // paused by the viewer's own pause
    std::function<float()> video_length;     // seconds; 0 on an image scene
    std::function<void()> set_scene_media_looping;
    std::function<void()> pause_for_stop_auto_play;  // pause the video and set auto_paused
    std::function<void()> pause_sphere_media;
    std::function<void()> resume_sphere_media;
    std::function<bool()> scene_video_paused;   // the scene video is paused (Offline_Player_Manager::vp)
    std::function<void()> play_scene_video;     // the scene video plays (VIDEO_STOP_AUTO_PLAY's click)
    std::function<void(bool)> set_auto_paused;  // Offline_Player_Manager::auto_paused
    // Offline_Player_Manager::Load_Next_Scene: store the scene of that id and
    // reload the player scene. The jump time is already in ScenesManager.
    std::function<void(int)> load_next_scene;
};

// The scene fader (LoadingFader): the transition effects.
struct FaderSeam {
    std::function<void()> zoom_in;
    std::function<void(bool open_again, float after_seconds)> close_curtains;
};

// What a hotspot hands its web view: exactly one of an HTML text, an address
// or a local file address, and the size in web-view units (pixels / 1260).
struct WebContent {
    enum class Kind { Html, Address, File };
    Kind kind = Kind::Html;
    std::string text;  // the page, the http(s) address or the "file:///" address
    float w = 0.0f, h = 0.0f;
};

// The hotspot's web view (WebViewZarn): `init` creates the view as the first
// child of the hotspot's `webview` object with the page surface as the first
// child of that, and starts loading; false when no view could be made.
// `click` clicks the page at a normalised point ((0,0) and (1,1) opposite
// corners).
struct WebViewSeam {
    std::function<bool(Generic_Hotspot&, const WebContent&)> init;
    std::function<void(Generic_Hotspot&, engine::Vec2)> click;
};

// The question and gallery companions (their issues fill these in).
struct QuestionSeam {
    std::function<bool(Generic_Hotspot&)> question_already_answered;
    std::function<std::string(Generic_Hotspot&)> multiple_answering_alowed;  // "0" or "1"
    std::function<void(Generic_Hotspot&)> show_question;                     // InitLayout, Show_Toggles, Async_Gif_Load
};

struct GallerySeam {
    // The gallery panel's object (ImageGalleryControls::gallery_panel); the
    // template's gallery panel when unset.
    std::function<engine::Object*(Generic_Hotspot&)> gallery_panel;
    std::function<void(Generic_Hotspot&, int)> change_image;  // Gallery_Change_Image
};

// A decoded clip as the set-up sees it: a name and a length.
struct AudioClip {
    std::string name;
    float length = 0.0f;  // seconds
};

// One hotspot's audio source (the audio manager issue fills it in).
class HotspotAudioSource {
public:
    virtual ~HotspotAudioSource() = default;
    virtual void set_clip(std::shared_ptr<AudioClip> clip) = 0;
    virtual bool has_clip() const = 0;
    virtual void set_spatial_blend(float blend) = 0;  // 0 = 2D
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool is_playing() const = 0;
    // Stops and rewinds; a source that cannot rewind pauses.
    virtual void stop() { pause(); }
};

// A clip request for a local address, polled until finished.
class ClipRequest {
public:
    virtual ~ClipRequest() = default;
    virtual bool finished() const = 0;
    // The decoded clip once finished; absent when the file did not decode.
    virtual std::shared_ptr<AudioClip> take_clip() = 0;
    virtual std::string error() const = 0;
};

struct AudioSeam {
    // `mp3_converter` is the desktop branch (decode the MP3 bytes ourselves).
    std::function<std::unique_ptr<ClipRequest>(const std::string& address, bool mp3_converter)> request_clip;
    std::function<std::unique_ptr<HotspotAudioSource>()> make_source;
};

// GIF icons (the GIF issue fills it in): register the file with the
// hotspot's icon player and play it. False when GIFs are not available.
struct GifSeam {
    std::function<bool(Generic_Hotspot&, const std::string& path)> register_and_play;
};

// The off-screen indicator of a GUID_POINT hotspot: made and shown on a
// canvas object; returns the indicator's object (destroyed with the hotspot),
// or nullptr.
struct IndicatorSeam {
    std::function<engine::Object*(Generic_Hotspot&, engine::Object* canvas)> show;
};

// The hosted-video player: plays a video-hosting service's address, from a
// whole second (0 = the beginning), in the web view. VideoControls checks the
// address before it gets here.
class HostedVideoPlayer {
public:
    virtual ~HostedVideoPlayer() = default;
    virtual void Play(const std::string& address, int from_second) = 0;
    virtual void Stop() = 0;
    // The canvas its controller shows on (the creator's object).
    virtual void set_controller_canvas(engine::Object* canvas) = 0;
    // The panel's picture: the texture the video is drawn into and its size
    // in pixels (0: keep the player's own).
    virtual void set_target(engine::TextureHandle /*texture*/, int /*width*/, int /*height*/) {}
    // Once per frame, from the panel: takes what the player drew.
    virtual void update() {}
    // Where the video is, in seconds: its start second and the time it has
    // been playing since; after a stop, where it stopped.
    virtual double time() const { return 0.0; }
};

// A video hotspot's controls: the media pause of other hotspots, and the
// players a VideoControls gets at set-up.
struct VideoSeam {
    std::function<void(Generic_Hotspot&)> pause_video;
    std::function<void(Generic_Hotspot&)> play_video;
    std::function<bool(Generic_Hotspot&)> auto_play;  // v_t_d.auto_play is "true"
    std::function<void(Generic_Hotspot&)> resize_title_and_description;
    std::function<void(Generic_Hotspot&)> close_video_hotspot;
    // The video's sound plays at the hotspot's world position.
    std::function<std::unique_ptr<platform::VideoPlayer>(engine::Vec3 hotspot_position)> make_video_player;
    std::function<std::unique_ptr<HostedVideoPlayer>()> make_hosted_player;
};

// Analytics and the hotspot's own notification panel.
struct ShellSeam {
    std::function<void(const std::string& action, const std::string& identifier, const std::string& hotspot_id)>
        add_action;
    // The same with an answer identifier and answer (a question's answer).
    std::function<void(const std::string& action, const std::string& identifier, const std::string& hotspot_id,
                       const std::string& answer_identifier, const std::string& answer)>
        add_answer_action;
    std::function<void(Generic_Hotspot&, const std::string& error_id)> pop_up_error;
    // A message in words on the notification panel (a page that cannot be shown).
    std::function<void(Generic_Hotspot&, const std::string& message)> notify;
    std::function<void()> stop_sound;  // AudioManager::ins's Stop_Sound, when there is one
};

struct HotspotServices {
    HotspotPlatform platform = HotspotPlatform::WINDOWS;
    PlayerMediaSeam player;
    AudioSeam audio;
    GifSeam gif;
    IndicatorSeam indicator;
    VideoSeam video;
    ShellSeam shell;
    FaderSeam fader;
    WebViewSeam web;
    QuestionSeam question;
    GallerySeam gallery;
    // The height a text needs at a width, as it will be drawn: the question,
    // gallery and video pop-ups are laid out around their texts with it. The
    // engine's estimate when unset.
    std::function<float(const engine::Text&, float width)> text_height;
};

// Every hook set: the player hooks answer "not playing", length 0 and log
// their action; no clip loads ("no audio decoder"); GIFs are refused; the
// indicator is the OffScreenIndicator arrow on the given canvas; errors go to
// the scene's Notify::ins and analytics to AnalyticsManager::ins when there
// are such, else to the log.
HotspotServices default_hotspot_services();
// Fills the hooks `services` leaves empty with the defaults.
void complete_services(HotspotServices& services);

}  // namespace hotspots
