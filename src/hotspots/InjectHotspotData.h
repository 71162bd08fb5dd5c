// InjectHotspotData: the older, self-contained injector for a simpler hotspot
// template. It places at a fixed distance factor of 200, takes its icon from
// the story's media list, answers pointer and headset hover itself (title
// grow and shrink) and drives its popup fades for 5 s once per frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/story/story_records.h"
#include "engine/animator.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "hotspots/Fade_Elements.h"
#include "hotspots/Generic_Hotspot.h"

// The 34 texts of the older Inject_Data, in argument order.
struct InjectHotspotData_Args {
    story_text _hotspot_style, _popup_bg_color, _close_btn_bg_color, _title_bg_alpha, _title_bg, _title_color,
        _hotspot_id, _media_id, _title, _type, _type_description, _next_media_id, _icon_scale_multiplier, _auto_open,
        _looping, _polygon, _polygon_rgba, _is_dynamic, _icon_url, _transition_image, _x, _y, _z, _audio_clip_path,
        _next_sphere_media_AT, _popup, _popup_text, _download_url, _fade_in_start, _fade_in_duration, _fade_out_start,
        _fade_out_duration, _x_position, _required;
};

class InjectHotspotData : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<InjectHotspotData>(); }

    // ---- Template parts ----
    engine::Weak<engine::Text> title_txt, over_title_txt, popup_bar_title_txt;
    engine::Weak<engine::Image> type_icon, hotspot_bg, open_hotspot_bg, popup_top_bar_bg;
    engine::Weak<engine::Animator> open_title_anim;
    std::shared_ptr<Hotspot_Material> poly_material;
    engine::Weak<engine::RectTransform> my_rect_transform;
    engine::Weak<engine::Object> popup_panel;
    engine::SpriteHandle default_type_icon_sprite;
    float default_local_icon_scale_multiplier = 1.0f;
    engine::TextureHandle rt;
    std::vector<Fade_Elements> fade_elements;
    std::string story_path;            // ScenesManager::ins's when empty
    std::string headset_product_name;  // the headset's product name ("Oculus Go", ...)

    // ---- Values ----
    std::string hotspot_style, title, title_color, title_bg, polygon_rgba, icon_url, transition_image, type;
    int hotspot_id = 0, media_id = 0, next_media_id = 0, auto_open = 0, is_dynamic = 0, is_popup = 0, looping = 0;
    int hotspot_type = 0;  // the kind code itself
    float icon_scale_multiplier = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    float fade_in_start = 0.0f, fade_in_duration = 0.0f, fade_out_start = 0.0f, fade_out_duration = 0.0f;
    float title_bg_alpha = 0.0f;
    float fade_time = 0.0f;
    int fade_type = 0;  // 1 fade in, 2 fade out, 0 none
    engine::SpriteHandle sprite;

    base::Status Inject_Data(engine::TextureHandle _rt, const InjectHotspotData_Args& args);
    void Grow();
    void Shrink();
    void Title_Texts_On();
    void Title_Texts_Off();
    void Final_Title_BG_Off();
    void Oculus_Go_Hover();
    void Oculus_Go_Hover_Out();
    void Off_Hovering();

protected:
    void update() override;
    void on_pointer_enter() override { Grow(); }
    void on_pointer_exit() override { Shrink(); }

private:
    void setup_icon();
};
