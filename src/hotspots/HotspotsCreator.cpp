// Building the scene's hotspots, the texture pool, the logo and the media
// pause and resume. A hotspot whose set-up fails is destroyed and taken out of
// every list (required, dynamic, pausable, resumable), so no other component
// waits for, drives or plays an object that is gone.
#include "hotspots/HotspotsCreator.h"

#include <algorithm>
#include <filesystem>

#include "base/log.h"
#include "base/text.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"
#include "engine/singleton.h"
#include "hotspots/DynamicHotspotControls.h"
#include "hotspots/Hotspot_Initializer.h"
#include "hotspots/Requirements.h"
#include "platform/image/image_codec.h"

// Turns the records of one story scene into live hotspot objects and keeps the lists through which
// their media are paused and resumed. On waking, the creator picks a scene index, clones the
// template once for each record and lets the clone's Hotspot_Initializer do the set-up for its
// kind. Clones hold raw pointers to this object's services and registries, so those members must
// outlive them. Only a hotspot whose set-up succeeded enters the hotspots list. The pause and
// resume lists hold weak references, so each walk has to allow for entries that have died.
engine::Weak<HotspotsCreator> HotspotsCreator::ins;

// The numbers are positions in default_icon_sprites, so that list must keep this order whatever
// the order of the enum. A kind that falls to the default gives -1, which build_one takes as
// "leave the sprite alone".
int HotspotsCreator::default_icon_index(Hotspot_Type type) {
    switch (type) {
        case Hotspot_Type::TRANSITION:
            return 0;
        case Hotspot_Type::INFO_TXT_ONLY:
            return 1;
        case Hotspot_Type::URL:
            return 2;
        case Hotspot_Type::BG_AUDIO:
            return 3;
        case Hotspot_Type::SPATIAL_AUDIO:
            return 4;
        case Hotspot_Type::QUESTION:
            return 5;
        case Hotspot_Type::IMAGE:
            return 6;
        case Hotspot_Type::VIDEO:
            return 7;
        case Hotspot_Type::H5P:
            return 8;
        case Hotspot_Type::VIDEO_STOP_AUTO_PLAY:
            return 9;
        case Hotspot_Type::INFO:
            return 10;
        case Hotspot_Type::FINISH:
            return 11;
        default:
            return -1;
    }
}

void HotspotsCreator::awake() {
    engine::claim_newest(ins, *this);
    // Must come before any build, since every clone is given a pointer to services and may use it
    // during its set-up.
    hotspots::complete_services(services);
    // With the flag off, neither the hotspots nor the logo is set up here.
    if (!build_on_awake) return;
    const int index = scene_index_to_build();
    if (index >= 0) Initialize_Hotspots(index);
    Setup_Static_Logo();
}

// Gives a position in session->scenes, not a scene id. Inside a story that is the current index;
// otherwise the scenes are searched for the story's startingMedia id. For example, a startingMedia
// of 42 held by the third scene gives 2. A result of -1 means nothing to build.
int HotspotsCreator::scene_index_to_build() const {
    ScenesManager* session = ScenesManager::ins.get();
    if (!session) return -1;
    if (session->in_story) return session->current_scene_index;
    const int starting = session->current_story ? session->current_story->startingMedia : 0;
    for (size_t i = 0; i < session->scenes.size(); ++i)
        if (session->scenes[i] && session->scenes[i]->id == starting) return static_cast<int>(i);
    base::log_warning("HotspotsCreator: the starting scene " + base::format_int(starting) +
                      " matches no scene; no hotspots are built");
    return -1;
}

// Despite its name the parameter is an index into session->scenes, hence the range check before
// use. The result of build_one is ignored, so one bad record does not stop the rest of the scene
// from being built.
void HotspotsCreator::Initialize_Hotspots(int current_scene_id) {
    ScenesManager* session = ScenesManager::ins.get();
    if (!session || current_scene_id < 0 || current_scene_id >= static_cast<int>(session->scenes.size()) ||
        !session->scenes[static_cast<size_t>(current_scene_id)]) {
        base::log_warning("HotspotsCreator: no scene at index " + base::format_int(current_scene_id));
        return;
    }
    if (!generic_hotspot) {
        base::log_error("HotspotsCreator: no hotspot template set");
        return;
    }
    const auto scene = session->scenes[static_cast<size_t>(current_scene_id)];
    for (const auto& record : scene->hotspots)
        if (record) build_one(*record);
    // The scene's controller may have started long before this build (the
    // creator wakes only when its container shows): the hotspots that follow
    // the video are handed to it now, or none of them would ever move or show.
    if (DynamicHotspotsController* controller = DynamicHotspotsController::ins.get()) controller->Adopt(registries);
}

bool HotspotsCreator::build_one(const Hotspot& record) {
    engine::Object& clone =
        world().instantiate(generic_hotspot, &object(), engine::Vec3::zero(), engine::Quat::identity());
    Generic_Hotspot* hs = clone.get_component<Generic_Hotspot>();
    Hotspot_Initializer* initializer = clone.get_component<Hotspot_Initializer>();
    if (!hs || !initializer) {
        base::log_error("HotspotsCreator: the template lacks Generic_Hotspot or Hotspot_Initializer");
        // Nothing has been registered for this clone yet, so it is destroyed without going through
        // forget.
        clone.destroy();
        return false;
    }
    // These links are set before Inject_Data and Setup_For_Kind, so both steps can already reach
    // the creator, its services and its registries.
    hs->owner = engine::Weak<engine::Component>(this);
    hs->services = &services;
    hs->registries = &registries;
    initializer->creator = engine::Weak<HotspotsCreator>(this);

    // Shared exit for a failed step. forget runs before destroy because it still reads the
    // hotspot's members and components.
    auto fail = [&](const std::string& why) {
        base::log_error("hotspot " + record.hotspot_id.value_or("?") + " (" + record.title.value_or("") +
                        ") set-up failed: " + why);
        forget(*hs);
        clone.destroy();
        return false;
    };
    if (base::Status injected = hs->Inject_Data(Inject_Data_Args::from(record)); !injected.ok())
        return fail(injected.error().describe());
    const int icon = default_icon_index(hs->hotspot_type);
    // The list may be shorter than the table above: with five sprites set, a VIDEO hotspot's index
    // 7 is out of range and the sprite it already has stays.
    if (icon >= 0 && icon < static_cast<int>(default_icon_sprites.size()))
        hs->default_icon_sprite = default_icon_sprites[static_cast<size_t>(icon)];
    auto set_up = initializer->Setup_For_Kind();
    if (!set_up.ok()) return fail(set_up.error().describe());
    // Success with a false value means the kind has no set-up. The clone is dropped like a failed
    // one, but without an error in the log.
    if (!set_up.value()) {
        hs->hotspot_type = Hotspot_Type::NONE;
        forget(*hs);
        clone.destroy();
        return false;
    }
    clone.set_name(std::string(" (") + hotspot_type_name(hs->hotspot_type) + ")" + record.title.value_or(""));
    hotspots.push_back(clone.weak());
    // A start time above zero hands the showing over to the fade system; at zero or below the body
    // is shown at once.
    if (hs->fade_in_start > 0.0f) {
        hs->Initialize_Fade_System();
    } else if (engine::Object* body = hs->first_child()) {
        body->set_active(true);
    }
    return true;
}

// Needs a hotspot that is still alive, and leaves destroying it to the caller. Dead entries met in
// the two media lists are swept out along with it.
void HotspotsCreator::forget(Generic_Hotspot& hotspot) {
    registries.unregister(&hotspot);
    if (Requirements* gate = Requirements::ins.get()) gate->remove(hotspot.required.get());
    auto drop = [&](std::vector<engine::Weak<Generic_Hotspot>>& list) {
        std::erase_if(list, [&](const engine::Weak<Generic_Hotspot>& entry) {
            return !entry.alive() || entry.get() == &hotspot;
        });
    };
    drop(pausable_media);
    drop(media_to_resume);
    if (auto* initializer = hotspot.object().get_component<Hotspot_Initializer>()) {
        // Set-up may already have started timers or a clip download; they are stopped so that none
        // goes on for a discarded hotspot.
        initializer->cancel_all_invokes();
        initializer->stop_all_routines();
    }
}

void HotspotsCreator::Setup_Static_Logo() {
    if (static_logo_path.empty()) return;
    std::string folder;
    if (ScenesManager* session = ScenesManager::ins.get()) folder = session->story_path;
    const std::string path = folder + "/media/Media/" + static_logo_path;
    std::error_code error;
    // A missing logo file ends the set-up without a log line, while a file that exists but does
    // not decode is logged as an error.
    if (!std::filesystem::is_regular_file(path, error)) return;
    static_logo_path = path;
    auto decoded = platform::decode_image_file(path, {platform::ChannelChoice::Rgba});
    if (!decoded.ok()) {
        base::log_error("static logo does not load: " + decoded.error().describe());
        return;
    }
    const platform::Texture& pixels = decoded.value();
    auto texture = std::make_shared<engine::Texture>();
    texture->name = static_logo_path;
    texture->width = pixels.width();
    texture->height = pixels.height();
    // Copies the bytes, because the decoded image goes away when this method returns.
    texture->pixels.assign(pixels.data(), pixels.data() + pixels.size_bytes());
    if (static_logo_material) static_logo_material->main_texture = texture;
    if (engine::Object* vr = static_logo_vr.get()) vr->set_active(true);
    if (engine::Object* flat = static_logo_panorama.get()) flat->set_active(true);
}

// Takes the texture out of the pool, so no two hotspots hold the same one until it is returned. An
// empty pool gives null, which callers must expect.
engine::TextureHandle HotspotsCreator::Fetch_Rendering_Texture() {
    if (video_rendering_textures.empty()) return nullptr;
    engine::TextureHandle first = video_rendering_textures.front();
    video_rendering_textures.erase(video_rendering_textures.begin());
    return first;
}

void HotspotsCreator::Return_Rendering_Texture(engine::TextureHandle texture) {
    // Returned textures go to the back: with A and B pooled, fetching A and returning it leaves B,
    // A. A null handle is ignored, so the pool never hands out an empty entry while it still holds
    // others.
    if (texture) video_rendering_textures.push_back(std::move(texture));
}

void HotspotsCreator::add_media_to_resume(Generic_Hotspot& hotspot) {
    // A hotspot is listed once at most, so a resume does not start it twice.
    for (const auto& entry : media_to_resume)
        if (entry.get() == &hotspot) return;
    media_to_resume.push_back(engine::Weak<Generic_Hotspot>(hotspot));
}

// The flag decides only what the scene's own media does: it resumes for an autoplay and pauses
// otherwise. The listed hotspots are paused either way, except hs_to_ignore; passing null spares
// none.
void HotspotsCreator::Pause_Other_Media(bool from_autoplay, Generic_Hotspot* hs_to_ignore) {
    base::log_debug("PAUSING OTHER MEDIA");
    if (from_autoplay)
        services.player.resume_sphere_media();
    else
        services.player.pause_sphere_media();
    // Walks a copy, so the list may change during the calls without upsetting the loop.
    for (const auto& entry : std::vector<engine::Weak<Generic_Hotspot>>(pausable_media)) {
        Generic_Hotspot* hs = entry.get();
        if (!hs || hs == hs_to_ignore) continue;
        switch (hs->hotspot_type) {
            // Background audio plays on its own source: that is the one paused.
            case Hotspot_Type::SPATIAL_AUDIO:
            case Hotspot_Type::BG_AUDIO:
                if (hs->audio_source_3D) hs->audio_source_3D->pause();
                break;
            case Hotspot_Type::VIDEO:
                services.video.pause_video(*hs);
                break;
            default:
                break;
        }
    }
}

void HotspotsCreator::Resume_Other_Media() {
    // Dead entries must go first, because the emptiness test at the end would otherwise count them
    // and keep the scene media waiting for hotspots that no longer exist.
    std::erase_if(media_to_resume, [](const engine::Weak<Generic_Hotspot>& entry) { return !entry.alive(); });
    for (const auto& entry : std::vector<engine::Weak<Generic_Hotspot>>(media_to_resume)) {
        Generic_Hotspot* hs = entry.get();
        if (!hs) continue;
        switch (hs->hotspot_type) {
            case Hotspot_Type::SPATIAL_AUDIO:
            case Hotspot_Type::BG_AUDIO:
                if (hs->audio_source_3D) hs->audio_source_3D->play();
                break;
            case Hotspot_Type::VIDEO:
                services.video.play_video(*hs);
                break;
            default:
                break;
        }
    }
    // As specified: with anything to resume (a scene's background audio is
    // always there), the scene media waits for the viewer's play.
    if (media_to_resume.empty()) services.player.resume_sphere_media();
}

// Each hotspot is unregistered while it can still be reached, then destroyed. The lists are
// cleared only after the loop, which leaves the creator ready for another Initialize_Hotspots.
void HotspotsCreator::Destroy_Hotspots() {
    for (const auto& entry : hotspots)
        if (engine::Object* built = entry.get()) {
            if (Generic_Hotspot* hs = built->get_component<Generic_Hotspot>()) registries.unregister(hs);
            built->destroy();
        }
    hotspots.clear();
    pausable_media.clear();
    media_to_resume.clear();
}
