// The older injector: parse, place at 200, colour, icon from the media list,
// hover grow/shrink with its delayed title steps and the 5 s fade driver.
#include "hotspots/InjectHotspotData.h"

#include <filesystem>

#include "base/log.h"
#include "base/text.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/hotspot_text.h"
#include "platform/files/checked_path.h"
#include "platform/image/image_codec.h"

namespace {

// Turns optional story texts into a placed, coloured hotspot with an icon, then answers hover by
// swapping the icon for an enlarged title. Inject_Data has to run first, because setup_icon and
// the headset hover handlers read the fields it fills. Part of the swap is delayed through calls
// made by name, so the names given to invoke must match those in register_methods. The fades are
// separate: update drives them while fade_type is set and clears it after five seconds.
constexpr float kFixedDistance = 200.0f;
constexpr float kFadeSeconds = 5.0f;
constexpr float kTextsOn = 0.05f;
constexpr float kShrinkSteps = 0.15f;

// Lets "ff8800" and "#ff8800" parse alike; an empty text stays empty instead of becoming a lone
// "#".
std::string with_hash(const std::string& colour) { return !colour.empty() && colour[0] != '#' ? "#" + colour : colour; }

}  // namespace

void InjectHotspotData::register_methods(engine::MethodTable& table) {
    table.add("Title_Texts_On", &InjectHotspotData::Title_Texts_On);
    table.add("Title_Texts_Off", &InjectHotspotData::Title_Texts_Off);
    table.add("Final_Title_BG_Off", &InjectHotspotData::Final_Title_BG_Off);
    table.add("Oculus_Go_Hover", &InjectHotspotData::Oculus_Go_Hover);
    table.add("Oculus_Go_Hover_Out", &InjectHotspotData::Oculus_Go_Hover_Out);
    table.add("Off_Hovering", &InjectHotspotData::Off_Hovering);
}

// Stops at the first number that fails to parse and returns that error. The numeric fields are
// read before anything in the scene is touched, so a bad coordinate leaves the transform as it
// was, although fields read earlier keep their new values.
base::Status InjectHotspotData::Inject_Data(engine::TextureHandle _rt, const InjectHotspotData_Args& a) {
    using hotspots::given;
    rt = std::move(_rt);
    auto text = [](const story_text& t) { return t.value_or(""); };
    hotspot_style = text(a._hotspot_style);
    title = text(a._title);
    title_color = text(a._title_color);
    title_bg = text(a._title_bg);
    polygon_rgba = text(a._polygon_rgba);
    transition_image = text(a._transition_image);
    type = text(a._type);
    // A text that is not given leaves the field at its current value instead of resetting it to 0;
    // as_float works the same way.
    auto as_int = [](const story_text& t, int& field, const char* what) -> base::Status {
        if (given(t)) {
            VIEWER_TRY_ASSIGN(field, hotspots::setup_int(*t, what));
        }
        return base::Status::success();
    };
    auto as_float = [](const story_text& t, float& field, const char* what) -> base::Status {
        if (given(t)) {
            VIEWER_TRY_ASSIGN(field, hotspots::setup_float(*t, what));
        }
        return base::Status::success();
    };
    VIEWER_TRY(as_int(a._hotspot_id, hotspot_id, "hotspot_id"));
    VIEWER_TRY(as_int(a._media_id, media_id, "media_id"));
    VIEWER_TRY(as_int(a._next_media_id, next_media_id, "next_media_id"));
    VIEWER_TRY(as_int(a._auto_open, auto_open, "auto_open"));
    VIEWER_TRY(as_int(a._is_dynamic, is_dynamic, "is_dynamic"));
    VIEWER_TRY(as_int(a._popup, is_popup, "popup"));
    VIEWER_TRY(as_int(a._looping, looping, "looping"));
    VIEWER_TRY(as_int(a._type, hotspot_type, "type"));
    VIEWER_TRY(as_float(a._icon_scale_multiplier, icon_scale_multiplier, "icon_scale_multiplier"));
    VIEWER_TRY(as_float(a._x, x, "x"));
    VIEWER_TRY(as_float(a._y, y, "y"));
    VIEWER_TRY(as_float(a._z, z, "z"));
    VIEWER_TRY(as_float(a._fade_in_start, fade_in_start, "fade_in_start"));
    VIEWER_TRY(as_float(a._fade_in_duration, fade_in_duration, "fade_in_duration"));
    VIEWER_TRY(as_float(a._fade_out_start, fade_out_start, "fade_out_start"));
    VIEWER_TRY(as_float(a._fade_out_duration, fade_out_duration, "fade_out_duration"));

    // The x axis is mirrored between story and scene: x 0.5, y 0, z 1 lands at (-100, 0, 200).
    transform().set_position({-kFixedDistance * x, kFixedDistance * y, kFixedDistance * z});
    const engine::Vec3 towards = -transform().position();
    // The hotspot turns to face the origin. look_rotation needs a direction that is neither zero
    // nor parallel to up, so a hotspot straight overhead, such as (0, 200, 0), keeps its rotation.
    if (towards.magnitude() > 1e-5f && engine::cross(towards.normalized(), engine::Vec3::up()).magnitude() > 1e-5f)
        transform().set_rotation(engine::Quat::look_rotation(towards, engine::Vec3::up()));

    const std::string shown = base::remove_all(title, "<br>");
    if (engine::Text* t = title_txt.get()) t->text = shown;
    if (engine::Text* t = over_title_txt.get()) t->text = shown;
    if (auto colour = engine::parse_html_color(with_hash(title_color))) {
        if (engine::Text* t = over_title_txt.get()) t->color = *colour;
        if (engine::Text* t = popup_bar_title_txt.get()) t->color = *colour;
    }
    // Unlike the numbers above, an absent or unreadable alpha is no error; it becomes 0, which
    // makes the title backgrounds fully transparent.
    title_bg_alpha =
        given(a._title_bg_alpha) ? base::parse_float(*a._title_bg_alpha, base::Blanks::Allow).value_or(0.0f) : 0.0f;
    if (auto colour = engine::parse_html_color(with_hash(title_bg))) {
        for (engine::Image* image : {hotspot_bg.get(), open_hotspot_bg.get(), popup_top_bar_bg.get()})
            if (image) image->color = colour->with_alpha(title_bg_alpha);
    }
    // "rgba(255,51,0,0.5)" is stripped to "255,51,0,0.5" and becomes (1, 0.2, 0, 0.5): colour
    // channels are divided by 255, while alpha is already a fraction. A rejected channel ends the
    // injection here, with the hotspot placed but its icon not set.
    if (!polygon_rgba.empty()) {
        std::vector<std::string> parts =
            base::split(base::remove_all(base::remove_all(base::remove_all(polygon_rgba, "rgba"), "("), ")"), ',');
        float c[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < 4; ++i) {
            VIEWER_TRY_ASSIGN(std::string part, hotspots::part_of(parts, i + 1, "polygon_rgba channel"));
            VIEWER_TRY_ASSIGN(c[i], hotspots::setup_float(part, "polygon_rgba channel"));
        }
        if (poly_material) poly_material->color = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3]};
    }
    setup_icon();
    // Style "1" starts out grown unless its type code is listed: type 2 grows at once, type 5
    // waits for hover.
    static const int kNoGrow[] = {3, 4, 5, 6, 8, 11, 12, 100, 101};
    bool grows = hotspot_style == "1";
    for (int code : kNoGrow)
        if (hotspot_type == code) grows = false;
    if (grows) Grow();
    return base::Status::success();
}

void InjectHotspotData::setup_icon() {
    std::string folder = story_path;
    std::shared_ptr<story> current;
    if (ScenesManager* session = ScenesManager::ins.get()) {
        if (folder.empty()) folder = session->story_path;
        current = session->current_story;
    }
    // A text that is not an integer searches for id 0. The loop below does not stop at a match, so
    // with duplicate ids the last record supplies the name.
    const int id = base::parse_int32(transition_image).value_or(0);
    std::string name;
    if (current && current->_mediaList)
        for (const auto& record : current->_mediaList->media_List)
            if (record && record->id == id) name = std::string(base::after_last(record->downloadURL.value_or(""), '/'));
    icon_url = folder + "/media/Media/" + name;
    std::error_code error;
    // The name comes from story data, so it must pass as a single path component before the disk
    // is consulted. The error_code overload turns a failed lookup into false instead of an
    // exception.
    const bool usable = platform::check_path_component(name).ok() && std::filesystem::is_regular_file(icon_url, error);
    auto scale = [&](float factor) {
        if (engine::RectTransform* r = my_rect_transform.get())
            r->transform().set_local_scale(r->transform().local_scale() * factor);
    };
    auto decoded = usable ? platform::decode_image_file(icon_url, {platform::ChannelChoice::Rgba})
                          : base::Result<platform::Texture>(base::make_error(base::ErrorKind::NotFound, icon_url));
    // An unusable name, a missing file and a failed decode all end here, with the default sprite
    // and its own scale factor; icon_scale_multiplier is not applied.
    if (!decoded.ok()) {
        if (engine::Image* icon = type_icon.get()) icon->sprite = default_type_icon_sprite;
        scale(default_local_icon_scale_multiplier);
        return;
    }
    const platform::Texture& pixels = decoded.value();
    auto texture = std::make_shared<engine::Texture>();
    texture->name = name;
    texture->width = pixels.width();
    texture->height = pixels.height();
    // The bytes are copied because the decoded picture ends with this function while the sprite's
    // texture lives on.
    texture->pixels.assign(pixels.data(), pixels.data() + pixels.size_bytes());
    sprite = engine::make_sprite(texture, {0.5f, 0.5f}, 100.0f);
    if (engine::Image* icon = type_icon.get()) icon->sprite = sprite;
    // The multiplier can only enlarge: 1.5 scales the icon up, while 0.5 or the default 0 leaves
    // it alone.
    if (icon_scale_multiplier > 1.0f) scale(icon_scale_multiplier);
}

void InjectHotspotData::Grow() {
    for (engine::Text* t : {title_txt.get(), over_title_txt.get()})
        if (t) t->object().set_active(true);
    if (engine::Image* bg = open_hotspot_bg.get()) bg->object().set_active(true);
    if (engine::Animator* anim = open_title_anim.get()) anim->play("Grow");
    if (engine::Image* icon = type_icon.get()) icon->object().set_active(false);
    if (engine::Image* bg = hotspot_bg.get()) bg->object().set_active(false);
    // The text objects are active already, but their Text components are switched on only after
    // this short delay, once the grow animation has begun.
    invoke("Title_Texts_On", kTextsOn);
}

void InjectHotspotData::Shrink() {
    if (engine::Animator* anim = open_title_anim.get()) anim->play("Shrink");
    // The icon and small background return only after the delay, so the shrink animation can be
    // seen first.
    invoke("Final_Title_BG_Off", kShrinkSteps);
    invoke("Title_Texts_Off", kShrinkSteps);
}

void InjectHotspotData::Title_Texts_On() {
    for (engine::Text* t : {title_txt.get(), over_title_txt.get()})
        if (t) t->set_enabled(true);
}

void InjectHotspotData::Title_Texts_Off() {
    for (engine::Text* t : {title_txt.get(), over_title_txt.get()})
        if (t) t->set_enabled(false);
}

void InjectHotspotData::Final_Title_BG_Off() {
    engine::Object* panel = popup_panel.get();
    // While the popup panel is open the enlarged title background stays and the icon remains
    // hidden. Nothing here retries the swap, so it takes a later Shrink to bring the icon back.
    if (!panel || panel->active_self()) return;
    if (engine::Image* bg = open_hotspot_bg.get()) bg->object().set_active(false);
    if (engine::Image* icon = type_icon.get()) icon->object().set_active(true);
    if (engine::Image* bg = hotspot_bg.get()) bg->object().set_active(true);
}

void InjectHotspotData::Oculus_Go_Hover() {
    if (hotspot_style != "1" && headset_product_name == "Oculus Go") Grow();
}

void InjectHotspotData::Oculus_Go_Hover_Out() {
    if (hotspot_style != "1" && headset_product_name == "Oculus Go") Shrink();
}

void InjectHotspotData::Off_Hovering() {
    if (ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get()) {
        reticle->callback_delegate.clear();
        reticle->Shrink();
    }
}

void InjectHotspotData::update() {
    if (fade_type == 0) return;
    const float dt = world().delta_time();
    fade_time += dt;
    for (Fade_Elements& element : fade_elements) {
        if (fade_type == 1)
            element.Fade_In(dt);
        else if (fade_type == 2)
            element.Fade_Out(dt);
    }
    // Both values are cleared together so that the next fade gets its full five seconds. The frame
    // that crosses the limit has already passed its time on to the elements.
    if (fade_time >= kFadeSeconds) {
        fade_time = 0.0f;
        fade_type = 0;
    }
}
