// One builder per part of the hotspot object. Sizes are in layout pixels:
// icon 100 x 100 with a collider of its size, the expanded title 350 x 70,
// the top bar 400 x 50, panels 400 x 300 until the set-up sizes them.
#include "hotspots/hotspot_template.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "base/log.h"
#include "core/input/GazeProtocol.h"
#include "core/input/ZarnActionEvent.h"
#include "engine/animator.h"
#include "engine/collider.h"
#include "engine/event_trigger.h"
#include "engine/object.h"
#include "engine/pointers.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/HotspotColliderInput.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "hotspots/Hotspot_Initializer.h"
#include "hotspots/HoverOutExpandedHS.h"
#include "hotspots/Required.h"
#include "hotspots/ImageGalleryControls.h"
#include "hotspots/VideoControls.h"
#include "hotspots/AnswerThumb.h"
#include "hotspots/AnswerToggle.h"
#include "hotspots/CloseAnswerPopup.h"
#include "hotspots/QuestionHotspotControls.h"

namespace hotspots {
namespace {

using engine::Object;
using engine::RectTransform;
using engine::World;

RectTransform& rect(Object& object, float w, float h, engine::Vec3 at = {}) {
    auto& r = object.add_component<RectTransform>();
    r.set_size({w, h});
    r.set_anchored_position_3d(at);
    return r;
}

// A white disc with a soft edge on a clear square of `size` pixels, tinted by
// the image that shows it: the gallery's round page markers.
engine::SpriteHandle disc_sprite(int size) {
    auto texture = std::make_shared<engine::Texture>();
    texture->name = "gallery marker";
    texture->width = size;
    texture->height = size;
    texture->pixels.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 255);
    const float centre = static_cast<float>(size) * 0.5f;
    const float radius = static_cast<float>(size) * 0.34f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - centre;
            const float dy = static_cast<float>(y) + 0.5f - centre;
            const float edge = radius - std::sqrt(dx * dx + dy * dy);  // pixels inside the rim
            const float alpha = std::clamp(edge + 0.5f, 0.0f, 1.0f);
            texture->pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                             static_cast<std::size_t>(x)) * 4 + 3] = static_cast<std::uint8_t>(alpha * 255.0f);
        }
    texture->revision = 1;
    return engine::make_sprite(texture);
}

Object& child(World& world, Object& parent, const char* name, float w, float h, engine::Vec3 at = {}) {
    Object& made = world.create_object(name, &parent);
    rect(made, w, h, at);
    return made;
}

engine::Text& text_on(World& world, Object& parent, const char* name, float w, float h, engine::Vec3 at, int size) {
    Object& made = child(world, parent, name, w, h, at);
    auto& text = made.add_component<engine::Text>();
    text.font_size = size;
    return text;
}

Fade_Elements fade(const char* name, engine::Image* image, engine::Text* text) {
    Fade_Elements element;
    element.name = name;
    element.image_to_fade = engine::Weak<engine::Image>(image);
    element.text_to_fade = engine::Weak<engine::Text>(text);
    element.fade_speed = 2.0f;
    return element;
}

void build_body(World& world, Object& body, Generic_Hotspot& hs) {
    Object& icon_bg = child(world, body, "Icon_BG", 100, 100);
    auto& bg = icon_bg.add_component<engine::Image>();
    hs.hotspot_bg = bg;
    auto& collider = icon_bg.add_component<engine::BoxCollider>();
    collider.size = {100.0f, 100.0f, 5.0f};
    collider.is_trigger = true;
    hs.my_collider = collider;
    icon_bg.add_component<HotspotColliderInput>().hfai = hs.hotspot_func_and_interaction;
    icon_bg.set_tag("Hotspot");  // the controller ray acts on "Hotspot" colliders
    Object& icon = child(world, icon_bg, "Icon", 70, 70, {0, 0, -1});
    hs.hotspot_icon = icon.add_component<engine::Image>();

    // The expanded title takes the icon's place on hover: its left end holds
    // its own icon where the hotspot's icon was drawn, and the text runs on to
    // the right. A title sized to a pop-up's width grows rightwards from there.
    Object& title = child(world, body, "Expanded_Title", 350, 70);
    RectTransform& title_rect = *title.get_component<RectTransform>();
    title_rect.pivot = {0.0f, 0.5f};
    title_rect.set_anchored_position({-50.0f, 0.0f});  // the icon's left edge
    hs.expanded_title = title_rect;
    hs.expanded_hotspot_bg = title.add_component<engine::Image>();
    hs.expanded_hotspot_bg_animator = title.add_component<engine::Animator>();
    // The hover-out collider surrounds the expanded title; on while it shows.
    // It lies over the icon's collider, so the mouse and the controller ray
    // rest on the title wherever it is drawn and leave it at its edge; the
    // gaze sees through it and keeps filling on the icon.
    auto& hover_collider = title.add_component<engine::BoxCollider>();
    hover_collider.size = {350.0f, 70.0f, 60.0f};
    hover_collider.is_trigger = true;
    hover_collider.set_enabled(false);
    title.set_layer(engine::kUngazedLayer);
    auto& hover_out = title.add_component<HoverOutExpandedHS>();
    hover_out.collider = hover_collider;
    hover_out.hfai = hs.hotspot_func_and_interaction;
    hs.hover_out_expanded_HS = hover_out;
    title.set_tag("Hotspot");
    Object& expanded_icon = child(world, title, "Expanded_Icon", 60, 60, {0, 0, -1});
    RectTransform& icon_rect = *expanded_icon.get_component<RectTransform>();
    icon_rect.anchor_min = icon_rect.anchor_max = {0.0f, 0.5f};
    icon_rect.set_anchored_position({50.0f, 0.0f});  // over the hotspot's icon
    hs.expanded_hotspot_icon = expanded_icon.add_component<engine::Image>();
    hs.expanded_title_txt = text_on(world, title, "Title_Text", 240, 60, {0, 0, -1}, 28);
    // From 100 units in (past the icon) to 10 before the right end.
    RectTransform& text_rect = *hs.expanded_title_txt->object().get_component<RectTransform>();
    text_rect.anchor_min = {0.0f, 0.5f};
    text_rect.anchor_max = {1.0f, 0.5f};
    text_rect.size_delta = {-110.0f, 60.0f};
    text_rect.set_anchored_position({45.0f, 0.0f});
    // What the title draws is as invisible to the gaze as its collider.
    expanded_icon.set_layer(engine::kUngazedLayer);
    hs.expanded_title_txt->object().set_layer(engine::kUngazedLayer);
    title.set_active(false);
    hs.fade_elements.push_back(fade("Icon_BG", &bg, nullptr));
}

// Places a rect by anchors and pivot at `at` (anchored position; z kept).
void anchor(Object& object, engine::Vec2 anchor_min, engine::Vec2 anchor_max, engine::Vec2 pivot, engine::Vec2 at) {
    RectTransform& r = *object.get_component<RectTransform>();
    r.anchor_min = anchor_min;
    r.anchor_max = anchor_max;
    r.pivot = pivot;
    r.set_anchored_position(at);
}

void build_top_bar(World& world, Object& popups, Generic_Hotspot& hs) {
    // The bar stands on its panel's top edge: placed at (0, 0) in the panel
    // it is in (Correct_Top_Bar_Y), it sits on top, whatever the panel's
    // size. It starts on the web panel's frame (see make_hotspot_template);
    // the kinds with panels of their own move it onto theirs.
    Object& bar = child(world, popups, "Top_Bar", 400, 50, {0, 0, -2});
    anchor(bar, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}, {0.0f, 0.0f});
    hs.top_bar_transform = *bar.get_component<RectTransform>();
    hs.popup_top_bar_bg = bar.add_component<engine::Image>();
    auto& collider = bar.add_component<engine::BoxCollider>();
    collider.size = {400.0f, 50.0f, 5.0f};
    hs.top_bar_collider = collider;
    // The icon keeps to the bar's left end, the close button to its right
    // end and the title fills what lies between, at any bar width.
    Object& icon = child(world, bar, "Bar_Icon", 40, 40, {0, 0, -1});
    anchor(icon, {0.0f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.5f}, {25.0f, 0.0f});
    hs.popup_top_bar_icon = icon.add_component<engine::RawImage>();
    Object& close = child(world, bar, "Close_BG", 40, 40, {0, 0, -1});
    anchor(close, {1.0f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.5f}, {-25.0f, 0.0f});
    hs.top_bar_x_btn_bg = close.add_component<engine::Image>();
    // Its mark: a white X over the square, so it reads as "close". A text
    // takes no pointer, so the square still takes every hit it took.
    engine::Text& mark = text_on(world, close, "Close_X", 40, 40, {0, 0, -1}, 30);
    mark.text = "X";
    mark.color = engine::Color::white();
    mark.font_style = engine::FontStyle::Bold;
    mark.alignment = engine::TextAnchor::MiddleCenter;
    mark.word_wrap = false;
    // The close button closes the pop-up: the mouse's click and the
    // controller's action through the relay, the gaze by its fill.
    close.add_component<engine::BoxCollider>().size = {40.0f, 40.0f, 5.0f};
    auto& relay = close.add_component<ZarnActionEvent>();
    relay.function_name = "Close_Popup";
    relay.targeted_object = hs.object().weak();
    close.set_tag("Oculus_Controller");
    if (Hotspot_Func_And_Interaction* hfai = hs.hotspot_func_and_interaction.get()) {
        auto& trigger = close.add_component<engine::EventTrigger>();
        trigger.add(engine::PointerEvent::GazeEnter,
                    Callback_Delegate(*hfai, &Hotspot_Func_And_Interaction::On_Hovering_Close_Popup));
        trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate::bound_to(*hfai, [] { gaze::leave(); }));
    }
    hs.top_bar_title_over = text_on(world, bar, "Bar_Title", 300, 40, {0, 0, -1}, 24);
    RectTransform& title = *hs.top_bar_title_over->object().get_component<RectTransform>();
    title.anchor_min = {0.0f, 0.5f};
    title.anchor_max = {1.0f, 0.5f};
    title.size_delta = {-100.0f, 40.0f};
    title.set_anchored_position({0.0f, 0.0f});
    // A long title shrinks to stay within the bar rather than run past it.
    hs.top_bar_title_over->alignment = engine::TextAnchor::MiddleLeft;
    hs.top_bar_title_over->best_fit = true;
    hs.top_bar_title_over->min_font_size = 14;
    bar.set_active(false);
}

void build_info_panel(World& world, Object& popups, Generic_Hotspot& hs) {
    Object& panel = child(world, popups, "Info22_Panel", 400, 300);
    hs.info_22_panel_rect = *panel.get_component<RectTransform>();
    Object& bg = child(world, panel, "Info22_BG", 400, 300);
    auto& image = bg.add_component<engine::Image>();
    hs.info_22_panel_bg = image;
    // The text goes with its background: opening a text-only hotspot shows
    // the background, closing it hides it, and the text with it. It fills
    // the background, 10 in from each edge, whatever size the set-up gives
    // that, and shrinks when the story's text is longer than it holds.
    auto& text = text_on(world, bg, "Info22_Text", 380, 280, {0, 0, -1}, 21);
    RectTransform& text_rect = *text.object().get_component<RectTransform>();
    text_rect.anchor_min = {0.0f, 0.0f};
    text_rect.anchor_max = {1.0f, 1.0f};
    text_rect.size_delta = {-20.0f, -20.0f};
    text_rect.set_anchored_position({0.0f, 0.0f});
    text.best_fit = true;
    text.min_font_size = 12;
    hs.info_22_panel_txt = text;
    hs.fade_elements.push_back(fade("Info22_BG", &image, nullptr));
    hs.info_22_panel_anim = panel.add_component<engine::Animator>();
    panel.set_active(false);
}

void build_webview_panel(World& world, Object& popups, Generic_Hotspot& hs) {
    // The panel sits in a frame, so the page surface its WebViewZarn makes
    // has the hotspot as its fifth ancestor (surface, "WebView", the panel,
    // the frame, "Popups"), where the gaze looks for it. The frame is the
    // pop-up's web panel as it stands: its offset places it, and once the
    // page is made it takes the page's size as shown (Fit_Web_Panel), with
    // the pop-up's top bar on its top edge (see make_hotspot_template).
    Object& frame_holder = child(world, popups, "Webview_Frame", 560, 400);
    Object& panel = child(world, frame_holder, "Webview_Panel", 560, 400);
    hs.webview_panel_rect = *frame_holder.get_component<RectTransform>();
    hs.webview = panel.weak();
    // The page's own title, bar title and bar icon are filled and coloured
    // with the rest of the hotspot, but they are kept out of sight: the
    // pop-up's top bar stands on the page and shows the icon and the title,
    // once, beside its close.
    Object& labels = child(world, panel, "Webview_Labels", 560, 400);
    labels.set_active(false);
    hs.webview_top_bar_title = text_on(world, labels, "Webview_Bar_Title", 460, 40, {0, 225, -1}, 24);
    Object& icon = child(world, labels, "Webview_Bar_Icon", 40, 40, {-255, 225, -1});
    hs.webview_top_bar_icon = icon.add_component<engine::RawImage>();
    hs.webview_expanded_title_txt = text_on(world, labels, "Webview_Title", 460, 40, {0, -225, -1}, 24);
    auto& frame = panel.add_component<engine::Image>();
    // A film over the page, which sits just behind it: the page under it
    // takes the pointer. It starts clear, so the page shows in its own
    // colours: nothing fades a pop-up in, and a fade would only raise it to
    // a faint 0.2 (an Image starts opaque white, which hid the page).
    frame.color = engine::Color{1.0f, 1.0f, 1.0f, 0.0f};
    frame.raycast_target = false;
    hs.fade_elements.push_back(fade("window_frame_alpha", &frame, nullptr));
    hs.webview_panel_anim = panel.add_component<engine::Animator>();
    panel.set_active(false);
}

void build_gallery_panel(World& world, Object& popups, Generic_Hotspot& hs) {
    Object& panel = child(world, popups, "Gallery_Panel", 500, 315);
    hs.image_gallery_bg = *panel.get_component<RectTransform>();
    auto& bg = panel.add_component<engine::Image>();
    // The captions hang from the background's top edge, under the picture;
    // the gallery puts them there at the picture's width once it knows the
    // picture's size and their heights (Resize_Gallery_UI).
    hs.galleru_title_txt = text_on(world, panel, "Gallery_Title", 480, 40, {0, 0, -1}, 24);
    anchor(hs.galleru_title_txt->object(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -330.0f});
    hs.gallery_desc_txt = text_on(world, panel, "Gallery_Description", 480, 60, {0, 0, -1}, 18);
    anchor(hs.gallery_desc_txt->object(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -375.0f});
    hs.fade_elements.push_back(fade("GalleryBG", &bg, nullptr));
    hs.gallery_panel_anim = panel.add_component<engine::Animator>();

    // The gallery lives on the hotspot's root, which stays active while the
    // panel is hidden, so its delayed steps run.
    auto& gallery = hs.object().add_component<ImageGalleryControls>();
    hs.image_gallery_controls = gallery;
    gallery.generic_hotspot = hs;
    gallery.gallery_panel = panel.weak();
    gallery.image_gallery_bg = bg;
    Object& area = child(world, panel, "Gallery_Image", 500, 315, {0, 0, -1});
    auto& picture = area.add_component<engine::RawImage>();
    gallery.canvas_image = picture;
    auto& player = area.add_component<ZarnGif>();
    player.mRawImage = picture;
    gallery.image_gif = player;
    // The arrows stand just outside the background's side edges, level with
    // the picture (the gallery moves them with it).
    auto arrow = [&](const char* name, float x, void (ImageGalleryControls::*pressed)(),
                     void (ImageGalleryControls::*enter)(), void (ImageGalleryControls::*leave)()) {
        Object& made = child(world, panel, name, 40, 60, {x, 0, -2});
        const float side = x < 0.0f ? 0.0f : 1.0f;
        anchor(made, {side, 0.5f}, {side, 0.5f}, {0.5f, 0.5f}, {x < 0.0f ? -20.0f : 20.0f, 0.0f});
        auto& image = made.add_component<engine::Image>();
        made.add_component<engine::BoxCollider>().size = {40, 60, 5};
        auto& trigger = made.add_component<engine::EventTrigger>();
        trigger.add(engine::PointerEvent::Click, Callback_Delegate(gallery, pressed));
        // The hover handlers arm the reticle: the gaze's, not a mouse's, whose
        // click already paged.
        trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate(gallery, enter));
        trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate(gallery, leave));
        made.set_active(false);
        return engine::Weak<engine::Image>(image);
    };
    gallery.gallery_left_arrow_bg = arrow("Gallery_Left_Arrow", -285, &ImageGalleryControls::Left_Arrow,
                                          &ImageGalleryControls::Hover_Left_Arrow,
                                          &ImageGalleryControls::Hover_Left_Arrow_Off);
    gallery.gallery_right_arrow_bg = arrow("Gallery_Right_Arrow", 285, &ImageGalleryControls::Right_Arrow,
                                           &ImageGalleryControls::Hover_Right_Arrow,
                                           &ImageGalleryControls::Hover_Right_Arrow_Off);
    engine::Text& loading = text_on(world, panel, "Gallery_Loading", 200, 40, {0, 0, -2}, 24);
    loading.text = "Loading...";
    loading.alignment = engine::TextAnchor::MiddleCenter;
    loading.object().set_active(false);
    gallery.loading_gif_label = loading.object().weak();
    // The thumbnail rows stand in a band of the background's colour that
    // hangs from its bottom edge, so the pop-up reads as one panel with its
    // thumbnails in it. The rows are laid out from the holder's own place
    // upwards (the last row lowest), so the holder sits in an area of its own
    // on the band's bottom row; the gallery sizes the band to its rows.
    Object& band = child(world, panel, "Gallery_Thumbs_Band", 500, 90, {0, 0, -1});
    anchor(band, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, 0.0f});
    gallery.thumbs_band = band.add_component<engine::Image>();
    band.set_active(false);  // shown with rows to hold
    Object& thumbs_area = child(world, band, "Gallery_Thumbs_Area", 420, 80, {0, 0, -1});
    anchor(thumbs_area, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 45.0f});
    gallery.thumbs_base = *thumbs_area.get_component<RectTransform>();
    Object& holder = child(world, thumbs_area, "Gallery_Thumbs", 420, 80);
    gallery.radial_thumbs_holder = *holder.get_component<RectTransform>();
    gallery.radial_thimbs_holder = holder.weak();
    gallery.thumb_width_with_offset = 80.0f;
    gallery.radial_thumb = [](World& w) -> Object& {
        Object& thumb = w.create_object("Gallery_Thumb");
        // Placed from the row's left edge.
        RectTransform& cell = rect(thumb, 75, 75);
        cell.anchor_min = {0.0f, 0.5f};
        cell.anchor_max = {0.0f, 0.5f};
        cell.pivot = {0.0f, 0.5f};
        auto& circle = thumb.add_component<engine::Image>();
        circle.sprite = disc_sprite(64);
        circle.color = {0.85f, 0.85f, 0.85f, 1.0f};
        thumb.add_component<engine::BoxCollider>().size = {75, 75, 5};
        auto& component = thumb.add_component<ImgRadialThumb>();
        component.circle_icon = circle;
        component.default_color = circle.color;
        auto& trigger = thumb.add_component<engine::EventTrigger>();
        trigger.add(engine::PointerEvent::Click, Callback_Delegate(component, &ImgRadialThumb::Jump_To_Image));
        // The gaze arms the reticle; the mouse only lights the thumbnail, so
        // resting on it does not jump there a fill later.
        trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate(component, &ImgRadialThumb::On_Hover));
        trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate(component, &ImgRadialThumb::Off_Hovering));
        trigger.add(engine::PointerEvent::Enter, Callback_Delegate::bound_to(component, [&component] {
                        if (engine::Image* icon = component.circle_icon.get()) icon->color = component.hover_color;
                    }));
        trigger.add(engine::PointerEvent::Exit, Callback_Delegate::bound_to(component, [&component] {
                        if (engine::Image* icon = component.circle_icon.get(); icon && !component.selected)
                            icon->color = component.default_color;
                    }));
        return thumb;
    };
    gallery.container_template = [](World& w) -> Object& {
        Object& row = w.create_object("Gallery_Row");
        rect(row, 400, 80);
        return row;
    };
    panel.set_active(false);
}

engine::BoxCollider& collider_on(Object& object, float w, float h) {
    auto& collider = object.add_component<engine::BoxCollider>();
    collider.size = {w, h, 5.0f};
    return collider;
}

// The panel's glyphs, drawn for each panel (4 KiB apiece): a play triangle
// and two pause bars, white on clear, 32 x 32.
std::shared_ptr<engine::Sprite> glyph(const char* name, bool pause) {
    constexpr int kSize = 32;
    auto texture = std::make_shared<engine::Texture>();
    texture->width = kSize;
    texture->height = kSize;
    texture->format = engine::TextureFormat::Rgba8;
    texture->pixels.assign(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int dy = y < kSize / 2 ? kSize / 2 - y : y - kSize / 2 + 1;  // rows from the middle
            const bool on = pause ? (y >= 6 && y < 26 && ((x >= 8 && x < 13) || (x >= 19 && x < 24)))
                                  : (x >= 8 && x < 26 && dy <= 10 && (x - 8) * 10 <= (10 - dy) * 18 + 5);
            if (!on) continue;
            unsigned char* px = &texture->pixels[(static_cast<std::size_t>(y) * kSize + x) * 4];
            px[0] = px[1] = px[2] = px[3] = 255;
        }
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = name;
    sprite->texture = std::move(texture);
    sprite->rect = {0.0f, 0.0f, static_cast<float>(kSize), static_cast<float>(kSize)};
    return sprite;
}

// A slider part stretched over its parent's height from the left edge; the
// slider moves its right anchor (the fill, `width` 0) or both anchors (the
// handle, `width` wide) with the value.
Object& bar_part(World& world, Object& parent, const char* name, float width, engine::Color color) {
    Object& made = world.create_object(name, &parent);
    auto& r = made.add_component<RectTransform>();
    r.anchor_min = {0.0f, 0.0f};
    r.anchor_max = {0.0f, 1.0f};
    r.pivot = {width > 0.0f ? 0.5f : 0.0f, 0.5f};
    r.size_delta = {width, 0.0f};
    made.add_component<engine::Image>().color = color;
    return made;
}

// A video control's input paths. A mouse or touch release over it and the
// controller's "OculusAction" (its tag makes the controller ray send that)
// send `click` to the hotspot root, where VideoControls takes it; the gaze
// pointer's enter and exit run `gaze_enter` and `gaze_exit`, which arm and
// clear the reticle. The mouse's hover arms nothing: a click swaps play and
// pause under the pointer, and a fill begun by the hover would run the
// swapped-in control's action a second later.
void video_control(Object& object, Object& root, VideoControls& controls, const char* click, bool controller,
                   void (VideoControls::*gaze_enter)()) {
    auto& relay = object.add_component<ZarnActionEvent>();
    relay.targeted_object = root.weak();
    relay.function_name = click;
    if (controller) object.set_tag("Oculus_Controller");
    if (!gaze_enter) return;
    auto& trigger = object.add_component<engine::EventTrigger>();
    trigger.add(engine::PointerEvent::GazeEnter, Callback_Delegate(controls, gaze_enter));
    trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate(controls, &VideoControls::Hover_OFF));
}

// The panel and its controls. The timeline slider sits four levels below the
// hotspot root, which carries the VideoControls the controller's seek finds.
void build_video_panel(World& world, Object& root, Object& popups, Generic_Hotspot& hs) {
    // From the top edge down: the title, its description hanging under it,
    // then the picture, and the control bar along the bottom edge. The
    // texts span the panel but for 10 at each side, the bar's parts keep to
    // its ends at any width, and the picture stands on the bar, so the
    // panel can grow with its texts (Resize_Title_And_Description) and
    // everything stays on it.
    Object& panel = child(world, popups, "Video_Panel", 560, 315);
    hs.video_plane_bg = *panel.get_component<RectTransform>();
    auto& bg = panel.add_component<engine::Image>();
    Object& texts = child(world, panel, "Video_Texts", 540, 0, {0, 0, -1});
    anchor(texts, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, -20.0f});
    texts.get_component<RectTransform>()->size_delta = {-20.0f, 0.0f};
    hs.video_title_txt = text_on(world, texts, "Video_Title", 540, 40, {0, 0, 0}, 24);
    anchor(hs.video_title_txt->object(), {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, 15.0f});
    hs.video_title_txt->object().get_component<RectTransform>()->size_delta = {0.0f, 40.0f};
    hs.video_desc_txt = text_on(world, hs.video_title_txt->object(), "Video_Description", 540, 60, {0, 0, 0}, 18);
    anchor(hs.video_desc_txt->object(), {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}, {0.0f, -3.0f});
    hs.video_desc_txt->object().get_component<RectTransform>()->size_delta = {0.0f, 60.0f};
    hs.fade_elements.push_back(fade("VideoBG", &bg, nullptr));
    hs.video_panel_anim = panel.add_component<engine::Animator>();

    auto& controls = root.add_component<VideoControls>();
    controls.generic_hotspot = hs;
    controls.video_plane_bg = hs.video_plane_bg;
    controls.video_canvas = hs.video_plane_bg;
    controls.title_rect = *hs.video_title_txt->object().get_component<RectTransform>();
    controls.description_rect = *hs.video_desc_txt->object().get_component<RectTransform>();

    Object& picture = child(world, panel, "Video_Image", 540, 275, {0, 0, -1});
    anchor(picture, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 40.0f});
    controls.video_raw_image = picture.add_component<engine::RawImage>();
    hs.video_raw_image = controls.video_raw_image;
    controls.bg_pause_button_col = collider_on(picture, 540, 275);
    // Clicking the picture pauses; looking at it arms nothing.
    video_control(picture, root, controls, "Pause_Video", true, nullptr);
    Object& cover = child(world, panel, "Black_Cover", 540, 275, {0, 0, -2});
    anchor(cover, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 40.0f});
    cover.add_component<engine::Image>().color = engine::Color::black();
    controls.black_cover = cover.weak();
    Object& big = child(world, panel, "Main_Play_Button", 80, 80, {0, 0, -3});
    anchor(big, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 40.0f + 275.0f / 2.0f});
    big.add_component<engine::Image>().sprite = glyph("video_play", false);
    controls.main_play_btn = big.weak();
    controls.main_play_btn_col = collider_on(big, 80, 80);
    video_control(big, root, controls, "Play_Video", true, &VideoControls::Hover_Play);
    big.set_active(false);

    Object& bar = child(world, panel, "Video_Controls", 540, 30, {0, 0, -2});
    anchor(bar, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 20.0f});
    controls.video_controls = bar.weak();
    auto from_left = [](Object& part, float x) { anchor(part, {0.0f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.5f}, {x, 0.0f}); };
    Object& play = child(world, bar, "Play_Button", 30, 30, {0, 0, -1});
    from_left(play, 15.0f);
    play.add_component<engine::Image>().sprite = glyph("video_play", false);
    collider_on(play, 30, 30);
    video_control(play, root, controls, "Play_Video", true, &VideoControls::Hover_Play);
    controls.play_btn = play.weak();
    Object& pause = child(world, bar, "Pause_Button", 30, 30, {0, 0, -1});
    from_left(pause, 15.0f);
    pause.add_component<engine::Image>().sprite = glyph("video_pause", true);
    collider_on(pause, 30, 30);
    video_control(pause, root, controls, "Pause_Video", true, &VideoControls::Hover_Pause);
    controls.pause_btn = pause.weak();
    pause.set_active(false);
    controls.time_elapsed_label = text_on(world, bar, "Time_Elapsed", 60, 30, {0, 0, -1}, 16);
    from_left(controls.time_elapsed_label->object(), 65.0f);
    controls.total_time_label = text_on(world, bar, "Total_Time", 60, 30, {0, 0, -1}, 16);
    anchor(controls.total_time_label->object(), {1.0f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.5f}, {-35.0f, 0.0f});
    // Between the elapsed time (to 100 from the left) and the total (from 70
    // before the right end).
    Object& timeline = child(world, bar, "TimelineSlider", 340, 20, {0, 0, -1});
    anchor(timeline, {0.0f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.5f}, {15.0f, 0.0f});
    timeline.get_component<RectTransform>()->size_delta = {-170.0f, 20.0f};
    auto& slider = timeline.add_component<engine::Slider>();
    collider_on(timeline, 340, 20);
    // Untagged: the controller ray seeks on "TimelineSlider" by its own call.
    video_control(timeline, root, controls, "Change_Video_Time", false, &VideoControls::On_Hover_Change_Time);
    controls.timeline_slider = slider;
    controls.time_slider = slider;
    Object& area = child(world, timeline, "Handle_Slide_Area", 340, 20);
    anchor(area, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f});
    area.get_component<RectTransform>()->size_delta = {0.0f, 0.0f};
    controls.handle_slide_area_rect = *area.get_component<RectTransform>();
    // The track, the played part and the handle, drawn in the slide area
    // (the marker below has no picture).
    Object& track = child(world, area, "Track", 340, 6);
    anchor(track, {0.0f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f});
    track.get_component<RectTransform>()->size_delta = {0.0f, 6.0f};
    track.add_component<engine::Image>().color = engine::Color::from_bytes(0x80, 0x80, 0x80);
    slider.fill_rect = bar_part(world, track, "Fill", 0.0f, engine::Color::from_bytes(0xE0, 0x30, 0x30)).weak();
    slider.handle_rect = bar_part(world, area, "Handle", 8.0f, engine::Color::white()).weak();
    Object& marker = world.create_object("X_Ref", &area);
    auto& marker_rect = marker.add_component<RectTransform>();
    marker_rect.anchor_min = {0.0f, 0.5f};
    marker_rect.anchor_max = {0.0f, 0.5f};
    marker_rect.set_size({1.0f, 1.0f});
    controls.x_ref_rect = marker_rect;
    controls.x_ref_anchor = marker.weak();
    panel.set_active(false);
}

// A white mark on a clear square, tinted by its widget: a tick, or a cross.
engine::TextureHandle mark_texture(const char* name, bool tick) {
    constexpr int kSize = 64;
    auto texture = std::make_shared<engine::Texture>();
    texture->name = name;
    texture->width = kSize;
    texture->height = kSize;
    texture->pixels.assign(static_cast<size_t>(kSize) * kSize * 4, 0);
    auto near_segment = [](float px, float py, float ax, float ay, float bx, float by) {
        const float dx = bx - ax, dy = by - ay;
        float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float ex = ax + t * dx - px, ey = ay + t * dy - py;
        return ex * ex + ey * ey <= 5.0f * 5.0f;
    };
    // Rows run bottom-up: y grows upwards here.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float px = static_cast<float>(x), py = static_cast<float>(y);
            const bool on = tick ? near_segment(px, py, 10, 34, 26, 16) || near_segment(px, py, 26, 16, 54, 50)
                                 : near_segment(px, py, 12, 12, 52, 52) || near_segment(px, py, 12, 52, 52, 12);
            if (!on) continue;
            const size_t at = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
            texture->pixels[at] = texture->pixels[at + 1] = texture->pixels[at + 2] = texture->pixels[at + 3] = 255;
        }
    return texture;
}

// Anchored and pivoted at the parent's top centre: placed by its top edge.
void hang_from_top(RectTransform& r, float pivot_x = 0.5f) {
    r.anchor_min = {pivot_x, 1.0f};
    r.anchor_max = {pivot_x, 1.0f};
    r.pivot = {pivot_x, 1.0f};
}

// One answer row: the row holder, its toggle part (the AnswerToggle and
// AnswerThumb, the row's collider), the check circle and mark, the label and
// the picture with its GIF player and loading marker. 200 wide; the label is
// one line of 20.7 for a short answer, the picture 160 x 100 below it.
Object& build_answer_row(World& world) {
    Object& row = world.create_object("Answer_Row");
    rect(row, 0, 0);
    Object& part = child(world, row, "Answer_Toggle", 200, 40);
    RectTransform& my_rect = *part.get_component<RectTransform>();
    my_rect.pivot = {0.5f, 1.0f};
    auto& toggle = part.add_component<engine::Toggle>();
    auto& collider = part.add_component<engine::BoxCollider>();
    collider.size = {200.0f, 40.0f, 5.0f};
    collider.center = {0.0f, -20.0f, 0.0f};
    auto& answer = part.add_component<AnswerToggle>();
    // A mouse or touch release over the row, or the controller's click, selects it.
    part.set_tag("Oculus_Controller");
    auto& pressed = part.add_component<ZarnActionEvent>();
    pressed.targeted_object = part.weak();
    pressed.function_name = "Change_State";
    auto& thumb = part.add_component<AnswerThumb>();
    answer.my_rect = my_rect;
    answer.my_toggle = toggle;
    answer.answer_thumb = thumb;
    thumb.answer_toggle = answer;

    Object& circle = child(world, part, "Check_Circle", 24, 24, {0, -2, -1});
    hang_from_top(*circle.get_component<RectTransform>(), 0.0f);
    answer.check_circle_img = circle.add_component<engine::Image>();
    Object& mark = child(world, circle, "Check_Mark", 14, 14, {0, 0, -1});
    answer.check_mark_img = mark.add_component<engine::Image>();
    toggle.graphic = mark.weak();

    engine::Text& label = text_on(world, part, "Answer_Label", 170, 30, {30, 0, -1}, 18);
    hang_from_top(*label.object().get_component<RectTransform>(), 0.0f);
    thumb.answer_text = label;

    Object& picture = child(world, part, "Answer_Picture", 160, 100, {30, -30, -1});
    hang_from_top(*picture.get_component<RectTransform>(), 0.0f);
    auto& raw = picture.add_component<engine::RawImage>();
    answer.image = raw;
    thumb.image = raw;
    auto& player = picture.add_component<ZarnGif>();
    player.mRawImage = raw;
    thumb.gif = player;
    thumb.gif_img = picture.weak();
    engine::Text& loading = text_on(world, picture, "Loading_Label", 160, 30, {0, 0, -1}, 16);
    loading.text = "Loading...";
    loading.alignment = engine::TextAnchor::MiddleCenter;
    loading.color = {0.2f, 0.2f, 0.2f, 1.0f};
    loading.object().set_active(false);
    thumb.loading_label = loading.object().weak();
    return row;
}

// The question pop-up: its background (sized by the controls from the
// texts and rows, hanging from its top edge, where the top bar stands), the
// title, description and rows, the check button and the result pop-up.
void build_question_panel(World& world, Object& root, Object& popups, Generic_Hotspot& hs) {
    Object& panel = child(world, popups, "Question_Panel", 600, 400);
    hs.question_popup_panel = *panel.get_component<RectTransform>();
    Object& answers_bg = child(world, panel, "Answers_BG", 600, 300, {0, 200, 0});
    RectTransform& bg_rect = *answers_bg.get_component<RectTransform>();
    bg_rect.pivot = {0.5f, 1.0f};
    hs.question_panel_bg = bg_rect;
    auto& bg = answers_bg.add_component<engine::Image>();
    hs.fade_elements.push_back(fade("QuestionPopupBG", &bg, nullptr));

    auto& controls = root.add_component<QuestionHotspotControls>();
    hs.question_hotspot_controls = controls;
    controls.generic_hotspot = hs;
    controls.image_rect = bg_rect;
    controls.bg = bg;

    // The texts and rows hang from a line 10 below the top edge.
    Object& content = child(world, answers_bg, "Question_Content", 0, 0, {0, -10, -1});
    hang_from_top(*content.get_component<RectTransform>());
    hs.qustion_title_txt = text_on(world, content, "Question_Title", 560, 40, {0, 0, -1}, 24);
    hang_from_top(*hs.qustion_title_txt->object().get_component<RectTransform>());
    hs.qustion_title_txt->alignment = engine::TextAnchor::UpperCenter;
    hs.question_desc_txt = text_on(world, content, "Question_Description", 560, 60, {0, 0, -1}, 18);
    hang_from_top(*hs.question_desc_txt->object().get_component<RectTransform>());
    hs.question_desc_txt->alignment = engine::TextAnchor::UpperCenter;
    Object& answers = child(world, content, "Answers", 0, 0, {0, 0, -1});
    hang_from_top(*answers.get_component<RectTransform>());
    controls.answers_parent = *answers.get_component<RectTransform>();
    controls.answer_toggle_template = &build_answer_row;

    Object& check = child(world, answers_bg, "Check_Button", 160, 50, {0, 30, -1});
    RectTransform& check_rect = *check.get_component<RectTransform>();
    check_rect.anchor_min = {0.5f, 0.0f};
    check_rect.anchor_max = {0.5f, 0.0f};
    check_rect.pivot = {0.5f, 0.0f};
    check.add_component<engine::Image>().color = {0.16f, 0.55f, 0.95f, 1.0f};
    collider_on(check, 160, 50).center = {0.0f, 25.0f, 0.0f};
    // A mouse or touch release over it, or the controller's click, checks.
    check.set_tag("Oculus_Controller");
    auto& check_pressed = check.add_component<ZarnActionEvent>();
    check_pressed.targeted_object = root.weak();
    check_pressed.function_name = "Answer_Check_Button_Call";
    auto& check_trigger = check.add_component<engine::EventTrigger>();
    // Only the gaze pointer arms the reticle: a mouse resting on the button
    // would otherwise check again one fill later.
    check_trigger.add(engine::PointerEvent::GazeEnter,
                      Callback_Delegate(controls, &QuestionHotspotControls::On_Hovering_Answer_Action));
    check_trigger.add(engine::PointerEvent::GazeExit,
                      Callback_Delegate(controls, &QuestionHotspotControls::Off_Hovering_Answer_Action));
    engine::Text& check_label = text_on(world, check, "Check_Label", 160, 50, {0, 0, -1}, 22);
    check_label.text = "Check";
    check_label.alignment = engine::TextAnchor::MiddleCenter;

    // The result pop-up, in front of the rows.
    Object& result = child(world, answers_bg, "Answer_Popup", 380, 230, {0, 0, -4});
    RectTransform& result_rect = *result.get_component<RectTransform>();
    result_rect.anchor_min = {0.5f, 0.5f};
    result_rect.anchor_max = {0.5f, 0.5f};
    result.add_component<engine::Image>().color = {0.12f, 0.12f, 0.14f, 0.97f};
    controls.answer_popup = result.weak();
    engine::Text& header = text_on(world, result, "Result_Header", 360, 34, {0, 90, -1}, 24);
    header.text = "Result";
    header.alignment = engine::TextAnchor::MiddleCenter;
    controls.title_header = header.object().weak();
    Object& icon = child(world, result, "Result_Icon", 64, 64, {0, 40, -1});
    controls.answer_image = icon.add_component<engine::RawImage>();
    controls.correct_answer_icon = mark_texture("correct_answer_icon", true);
    controls.incorrect_answer_icon = mark_texture("incorrect_answer_icon", false);
    engine::Text& grade = text_on(world, result, "Result_Text", 340, 60, {0, -25, -1}, 20);
    grade.alignment = engine::TextAnchor::MiddleCenter;
    controls.answer_grade_label = grade;
    Object& close = child(world, result, "Close_Result", 140, 44, {0, -85, -1});
    close.add_component<engine::Image>().color = {0.16f, 0.55f, 0.95f, 1.0f};
    collider_on(close, 140, 44);
    auto& closer = close.add_component<CloseAnswerPopup>();
    close.set_tag("Oculus_Controller");
    auto& close_pressed = close.add_component<ZarnActionEvent>();
    close_pressed.targeted_object = close.weak();
    close_pressed.function_name = "Close";
    closer.answer_popup = result.weak();
    closer.qhc = controls;
    controls.close_answer_popup = closer;
    engine::Text& close_label = text_on(world, close, "Close_Label", 140, 44, {0, 0, -1}, 20);
    close_label.text = "Close";
    close_label.alignment = engine::TextAnchor::MiddleCenter;
    result.set_active(false);

    hs.question_panel_anim = panel.add_component<engine::Animator>();
    panel.set_active(false);
}

void build_message_panels(World& world, Object& popups, Generic_Hotspot& hs) {
    auto hidden = [&](const char* name) {
        Object& made = child(world, popups, name, 400, 200);
        made.set_active(false);
        return made.weak();
    };
    hs.required_panel = hidden("Required_Panel");
    {
        // Why the door stays shut, and its close control.
        Object& panel = *hs.required_panel.get();
        panel.add_component<engine::Image>().color = {0.12f, 0.12f, 0.14f, 0.97f};
        engine::Text& said = text_on(world, panel, "Required_Label", 360, 90, {0, 30, -1}, 22);
        said.text = "Open the hotspots this scene asks for first.";
        said.alignment = engine::TextAnchor::MiddleCenter;
        Object& close = child(world, panel, "Required_Close", 140, 44, {0, -55, -1});
        close.add_component<engine::Image>().color = {0.16f, 0.55f, 0.95f, 1.0f};
        collider_on(close, 140, 44);
        Hotspot_Func_And_Interaction& hfai = *hs.hotspot_func_and_interaction;
        auto& trigger = close.add_component<engine::EventTrigger>();
        trigger.add(engine::PointerEvent::Click,
                    Callback_Delegate(hfai, &Hotspot_Func_And_Interaction::Close_Requierements_Popup));
        trigger.add(engine::PointerEvent::GazeEnter,
                    Callback_Delegate(hfai, &Hotspot_Func_And_Interaction::On_Hovering_Close_Requierement_Popup));
        trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate::bound_to(hfai, [] { gaze::leave(); }));
        engine::Text& close_label = text_on(world, close, "Required_Close_Label", 140, 44, {0, 0, -1}, 20);
        close_label.text = "Close";
        close_label.alignment = engine::TextAnchor::MiddleCenter;
    }
    hs.url_popup = hidden("URL_Popup");
    hs.already_answered_popup = hidden("Already_Answered_Popup");
    {
        // What it says and its close control, in front of the question.
        Object& popup = *hs.already_answered_popup.get();
        popup.transform().set_local_position({0.0f, 0.0f, -6.0f});
        popup.add_component<engine::Image>().color = {0.12f, 0.12f, 0.14f, 0.97f};
        engine::Text& said = text_on(world, popup, "Already_Answered_Label", 360, 80, {0, 30, -1}, 22);
        said.text = "You have already answered this question.";
        said.alignment = engine::TextAnchor::MiddleCenter;
        Object& close = child(world, popup, "Already_Answered_Close", 140, 44, {0, -55, -1});
        close.add_component<engine::Image>().color = {0.16f, 0.55f, 0.95f, 1.0f};
        collider_on(close, 140, 44);
        Hotspot_Func_And_Interaction& hfai = *hs.hotspot_func_and_interaction;
        auto& trigger = close.add_component<engine::EventTrigger>();
        trigger.add(engine::PointerEvent::Click,
                    Callback_Delegate(hfai, &Hotspot_Func_And_Interaction::Close_Already_Answered_Popup));
        // Only the gaze pointer arms the reticle, as for the check button.
        trigger.add(engine::PointerEvent::GazeEnter,
                    Callback_Delegate(hfai, &Hotspot_Func_And_Interaction::On_Hovering_Close_Already_Answered_Popup));
        trigger.add(engine::PointerEvent::GazeExit, Callback_Delegate::bound_to(hfai, [] { gaze::leave(); }));
        engine::Text& close_label = text_on(world, close, "Already_Answered_Close_Label", 140, 44, {0, 0, -1}, 20);
        close_label.text = "Close";
        close_label.alignment = engine::TextAnchor::MiddleCenter;
    }
    hs.message_popup = hidden("Message_Popup");
    hs.message_popup_label = text_on(world, *hs.message_popup.get(), "Message_Label", 380, 180, {0, 0, -1}, 22);
    hs.message_popup_label->text = "Error Message: ";
}

// The web panel's top bar and the rectangle that marks its place; the bar
// is moved onto the web view once the page's panel exists.
void build_webview_top_bar(World& world, Object& popups, Hotspot_Func_And_Interaction& hfai) {
    Object& bar = child(world, popups, "Webview_Top_Bar", 400, 30);
    hfai.webview_top_bar_transform = *bar.get_component<RectTransform>();
    auto& collider = bar.add_component<engine::BoxCollider>();
    collider.size = {400.0f, 30.0f, 30.0f};
    collider.set_enabled(false);
    hfai.webview_top_bar_collider = collider;
    bar.set_active(false);
    Object& dummy = child(world, popups, "Webview_Top_Bar_Dummy", 400, 30);
    hfai.webview_top_bar_transform_dummy = *dummy.get_component<RectTransform>();
}

}  // namespace

bool validate_template_values(const HotspotTemplateValues& values) {
    const size_t body = values.html_prefix.find("body");
    if (body == std::string::npos || body + 5 > values.html_prefix.size()) {
        base::log_error("hotspot template: html_prefix must hold \"body\" and one character after it");
        return false;
    }
    return true;
}

engine::Template make_hotspot_template(HotspotTemplateValues values) {
    if (!validate_template_values(values)) values.html_prefix = HotspotTemplateValues{}.html_prefix;
    return [values](World& world) -> Object& {
        Object& root = world.create_object("Hotspot");
        auto& hs = root.add_component<Generic_Hotspot>();
        auto& initializer = root.add_component<Hotspot_Initializer>();
        auto& interaction = root.add_component<Hotspot_Func_And_Interaction>();
        hs.hotspot_initializer = initializer;
        hs.hotspot_func_and_interaction = interaction;
        initializer.generic_hotspot = hs;
        initializer.hotspot_func_and_interaction = interaction;
        interaction.generic_hotspot = hs;
        interaction.hotspot_initializer = initializer;
        hs.hotspot_custom_distance_multiplier = values.distance_multiplier;
        hs.default_local_icon_scale_multiplier = values.default_local_icon_scale_multiplier;
        hs.default_close_button_bg_color = values.default_close_button_bg_color;
        hs.html_prefix = values.html_prefix;
        hs.html_sufix = values.html_sufix;
        hs.poly_material = std::make_shared<Hotspot_Material>();
        hs.required = root.add_component<Required>();

        // The hotspot turns its forward axis to the sphere's centre, where the
        // viewer is, but a canvas reads right from behind its forward axis: the
        // half turn about the vertical axis (x and z negated) shows both the
        // body and the pop-ups the right way round to the viewer.
        const engine::Vec3 scale{-values.units_per_pixel, values.units_per_pixel, -values.units_per_pixel};
        Object& body = world.create_object("Body", &root);
        body.transform().set_local_scale(scale);
        build_body(world, body, hs);
        Object& popups = world.create_object("Popups", &root);
        popups.transform().set_local_scale(scale);
        build_top_bar(world, popups, hs);
        build_info_panel(world, popups, hs);
        build_webview_panel(world, popups, hs);
        build_gallery_panel(world, popups, hs);
        build_video_panel(world, root, popups, hs);
        build_question_panel(world, root, popups, hs);
        build_message_panels(world, popups, hs);
        build_webview_top_bar(world, popups, interaction);
        // On the web panel's frame, drawn after the page's panel: an INFO,
        // URL or H5P pop-up shows its bar standing on the page's top edge.
        if (engine::RectTransform* bar = hs.top_bar_transform.get())
            if (engine::RectTransform* frame = hs.webview_panel_rect.get()) {
                bar->object().set_parent(&frame->object(), false);
                bar->set_anchored_position({0.0f, 0.0f});
            }
        return root;
    };
}

}  // namespace hotspots
