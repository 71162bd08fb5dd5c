// Inject_Data and the helpers it and the per-kind set-up call. Every "part N"
// of a split text is read through part_of, which turns a missing part into
// the set-up failure instead of a read past the list.
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/picture_texture.h"

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

#include "base/log.h"
#include "base/text.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/Requirements.h"
#include "hotspots/hotspot_text.h"
#include "platform/files/checked_path.h"
#include "platform/image/image_codec.h"
#include "platform/image/texture_scale.h"
#include "render/text/FontManagerZarn.h"

using hotspots::given;
using hotspots::part_of;
using hotspots::setup_float;
using hotspots::setup_int;

namespace {

constexpr int kIconSide = 45;  // custom icons above this on both sides are brought down to it

// Custom icons by file: the hotspots of a story that share an icon file
// decode it once and show one texture (the renderer then draws them in one
// go). It holds no icon alive: a texture goes with the last hotspot showing
// it. A file whose size or time changed is decoded again. Main thread only.
class IconTextures {
public:
    // Returns null when the file is unknown, was changed, or no hotspot holds its texture any
    // more; the caller then decodes the file and calls keep. A non-null result shares ownership,
    // so the texture lives at least as long as the returned handle.
    engine::TextureHandle find(const std::filesystem::path& file) const {
        const auto it = entries_.find(file.string());
        if (it == entries_.end() || !same_file(it->second, file)) return nullptr;
        return it->second.texture.lock();
    }
    // Stores the texture with the file's present size and time, replacing an older entry for the
    // same path. If either cannot be read, nothing is stored, and the next hotspot with this icon
    // decodes it for itself.
    void keep(const std::filesystem::path& file, const engine::TextureHandle& texture) {
        Entry entry;
        std::error_code error;
        entry.size = std::filesystem::file_size(file, error);
        entry.time = std::filesystem::last_write_time(file, error);
        if (error) return;
        entry.texture = texture;
        entries_[file.string()] = std::move(entry);
        // Expired entries go only when the map has outgrown its last pruned size, so the full walk
        // stays rare. The first prune comes at 17 entries; if 10 survive it, the next one comes at
        // 37 (more than 2 * 10 + 16).
        if (entries_.size() > 2 * kept_after_prune_ + 16) {
            std::erase_if(entries_, [](const auto& item) { return item.second.texture.expired(); });
            kept_after_prune_ = entries_.size();
        }
    }

private:
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        std::weak_ptr<engine::Texture> texture;
    };
    // Uses the overloads that report through an error code instead of throwing. A file that cannot
    // be read for size or time counts as changed, which leads to a fresh decode rather than a
    // stale icon.
    static bool same_file(const Entry& entry, const std::filesystem::path& file) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (error || size != entry.size) return false;
        const auto time = std::filesystem::last_write_time(file, error);
        return !error && time == entry.time;
    }
    // Keyed by the path text as given. Hotspot_Icon_Setup passes the resolved path, so two
    // spellings of one file meet in one entry.
    std::unordered_map<std::string, Entry> entries_;
    std::size_t kept_after_prune_ = 0;
};

IconTextures& icon_textures() {
    static IconTextures cache;
    return cache;
}

// Turns an absent text into "", so the code after Inject_Data's copies needs to test only for
// empty. The static string gives the returned reference something lasting to point to; otherwise
// the reference is into `text` and lives only as long as that does.
const std::string& text_or_empty(const story_text& text) {
    static const std::string empty;
    return text ? *text : empty;
}

// Whether `text` can go into an HTML attribute as it stands: an HTML colour,
// or only '#', letters and digits.
bool plain_colour_token(const std::string& text) {
    // Accepted colour forms are tried first because some may hold characters the loop below
    // refuses. An empty text fails, which makes insert_page_style use the default colour.
    if (engine::parse_html_color(text)) return true;
    if (text.empty()) return false;
    for (char c : text)
        if (!(c == '#' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// Rounds to the nearest integer, halves to even (127.5 -> 128, 126.5 -> 126).
long round_half_even(float value) {
    // lrint follows the thread's current rounding mode, so the mode is set for this one call and
    // put back afterwards; other float code on the thread keeps its own.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long rounded = std::lrint(value);
    std::fesetround(previous);
    return rounded;
}

// Turns `transform` so that its forward axis points at the world origin. A
// position at the origin, or straight above or below it, has no such turn
// with the world's up: the previous rotation is kept.
void face_origin(engine::Transform& transform) {
    const engine::Vec3 towards = -transform.position();
    if (towards.magnitude() < 1e-5f) return;
    // The cross product of two unit vectors has the sine of their angle as its length, so it is
    // near 0 when the direction runs along the up axis. Without normalizing, the distance from the
    // origin would also sway the test. A hotspot at (0, 5, 0) stops here.
    if (engine::cross(towards.normalized(), engine::Vec3::up()).magnitude() < 1e-5f) return;
    transform.set_rotation(engine::Quat::look_rotation(towards, engine::Vec3::up()));
}

}  // namespace

const char* hotspot_type_name(Hotspot_Type type) {
    // The switch has no default case, so a compiler that warns about unhandled enumerators points
    // to a type added without a name. The return after it serves values outside the enum.
    switch (type) {
        case Hotspot_Type::NONE:
            return "NONE";
        case Hotspot_Type::POV:
            return "POV";
        case Hotspot_Type::TRANSITION:
            return "TRANSITION";
        case Hotspot_Type::AUTO_TRANSITION:
            return "AUTO_TRANSITION";
        case Hotspot_Type::INFO:
            return "INFO";
        case Hotspot_Type::INFO_TXT_ONLY:
            return "INFO_TXT_ONLY";
        case Hotspot_Type::URL:
            return "URL";
        case Hotspot_Type::GUID_POINT:
            return "GUID_POINT";
        case Hotspot_Type::BG_AUDIO:
            return "BG_AUDIO";
        case Hotspot_Type::SPATIAL_AUDIO:
            return "SPATIAL_AUDIO";
        case Hotspot_Type::VIDEO_LOOP:
            return "VIDEO_LOOP";
        case Hotspot_Type::VIDEO_STOP_AUTO_PLAY:
            return "VIDEO_STOP_AUTO_PLAY";
        case Hotspot_Type::IMAGE:
            return "IMAGE";
        case Hotspot_Type::IMAGE_ONLY:
            return "IMAGE_ONLY";
        case Hotspot_Type::TEXT_ON_CANVAS:
            return "TEXT_ON_CANVAS";
        case Hotspot_Type::VIDEO:
            return "VIDEO";
        case Hotspot_Type::HTML:
            return "HTML";
        case Hotspot_Type::QUESTION:
            return "QUESTION";
        case Hotspot_Type::H5P:
            return "H5P";
        case Hotspot_Type::FINISH:
            return "FINISH";
    }
    return "NONE";
}

// Only moves the record's fields across; conversion to numbers and colours is left to Inject_Data,
// where a bad text can be reported. Several names differ between the two sides, such as
// target_media_id and _next_media_id, so match them by use when adding a field.
Inject_Data_Args Inject_Data_Args::from(const Hotspot& r) {
    Inject_Data_Args a;
    a._hotspot_style = r.hotspot_style;
    a._popup_window_bg_color = r.popup_bg_color;
    a._close_btn_bg_color = r.close_btn_bg_color;
    a._title_bg_alpha = r.title_bg_alpha;
    a._title_bg_color = r.title_bg_color;
    a._title_txt_color = r.title_color;
    a._hotspot_id = r.hotspot_id;
    a._media_id = r.media_id;
    a._title = r.title;
    a._type_description = r.type_description;
    a._next_media_id = r.target_media_id;
    a._icon_scale_multiplier = r.icone_scale_multiplier;
    a._auto_open = r.auto_open;
    a._looping = r.looping;
    a._polygon = r.polygon;
    a._polygon_rgba = r.polygon_rgba;
    a._is_dynamic = r.is_dynamic;
    a._icon_url = r.icon_url;
    a._transition_image = r.transition_image;
    a._x = r.x;
    a._y = r.y;
    a._z = r.z;
    a._audio_clip_path = r.audio_clip_path;
    a._next_sphere_media_AT = r.next_sphere_media_AT;
    a._popup = r.popup;
    a._popup_text = r.popup_text;
    a._download_url = r.download_url;
    a._fade_in_start = r.fade_in_start;
    a._fade_in_duration = r.fade_in_duration;
    a._fade_out_start = r.fade_out_start;
    a._fade_out_duration = r.fade_out_duration;
    a._x_position = r.x_position;
    a._is_required = r.required;
    a._additional_data = r.additional_data;
    a._pause_other_media = r.pause_other_media;
    a._custom_icon_path = r.custom_icon_path;
    // The kind travels twice: this text, which the set-up compares with codes such as "100" and
    // "2", and the enum copied at the end, which selects the branches. Both must describe the same
    // record.
    a._hotspot_type = r.type;
    a._body_bg = r.body_bg;
    a._body_bg_alpha = r.body_bg_alpha;
    a._title_size = r.title_size;
    a._icon_color = r.icon_color;
    a._open_position = r.open_position;
    a._title_font = r.title_font;
    a._hotspot_type_enum = r.hotspot_type;
    return a;
}

void Generic_Hotspot::register_methods(engine::MethodTable& table) {
    // The registered strings are separate from the C++ names, so renaming a method does not change
    // the name it is found under.
    table.add("Fade_In", &Generic_Hotspot::Fade_In);
    table.add("Fade_Out", &Generic_Hotspot::Fade_Out);
}

hotspots::HotspotServices& Generic_Hotspot::svc() const {
    // `services` is a plain pointer, so it is followed only while `owner` is alive. Otherwise the
    // hotspot gets one default set, built on first use and shared by all hotspots without an
    // owner; a change made through the returned reference is seen by each of them.
    if (services && owner.alive()) return *services;
    static hotspots::HotspotServices defaults = hotspots::default_hotspot_services();
    return defaults;
}

std::string Generic_Hotspot::story_folder() const {
    // The hotspot's own path wins over the running session's. With neither, the result is empty.
    if (!story_path.empty()) return story_path;
    if (ScenesManager* session = ScenesManager::ins.get()) return session->story_path;
    return {};
}

engine::Object* Generic_Hotspot::first_child() const { return object().child(0); }

engine::Object* Generic_Hotspot::second_child() const {
    // Answers only for exactly two children. With three or more it returns null, and the hiding
    // and showing of the time window then leaves the second child alone.
    return object().child_count() == 2 ? object().child(1) : nullptr;
}

// Runs the set-up in a fixed order, since later steps read members filled by earlier ones: texts,
// then sizes and numbers, then colours, then placement and registration. The first failure returns
// at once and leaves the members set so far. Call it once per hotspot: a second run would insert
// another page style and append another registration.
base::Status Generic_Hotspot::Inject_Data(const Inject_Data_Args& args) {
    // 1. Additional data. A pop-up's size ("W|H") and a gallery's captions
    // (a JSON array) are its other forms, read further on: no object to read
    // in them, and no error to report.
    const auto other_form = [](const std::string& text) {
        // Leading blanks and quotes are skipped to see the first real character. "500|300" counts
        // as a size and ["a","b"] as captions, while {"k":"a|b"} still goes to the parser because
        // it holds a brace.
        const std::size_t first = text.find_first_not_of(" \t\r\n\"");
        return first != std::string::npos &&
               (text[first] == '[' || (text.find('|') != std::string::npos && text.find('{') == std::string::npos));
    };
    if (given(args._additional_data) && !other_form(*args._additional_data)) {
        auto parsed = Additional_Data::parse(*args._additional_data);
        if (parsed.ok()) {
            a_data = parsed.value();
            if (given(a_data->to_time))
                jump_to_time = base::parse_float(*a_data->to_time, base::Blanks::Allow).value_or(0.0f);
            if (given(a_data->animation_id)) {
                // "0" and "1" both mean the fade. An id outside "0" to "3" leaves
                // hotspot_transition_type as it was.
                const std::string& id = *a_data->animation_id;
                if (id == "0" || id == "1")
                    hotspot_transition_type = Hotspot_Transition_Type::FADE_TO_BLACK;
                else if (id == "2")
                    hotspot_transition_type = Hotspot_Transition_Type::ZOOM_IN_AND_OUT;
                else if (id == "3")
                    hotspot_transition_type = Hotspot_Transition_Type::NONE;
            }
        } else {
            // Unreadable additional data is only logged and the set-up goes on without it, unlike
            // a bad size or number further down, which ends the set-up.
            base::log_debug("ERROR - ADDITIONAL DATA JSON DESERIALISATION " + parsed.error().reason);
        }
    }
    // 2. The texts.
    hotspot_type = args._hotspot_type_enum;
    hotspot_style = text_or_empty(args._hotspot_style);
    additional_data = text_or_empty(args._additional_data);
    hotspot_type_string = text_or_empty(args._hotspot_type);
    title = text_or_empty(args._title);
    polygon = text_or_empty(args._polygon);
    icon_url = text_or_empty(args._icon_url);
    x_position = text_or_empty(args._x_position);
    popup_text = text_or_empty(args._popup_text);
    // Copied before parse_popup_size runs, because for an IMAGE hotspot that step strips brackets
    // and quotes from popup_text itself.
    h5p_size_parsing = popup_text;
    is_required = text_or_empty(args._is_required);
    download_url = text_or_empty(args._download_url);
    polygon_rgba = text_or_empty(args._polygon_rgba);
    audio_clip_path = text_or_empty(args._audio_clip_path);
    type_description = text_or_empty(args._type_description);
    transition_image = text_or_empty(args._transition_image);
    pause_other_media = text_or_empty(args._pause_other_media);
    custom_icon_path = text_or_empty(args._custom_icon_path);
    body_bg = text_or_empty(args._body_bg);
    title_size = text_or_empty(args._title_size);
    open_position = text_or_empty(args._open_position);
    title_font = text_or_empty(args._title_font);
    // 3-5.
    VIEWER_TRY(parse_popup_size());
    VIEWER_TRY(parse_offsets());
    // The numbers must be read before the colours, which use body_bg_alpha, before the placement,
    // which uses x, y and z, and before the time window, which needs hotspot_id and the fade
    // times.
    VIEWER_TRY(parse_numbers(args));
    // 6. Required hotspot.
    if (is_required == "1" && has_required && registries && owner.alive()) {
        // The registries are reached through a plain pointer, hence the test of `owner` before it.
        // The lists take weak references, so being listed does not keep a hotspot alive.
        registries->required_hotspots.push_back(engine::Weak<Generic_Hotspot>(this));
        if (Required* mark = required.get()) {
            mark->Init();
            if (Requirements* gate = Requirements::ins.get())
                gate->required_hotspots.push_back(engine::Weak<Required>(mark));
        }
    }
    // 7.
    if (engine::Text* bar_title = top_bar_title_over.get()) {
        // The webview's title follows the top bar's: on a template without top_bar_title_over,
        // neither text is set here.
        bar_title->text = title;
        if (engine::Text* web_title = webview_top_bar_title.get()) web_title->text = title;
    }
    // 8.
    if (given(args._title_bg_alpha)) {
        // Must come before apply_colours, which puts this alpha into title_bg_color. When no alpha
        // is given, the member keeps its present value.
        VIEWER_TRY_ASSIGN(title_bg_alpha, setup_float(*args._title_bg_alpha, "title_bg_alpha"));
    }
    // 9-15.
    VIEWER_TRY(apply_colours(args));
    // insert_page_style adds 5 to the position of "body" without testing it. Were the word absent,
    // npos + 5 would wrap round to 4 and the style would land inside whatever text stands there.
    if (html_prefix.find("body") == std::string::npos)
        return base::make_error(base::ErrorKind::Internal, "the template's html_prefix holds no \"body\"");
    insert_page_style();
    // The close button's background gets half the alpha of its colour, so an opaque colour shows
    // at 0.5. close_color itself is left unchanged.
    if (engine::Image* close = top_bar_x_btn_bg.get()) close->color = close_color.with_alpha(close_color.a * 0.5f);
    if (engine::Image* bg = hotspot_bg.get()) {
        // The expanded and pop-up bar backgrounds are coloured only when hotspot_bg exists.
        bg->color = title_bg_color;
        if (engine::Image* expanded = expanded_hotspot_bg.get()) expanded->color = title_bg_color;
        if (engine::Image* bar = popup_top_bar_bg.get()) bar->color = title_bg_color;
    }
    if (engine::Text* bar_title = top_bar_title_over.get()) {
        bar_title->color = title_txt_color;
        if (engine::Text* expanded = expanded_title_txt.get()) expanded->color = title_txt_color;
        if (engine::Text* web_title = webview_top_bar_title.get()) web_title->color = title_txt_color;
    }
    // 16. Fade-element maxima.
    for (Fade_Elements& element : fade_elements) {
        // The fade climbs to max_alpha_value, so these elements have to end at the alpha their
        // colour was given rather than at full opacity. An element with another name keeps the
        // maximum it already had.
        if (element.name == "Icon_BG")
            element.max_alpha_value = title_bg_alpha;
        else if (element.name == "window_frame_alpha")
            element.max_alpha_value = 0.2f;
        else if (element.name == "VideoBG" || element.name == "GalleryBG" || element.name == "Info22_BG")
            element.max_alpha_value = body_bg_alpha;
    }
    // 17-20.
    Position_Rotate_Hotspot(x, y, z);
    // Needs the width found by parse_popup_size, and may replace a width of 0 with its own
    // default.
    VIEWER_TRY(Create_Hotspot_Title(title, title_font));
    VIEWER_TRY(Extract_Mesh_Hotspot_Color());
    // Registered last, so a failure in an earlier step leaves no entry for this hotspot in
    // dynamic_hotspots.
    return register_time_window();
}

// Each kind keeps its size in a different place, and they differ in strictness. The text kinds and
// QUESTION end the set-up on a missing or bad number, while IMAGE and VIDEO take 0 for it.
base::Status Generic_Hotspot::parse_popup_size() {
    const bool text_kind = hotspot_type == Hotspot_Type::INFO || hotspot_type == Hotspot_Type::INFO_TXT_ONLY ||
                           hotspot_type == Hotspot_Type::TEXT_ON_CANVAS;
    if (text_kind && base::contains(additional_data, "|")) {
        // Quotes are removed first, so a size stored as a quoted text still splits into clean
        // numbers: "500|300" gives width 500 and height 300.
        std::vector<std::string> parts = base::split(base::remove_all(additional_data, "\""), '|');
        VIEWER_TRY_ASSIGN(std::string w, part_of(parts, 1, "the size's width"));
        VIEWER_TRY_ASSIGN(std::string h, part_of(parts, 2, "the size's height"));
        VIEWER_TRY_ASSIGN(width, setup_int(w, "the size's width"));
        VIEWER_TRY_ASSIGN(height, setup_int(h, "the size's height"));
        // For this kind the width always loses 100, the height only from 350 up: 500 by 350
        // becomes 400 by 250, while 500 by 349 becomes 400 by 349.
        if (hotspot_type_string == "100") {
            width -= 100;
            if (height >= 350) height -= 100;
        }
        return base::Status::success();
    }
    if (hotspot_type == Hotspot_Type::IMAGE) {
        if (popup_text.empty()) {
            width = 500;
            height = 315;
            return base::Status::success();
        }
        // The list holds the height first: ["300","450"] becomes 300,450 and gives height 300 and
        // width 450. A list of one entry gives width 0. popup_text keeps the stripped form
        // afterwards.
        popup_text = base::remove_all(base::remove_all(base::remove_all(popup_text, "["), "]"), "\"");
        std::vector<std::string> parts = base::split(popup_text, ',');
        width = parts.size() > 1 ? base::parse_int32(parts[1], base::Blanks::Allow).value_or(0) : 0;
        height = base::parse_int32(parts[0], base::Blanks::Allow).value_or(0);
        return base::Status::success();
    }
    if (hotspot_type == Hotspot_Type::VIDEO) {
        // Boils an iframe snippet down to its numbers by deleting the known words in order.
        // <iframe width="560" height="315" src="media/video/12?show_controls=1"> ends as " =560
        // =315 =12=1". "media/video/" has to go before "/", or its words would no longer match and
        // would stay in the text.
        std::string snippet = popup_text;
        for (const char* piece :
             {"iframe", "<", ">", "\"", "width", "height", "src", "media/video/", "/", "?show_controls"})
            snippet = base::remove_all(snippet, piece);
        // Drops the blank and the '=' in front of the first number. The length test matters
        // because substr throws when its start lies beyond the end.
        snippet = snippet.size() > 2 ? snippet.substr(2) : std::string();
        // The example now splits into "560 ", "315 ", "12" and "1": width, height, video id and an
        // unused rest. The blanks left behind are why the numbers are parsed with Blanks::Allow. A
        // missing or unreadable piece gives 0.
        video_strings = base::split(snippet, '=');
        auto number = [&](size_t index) {
            return index < video_strings.size()
                       ? base::parse_int32(video_strings[index], base::Blanks::Allow).value_or(0)
                       : 0;
        };
        width = number(0);
        height = number(1);
        video_id = number(2);
        return base::Status::success();
    }
    if (hotspot_type == Hotspot_Type::QUESTION) {
        // A question's width is the third '|' part of its pop-up text. No height is read here, so
        // `height` keeps its value.
        std::vector<std::string> parts = base::split(popup_text, '|');
        VIEWER_TRY_ASSIGN(std::string w, part_of(parts, 3, "the question's width"));
        VIEWER_TRY_ASSIGN(width, setup_int(w, "the question's width"));
        return base::Status::success();
    }
    // Fallback for the kinds not returned above, and for a text kind whose data holds no '|'. It
    // applies only while both sides are 0 and needs exactly two parts: "640|480" sets them, while
    // a text without '|' is passed over quietly.
    if (!additional_data.empty() && width == 0 && height == 0) {
        std::vector<std::string> parts = base::split(additional_data, '|');
        if (parts.size() == 2) {
            VIEWER_TRY_ASSIGN(width, setup_int(parts[0], "the size's width"));
            VIEWER_TRY_ASSIGN(height, setup_int(parts[1], "the size's height"));
        }
    }
    return base::Status::success();
}

base::Status Generic_Hotspot::parse_offsets() {
    // An empty position or one holding "[0,0]" leaves the offsets at the values they already have.
    if (open_position.empty() || base::contains(open_position, "[0,0]")) return base::Status::success();
    std::vector<std::string> parts = base::split(base::remove_all(base::remove_all(open_position, "["), "]"), ',');
    VIEWER_TRY_ASSIGN(std::string px, part_of(parts, 1, "open_position x"));
    VIEWER_TRY_ASSIGN(std::string py, part_of(parts, 2, "open_position y"));
    VIEWER_TRY_ASSIGN(popup_X_offset, setup_float(px, "open_position x"));
    VIEWER_TRY_ASSIGN(popup_Y_offset, setup_float(py, "open_position y"));
    // Depth is optional: "[10,20]" sets X and Y only, "[10,20,0.5]" also sets Z to 0.5. part_of
    // counts from 1 and the index here from 0, so parts[2] is the third part.
    if (parts.size() == 3) {
        VIEWER_TRY_ASSIGN(popup_Z_offset, setup_float(parts[2], "open_position z"));
    }
    return base::Status::success();
}

// A number that is not given leaves its member untouched, so the value already there serves as the
// default. A given text that does not convert ends the set-up, with the field's name passed along
// for the message; fields before it have been set by then.
base::Status Generic_Hotspot::parse_numbers(const Inject_Data_Args& a) {
    auto as_int = [](const story_text& text, int& field, const char* what) -> base::Status {
        if (given(text)) {
            VIEWER_TRY_ASSIGN(field, setup_int(*text, what));
        }
        return base::Status::success();
    };
    auto as_float = [](const story_text& text, float& field, const char* what) -> base::Status {
        if (given(text)) {
            VIEWER_TRY_ASSIGN(field, setup_float(*text, what));
        }
        return base::Status::success();
    };
    VIEWER_TRY(as_float(a._body_bg_alpha, body_bg_alpha, "body_bg_alpha"));
    VIEWER_TRY(as_int(a._hotspot_id, hotspot_id, "hotspot_id"));
    VIEWER_TRY(as_int(a._media_id, media_id, "media_id"));
    VIEWER_TRY(as_int(a._next_media_id, next_media_id, "next_media_id"));
    VIEWER_TRY(as_float(a._icon_scale_multiplier, icon_scale_multiplier, "icon_scale_multiplier"));
    VIEWER_TRY(as_int(a._auto_open, auto_open, "auto_open"));
    if (given(a._looping)) is_looping = *a._looping;
    VIEWER_TRY(as_int(a._is_dynamic, is_dynamic, "is_dynamic"));
    VIEWER_TRY(as_float(a._x, x, "x"));
    VIEWER_TRY(as_float(a._y, y, "y"));
    VIEWER_TRY(as_float(a._z, z, "z"));
    // Lenient, unlike its neighbours: a text that is no number gives 0 instead of ending the
    // set-up.
    if (given(a._next_sphere_media_AT))
        next_media_auto_transition = base::parse_int32(*a._next_sphere_media_AT).value_or(0);
    VIEWER_TRY(as_int(a._popup, is_popup, "popup"));
    VIEWER_TRY(as_float(a._fade_in_start, fade_in_start, "fade_in_start"));
    VIEWER_TRY(as_float(a._fade_in_duration, fade_in_duration, "fade_in_duration"));
    VIEWER_TRY(as_float(a._fade_out_start, fade_out_start, "fade_out_start"));
    VIEWER_TRY(as_float(a._fade_out_duration, fade_out_duration, "fade_out_duration"));
    return base::Status::success();
}

engine::Color Generic_Hotspot::Text_To_Color(const story_text& text) const {
    // A missing text and an unreadable one both give the close button's default colour, whatever
    // the colour is for. A bad colour therefore never stops the set-up.
    if (!given(text)) return default_close_button_bg_color;
    return engine::parse_html_color(*text).value_or(default_close_button_bg_color);
}

base::Status Generic_Hotspot::apply_colours(const Inject_Data_Args& a) {
    // 9. Icon tint.
    if (a._icon_color && a._icon_color->size() >= 2) {
        // The tint needs at least two characters; a shorter text leaves the icons in the colours
        // they have. A longer text that is no colour tints them with the default instead.
        icon_color = Text_To_Color(a._icon_color);
        for (engine::Image* image : {hotspot_icon.get(), expanded_hotspot_icon.get()})
            if (image) image->color = icon_color;
        for (engine::RawImage* image : {popup_top_bar_icon.get(), webview_top_bar_icon.get()})
            if (image) image->color = icon_color;
    }
    // 10.
    context_text_color = Text_To_Color(a._popup_window_bg_color);
    close_color = Text_To_Color(a._close_btn_bg_color);
    title_bg_color = Text_To_Color(a._title_bg_color).with_alpha(title_bg_alpha);
    title_txt_color = Text_To_Color(a._title_txt_color);
    // The raw text is kept beside the parsed colour because insert_page_style writes text into the
    // page.
    title__txt_color = text_or_empty(a._title_txt_color);
    // Picks the page background: type "100" uses the title background with its alpha already
    // applied, type "2" the body colour with the alpha of its own text, and the rest the body
    // colour with body_bg_alpha.
    if (hotspot_type_string == "100")
        bg_rgb_color = title_bg_color;
    else if (hotspot_type_string == "2")
        bg_rgb_color = Text_To_Color(a._body_bg);
    else
        bg_rgb_color = Text_To_Color(a._body_bg).with_alpha(body_bg_alpha);
    // 11. The page text's font size.
    float size = 20.0f;
    // title_size is a factor of 24, so "1.5" gives 36. Without one, or for type "2", the size is
    // 20. The text is parsed before the platform is looked at, so a bad one fails even where the
    // result would be overridden.
    if (!title_size.empty() && hotspot_type_string != "2") {
        VIEWER_TRY_ASSIGN(float factor, setup_float(title_size, "title_size"));
        size = factor * 24.0f;
    }
    // For type "100" with a title_size of "1.5" the result is 36 on WINDOWS and IOS, 60 on ANDROID
    // and 80 on OCULUS. OCULUS ignores title_size altogether and uses 40 for the other types.
    switch (svc().platform) {
        case hotspots::HotspotPlatform::ANDROID:
            if (hotspot_type_string == "100") size = 60.0f;
            break;
        case hotspots::HotspotPlatform::OCULUS:
            size = hotspot_type_string == "100" ? 80.0f : 40.0f;
            break;
        case hotspots::HotspotPlatform::IOS:
        case hotspots::HotspotPlatform::WINDOWS:
            break;
    }
    page_font_size = size;
    return base::Status::success();
}

void Generic_Hotspot::insert_page_style() {
    // On these two platforms the page background is written as opaque, though bg_rgb_color keeps
    // its own alpha.
    const bool alpha_one =
        svc().platform == hotspots::HotspotPlatform::OCULUS || svc().platform == hotspots::HotspotPlatform::ANDROID;
    // The title colour text goes into an HTML attribute: only a plain colour
    // token may, anything else could close the attribute and add markup.
    const std::string colour =
        plain_colour_token(title__txt_color) ? title__txt_color : engine::to_html_rgba(default_close_button_bg_color);
    // The style text ends with its own '>', so it closes the body tag it is inserted into.
    const std::string style =
        "style=\" background: rgba(" + base::format_int(round_half_even(bg_rgb_color.r * 255.0f)) + "," +
        base::format_int(round_half_even(bg_rgb_color.g * 255.0f)) + "," +
        base::format_int(round_half_even(bg_rgb_color.b * 255.0f)) + "," +
        (alpha_one ? std::string("1") : base::format_float(bg_rgb_color.a)) + ");" +
        "font-size:" + base::format_float(page_font_size) + "px; color:" + colour + " !important;\">";
    // Skips the four letters of "body" and the character after them. In "<html><body " the word is
    // at 7, so the style goes in at 12, the end. The min covers a prefix that ends right after
    // "body", where insert would throw for a position past the end.
    const size_t at = html_prefix.find("body") + 5;
    html_prefix.insert(std::min(at, html_prefix.size()), style);
}

void Generic_Hotspot::Position_Rotate_Hotspot(float x_, float y_, float z_) {
    // With a custom mesh, the hotspot keeps its position and the coordinates go unused. The mesh
    // is detached before this object is turned towards the origin, so that the turn does not carry
    // it along.
    if (engine::Object* mesh = custom_mesh.get()) {
        mesh->set_parent(nullptr, true);
    } else {
        // X is mirrored and all three axes are scaled: with a multiplier of 10, (1, 2, 3) becomes
        // (-10, 20, 30). register_time_window passes the same multiplier to the keyframes, so
        // change both together.
        const float m = hotspot_custom_distance_multiplier;
        transform().set_position({-m * x_, m * y_, m * z_});
    }
    face_origin(transform());
    // Taken after the placement, because DynamicHotspotControls copies it and puts the hotspot
    // back there on a reset.
    starting_position = transform().position();
    // Without a bracket in open_position, the panels stay where they are. "[0,0]" does get past
    // this test and places the panel at the offsets held in the members.
    if (open_position.empty() || (!base::contains(open_position, "[") && !base::contains(open_position, "]"))) return;
    // Converts the offsets to panel units: 50, -25 and 0.1 become 10, -5 and 1.1.
    const engine::Vec3 at{popup_X_offset / 5.0f, popup_Y_offset / 5.0f, popup_Z_offset * 11.0f};
    auto place = [&](const engine::Weak<engine::RectTransform>& panel) {
        if (engine::RectTransform* rect = panel.get()) {
            rect->set_anchored_position_3d(at);
            face_origin(rect->transform());
        }
    };
    // Only the panel belonging to the hotspot's kind is moved; INFO has two, the plain panel and
    // the webview.
    switch (hotspot_type) {
        case Hotspot_Type::INFO:
            place(info_22_panel_rect);
            place(webview_panel_rect);
            break;
        case Hotspot_Type::IMAGE:
            place(image_gallery_bg);
            break;
        case Hotspot_Type::VIDEO:
            place(video_plane_bg);
            break;
        case Hotspot_Type::QUESTION:
            place(question_popup_panel);
            break;
        default:
            break;
    }
}

base::Result<engine::FontHandle> Generic_Hotspot::Get_Font() const {
    // A text that is no number is treated like 0, and both choose family 1. A number without a
    // family, or a missing manager, is an error and ends the set-up.
    int n = base::parse_int32(title_font).value_or(0);
    if (n == 0) n = 1;
    FontManagerZarn* manager = FontManagerZarn::ins.get();
    const std::size_t count = manager ? manager->fonts.size() : 0;
    const Font_Zarn* family = manager ? manager->family(n) : nullptr;
    if (!family)
        return base::make_error(base::ErrorKind::InvalidArgument,
                                "title_font " + title_font + " is beyond the " +
                                    base::format_int(static_cast<int64_t>(count)) + " font families");
    return family->font.front();
}

base::Status Generic_Hotspot::Create_Hotspot_Title(const std::string& hotspot_title, const std::string& font) {
    // An untitled hotspot leaves here, so its width may stay 0 and its texts keep their present
    // font.
    if (hotspot_title.empty()) return base::Status::success();
    // Writes the member, not a local, so later readers of `width` also see 350.
    if (width == 0) width = 350;
    if (engine::RectTransform* rect = expanded_title.get()) rect->set_size({static_cast<float>(width), 70.0f});
    // Only these two expanded titles lose their line-break tags; `title` and the bar titles set in
    // Inject_Data keep them.
    const std::string shown = base::remove_all(hotspot_title, "<br>");
    // The argument only decides whether a font is applied. Get_Font reads the title_font member,
    // so a caller must pass that same text.
    if (!font.empty()) {
        VIEWER_TRY_ASSIGN(engine::FontHandle chosen, Get_Font());
        for (engine::Text* text :
             {expanded_title_txt.get(), info_22_panel_txt.get(), top_bar_title_over.get(), video_title_txt.get(),
              video_desc_txt.get(), qustion_title_txt.get(), question_desc_txt.get(), galleru_title_txt.get(),
              gallery_desc_txt.get(), webview_expanded_title_txt.get()})
            if (text) text->font = chosen;
    }
    if (engine::Text* text = expanded_title_txt.get()) text->text = shown;
    if (engine::Text* text = webview_expanded_title_txt.get()) text->text = shown;
    return base::Status::success();
}

// Reads "rgba(255,128,0,0.5)" into four channels. The colours are divided by 255, giving 1, about
// 0.5 and 0, while the alpha is already between 0 and 1 in this form and is used as it stands.
base::Status Generic_Hotspot::Extract_Mesh_Hotspot_Color() {
    if (polygon_rgba.empty()) return base::Status::success();
    std::string inner = base::remove_all(base::remove_all(base::remove_all(polygon_rgba, "rgba"), "("), ")");
    std::vector<std::string> parts = base::split(inner, ',');
    float channel[4] = {0, 0, 0, 0};
    // All four channels must be present and numeric, even when there is no poly_material to
    // colour; a three-part text ends the set-up.
    for (size_t i = 0; i < 4; ++i) {
        VIEWER_TRY_ASSIGN(std::string part, part_of(parts, i + 1, "polygon_rgba channel"));
        VIEWER_TRY_ASSIGN(channel[i], setup_float(part, "polygon_rgba channel"));
    }
    if (poly_material)
        poly_material->color = {channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f, channel[3]};
    return base::Status::success();
}

// The two widget types take the picture in different forms, so callers must pass a sprite and a
// texture of the same icon.
void Generic_Hotspot::show_icon(const engine::SpriteHandle& icon, const engine::TextureHandle& icon_texture) {
    for (engine::Image* image : {hotspot_icon.get(), expanded_hotspot_icon.get()})
        if (image) image->sprite = icon;
    for (engine::RawImage* image : {popup_top_bar_icon.get(), webview_top_bar_icon.get()})
        if (image) image->texture = icon_texture;
}

void Generic_Hotspot::Hotspot_Icon_Setup() {
    const std::string media_folder = story_folder() + "/media/Media/";
    const std::string path = media_folder + custom_icon_path;
    base::log_debug(name() + " custom icon path " + path);
    // Multiplies the scale the widget already has, so running the icon set-up twice on one hotspot
    // would enlarge it twice.
    auto scale_by = [](const engine::Weak<engine::Image>& image, float factor) {
        if (engine::Image* widget = image.get())
            widget->transform().set_local_scale(widget->transform().local_scale() * factor);
    };
    // Only a multiplier above 1 counts as a custom scale. With 1 or less, the background takes the
    // default multiplier and the expanded icon keeps its size.
    if (icon_scale_multiplier > 1.0f) {
        scale_by(hotspot_bg, icon_scale_multiplier);
        scale_by(expanded_hotspot_icon, icon_scale_multiplier);
    } else {
        scale_by(hotspot_bg, default_local_icon_scale_multiplier);
    }
    if (hotspot_style == "1")
        if (Hotspot_Func_And_Interaction* interaction = hotspot_func_and_interaction.get()) interaction->Grow_Title();

    const engine::TextureHandle default_texture = default_icon_sprite ? default_icon_sprite->texture : nullptr;
    // The icon must be a regular file inside the story's media folder: a name
    // with ".." or a link out of it counts as missing.
    std::error_code error;
    // Both paths are resolved before they are compared, so a link within the story's own folder
    // path does not make its icons look foreign. The weak form accepts a file that does not exist,
    // which the regular-file test below then sorts out.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(media_folder, error);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    const bool inside =
        !error && !custom_icon_path.empty() && platform::is_strictly_below(folder.string(), resolved.string());
    if (!inside || !std::filesystem::is_regular_file(resolved, error)) {
        // An empty name, or a file that is simply absent, falls back to the kind's icon without a
        // warning.
        if (!custom_icon_path.empty() && !inside)
            base::log_warning(name() + " custom icon path leaves the media folder: " + custom_icon_path);
        show_icon(default_icon_sprite, default_texture);
        return;
    }
    base::log_debug("CUSTOM ICON PATH EXISTS " + path);
    const std::string file_name(base::after_last(custom_icon_path, '/'));
    // Only the last part of the path is tested, so a folder name does not decide it. The GIF
    // service receives the hotspot itself and shows the frames; `texture` and `sprite` are not set
    // on this branch.
    if (base::contains(file_name, "gif") || base::contains(file_name, "GIF") || base::contains(file_name, "Gif")) {
        is_gif_icon = true;
        if (!svc().gif.register_and_play(*this, resolved.string()))
            base::log_warning(name() + " GIF icon did not start: " + path);
        return;
    }
    // On a hit, the texture is shared but the sprite is made anew for this hotspot.
    if (engine::TextureHandle shared = icon_textures().find(resolved)) {
        texture = std::move(shared);
        sprite = engine::make_sprite(texture, {0.5f, 0.5f}, 100.0f);
        show_icon(sprite, texture);
        return;
    }
    auto decoded = platform::decode_image_file(resolved.string(), {platform::ChannelChoice::Rgba});
    if (!decoded.ok()) {
        // A file that does not decode shows the kind's icon rather than a blank one.
        base::log_warning(name() + " custom icon does not decode: " + decoded.error().describe());
        show_icon(default_icon_sprite, default_texture);
        return;
    }
    platform::Texture pixels = std::move(decoded).value();
    // Both sides must exceed 45: a 200 by 100 icon becomes 45 by 45, while one of 200 by 40 keeps
    // its size. A failed resize is only logged, and the icon is still made from the pixels.
    if (pixels.width() > kIconSide && pixels.height() > kIconSide) {
        if (auto scaled = platform::TextureScale::Bilinear(pixels, kIconSide, kIconSide); !scaled.ok())
            base::log_warning(name() + " custom icon resize failed: " + scaled.error().describe());
    }
    texture = hotspots::to_engine_texture(pixels, file_name);
    // The cache holds only a weak reference; the `texture` member just set is what keeps the icon
    // alive for other hotspots to find.
    icon_textures().keep(resolved, texture);
    sprite = engine::make_sprite(texture, {0.5f, 0.5f}, 100.0f);
    show_icon(sprite, texture);
}

void Generic_Hotspot::Initialize_Fade_System() {
    // A start of exactly 0 means the hotspot is visible from the beginning, so nothing is hidden.
    if (fade_in_start == 0.0f) return;
    if (engine::Object* body = first_child()) body->set_active(false);
    if (engine::BoxCollider* collider = my_collider.get()) {
        // The state is read before the collider is switched off, so that Fade_In can restore it;
        // read afterwards, it would be false each time.
        collider_on_before_window_ = collider->enabled();
        collider->set_enabled(false);
    }
    if (engine::Object* second = second_child()) second->set_active(false);
    hidden_by_time_window_ = true;
}

void Generic_Hotspot::Fade_In() {
    // Showing is tied to this mark, so a Fade_In on a visible hotspot does not touch its children
    // or collider. The automatic opening below does not depend on it.
    if (hidden_by_time_window_) {
        hidden_by_time_window_ = false;
        if (engine::Object* body = first_child()) body->set_active(true);
        if (engine::BoxCollider* collider = my_collider.get())
            collider->set_enabled(collider_on_before_window_ && hotspot_type != Hotspot_Type::IMAGE_ONLY);
        // Fade_Out changes neither the collider nor this mark, so a Fade_In that follows it
        // switches the collider on, except for IMAGE_ONLY.
        collider_on_before_window_ = true;
        if (engine::Object* second = second_child()) second->set_active(true);
    }
    if (auto_open == 1) {
        // Open first: the open refuses a hotspot already marked faded in.
        // Not a hotspot the viewer closed since its last reset: its close wins
        // over the automatic open, here as in Auto_Open.
        if (Hotspot_Func_And_Interaction* interaction = hotspot_func_and_interaction.get();
            interaction != nullptr && !interaction->closed_by_viewer)
            interaction->Open_Popup();
        // Set even when no pop-up was opened, so the automatic opening counts as spent until a
        // reset or jump clears the mark.
        faded_in = true;
    }
}

void Generic_Hotspot::Fade_Out() {
    // Does nothing unless the video is longer than the fade-out time: with a 60-second video, a
    // fade-out at 60 leaves the hotspot showing. With no fade-out time (0), a video of any
    // positive length lets the call hide it, as a jump to before the fade-in needs.
    if (!(svc().player.video_length() > fade_out_start)) return;
    if (engine::Object* body = first_child()) body->set_active(false);
    if (engine::Object* second = second_child()) second->set_active(false);
    hidden_by_time_window_ = true;
}

base::Status Generic_Hotspot::register_time_window() {
    if (!registries || !owner.alive()) return base::Status::success();
    // Holds the story for the whole method, because `keyframes` points into it.
    std::shared_ptr<story> current;
    if (ScenesManager* session = ScenesManager::ins.get()) current = session->current_story;
    const auto* keyframes =
        current && current->_hotspotKeyframes ? &current->_hotspotKeyframes->keyframes_list : nullptr;
    hotspots::DynamicEntry entry;
    entry.hotspot = engine::Weak<Generic_Hotspot>(this);
    entry.fade_in_start = fade_in_start;
    entry.fade_out_start = fade_out_start;
    // In a story without keyframes, a hotspot is listed only if it has a fade time above 0; one
    // with neither is left out and the time control never touches it.
    if (!keyframes || keyframes->empty()) {
        if (fade_in_start > 0.0f || fade_out_start > 0.0f) {
            entry.fade_only = true;
            registries->dynamic_hotspots.push_back(entry);
        }
        return base::Status::success();
    }
    // Ids are compared as text, so hotspot 7 matches the keyframe id "7" but not "07".
    const std::string id_text = base::format_int(hotspot_id);
    for (const auto& keyframe : *keyframes) {
        if (!keyframe || !keyframe->hotspot_id || *keyframe->hotspot_id != id_text) continue;
        VIEWER_TRY_ASSIGN(KeyFrames node, KeyFrames::from(*keyframe, hotspot_custom_distance_multiplier));
        // Nodes keep the story's order and are not sorted by time. The motion and jump code walks
        // them in this order.
        entry.nodes.push_back(std::move(node));
        ++entry.keyframe_count;
    }
    // Once the story has any keyframes, each hotspot that gets here is listed, even with no nodes
    // of its own and no fade times. Init then sets the time window and returns before working out
    // a speed, so such a hotspot does not move.
    registries->dynamic_hotspots.push_back(std::move(entry));
    return base::Status::success();
}
