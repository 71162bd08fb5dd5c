// Hotspot: one hotspot at run time, built by the story session from a
// `hotspot` record of the story document, with its media paths made local and
// its kind code turned into a Hotspot_Type. Plain data; no behaviour.
#pragma once

#include "core/story/Hotspot_Type.h"
#include "core/story/story_records.h"

// The kind-code table: exact text, nothing trimmed ("01", " 1" and an absent
// code are NONE, and so are "7" and "10"). No code yields HTML.
Hotspot_Type hotspot_type_for_code(const story_text& type);

class Hotspot {
public:
    // Takes the texts in this order; hotspot_type follows from `_type`.
    Hotspot(story_text _hotspot_id, story_text _media_id, story_text _title, story_text _title_bg_color,
            story_text _title_bg_alpha, story_text _additional_data, story_text _title_color, story_text _type,
            story_text _type_description, story_text _next_media_id, story_text _icone_scale_multiplier,
            story_text _auto_open, story_text _looping, story_text _polygon, story_text _polygon_rgba,
            story_text _is_dynamic, story_text _icon_url, story_text _transition_image, story_text _x, story_text _y,
            story_text _z, story_text _audio_clip_path, story_text _next_sphere_media_AT, story_text _popup,
            story_text _popup_text, story_text _download_url, story_text _fade_in_start, story_text _fade_in_duration,
            story_text _fade_out_start, story_text _fade_out_duration, story_text _x_position, story_text _required,
            story_text _popup_bg_color, story_text _close_btn_bg_color, story_text _hotspot_style,
            story_text _pause_other_media, story_text _custom_icon_path, story_text _body_bg,
            story_text _body_bg_alpha, story_text _title_size, story_text _icon_color, story_text _open_position,
            story_text _title_font);

    // Fields in their declared order (which differs from the constructor's).
    Hotspot_Type hotspot_type = Hotspot_Type::NONE;
    story_text title;
    story_text hotspot_id;
    story_text media_id;  // the id of the scene that carries it, as decimal text
    story_text title_bg_color;
    story_text title_color;
    story_text title_bg_alpha;
    story_text additional_data;  // JSON text, read by the hotspot object
    story_text type;  // the kind code as the document holds it
    story_text type_description;
    story_text target_media_id;
    story_text icone_scale_multiplier;
    story_text auto_open;
    story_text looping;
    story_text polygon;
    story_text polygon_rgba;
    story_text is_dynamic;
    story_text icon_url;  // local path in the story folder, a plain file name, or absent
    story_text transition_image;
    story_text x;
    story_text y;
    story_text z;
    story_text audio_clip_path;  // "file://" local address, a plain file name, or absent
    story_text next_sphere_media_AT;  // an auto-transition's target scene id (the popup text)
    story_text popup;
    story_text popup_text;
    story_text download_url;  // the document's address, unchanged
    story_text fade_in_start;
    story_text fade_in_duration;
    story_text fade_out_start;
    story_text fade_out_duration;
    story_text x_position;
    story_text required;
    story_text popup_bg_color;
    story_text close_btn_bg_color;
    story_text hotspot_style;
    story_text pause_other_media;
    story_text custom_icon_path;
    story_text body_bg;
    story_text title_size;
    story_text body_bg_alpha;
    story_text icon_color;
    story_text open_position;
    story_text title_font;
};
