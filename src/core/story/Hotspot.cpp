// The Hotspot constructor and the kind-code table.
#include "core/story/Hotspot.h"

#include <string_view>
#include <utility>

// Turns the text fields of a story record into a run-time hotspot. The constructor calls the
// lookup on the kind code and moves the other texts into their fields as they are, so numbers,
// flags and colours stay text for their readers to parse. The lookup compares the code with a
// fixed table from the top and returns the first match, or NONE when nothing matches.
Hotspot_Type hotspot_type_for_code(const story_text& type) {
    struct Code {
        std::string_view text;
        Hotspot_Type kind;
    };
    // The codes are not the enum's own values, so a cast cannot replace the table: "4" fails
    // against "1", "2" and "3", then yields AUTO_TRANSITION, whose value is 3. The table is
    // constant, so the threads that build a large story's hotspots can read it together without a
    // lock.
    static constexpr Code kCodes[] = {
        {"1", Hotspot_Type::TRANSITION},         {"2", Hotspot_Type::INFO},
        {"3", Hotspot_Type::POV},                {"4", Hotspot_Type::AUTO_TRANSITION},
        {"5", Hotspot_Type::URL},                {"6", Hotspot_Type::GUID_POINT},
        {"8", Hotspot_Type::BG_AUDIO},           {"9", Hotspot_Type::SPATIAL_AUDIO},
        {"11", Hotspot_Type::VIDEO_LOOP},        {"12", Hotspot_Type::VIDEO_STOP_AUTO_PLAY},
        {"13", Hotspot_Type::QUESTION},          {"14", Hotspot_Type::H5P},
        {"22", Hotspot_Type::INFO_TXT_ONLY},     {"30", Hotspot_Type::FINISH},
        {"97", Hotspot_Type::IMAGE},             {"98", Hotspot_Type::VIDEO},
        {"100", Hotspot_Type::TEXT_ON_CANVAS},   {"101", Hotspot_Type::IMAGE_ONLY},
    };
    // An absent code must be caught here, because the loop dereferences the optional.
    if (!type) return Hotspot_Type::NONE;
    for (const Code& code : kCodes)
        if (*type == code.text) return code.kind;
    return Hotspot_Type::NONE;
}

// Members are initialised in the order the class declares them, whatever order the list has.
// hotspot_type is declared ahead of type, so it reads _type before that text is moved away;
// declaring it after type would make it look up a moved-from string. The parameters share one
// type, so the compiler cannot notice two swapped arguments: check a change against the call in
// make_hotspot(), which passes the record's popup_text twice, once for _next_sphere_media_AT and
// once for _popup_text.
Hotspot::Hotspot(story_text _hotspot_id, story_text _media_id, story_text _title, story_text _title_bg_color,
                 story_text _title_bg_alpha, story_text _additional_data, story_text _title_color, story_text _type,
                 story_text _type_description, story_text _next_media_id, story_text _icone_scale_multiplier,
                 story_text _auto_open, story_text _looping, story_text _polygon, story_text _polygon_rgba,
                 story_text _is_dynamic, story_text _icon_url, story_text _transition_image, story_text _x,
                 story_text _y, story_text _z, story_text _audio_clip_path, story_text _next_sphere_media_AT,
                 story_text _popup, story_text _popup_text, story_text _download_url, story_text _fade_in_start,
                 story_text _fade_in_duration, story_text _fade_out_start, story_text _fade_out_duration,
                 story_text _x_position, story_text _required, story_text _popup_bg_color,
                 story_text _close_btn_bg_color, story_text _hotspot_style, story_text _pause_other_media,
                 story_text _custom_icon_path, story_text _body_bg, story_text _body_bg_alpha,
                 story_text _title_size, story_text _icon_color, story_text _open_position, story_text _title_font)
    : hotspot_type(hotspot_type_for_code(_type)),
      title(std::move(_title)),
      hotspot_id(std::move(_hotspot_id)),
      media_id(std::move(_media_id)),
      title_bg_color(std::move(_title_bg_color)),
      title_color(std::move(_title_color)),
      title_bg_alpha(std::move(_title_bg_alpha)),
      additional_data(std::move(_additional_data)),
      type(std::move(_type)),
      type_description(std::move(_type_description)),
      target_media_id(std::move(_next_media_id)),
      icone_scale_multiplier(std::move(_icone_scale_multiplier)),
      auto_open(std::move(_auto_open)),
      looping(std::move(_looping)),
      polygon(std::move(_polygon)),
      polygon_rgba(std::move(_polygon_rgba)),
      is_dynamic(std::move(_is_dynamic)),
      icon_url(std::move(_icon_url)),
      transition_image(std::move(_transition_image)),
      x(std::move(_x)),
      y(std::move(_y)),
      z(std::move(_z)),
      audio_clip_path(std::move(_audio_clip_path)),
      next_sphere_media_AT(std::move(_next_sphere_media_AT)),
      popup(std::move(_popup)),
      popup_text(std::move(_popup_text)),
      download_url(std::move(_download_url)),
      fade_in_start(std::move(_fade_in_start)),
      fade_in_duration(std::move(_fade_in_duration)),
      fade_out_start(std::move(_fade_out_start)),
      fade_out_duration(std::move(_fade_out_duration)),
      x_position(std::move(_x_position)),
      required(std::move(_required)),
      popup_bg_color(std::move(_popup_bg_color)),
      close_btn_bg_color(std::move(_close_btn_bg_color)),
      hotspot_style(std::move(_hotspot_style)),
      pause_other_media(std::move(_pause_other_media)),
      custom_icon_path(std::move(_custom_icon_path)),
      body_bg(std::move(_body_bg)),
      title_size(std::move(_title_size)),
      body_bg_alpha(std::move(_body_bg_alpha)),
      icon_color(std::move(_icon_color)),
      open_position(std::move(_open_position)),
      title_font(std::move(_title_font)) {}
