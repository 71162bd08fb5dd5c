// Generic_Hotspot: the run-time record of one hotspot, on the root of its
// clone of the hotspot template. Inject_Data turns one Hotspot record into
// numbers, colours, a popup size and offsets, places and colours the object
// and registers it with the required and dynamic lists. Interaction (open,
// close, web content) is not here; the per-kind set-up is Hotspot_Initializer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/story/Hotspot.h"
#include "core/story/Hotspot_Transition_Type.h"
#include "core/story/Hotspot_Type.h"
#include "engine/collider.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "hotspots/Additional_Data.h"
#include "hotspots/Fade_Elements.h"
#include "hotspots/hotspot_registries.h"
#include "hotspots/hotspot_services.h"
#include "hotspots/webview/web_hotspot_seams.h"

class Hotspot_Initializer;
class Hotspot_Func_And_Interaction;
class HoverOutExpandedHS;
class Required;

namespace engine {
class Animator;
}
class ImageGalleryControls;
class QuestionHotspotControls;

enum class Hotspot_Status { CLOSED = 0, OPEN = 1 };

// The name of a kind as written in object names: "TRANSITION", "INFO_TXT_ONLY".
const char* hotspot_type_name(Hotspot_Type type);

// The polygon's material: a colour, and a main texture for the static logo.
struct Hotspot_Material {
    engine::Color color = engine::Color::white();
    engine::TextureHandle main_texture;
};

// The 43 texts of Inject_Data, in its argument order, and the kind.
struct Inject_Data_Args {
    story_text _hotspot_style, _popup_window_bg_color, _close_btn_bg_color, _title_bg_alpha, _title_bg_color,
        _title_txt_color, _hotspot_id, _media_id, _title, _type_description, _next_media_id, _icon_scale_multiplier,
        _auto_open, _looping, _polygon, _polygon_rgba, _is_dynamic, _icon_url, _transition_image, _x, _y, _z,
        _audio_clip_path, _next_sphere_media_AT, _popup, _popup_text, _download_url, _fade_in_start, _fade_in_duration,
        _fade_out_start, _fade_out_duration, _x_position, _is_required, _additional_data, _pause_other_media,
        _custom_icon_path, _hotspot_type, _body_bg, _body_bg_alpha, _title_size, _icon_color, _open_position,
        _title_font;
    Hotspot_Type _hotspot_type_enum = Hotspot_Type::NONE;

    // The record's fields, with the renamed ones mapped (popup_bg_color to
    // the popup window colour, title_color, target_media_id, ...).
    static Inject_Data_Args from(const Hotspot& record);
};

class Generic_Hotspot : public engine::Component, public hotspots::WebHotspotKind {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<Generic_Hotspot>(); }

    // ---- Kind and state ----
    // The kind its web panel loads the content as.
    Hotspot_Type Web_Hotspot_Type() const override { return hotspot_type; }
    Hotspot_Type hotspot_type = Hotspot_Type::NONE;
    std::string hotspot_type_string;
    Hotspot_Status hotspot_status = Hotspot_Status::CLOSED;
    bool hotspot_open = false;
    bool faded_in = false;
    bool broweser_initialized = false;
    Hotspot_Transition_Type hotspot_transition_type = Hotspot_Transition_Type::NONE;
    float jump_to_time = 0.0f;  // seconds
    std::optional<Additional_Data> a_data;

    // ---- Texts of the record ----
    std::string title, type_description, title_font, title_size, is_looping, popup_text, h5p_size_parsing, download_url,
        transition_image, polygon, polygon_rgba, icon_url, audio_clip_path, x_position, is_required, hotspot_style,
        additional_data, pause_other_media, custom_icon_path, body_bg, open_position, title__txt_color;
    std::vector<std::string> video_strings;
    int video_id = 0;  // the video hotspot's id, for the video component

    // ---- Numbers (0 until set) ----
    int hotspot_id = 0, media_id = 0, next_media_id = 0, auto_open = 0, is_dynamic = 0, next_media_auto_transition = 0,
        is_popup = 0, width = 0, height = 0;
    float icon_scale_multiplier = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    float fade_in_start = 0.0f, fade_in_duration = 0.0f, fade_out_start = 0.0f, fade_out_duration = 0.0f;
    float title_bg_alpha = 0.0f, body_bg_alpha = 0.0f;
    float popup_X_offset = 0.0f, popup_Y_offset = 0.0f, popup_Z_offset = 0.0f;
    float page_font_size = 0.0f;       // the page text's font size in px (step 11)
    engine::Vec3 starting_position{};  // where placement put it; the dynamic controller's start

    // ---- Colours ----
    engine::Color title_bg_color{0, 0, 0, 0}, context_text_color{0, 0, 0, 0}, bg_rgb_color{0, 0, 0, 0},
        icon_color{0, 0, 0, 0}, close_color{0, 0, 0, 0}, title_txt_color{0, 0, 0, 0};

    // ---- Template values ----
    float hotspot_custom_distance_multiplier = 1.0f;
    float default_local_icon_scale_multiplier = 1.0f;
    engine::Color default_close_button_bg_color = engine::Color::white();
    std::string html_prefix, html_sufix;
    engine::SpriteHandle default_icon_sprite;

    // ---- Parts of the object (set by the template builder) ----
    engine::Weak<engine::Image> hotspot_icon, hotspot_bg, expanded_hotspot_icon, expanded_hotspot_bg;
    engine::Weak<engine::RectTransform> expanded_title;
    engine::Weak<engine::Text> expanded_title_txt;
    engine::Weak<engine::BoxCollider> my_collider;
    engine::Weak<engine::RectTransform> top_bar_transform;
    engine::Weak<engine::RawImage> popup_top_bar_icon, webview_top_bar_icon;
    engine::Weak<engine::Image> popup_top_bar_bg, top_bar_x_btn_bg;
    engine::Weak<engine::Text> top_bar_title_over, webview_top_bar_title;
    engine::Weak<engine::BoxCollider> top_bar_collider;
    engine::Weak<engine::Image> info_22_panel_bg;
    engine::Weak<engine::Text> info_22_panel_txt;
    engine::Weak<engine::RectTransform> info_22_panel_rect;
    engine::Weak<engine::RectTransform> webview_panel_rect, image_gallery_bg, video_plane_bg, question_popup_panel,
        question_panel_bg;
    engine::Weak<engine::Object> required_panel, url_popup, already_answered_popup, message_popup, webview;
    engine::Weak<engine::Text> video_title_txt, video_desc_txt, qustion_title_txt, question_desc_txt, galleru_title_txt,
        gallery_desc_txt, webview_expanded_title_txt;
    engine::Weak<Hotspot_Initializer> hotspot_initializer;
    engine::Weak<Hotspot_Func_And_Interaction> hotspot_func_and_interaction;
    engine::Weak<ImageGalleryControls> image_gallery_controls;  // an image hotspot's gallery
    engine::Weak<QuestionHotspotControls> question_hotspot_controls;  // a question hotspot's pop-up
    engine::Weak<engine::Object> custom_mesh;
    engine::Weak<engine::Collider> custom_mesh_collider;  // the polygon's collider, when it is one
    // Every panel animator and the expanded title's have the states "Grow" and "Shrink".
    engine::Weak<engine::Animator> expanded_hotspot_bg_animator, info_22_panel_anim, video_panel_anim,
        question_panel_anim, gallery_panel_anim, webview_panel_anim;
    engine::Weak<HoverOutExpandedHS> hover_out_expanded_HS;
    engine::Weak<engine::Text> message_popup_label;
    engine::Weak<engine::RawImage> video_raw_image;
    engine::Weak<Required> required;  // the hotspot's mark for the scene's gate
    std::string h5p_local_file_path;  // set when an H5P hotspot opens
    std::shared_ptr<Hotspot_Material> poly_material;
    engine::Weak<engine::Object> off_screen_indicator_canvas;
    engine::Weak<engine::Object> off_screen_indicator;  // a GUID_POINT hotspot's indicator object
    bool has_required = true;                           // the template's `required` companion is present
    bool is_gif_icon = false;

    // ---- Audio ----
    std::unique_ptr<hotspots::ClipRequest> www_clip;
    std::shared_ptr<hotspots::AudioClip> audio_clip;
    std::unique_ptr<hotspots::HotspotAudioSource> audio_source_3D;
    bool downloading_clip = false;

    // ---- Icon made here ----
    engine::TextureHandle texture;
    engine::SpriteHandle sprite;

    // ---- Fades ----
    std::vector<Fade_Elements> fade_elements;
    float fade_time = 0.0f;
    int fade_type = 0;  // 1 fade in, 2 fade out, 0 none (written by the interaction)

    // ---- Where it lives (set by the creator before Inject_Data) ----
    // Both belong to `owner` (the creator) and are used only while it lives;
    // the defaults, and no registration, without one.
    engine::Weak<engine::Component> owner;
    hotspots::HotspotServices* services = nullptr;
    hotspots::HotspotRegistries* registries = nullptr;
    std::string story_path;  // ScenesManager::ins's when empty

    // ---- Operations ----
    // Fills the record; a failure (a number text that is not one, a missing
    // part of a split text, a font number beyond the list) leaves the object
    // half-built and is the caller's to log and clean up.
    base::Status Inject_Data(const Inject_Data_Args& args);
    engine::Color Text_To_Color(const story_text& text) const;
    void Position_Rotate_Hotspot(float x_, float y_, float z_);
    base::Status Create_Hotspot_Title(const std::string& hotspot_title, const std::string& font);
    base::Result<engine::FontHandle> Get_Font() const;
    base::Status Extract_Mesh_Hotspot_Color();
    void Hotspot_Icon_Setup();
    void Initialize_Fade_System();
    void Fade_In();
    void Fade_Out();

    hotspots::HotspotServices& svc() const;
    // The story folder this hotspot reads media from.
    std::string story_folder() const;
    // The first and second child (the visible body and the popups part).
    engine::Object* first_child() const;
    engine::Object* second_child() const;  // only when there are exactly two

private:
    // What the time window hid, so that showing the hotspot in its window
    // gives back exactly that: a hotspot its kind or its polygon keeps off
    // (no icon to click) must not get a live, invisible collider.
    bool hidden_by_time_window_ = false;
    bool collider_on_before_window_ = true;

    base::Status parse_popup_size();
    base::Status parse_offsets();
    base::Status parse_numbers(const Inject_Data_Args& args);
    base::Status apply_colours(const Inject_Data_Args& args);
    void insert_page_style();
    base::Status register_time_window();
    void show_icon(const engine::SpriteHandle& icon, const engine::TextureHandle& icon_texture);
};
