// ImageGalleryControls: the pop-up gallery of an image hotspot - one large
// picture at a time, arrows, rows of round thumbnails that jump to a picture,
// and a caption under each picture. An image-only hotspot uses the same
// component without background and captions. Still pictures are decoded when
// the hotspot is built; GIF pictures play through the hotspot's GIF player.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/media/ZarnGif.h"
#include "core/story/story_records.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "engine/world.h"

class Generic_Hotspot;
class ImageGalleryControls;

// One picture record of the gallery's additional data; every member optional.
struct picture_metadata {
    std::string image_title;
    std::string image_description;
    std::string order;  // kept; the display order is the popup text's
};

// A decoded still picture, or the path of a GIF; exactly one is set.
struct Texture_Or_Gif {
    engine::TextureHandle texture;
    std::string gif_path;
};

struct Title_And_Description {
    std::string title;
    std::string desc;
};

// The pure steps of the gallery's set-up, kept apart so they can be checked
// without a scene.
namespace gallery {

// The popup text "[h,w,id,...]" without its brackets, split at ",", with the
// first two fields cut at their first ".". Fewer than two fields fail.
base::Result<std::vector<std::string>> split_popup_text(std::string_view popup_text);
// A media id field: an integer, or 0 when the field is not one.
int media_id_of(std::string_view field);
// &amp; &lt; &gt; &quot; &apos; &#NN; and &#xHH; decoded; anything else kept.
std::string html_decode(std::string_view text);
// The file name of a media address: HTML-decoded first, then its last "/"
// segment. Absent for an empty segment, "." or "..", or one with a "\\".
std::optional<std::string> media_file_name(std::string_view download_url);
// The name holds one of the picture extensions (case as written).
bool is_accepted_picture(std::string_view name);
bool is_gif_picture(std::string_view name);
// The captions of the additional data. Fails when the text is not a JSON
// array; an element without "picture" ends the list there with a failure
// (the captions read before it are returned through `read`).
base::Status parse_captions(std::string_view additional_data, std::vector<picture_metadata>& read);
// Thumbnails per row: (holder_width - 20) / step rounded half to even, never
// below 1, so a narrow holder still gives one column and no division by zero.
int thumbs_per_row(float holder_width, float step);

}  // namespace gallery

class ImgRadialThumb : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<ImgRadialThumb>(); }

    int index_in_list = 0;
    engine::Weak<engine::Image> circle_icon;
    engine::Color default_color = engine::Color::white();
    engine::Color hover_color{0.8f, 0.8f, 0.8f, 1.0f};
    engine::Color selected_color{0.2f, 0.6f, 1.0f, 1.0f};
    engine::Weak<ImageGalleryControls> igc;
    engine::Weak<engine::RectTransform> rect_transform;
    bool selected = false;

    void Jump_To_Image();
    void Mark_Thumb_On_Change();
    void On_Hover();
    void Off_Hovering();
};

class ImageGalleryControls : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<ImageGalleryControls>(); }

    // ---- Set in the scene (the hotspot template) ----
    engine::Weak<Generic_Hotspot> generic_hotspot;
    engine::Weak<engine::Object> gallery_panel;
    engine::Weak<engine::RawImage> canvas_image;
    engine::Weak<engine::Image> image_gallery_bg;
    engine::Weak<engine::Image> gallery_left_arrow_bg, gallery_right_arrow_bg;
    engine::Weak<engine::Object> loading_gif_label;
    engine::Weak<engine::Object> radial_thimbs_holder;  // where new thumbnails are made
    engine::Template radial_thumb;                      // builds one thumbnail (an ImgRadialThumb on its root)
    engine::Weak<engine::RectTransform> radial_thumbs_holder;
    engine::Template container_template;  // builds one row container (a RectTransform on its root)
    engine::Weak<ZarnGif> image_gif;      // the hotspot's GIF player
    // The band under the background that the thumbnail rows stand in, and
    // the point in it the rows are laid out from (radial_thumbs_holder's
    // parent); sized to the rows when the gallery is laid out. Empty: the
    // rows stand where the holder is.
    engine::Weak<engine::Image> thumbs_band;
    engine::Weak<engine::RectTransform> thumbs_base;
    float thumb_width_with_offset = 80.0f;
    // The story's media records; the session's current story's when absent.
    std::shared_ptr<mediaList> media_list;

    // ---- State ----
    std::vector<std::string> imgs_strings;
    int galery_img_index = 0;
    std::vector<std::string> media_ids;
    std::vector<std::string> img_name;
    std::vector<Title_And_Description> title_desc;
    std::vector<Texture_Or_Gif> texture_or_gif;
    std::vector<::picture_metadata> picture_metadata;
    std::vector<engine::Weak<ImgRadialThumb>> thumbs;
    std::vector<engine::Weak<engine::RectTransform>> containers;
    std::vector<engine::Weak<engine::RectTransform>> thumbs_rects;
    engine::Weak<engine::RectTransform> previous_thumb;
    float container_y = 0.0f;
    int number_of_thumbs = 0;
    int last_ind = 0;
    int cnt = 0;
    std::string gif_path;

    // How the pop-up closes: sends "Close_Popup" to the hotspot's object (the
    // interaction component registers it) unless replaced.
    std::function<void()> close_popup;

    // ---- Operations ----
    void Prepare_Image_Gallery();
    void Gallery_Change_Image(bool _ignore_gif_loading);
    void Right_Arrow();
    void Left_Arrow();
    void Off_Right_Arrow();
    void Off_Left_Arrow();
    void Hover_Right_Arrow();
    void Hover_Left_Arrow();
    void Hover_Right_Arrow_Off();
    void Hover_Left_Arrow_Off();
    void On_Hovering();
    void On_Hovering_ClosePopup();
    void Enable_Gallery_Mode();
    void Change_Title_And_Description(int i);
    void Resize_Gallery_UI();
    void Init_Gif_Delayed();
    void Close_Popup();

private:
    void lay_out_inside(float W, float H, float T, float D);
    base::Status read_captions();
    base::Status read_picture_list();
    base::Status load_pictures(const std::string& media_folder);
    void Generate_Containers();
    void make_thumb(int index);
    void show_arrows();
};
