// The video panel's state machine. The delayed starts ("Play_Local_Video",
// "Play_YouTube") are cancelled by every pause, stop and close, and the
// prepared step starts the player only while the panel is still playing, so a
// panel closed or paused during the preparation never plays behind the viewer.
#include "hotspots/VideoControls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "core/input/GazeProtocol.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/story/ScenesManager.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/HotspotsCreator.h"
#include "platform/files/checked_path.h"

namespace {

// Seconds between Play_Video and the start it schedules by name. Both waits begin after the panel
// has already switched to its playing look.
constexpr float kYouTubeDelay = 1.0f;
constexpr float kLocalDelay = 0.5f;

// These small helpers accept a reference whose target is absent and then do nothing, so the state
// changes below never have to check which parts a hotspot template carries.
void set_active(const engine::Weak<engine::Object>& object, bool active) {
    if (engine::Object* o = object.get()) o->set_active(active);
}
// Switches the whole object the component sits on, while enable() below turns off just a collider
// and leaves its object visible.
template <typename C>
void set_object_active(const engine::Weak<C>& part, bool active) {
    if (C* c = part.get()) c->object().set_active(active);
}
void enable(const engine::Weak<engine::BoxCollider>& collider, bool enabled) {
    if (engine::BoxCollider* c = collider.get()) c->set_enabled(enabled);
}

std::string file_name_of(const std::string& url) {
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

}  // namespace

// Parsing runs without exceptions: malformed text gives a discarded value, which is no object, so
// the caller gets the defaults instead of an error.
V_T_D V_T_D::parse(const std::string& json_text) {
    V_T_D out;
    nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return out;
    // A key that is absent or not a JSON string leaves the field at its default. The flags are
    // therefore texts: "auto_play": "true" is taken, a bare true is ignored.
    auto take = [&](const char* key, std::string& into) {
        auto it = doc.find(key);
        if (it != doc.end() && it->is_string()) into = it->get<std::string>();
    };
    take("title", out.title);
    take("description", out.description);
    take("show_controls", out.show_controls);
    take("youtube_url", out.youtube_url);
    take("auto_play", out.auto_play);
    return out;
}

namespace hotspots {

// Fractions are cut, not rounded: 75.9 gives "1:15" and 4530 gives "1:15:30". Hours appear from
// 3600 seconds on. Negative, infinite and NaN input all give "0:00", which covers a player that
// has no usable length yet.
std::string video_time_text(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    // The cap keeps the conversion defined, since casting a double beyond the range of long long
    // is undefined behaviour.
    const long long total = static_cast<long long>(std::min(seconds, 1e12));
    const long long h = total / 3600, m = (total % 3600) / 60, s = total % 60;
    const std::string ss = (s < 10 ? "0" : "") + std::to_string(s);
    if (total < 3600) return std::to_string(total / 60) + ":" + ss;
    return std::to_string(h) + ":" + std::to_string(m) + ":" + ss;
}

int video_start_second(const std::string& address) {
    std::size_t pos = address.find_first_of("?#");
    while (pos != std::string::npos && pos < address.size()) {
        const std::size_t begin = pos + 1;
        std::size_t end = address.find_first_of("&#?", begin);
        if (end == std::string::npos) end = address.size();
        const std::string part = address.substr(begin, end - begin);
        const std::size_t eq = part.find('=');
        if (eq != std::string::npos) {
            const std::string name = part.substr(0, eq);
            if (name == "t" || name == "start") {
                long long value = 0;
                bool any = false;
                for (std::size_t i = eq + 1; i < part.size() && std::isdigit(static_cast<unsigned char>(part[i])); ++i) {
                    any = true;
                    value = value * 10 + (part[i] - '0');
                    // Checked after each digit, so a long run of digits can overflow neither the
                    // sum nor the cast to int below.
                    if (value > 100000000) return 0;  // no video is that long
                }
                return any ? static_cast<int>(value) : 0;
            }
        }
        // Continues at the separator just found. For the last part end is the address's size,
        // which ends the loop.
        pos = end;
    }
    return 0;
}

// Accepts an http or https address whose host equals one of the listed names exactly. Comparing
// the whole host, not searching for the name, refuses longer hosts that merely contain it; a port
// or a user part also stays in the compared piece and is refused.
bool is_hosted_video_address(const std::string& address) {
    // Leaves only printable ASCII without quotes, backslash, backtick or angle brackets. Some URL
    // readers take a backslash as a slash and would see another host than the one compared below.
    for (unsigned char c : address)
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '`')
            return false;
    // Scheme and host ignore case, so a lowered copy is compared. The caller's address keeps its
    // case, which matters for the video id in it.
    std::string lower = address;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t host_begin = 0;
    if (lower.rfind("https://", 0) == 0)
        host_begin = 8;
    else if (lower.rfind("http://", 0) == 0)
        host_begin = 7;
    else
        return false;
    const std::size_t host_end = lower.find_first_of("/?#", host_begin);
    const std::string host = lower.substr(host_begin, host_end == std::string::npos ? std::string::npos
                                                                                     : host_end - host_begin);
    static const char* const kHosts[] = {"youtube.com",          "www.youtube.com",          "m.youtube.com",
                                         "youtu.be",             "youtube-nocookie.com",     "www.youtube-nocookie.com"};
    return std::any_of(std::begin(kHosts), std::end(kHosts), [&](const char* h) { return host == h; });
}

// Share of the slide area left of the marker: 50 of 200 gives 0.25, 250 of 200 is held at 1 and
// -10 at 0. A NaN width fails the "greater than zero" test too, so there is no division by zero or
// NaN.
std::optional<double> seek_fraction(double anchored_x, double width) {
    if (!(width > 0.0) || !std::isfinite(anchored_x)) return std::nullopt;
    return std::clamp(anchored_x / width, 0.0, 1.0);
}

}  // namespace hotspots

// The names are the link to the delayed calls: Play_Video schedules two of these methods by text,
// and Pause_Video and Stop_Video cancel them by the same text. Renaming a method means changing
// all of those strings together.
void VideoControls::register_methods(engine::MethodTable& table) {
    table.add("Play_Video", &VideoControls::Play_Video);
    table.add("Pause_Video", &VideoControls::Pause_Video);
    table.add("Stop_Video", &VideoControls::Stop_Video);
    table.add("Close_Video_Hotspot", &VideoControls::Close_Video_Hotspot);
    table.add("Play_YouTube", &VideoControls::Play_YouTube);
    table.add("Play_Local_Video", &VideoControls::Play_Local_Video);
    table.add("Resize_Title_And_Description", &VideoControls::Resize_Title_And_Description);
    table.add("Change_Video_Time", &VideoControls::Change_Video_Time);
}

// Prepares the panel from the hotspot's data: players, texts, layout, render target, then the kind
// of source. With an empty popup text it only resets the texts and makes no players, which is why
// the other methods test for a null player.
void VideoControls::Initialize_Video(engine::TextureHandle _render_texture, engine::Object* _vide_canvas_hs_creator) {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    if (hs->popup_text.empty()) {
        v_t_d = V_T_D{};
        return;
    }
    hotspots::HotspotServices& services = hs->svc();
    // Each player is made once and kept if the panel is initialized again. A service without a
    // factory leaves its player null.
    if (!video_player && services.video.make_video_player) video_player = services.video.make_video_player(hs->transform().position());
    if (!you_tube_player && services.video.make_hosted_player) you_tube_player = services.video.make_hosted_player();

    // A label is overwritten, text and colour, only when its field is not empty; otherwise it
    // keeps what it already shows.
    v_t_d = V_T_D::parse(hs->additional_data);
    set_object_active(title_rect, true);
    set_object_active(description_rect, true);
    if (engine::RectTransform* t = title_rect.get())
        if (auto* text = t->object().get_component<engine::Text>(); text && !v_t_d.title.empty()) {
            text->text = v_t_d.title;
            text->color = hs->context_text_color;
        }
    if (engine::RectTransform* d = description_rect.get())
        if (auto* text = d->object().get_component<engine::Text>(); text && !v_t_d.description.empty()) {
            text->text = v_t_d.description;
            text->color = hs->context_text_color;
        }
    engine::RawImage* raw = video_raw_image.get();
    if (raw && hs->width > 0 && hs->height > 0) {
        // The picture stands on the bar's strip along the panel's bottom
        // edge (both placed from that edge, so the panel may grow upwards
        // with its texts); the cover and the big play button sit over the
        // picture.
        const float w = static_cast<float>(hs->width), h = static_cast<float>(hs->height);
        // A zero width means "keep the object's own size"; the big play button relies on this and
        // is only moved. With a height of 360 it lands at 40 + 180 = 220, halfway up the picture
        // that starts at 40.
        auto place = [](engine::Object* object, engine::Vec2 size, engine::Vec2 at) {
            if (auto* rect = object ? object->get_component<engine::RectTransform>() : nullptr) {
                if (size.x > 0.0f) rect->set_size(size);
                rect->set_anchored_position(at);
            }
        };
        place(&raw->object(), {w, h}, {0.0f, 40.0f});
        place(black_cover.get(), {w, h}, {0.0f, 40.0f});
        place(main_play_btn.get(), {}, {0.0f, 40.0f + h / 2.0f});
        place(video_controls.get(), {w, 30.0f}, {0.0f, 20.0f});
    }
    // One texture handle is shared by the raw image, the hosted player and copy_frame(), so frames
    // written into it show up in the picture without assigning it again.
    render_texture = std::move(_render_texture);
    if (raw) raw->texture = render_texture;
    if (engine::RectTransform* bg = video_plane_bg.get()) {
        if (auto* image = bg->object().get_component<engine::Image>()) image->color = hs->bg_rgb_color;
        // Room for the picture and the bar alone: 640 by 360 gives 660 by 400.
        // Resize_Title_And_Description sets a taller size once the texts are measured.
        bg->set_size({static_cast<float>(hs->width) + 20.0f, static_cast<float>(hs->height) + 40.0f});
    }
    if (you_tube_player) {
        you_tube_player->set_controller_canvas(_vide_canvas_hs_creator);
        you_tube_player->set_target(render_texture, hs->width, hs->height);
    }
    if (engine::Slider* slider = timeline_slider.get()) slider->set_range(0.0f, 0.0f);  // length not known yet

    const std::string& snippet = hs->popup_text;
    // The order matters: a full YouTube address also contains "http" and would count as a stream
    // if that were tested first. Text with neither word means a local file, looked up by the
    // hotspot's video id.
    if (snippet.find("youtube") != std::string::npos) {
        video_type = Video_Type::YOUTUBE;
    } else if (snippet.find("http") != std::string::npos) {
        video_type = Video_Type::STREAM;
        stream_url = snippet;
    } else {
        video_type = Video_Type::LOCAL;
        video_id = hs->video_id;
        // Cleared first so that no earlier path survives. It stays empty when there is no session
        // or media list, when no entry has the id, or when the joined path is refused; the first
        // entry with the id decides.
        local_video_path.clear();
        ScenesManager* session = ScenesManager::ins.get();
        if (session && session->current_story && session->current_story->_mediaList)
            for (const auto& m : session->current_story->_mediaList->media_List)
                if (m && m->id == video_id) {
                    // Only a plain file name inside the media folder: a ".."
                    // from the story never leads out of it.
                    base::Result<std::string> path = platform::join_checked(
                        hs->story_folder() + "/media/Media", file_name_of(m->downloadURL.value_or("")));
                    if (path.ok()) local_video_path = path.value();
                    break;
                }
    }
    // Hides the control bar. The cleared flag also makes Pause_Video, Stop_Video and update()
    // manage the big play button in the bar's place.
    if (!hs->additional_data.empty() && v_t_d.show_controls.find("false") != std::string::npos) {
        show_controls = false;
        set_active(video_controls, false);
    }
}

// Fits the panel to its texts, so it must run after Initialize_Video has filled them. Without a
// text-measuring service the rects keep their present heights.
void VideoControls::Resize_Title_And_Description() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    // Each text's rect first takes the height its text needs at its width.
    for (engine::RectTransform* rect : {title_rect.get(), description_rect.get()})
        if (const auto* text = rect ? rect->object().get_component<engine::Text>() : nullptr)
            if (hs->svc().text_height)
                rect->set_size(
                    {rect->rect_width(), text->text.empty() ? 0.0f : hs->svc().text_height(*text, rect->rect_width())});
    // Read after the loop, so these are the new heights. A title of 30, a description of 50 and a
    // picture of 360 make the panel 30 + 50 + 360 + 50 = 490 high.
    const float title_h = title_rect ? title_rect->rect_height() : 0.0f;
    const float desc_h = description_rect ? description_rect->rect_height() : 0.0f;
    if (engine::RectTransform* bg = video_plane_bg.get())
        bg->set_size({static_cast<float>(hs->width) + 20.0f, title_h + desc_h + static_cast<float>(hs->height) + 50.0f});
    if (engine::RectTransform* t = title_rect.get()) t->set_anchored_position_3d({0.0f, 15.0f, 0.0f});
    if (engine::RectTransform* d = description_rect.get()) d->set_anchored_position_3d({0.0f, -3.0f, 0.0f});
}

// Starts or resumes. A non-zero paused_time, left by Pause_Video, continues the prepared player
// where it stands; zero, as Stop_Video leaves it, prepares afresh and schedules the start for the
// source's type.
void VideoControls::Play_Video() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (hs && hs->pause_other_media == "1")
        if (HotspotsCreator* creator = HotspotsCreator::ins.get()) creator->Pause_Other_Media(false, hs);
    set_active(main_play_btn, false);
    enable(main_play_btn_col, false);
    set_active(pause_btn, true);
    set_active(play_btn, false);
    set_object_active(video_raw_image, true);
    set_object_active(video_canvas, true);
    set_object_active(video_plane_bg, true);
    set_active(black_cover, false);
    if ((video_type == Video_Type::YOUTUBE || video_type == Video_Type::LOCAL) && video_player) {
        if (paused_time != 0.0f) {
            video_player->play();
        } else {
            // Lets once_a_second() run its prepared step again for this preparation, which fills
            // in the length and the slider's range.
            local_video_prepared = false;
            if (video_type == Video_Type::YOUTUBE) {
                invoke("Play_YouTube", kYouTubeDelay);
            } else {
                // The address has to be set before prepare() below, which works on it.
                video_player->set_address(local_video_path);
                invoke("Play_Local_Video", kLocalDelay);
            }
            video_player->prepare();
        }
    }
    // Records that the viewer wants playback, even though the player may still be preparing.
    // Play_Local_Video and the prepared step both test it before they start the player.
    playing = true;
    enable(bg_pause_button_col, true);
}

namespace {

// The hover methods only hand an action to the gaze input; nothing plays or pauses until that
// action is called. Replace is used so that the newest hovered control is the one armed.
void arm(const Callback_Delegate& action) { gaze::place(gaze::Placement::Replace, action); }

}  // namespace

void VideoControls::Hover_Play() { arm(Callback_Delegate(*this, &VideoControls::Play_Video)); }
void VideoControls::Hover_Pause() { arm(Callback_Delegate(*this, &VideoControls::Pause_Video)); }
void VideoControls::On_Hover_Change_Time() { arm(Callback_Delegate(*this, &VideoControls::Gaze_Ray_Cast_To_Time_Slider)); }
void VideoControls::Gaze_Ray_Cast_To_Time_Slider() {}

void VideoControls::Hover_OFF() {
    ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
    if (!reticle) return;
    // Dropped before the reticle shrinks, so looking away leaves no action behind to be called.
    reticle->callback_delegate = nullptr;
    reticle->Shrink();
}

// Needs Initialize_Video first, which fills v_t_d. Only the exact text "true" starts playback.
void VideoControls::Play_If_Auto_Play() {
    if (v_t_d.auto_play == "true") Play_Video();
}

// Plays the address from the hotspot's additional data; the popup text merely chose the source
// type.
void VideoControls::Play_YouTube() {
    std::string address = v_t_d.youtube_url;
    // Quotes, closing braces and commas are removed before the check, because a single quote mark
    // left in would make it refuse the whole address.
    std::erase_if(address, [](char c) { return c == '"' || c == '}' || c == ','; });
    if (!hotspots::is_hosted_video_address(address)) {
        base::log_error("video hotspot: refused a hosted-video address that is not the service's");
        return;
    }
    const int start = hotspots::video_start_second(address);
    time_to_jump_at = static_cast<float>(start);
    if (you_tube_player) you_tube_player->Play(address, start > 0 ? start : 0);
}

// Runs after the short local delay. If preparation takes longer than that, once_a_second() calls
// play again when the player reports that it is prepared.
void VideoControls::Play_Local_Video() {
    if (video_player && playing) video_player->play();
}

void VideoControls::Pause_Video() {
    cancel_invoke("Play_Local_Video");
    cancel_invoke("Play_YouTube");
    set_active(pause_btn, false);
    set_active(play_btn, true);
    if ((video_type == Video_Type::YOUTUBE || video_type == Video_Type::LOCAL) && video_player) {
        video_player->pause();
        // Read after pause(), so it is the position playback was held at. Play_Video takes any
        // value but zero as "resume".
        paused_time = static_cast<float>(video_player->time());
    }
    // The hosted page cannot be held where it is: it closes, so its sound
    // never runs behind a paused panel, and the next play starts it again.
    if (video_type == Video_Type::YOUTUBE && you_tube_player) you_tube_player->Stop();
    playing = false;
    if (!show_controls) show_big_play_button(true);
    enable(bg_pause_button_col, false);
}

// Unlike a pause this forgets the position, so the next Play_Video begins again. The panel itself
// stays open, with the cover over the hidden picture.
void VideoControls::Stop_Video() {
    cancel_invoke("Play_Local_Video");
    cancel_invoke("Play_YouTube");
    set_active(pause_btn, false);
    set_active(play_btn, true);
    set_object_active(video_raw_image, false);
    if (video_type == Video_Type::YOUTUBE || video_type == Video_Type::LOCAL) {
        if (video_player) video_player->stop();
        if (video_type == Video_Type::YOUTUBE && you_tube_player) you_tube_player->Stop();
    }
    playing = false;
    paused_time = 0.0f;
    if (!show_controls) show_big_play_button(true);
    set_active(black_cover, true);
    set_object_active(video_canvas, true);
    enable(bg_pause_button_col, false);
}

void VideoControls::Close_Video_Hotspot() {
    // Has to come first: Stop_Video switches the canvas on, so hiding it before the stop would
    // bring it back.
    Stop_Video();
    set_object_active(video_canvas, false);
    set_object_active(video_plane_bg, false);
}

// Picture and collider change together, so a hidden button catches no hits and a visible one can
// be used.
void VideoControls::show_big_play_button(bool show) {
    set_active(main_play_btn, show);
    enable(main_play_btn_col, show);
}

// Takes seconds and passes them on unchanged; the clamping to the length is done only in
// seek_to_marker().
void VideoControls::Jump_To_Time(double _time) {
    if (video_player) video_player->set_time(_time);
}

// Turns the marker's place into a playback time. Callers first move the marker to the hit point in
// world space; this method reads it back in the slider's local space.
void VideoControls::seek_to_marker() {
    engine::Transform* marker = x_ref_anchor ? &x_ref_anchor->transform() : nullptr;
    engine::RectTransform* area = handle_slide_area_rect.get();
    engine::Slider* slider = time_slider.get();
    if (!marker || !area || !slider || !video_player) return;
    // Before the length is known there is nothing to scale a seek by.
    if (!(slider->max_value() > 0.0f)) return;
    // Only the x counts for the time. Clearing y and z brings the marker back onto the slider's
    // line after a hit above, below or in front of it.
    marker->set_local_position({marker->local_position().x, 0.0f, 0.0f});
    // The marker is anchored at the slide area's left edge: its anchored x is
    // its distance from that edge.
    const double width = area->rect_width();
    // Local x counts from the area's pivot, so the pivot's share of the width is added. With width
    // 200, pivot 0.5 and local x -50 this gives 50, a fraction of 0.25, and on a slider reaching
    // 120 a seek to second 30.
    const double anchored_x = marker->local_position().x + area->pivot.x * width;
    if (engine::RectTransform* rect = x_ref_rect.get())
        rect->set_anchored_position({static_cast<float>(anchored_x), 0.0f});
    const std::optional<double> fraction = hotspots::seek_fraction(anchored_x, width);
    if (!fraction) return;
    video_player->set_time(*fraction * slider->max_value());
}

// Casts a ray from the main camera through the mouse position, no further than distance. Without a
// camera or a hit the marker stays put and nothing is sought.
void VideoControls::Change_Video_Time() {
    engine::Camera* camera = world().main_camera();
    if (!camera) return;
    const engine::Ray ray = camera->screen_point_to_ray(world().input().mouse_position());
    const std::optional<engine::RayHit> hit = world().ray_cast(ray, distance);
    if (!hit) return;
    if (engine::Object* marker = x_ref_anchor.get()) marker->transform().set_position(hit->point);
    seek_to_marker();
}

// Same path for input that already knows its hit point, so no ray is cast here.
void VideoControls::Oculus_Change_Video_Time(engine::Vec3 _hit_point) {
    if (engine::Object* marker = x_ref_anchor.get()) marker->transform().set_position(_hit_point);
    seek_to_marker();
}

// Moves the player's newest frame into the shared texture. It runs on every update, so a frame
// whose revision was already handled is skipped.
void VideoControls::copy_frame() {
    if (!video_player || !render_texture) return;
    std::shared_ptr<const platform::VideoFrame> frame = video_player->frame();
    if (!frame || frame->revision == copied_revision_) return;
    // Noted before the size check, so a frame with the wrong byte count is examined once and
    // dropped; the previous picture stays until a new revision arrives.
    copied_revision_ = frame->revision;
    const bool sized = frame->width > 0 && frame->height > 0 &&
                       frame->pixels.size() == platform::video_frame_bytes(frame->format, frame->width, frame->height);
    if (!sized) return;
    render_texture->width = frame->width;
    render_texture->height = frame->height;
    // The pictures stay as decoded; the renderer turns YUV into RGB.
    render_texture->format = frame->format == platform::VideoPixels::Yuv420 ? engine::TextureFormat::Yuv420
                                                                            : engine::TextureFormat::Rgba8;
    render_texture->yuv = engine::YuvColor{frame->color.bt709, frame->color.full_range};
    render_texture->pixels = frame->pixels;
    // The texture's own counter, separate from the frame's. It is raised last, when size, format,
    // colour and pixels already belong together.
    render_texture->revision += 1;
}

// Two parts: a step that runs once per preparation, even while paused, and then the upkeep of the
// visible, playing panel. Polling here replaces a callback from the player.
void VideoControls::once_a_second() {
    const bool engine_source = video_type == Video_Type::YOUTUBE || video_type == Video_Type::LOCAL;
    if (!local_video_prepared && engine_source && video_player && video_player->is_prepared()) {
        local_video_prepared = true;
        // Only a local file is started here; a hosted video is started by Play_YouTube alone.
        if (video_type == Video_Type::LOCAL && playing) video_player->play();
        if (engine::Text* total = total_time_label.get()) total->text = hotspots::video_time_text(video_player->length());
        if (engine::Slider* slider = timeline_slider.get()) {
            slider->set_range(0.0f, static_cast<float>(video_player->length()));
            // Set without notifying, here and below, so that moving the handle from code is not
            // reported as a change made by the viewer.
            slider->set_value_without_notify(0.0f);
        }
    }
    engine::RectTransform* canvas = video_canvas.get();
    if (!playing || !canvas || !canvas->object().active_in_hierarchy()) return;
    if (engine::Object* cover = black_cover.get(); cover && cover->active_self()) cover->set_active(false);
    if (engine::Object* big = main_play_btn.get(); big && big->active_self()) show_big_play_button(false);
    if (!engine_source || !video_player) return;
    const double now = video_player->time();
    if (engine::Text* elapsed = time_elapsed_label.get()) elapsed->text = hotspots::video_time_text(now);
    if (engine::Slider* slider = timeline_slider.get()) slider->set_value_without_notify(static_cast<float>(now));
    // The end: the engine player stopped by itself after some play. A hosted
    // video is not judged by the engine player (a stall is no end).
    if (video_type == Video_Type::LOCAL && !video_player->is_playing() && !video_player->is_paused() &&
        !video_player->is_preparing() && now > 0.0) {
        Stop_Video();
        if (!show_controls) {
            show_big_play_button(true);
            enable(bg_pause_button_col, false);
        }
    }
}

void VideoControls::update() {
    if (video_player) {
        // The player advances first, so copy_frame() sees the frame this update produced.
        video_player->update();
        copy_frame();
    }
    if (you_tube_player) you_tube_player->update();
    // Any excess is dropped, not carried over: steps of 0.3 reach 1.2, run the check and restart
    // at 0, so the checks are at least a second apart but not exact.
    if (second < 1.0f) second += world().delta_time();
    if (second >= 1.0f) {
        second = 0.0f;
        once_a_second();
    }
    // With the bar hidden, the big button follows what the player really does, not the viewer's
    // wish kept in playing. The state tested is the one stored at the end of the previous update.
    if (!show_controls) {
        engine::Object* big = main_play_btn.get();
        if (isss_playing) {
            if (big && big->active_self()) show_big_play_button(false);
        } else if (big && !big->active_self()) {
            show_big_play_button(true);
        }
    }
    isss_playing = video_player && video_player->is_playing();
}

void VideoControls::on_destroy() {
    // Pending starts are cancelled before the players stop, so none of them can start playback
    // again during the teardown.
    cancel_all_invokes();
    if (video_player) video_player->stop();
    if (you_tube_player) you_tube_player->Stop();
}
