/*
 * Fills the callback tables through which the player driver, the hotspots and the fader reach one
 * another. Nearly all callbacks look their component up when they run and, when it is absent, do
 * nothing or give a fixed answer; handles that have no `ins` are copied into the lambdas while
 * wiring. Scene media calls go from a hotspot to the driver, and those that concern the video also
 * need a scene of video type. Sound takes a longer path: a finished load becomes a hotspot clip,
 * is entered in a table under its address, and is turned back into samples when a source receives
 * it.
 */
#include "app/player_wiring.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ios>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/app_context.h"
#include "base/log.h"
#include "core/input/CameraManager.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/Oculus_Check.h"
#include "core/input/RotateFolower.h"
#include "core/media/ZarnGif.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/player/ZarnMeshSplitter.h"
#include "core/story/Scene.h"
#include "engine/camera.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/audio/AudioClipLoader.h"
#include "hotspots/audio/AudioManager.h"
#include "hotspots/WebHostedVideoPlayer.h"
#include "hotspots/webview/WebViewZarn.h"
#include "platform/image/image_codec.h"

namespace app {

// The lambdas copy the members they need and never hold `targets` or `opm`, so the caller's struct
// may go away once this returns.
void wire_player_seams(Offline_Player_Manager& opm, const PlayerSeamTargets& targets) {
    player::PlayerSeams& seams = opm.seams;
    seams.load_image.set([](const std::string& path) {
        if (ZarnMeshSplitter* sphere = ZarnMeshSplitter::ins.get())
            sphere->Load_Image(path);
        else
            base::log_warning("player: no sphere to show " + path + " on");
    });
    // Decoding ahead is only a head start, so a missing sphere is passed over without the warning
    // that a real load gives.
    seams.decode_image_ahead.set([](const std::string& path) {
        if (ZarnMeshSplitter* sphere = ZarnMeshSplitter::ins.get()) sphere->Decode_Image_Ahead(path);
    });
    seams.prepare_image.set([reserve = targets.reserve_texture_storage](const std::string& path) {
        if (!reserve) return;
        // Only the header: the size the loader will decode, when it takes it.
        // A header that cannot be read here just makes nothing ahead.
        constexpr std::size_t kHeaderBytes = 256 * 1024;
        std::ifstream file(path, std::ios::binary);
        // The buffer starts at the full 262144 bytes and is cut below to what was read. An image
        // of 40000 bytes leaves 40000; a file that did not open leaves an empty buffer, since
        // gcount is then 0.
        std::vector<std::uint8_t> head(kHeaderBytes);
        // Reaching the end of a short file sets the stream's fail state, which is expected here;
        // gcount tells how much arrived, so the state is not tested.
        file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
        base::Result<platform::ImageInfo> info = platform::read_image_info(head);
        if (!info.ok() || info->width <= 0 || info->height <= 0) return;
        // Both sides are widened before the multiplication, because 65536 x 65536 does not fit in
        // an int. The test above has already dropped zero and negative sizes, which the casts
        // would turn into huge ones. An image exactly at the limit still gets its storage.
        if (static_cast<unsigned long long>(info->width) * static_cast<unsigned long long>(info->height) >
            player::kMaxSceneImagePixels)
            return;
        reserve(info->width, info->height);
    });
    seams.show_video_texture.set([material = targets.video_material](engine::TextureHandle texture) {
        if (material) material->set_main_texture(std::move(texture));
    });
    // The container is held weakly: once the scene has destroyed it, get() gives null and the call
    // has no effect.
    seams.show_hotspot_container.set([container = targets.hotspot_container](bool shown) {
        if (engine::Object* object = container.get()) object->set_active(shown);
    });
    seams.show_creator_video_controls.set([panel = targets.hotspot_video_controls](bool shown) {
        if (engine::Object* object = panel.get()) object->set_active(shown);
    });
    // Without a switcher the answer is true, unlike the other yes-or-no lookups here, which answer
    // false when their component is absent.
    seams.gaze_controls.set([] {
        const CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
        return switcher == nullptr || switcher->gaze_controls;
    });
    seams.set_follower_rotate.set([](bool rotate) {
        if (RotateFolower* follower = RotateFolower::ins.get()) follower->rotate = rotate;
    });
    // Two lookups can fail, the camera manager and its VR camera, and either one gives null. The
    // transform belongs to the camera, so ask again rather than keep the pointer across scenes.
    seams.head_camera.set([]() -> engine::Transform* {
        const CameraManager* cameras = CameraManager::ins.get();
        engine::Camera* camera = cameras != nullptr ? cameras->vr_cam.get() : nullptr;
        return camera != nullptr ? &camera->transform() : nullptr;
    });
    seams.active_controller.set([]() -> engine::Object* {
        const Oculus_Check* check = Oculus_Check::ins.get();
        return check != nullptr ? check->active_controller.get() : nullptr;
    });
}

std::optional<Fader_View_Mode> fader_view_mode() {
    const CardboardSwitcher* switcher = CardboardSwitcher::ins.get();
    if (switcher == nullptr) return std::nullopt;
    switch (switcher->view_mode) {
        // Back from a story the switcher holds no mode, and a desktop's Play
        // chooses none: the viewer looks through the panorama camera then
        // (the camera choice's reading of it), so its zoom is the panorama's.
        case View_Mode::NONE:
        case View_Mode::PANORAMA:
            return Fader_View_Mode::PANORAMA;
        case View_Mode::VIRTUAL_REALITY:
            return Fader_View_Mode::VIRTUAL_REALITY;
        // A mode added to View_Mode later lands here without a compile error, so give it its own
        // case if the fader has to treat it differently. OTHER still means that a switcher exists;
        // its absence is nullopt.
        default:
            return Fader_View_Mode::OTHER;
    }
}

// Passes the same pair as the hotspots' fader service below: do not open again, and wait zero
// seconds.
void close_curtains() {
    if (LoadingFader* fader = LoadingFader::ins.get()) fader->Close_Curtains(false, 0.0f);
}

namespace {

Offline_Player_Manager* driver() { return Offline_Player_Manager::ins.get(); }

// A borrowed pointer to the driver's player, null without a driver or a player. Use it within the
// call that asked for it; the driver may have changed by the next one.
platform::VideoPlayer* scene_video() {
    Offline_Player_Manager* opm = driver();
    return opm != nullptr ? opm->vp : nullptr;
}

// Asks about the scene alone, so callers test the player's pointer as well. A scene without a type
// reads as an empty string and is not a video scene; the match is exact, capitals included.
bool video_scene() {
    const Scene* scene = Offline_Player_Manager::current_scene();
    return scene != nullptr && scene->scene_type.value_or("") == "VIDEO";
}

// A decoded clip: what the hotspots see (`clip`) beside the samples a source
// plays. The hotspots hold an aliasing pointer to `clip`; the sources find the
// samples again through the table of live clips.
struct DecodedClip {
    // The address of this member is the key in the table of live clips, so a DecodedClip must stay
    // where it was made and must not be copied in place of the original.
    hotspots::AudioClip clip;
    platform::AudioClipHandle samples;
};

// The values are weak, so the table keeps no sound in memory, and the keys are only compared,
// never followed. Nothing locks the map: use it from one thread.
std::map<const hotspots::AudioClip*, std::weak_ptr<DecodedClip>>& decoded_clips() {
    static std::map<const hotspots::AudioClip*, std::weak_ptr<DecodedClip>> clips;
    return clips;
}

// Needs non-null samples, which take_clip() checks before calling.
std::shared_ptr<hotspots::AudioClip> share_clip(platform::AudioClipHandle samples) {
    auto& clips = decoded_clips();
    // Entries whose clip has died are swept out at each new one, which keeps the table from
    // growing with every sound ever loaded.
    std::erase_if(clips, [](const auto& entry) { return entry.second.expired(); });
    auto decoded = std::make_shared<DecodedClip>();
    // Name and length are read before the samples are moved away on the third line; after that the
    // handle must not be used.
    decoded->clip.name = samples->name;
    decoded->clip.length = static_cast<float>(samples->length());
    decoded->samples = std::move(samples);
    clips[&decoded->clip] = decoded;
    // The aliasing pointer shows the caller only `clip` but counts as an owner of the whole
    // DecodedClip, so the samples live as long as a hotspot holds the clip.
    return std::shared_ptr<hotspots::AudioClip>(decoded, &decoded->clip);
}

// The way back from a hotspot's clip to its samples. It works by address, so only a pointer from
// share_clip() is found; a copied AudioClip has another address and gives null, as does a null
// clip.
platform::AudioClipHandle samples_of(const std::shared_ptr<hotspots::AudioClip>& clip) {
    if (!clip) return nullptr;
    auto& clips = decoded_clips();
    auto found = clips.find(clip.get());
    if (found == clips.end()) return nullptr;
    std::shared_ptr<DecodedClip> decoded = found->second.lock();
    return decoded ? decoded->samples : nullptr;
}

// Adapts the loader's request to the one the hotspots poll. A null request counts as finished with
// an error, so that a hotspot waiting on it does not wait forever.
class LoaderClipRequest : public hotspots::ClipRequest {
public:
    explicit LoaderClipRequest(std::shared_ptr<AudioClipRequest> request) : request_(std::move(request)) {}
    bool finished() const override { return !request_ || request_->isDone(); }
    // Null while the load runs and also when it ended without samples, so finished() and error()
    // are needed to tell the two apart. Each success registers a new clip object: take it once and
    // keep it.
    std::shared_ptr<hotspots::AudioClip> take_clip() override {
        if (!request_ || !request_->isDone()) return nullptr;
        platform::AudioClipHandle samples = request_->clip();
        if (!samples) return nullptr;
        return share_clip(std::move(samples));
    }
    // An empty string means that no failure is reported.
    std::string error() const override {
        if (!request_) return "no clip loader";
        auto failure = request_->error();
        return failure ? failure->describe() : std::string();
    }

private:
    std::shared_ptr<AudioClipRequest> request_;
};

// Wraps an output source so that one play() serves both starting and resuming. The source must not
// be null; make_source checks that before building one.
class OutputAudioSource : public hotspots::HotspotAudioSource {
public:
    explicit OutputAudioSource(std::unique_ptr<platform::AudioSource> source) : source_(std::move(source)) {}
    void set_clip(std::shared_ptr<hotspots::AudioClip> clip) override {
        // The pause mark is dropped with the old clip: otherwise the next play() would try to
        // resume instead of starting the new clip.
        source_->set_clip(samples_of(clip));
        paused_ = false;
    }
    bool has_clip() const override { return source_->clip() != nullptr; }
    void set_spatial_blend(float blend) override {
        platform::AudioPlacement placement;
        // The blend is reduced to on or off: 0.3 and 1.0 are both spatial, 0 is not. The rest of
        // the placement goes back to its defaults with each call.
        placement.spatial = blend > 0.0f;
        source_->set_placement(placement);
    }
    void play() override {
        if (paused_)
            source_->unpause();
        else
            source_->play();
        paused_ = false;
    }
    void pause() override {
        // Only a source that is playing can be marked as paused. Marking a silent one would turn
        // the next play() into an unpause with nothing to resume.
        if (!source_->is_playing()) return;
        source_->pause();
        paused_ = true;
    }
    bool is_playing() const override { return source_->is_playing(); }

private:
    std::unique_ptr<platform::AudioSource> source_;
    // True from a pause() that interrupted playback until the next play() or set_clip().
    bool paused_ = false;
};

// The clip's name: the file's name without its folders.
std::string clip_name_of(const std::string& address) {
    // "media/audio/intro.mp3" gives "intro.mp3"; an address without a slash is its own name, and
    // one that ends in a slash gives an empty name.
    const std::size_t slash = address.find_last_of('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

}  // namespace

// The lambdas copy the context's handles, so the result does not depend on `context` staying
// alive.
hotspots::HotspotServices player_hotspot_services(const AppContext& context) {
    hotspots::HotspotServices services;
    hotspots::PlayerMediaSeam& media = services.player;
    media.video_is_playing = [] {
        platform::VideoPlayer* video = scene_video();
        return video_scene() && video != nullptr && video->is_playing();
    };
    media.media_paused = [] {
        Offline_Player_Manager* opm = driver();
        return opm != nullptr && opm->media_paused;
    };
    media.paused_by_viewer = [] {
        Offline_Player_Manager* opm = driver();
        return opm != nullptr && opm->paused;
    };
    // Zero stands for no video scene or no player, so callers must not divide by it unchecked.
    media.video_length = [] {
        platform::VideoPlayer* video = scene_video();
        return video_scene() && video != nullptr ? static_cast<float>(video->length()) : 0.0f;
    };
    // This can only turn looping on; no service here turns it off again.
    media.set_scene_media_looping = [] {
        if (platform::VideoPlayer* video = scene_video(); video != nullptr && video_scene()) video->set_loop(true);
    };
    // Outside a video scene nothing is put on hold. The two sphere calls below have no such test
    // and go to the driver in every kind of scene.
    media.pause_for_stop_auto_play = [] {
        Offline_Player_Manager* opm = driver();
        if (opm == nullptr || opm->vp == nullptr || !video_scene()) return;
        opm->Hold_For_Hotspot();
    };
    media.pause_sphere_media = [] {
        if (Offline_Player_Manager* opm = driver()) opm->Pause_Sphere_Media();
    };
    media.resume_sphere_media = [] {
        if (Offline_Player_Manager* opm = driver()) opm->Resume_Sphere_Media();
    };
    media.scene_video_paused = [] {
        platform::VideoPlayer* video = scene_video();
        return video_scene() && video != nullptr && video->is_paused();
    };
    // Through the driver's play, so the play control, the time and the
    // hotspots that follow the video go with it.
    media.play_scene_video = [] {
        Offline_Player_Manager* opm = driver();
        if (opm != nullptr && opm->vp != nullptr && video_scene()) opm->Play_Video();
    };
    // Sets the driver's flag only; pausing and playing go through the other calls.
    media.set_auto_paused = [](bool paused) {
        if (Offline_Player_Manager* opm = driver()) opm->auto_paused = paused;
    };
    media.load_next_scene = [](int scene_id) {
        if (Offline_Player_Manager* opm = driver()) opm->Load_Next_Scene(scene_id);
    };
    services.fader.zoom_in = [] {
        if (LoadingFader* fader = LoadingFader::ins.get()) fader->Zoom_In();
    };
    services.fader.close_curtains = [](bool open_again, float after_seconds) {
        if (LoadingFader* fader = LoadingFader::ins.get()) fader->Close_Curtains(open_again, after_seconds);
    };
    services.shell.stop_sound = [] {
        if (AudioManager* audio = AudioManager::ins.get()) audio->Stop_Sound();
    };

    // The request lambda shares ownership of the loader, so one loader serves all requests and
    // lives as long as some copy of the services does.
    auto loader = std::make_shared<FileAudioClipLoader>();
    services.audio.request_clip = [loader](const std::string& address, bool) -> std::unique_ptr<hotspots::ClipRequest> {
        return std::make_unique<LoaderClipRequest>(loader->Request(address, clip_name_of(address)));
    };
    // Returns null both without an audio output and when the output gives no source, so callers
    // must be able to go on without sound.
    services.audio.make_source = [audio = context.audio]() -> std::unique_ptr<hotspots::HotspotAudioSource> {
        if (!audio) return nullptr;
        std::unique_ptr<platform::AudioSource> source = audio->create_source();
        if (!source) return nullptr;
        return std::make_unique<OutputAudioSource>(std::move(source));
    };

    services.gif.register_and_play = [](Generic_Hotspot& hotspot, const std::string& path) {
        engine::Image* icon = hotspot.hotspot_icon.get();
        if (icon == nullptr) return false;
        ZarnGif* gif = icon->object().get_component<ZarnGif>();
        // The component is added only once; when a hotspot registers another GIF, the one already
        // on its icon is used again.
        if (gif == nullptr) gif = &icon->object().add_component<ZarnGif>();
        gif->mImage = engine::Weak<engine::Image>(icon);
        gif->is_gif_icon = true;
        if (base::Status registered = gif->Register_Gif(path); !registered.ok()) {
            base::log_warning("hotspot GIF icon: " + registered.error().describe());
            return false;
        }
        gif->Play_Gif();
        return true;
    };
    // The web panel is the WebViewZarn on the hotspot's `webview` object, made
    // at the first start; it loads by the hotspot's kind, so an H5P page is
    // read only from inside the story's media folder.
    services.web.init = [web = context.web, device = context.device](Generic_Hotspot& hotspot,
                                                                     const hotspots::WebContent& content) {
        engine::Object* holder = hotspot.webview.get();
        if (!web || holder == nullptr) return false;
        WebViewZarn* panel = holder->get_component<WebViewZarn>();
        if (panel == nullptr) panel = &holder->add_component<WebViewZarn>(hotspots::WebViewServices{web, device});
        panel->generic_hotspot = engine::Weak<engine::Component>(&hotspot);
        // The panel is built hidden and its Grow state moves nothing here:
        // the first start shows it, as every later open does.
        holder->set_active(true);
        const bool page = content.kind == hotspots::WebContent::Kind::File;
        if (page) {
            const std::string story = hotspot.story_folder();
            // Without a story folder this stays empty, since adding the suffix to an empty string
            // would name "/media" at the root of the disk. It is set before Init, which loads the
            // page. A folder "/data/s1" gives "/data/s1/media".
            panel->h5p_folder = story.empty() ? std::string() : story + "/media";
        }
        // The content's text goes into one of the first two arguments and the other stays empty: a
        // file goes second, anything else first.
        base::Status made = panel->Init(page ? std::string() : content.text, page ? content.text : std::string(),
                                        content.w, content.h);
        if (!made.ok()) {
            base::log_warning("hotspot " + hotspot.object().name() + ": no web panel: " + made.error().describe());
            return false;
        }
        return true;
    };
    // Hosted videos play their service's embed page in a web view of their own.
    services.video.make_hosted_player = [web = context.web]() -> std::unique_ptr<hotspots::HostedVideoPlayer> {
        return std::make_unique<hotspots::WebHostedVideoPlayer>(web);
    };
    // The panel does not exist until the first successful lookup in `init` has made it, so a click
    // before that is dropped.
    services.web.click = [](Generic_Hotspot& hotspot, engine::Vec2 point) {
        engine::Object* holder = hotspot.webview.get();
        if (WebViewZarn* panel = holder != nullptr ? holder->get_component<WebViewZarn>() : nullptr)
            panel->Click(point);
    };
    // The pop-ups are laid out from the heights their texts take when drawn.
    // The question's other seams and the answer's analytics event keep their
    // defaults (the hotspot's own QuestionHotspotControls, AnalyticsManager::ins).
    if (context.text_height) services.text_height = context.text_height;
    // Has to stay last, after the assignments above, so that defaults are filled in around what
    // was set.
    hotspots::complete_services(services);
    return services;
}

}  // namespace app
