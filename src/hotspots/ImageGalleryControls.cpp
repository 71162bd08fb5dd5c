// The gallery: its set-up from the popup text and the additional data, paging,
// thumbnails and gaze. Opening and closing the pop-up are the interaction's.
#include "hotspots/ImageGalleryControls.h"
#include "hotspots/picture_texture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/log.h"
#include "base/text.h"
#include "base/try.h"
#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/Hotspot_Func_And_Interaction.h"
#include "platform/files/checked_path.h"
#include "platform/image/image_codec.h"

namespace gallery {

// The fields are height, width, then one media id per picture, as read_picture_list uses them.
// Brackets go first, so "[315.5,560.0,7]" gives "315", "560" and "7". Only the two sizes are cut
// at their decimal point, so that they can be read as integers; the ids are left as written.
base::Result<std::vector<std::string>> split_popup_text(std::string_view popup_text) {
    std::string bare = base::remove_all(base::remove_all(popup_text, "["), "]");
    std::vector<std::string> fields = base::split(bare, ',');
    if (fields.size() < 2)
        return base::make_error(base::ErrorKind::Malformed, "the gallery popup text has fewer than two fields: " + bare);
    for (int i = 0; i < 2; ++i) {
        const size_t point = fields[i].find('.');
        if (point != std::string::npos) fields[i].resize(point);
    }
    return fields;
}

// Blanks around a field are allowed, as the hotspot's own size reading allows
// them: an author's "[315, 560, 7]" names picture 7 here too.
int media_id_of(std::string_view field) {
    // Text that is not an integer gives 0 instead of an error, so one bad id does not stop the
    // rest of the list.
    auto parsed = base::parse_int32(field, base::Blanks::Allow);
    return parsed.ok() ? parsed.value() : 0;
}

namespace {

// The code point of a numeric entity body ("#47", "#x2F"); absent when it is
// not one, is 0, a surrogate or beyond Unicode.
std::optional<uint32_t> numeric_entity(std::string_view body) {
    if (body.size() < 2 || body[0] != '#') return std::nullopt;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    std::string_view digits = body.substr(hex ? 2 : 1);
    // The cap on digits keeps value inside 32 bits: eight hex digits reach at most 0xFFFFFFFF,
    // eight decimal ones 99999999. The range test after the loop can therefore trust the number.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        // For "#x2F" this runs 0 * 16 + 2 = 2, then 2 * 16 + 15 = 47, the code of "/".
        value = value * (hex ? 16u : 10u) + d;
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
}

}  // namespace

// Decodes in a single pass from left to right. What an entity produced is not looked at again, so
// "&amp;lt;" becomes "&lt;" and not "<". An entity that is unknown or has no ";" is copied as it
// stands.
std::string html_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '&') {
            const size_t end = text.find(';', at + 1);
            // The longest body numeric_entity takes is "#x" and eight digits, which puts the ";"
            // 11 places after the "&", so the limit of 12 cuts off no valid entity. It also keeps
            // a lone "&" from pairing with a ";" far along the text.
            if (end != std::string_view::npos && end - at <= 12) {
                std::string_view body = text.substr(at + 1, end - at - 1);
                std::optional<uint32_t> code;
                if (body == "amp") code = '&';
                else if (body == "lt") code = '<';
                else if (body == "gt") code = '>';
                else if (body == "quot") code = '"';
                else if (body == "apos") code = '\'';
                else if (body == "nbsp") code = 0xA0;
                else code = numeric_entity(body);
                if (code) {
                    base::append_utf8(out, *code);
                    at = end + 1;
                    continue;
                }
            }
        }
        // After a failed match only the "&" itself is copied, so an entity that begins right
        // behind it is still found: "&&amp;" gives "&&".
        out += text[at++];
    }
    return out;
}

// Gives the bare file name under which load_pictures looks in the media folder: "media&#47;7.png"
// decodes to "media/7.png" and yields "7.png". Names that stand for a folder, hold a backslash or
// hold a null character are refused, since the name is later joined to a path.
std::optional<std::string> media_file_name(std::string_view download_url) {
    // Decoded before the split, so an encoded "/" cannot smuggle a path in.
    const std::string decoded = html_decode(download_url);
    std::string name(base::after_last(decoded, '/'));
    if (name.empty() || name == "." || name == ".." || base::contains(name, "\\") ||
        name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

// Looks for the listed spellings anywhere in the name, and case counts: "a.JPG" passes, "a.Jpg"
// does not.
bool is_accepted_picture(std::string_view name) {
    for (std::string_view ext : {"jpeg", "jpg", "png", "JPG", "PNG", "JPEG", "gif", "GIF", "Gif"})
        if (base::contains(name, ext)) return true;
    return false;
}

// Decides the route in load_pictures: a name that matches keeps its path for the GIF player, while
// the others are decoded to a texture at once.
bool is_gif_picture(std::string_view name) {
    return base::contains(name, "gif") || base::contains(name, "GIF") || base::contains(name, "Gif");
}

namespace {

// A member that is absent or is not a string reads as empty, so a caption lacking a title or a
// description is still a valid record.
std::string string_member(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

}  // namespace

// Appends to read and does not clear it. Elements ahead of a malformed one have already been added
// when the error is returned, and read_captions relies on that to show them.
base::Status parse_captions(std::string_view additional_data, std::vector<picture_metadata>& read) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which has to be tested
    // before any other use.
    nlohmann::json main_json = nlohmann::json::parse(additional_data, nullptr, false);
    if (main_json.is_discarded() || !main_json.is_array())
        return base::make_error(base::ErrorKind::Malformed, "the gallery's additional data is not a JSON array");
    for (const nlohmann::json& element : main_json) {
        if (!element.is_object() || !element.contains("picture"))
            return base::make_error(base::ErrorKind::Malformed, "a gallery element has no \"picture\"");
        const nlohmann::json& member = element["picture"];
        nlohmann::json picture = member;
        // "picture" may be an object or a string that itself holds JSON text, such as
        // "{\"image_title\":\"A\"}". The string form needs this second parse; both then go through
        // the same check.
        if (member.is_string()) picture = nlohmann::json::parse(member.get<std::string>(), nullptr, false);
        if (picture.is_discarded() || !picture.is_object())
            return base::make_error(base::ErrorKind::Malformed, "a gallery \"picture\" is not a JSON object");
        read.push_back({string_member(picture, "image_title"), string_member(picture, "image_description"),
                        string_member(picture, "order")});
    }
    return base::Status::success();
}

// Takes 20 units off the holder's width and sees how many steps fit: a width of 320 with a step of
// 60 gives 300 / 60 = 5. The result is at least 1, because Generate_Containers divides by it.
int thumbs_per_row(float holder_width, float step) {
    // Written as a negated comparison so that a NaN step is caught along with zero and negative
    // ones.
    if (!(step > 0.0f) || !std::isfinite(holder_width)) return 1;
    const double quotient = (static_cast<double>(holder_width) - 20.0) / static_cast<double>(step);
    // Halves go to the even neighbour (2.5 gives 2, 3.5 gives 4).
    const double rounded = std::nearbyint(quotient);
    if (!(rounded >= 1.0)) return 1;
    // The cap comes before the cast, since converting a double that does not fit an int is
    // undefined.
    return rounded > 1e6 ? 1000000 : static_cast<int>(rounded);
}

}  // namespace gallery

namespace {

engine::RectTransform* rect_of(engine::Image* image) {
    return image ? image->object().get_component<engine::RectTransform>() : nullptr;
}

void set_active(engine::Image* image, bool active) {
    if (image) image->object().set_active(active);
}

}  // namespace

// ---------------------------------------------------------------- thumbnails

void ImgRadialThumb::register_methods(engine::MethodTable& table) {
    table.add("Jump_To_Image", &ImgRadialThumb::Jump_To_Image);
    table.add("On_Hover", &ImgRadialThumb::On_Hover);
    table.add("Off_Hovering", &ImgRadialThumb::Off_Hovering);
}

// The index is set before the change, because Gallery_Change_Image shows whatever galery_img_index
// points at. Passing false lets a GIF start.
void ImgRadialThumb::Jump_To_Image() {
    ImageGalleryControls* gallery = igc.get();
    if (!gallery) return;
    gallery->galery_img_index = index_in_list;
    gallery->Gallery_Change_Image(false);
    Mark_Thumb_On_Change();
}

// Keeps one thumbnail selected per gallery: this one is marked and the others are put back to
// their own default colour, which also clears a hover colour left on them.
void ImgRadialThumb::Mark_Thumb_On_Change() {
    if (engine::Image* circle = circle_icon.get()) circle->color = selected_color;
    selected = true;
    if (ImageGalleryControls* gallery = igc.get())
        for (const auto& other : gallery->thumbs)
            if (ImgRadialThumb* thumb = other.get(); thumb && thumb != this) {
                if (engine::Image* circle = thumb->circle_icon.get()) circle->color = thumb->default_color;
                thumb->selected = false;
            }
}

void ImgRadialThumb::On_Hover() {
    if (engine::Image* circle = circle_icon.get()) circle->color = hover_color;
    if (Oculus_Check::gaze_mode_on())
        gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &ImgRadialThumb::Jump_To_Image));
}

void ImgRadialThumb::Off_Hovering() {
    // The selected thumbnail is skipped, as the default colour would make it look unselected.
    if (!selected)
        if (engine::Image* circle = circle_icon.get()) circle->color = default_color;
    gaze::leave();
}

// ------------------------------------------------------------------ gallery

void ImageGalleryControls::register_methods(engine::MethodTable& table) {
    // Gallery_Change_Image and Change_Title_And_Description schedule Init_Gif_Delayed and
    // Resize_Gallery_UI by these names, so the strings here and in their invoke and cancel_invoke
    // calls must stay the same.
    table.add("Prepare_Image_Gallery", &ImageGalleryControls::Prepare_Image_Gallery);
    table.add("Right_Arrow", &ImageGalleryControls::Right_Arrow);
    table.add("Left_Arrow", &ImageGalleryControls::Left_Arrow);
    table.add("Off_Right_Arrow", &ImageGalleryControls::Off_Right_Arrow);
    table.add("Off_Left_Arrow", &ImageGalleryControls::Off_Left_Arrow);
    table.add("Hover_Right_Arrow", &ImageGalleryControls::Hover_Right_Arrow);
    table.add("Hover_Left_Arrow", &ImageGalleryControls::Hover_Left_Arrow);
    table.add("Hover_Right_Arrow_Off", &ImageGalleryControls::Hover_Right_Arrow_Off);
    table.add("Hover_Left_Arrow_Off", &ImageGalleryControls::Hover_Left_Arrow_Off);
    table.add("On_Hovering", &ImageGalleryControls::On_Hovering);
    table.add("On_Hovering_ClosePopup", &ImageGalleryControls::On_Hovering_ClosePopup);
    table.add("Enable_Gallery_Mode", &ImageGalleryControls::Enable_Gallery_Mode);
    table.add("Resize_Gallery_UI", &ImageGalleryControls::Resize_Gallery_UI);
    table.add("Init_Gif_Delayed", &ImageGalleryControls::Init_Gif_Delayed);
    // Close_Popup is not offered by name: it forwards that name to the
    // hotspot's object, which may be this one.
}

// Runs captions, picture list and pictures in that order; load_pictures needs the img_name entries
// that read_picture_list adds. The lists it fills are appended to and not emptied, so a second run
// on the same gallery would add the pictures again.
void ImageGalleryControls::Prepare_Image_Gallery() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    const bool image_only = hs->hotspot_type == Hotspot_Type::IMAGE_ONLY;
    // The steps sit in a lambda so that a failure leaves only them. The error is logged, and the
    // colours below are applied whether or not the steps succeeded.
    auto steps = [&]() -> base::Status {
        // A lone image is shown without background or captions, so its additional data is not
        // read.
        if (image_only) {
            if (engine::Image* bg = image_gallery_bg.get()) bg->set_enabled(false);
            if (engine::Text* t = hs->galleru_title_txt.get()) t->set_enabled(false);
            if (engine::Text* d = hs->gallery_desc_txt.get()) d->set_enabled(false);
        } else if (!hs->additional_data.empty()) {
            VIEWER_TRY(read_captions());
        }
        VIEWER_TRY(read_picture_list());
        return load_pictures(hs->story_folder() + "/media/Media/");
    };
    if (base::Status done = steps(); !done.ok())
        base::log_debug("IMAGE GALLERY EXCEPTION " + done.error().describe());
    if (engine::Image* bg = image_gallery_bg.get()) bg->color = hs->bg_rgb_color;
    if (engine::Text* t = hs->galleru_title_txt.get()) t->color = hs->context_text_color;
    if (engine::Text* d = hs->gallery_desc_txt.get()) d->color = hs->context_text_color;
}

// Needs a live generic_hotspot, which Prepare_Image_Gallery has checked. The parse status is held
// back until the captions that could be read are in title_desc and the first is shown.
base::Status ImageGalleryControls::read_captions() {
    base::Status parsed = gallery::parse_captions(generic_hotspot->additional_data, picture_metadata);
    // The captions read before a failure stay.
    title_desc.clear();
    for (const ::picture_metadata& record : picture_metadata)
        title_desc.push_back({record.image_title, record.image_description});
    if (!title_desc.empty()) Change_Title_And_Description(0);
    return parsed;
}

// Turns the popup text into sizes and file names. "[315,560,7]" means height 315, width 560 and
// picture 7. The text is also stored back on the hotspot without its brackets.
base::Status ImageGalleryControls::read_picture_list() {
    Generic_Hotspot& hs = *generic_hotspot;
    std::string bare = base::remove_all(base::remove_all(hs.popup_text, "["), "]");
    hs.popup_text = bare;
    VIEWER_TRY_ASSIGN(imgs_strings, gallery::split_popup_text(bare));
    // Only a lone image takes its size from these fields, with the width second. Other kinds keep
    // the width and height the hotspot already has.
    if (hs.hotspot_type == Hotspot_Type::IMAGE_ONLY) {
        auto w = base::parse_int32(imgs_strings[1], base::Blanks::Allow);
        auto h = base::parse_int32(imgs_strings[0], base::Blanks::Allow);
        if (!w.ok() || !h.ok())
            return base::make_error(base::ErrorKind::Malformed, "the image's size is not two integers: " + bare);
        hs.width = w.value();
        hs.height = h.value();
    }
    // A list set on the gallery itself wins, then the current story's, then the previewing one.
    // With none of them the ids are still collected in media_ids, but no picture name is found.
    std::shared_ptr<mediaList> list = media_list;
    if (!list)
        if (ScenesManager* session = ScenesManager::ins.get())
            list = session->current_story ? session->current_story->_mediaList
                                          : session->current_story_previewing_media_list;
    // Pictures start at the third field, after the two sizes.
    for (size_t f = 2; f < imgs_strings.size(); ++f) {
        media_ids.push_back(imgs_strings[f]);
        const int id = gallery::media_id_of(imgs_strings[f]);
        if (!list) continue;
        for (const auto& record : list->media_List) {
            if (!record || record->id != id) continue;
            // The leading "/" is part of the stored form: load_pictures strips it with substr(1).
            // A record whose name is not accepted adds nothing.
            if (std::optional<std::string> name = gallery::media_file_name(record->downloadURL.value_or("")))
                if (gallery::is_accepted_picture(*name)) img_name.push_back("/" + *name);
            // The first record with the id settles it, even when its name was turned down.
            break;
        }
    }
    if (hs.width > 0 && hs.height > 0) {
        const float w = static_cast<float>(hs.width);
        const float h = static_cast<float>(hs.height);
        if (engine::RawImage* area = canvas_image.get())
            if (auto* rect = area->object().get_component<engine::RectTransform>()) {
                rect->set_size({w, h});
                if (hs.hotspot_type == Hotspot_Type::IMAGE_ONLY) rect->set_anchored_position_3d({0.0f, 14.0f, 0.0f});
            }
        // A first size without caption heights: a picture of 560 by 315 gives 590 by 395.
        // Resize_Gallery_UI sets it again once the captions can be measured.
        if (engine::RectTransform* bg = rect_of(image_gallery_bg.get())) bg->set_size({w + 30.0f, h + 80.0f});
    }
    return base::Status::success();
}

// Loads the pictures in list order and makes a thumbnail for each. The first one that is missing
// or does not decode ends the loading with an error: those before it stay in texture_or_gif, but
// the rows and the first display after the loop are not reached.
base::Status ImageGalleryControls::load_pictures(const std::string& media_folder) {
    std::error_code error;
    // The folder is resolved in the same way as each file, so that the two paths can be compared
    // even when the folder itself is reached through a link.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(media_folder, error);
    for (const std::string& name : img_name) {
        const std::string path = media_folder + name.substr(1);
        // The file must stay inside the media folder, also through links.
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
        if (error || !platform::is_strictly_below(folder.string(), resolved.string()) ||
            !std::filesystem::is_regular_file(resolved, error))
            return base::make_error(base::ErrorKind::NotFound, "the gallery picture is missing: " + path);
        Texture_Or_Gif item;
        if (gallery::is_gif_picture(name)) {
            // A GIF is only noted by its path here. Its empty texture is what later sends
            // Gallery_Change_Image down the GIF branch.
            item.gif_path = path;
        } else {
            auto decoded = platform::decode_image_file(resolved.string(), {platform::ChannelChoice::Rgba});
            // Treated like a missing file, so the captions stay paired with
            // the pictures before it.
            if (!decoded.ok())
                return base::make_error(base::ErrorKind::Malformed,
                                   "the gallery picture does not decode: " + path + ": " + decoded.error().describe());
            item.texture = hotspots::to_engine_texture(decoded.value(), name.substr(1));
        }
        // The item is added first, so that size - 1 is its own index and the thumbnail points at
        // the right picture.
        texture_or_gif.push_back(std::move(item));
        make_thumb(static_cast<int>(texture_or_gif.size()) - 1);
    }
    if (texture_or_gif.size() > 1) set_active(gallery_right_arrow_bg.get(), true);
    // Must follow the loop: the number of rows depends on the final number of thumbnails.
    Generate_Containers();
    // Passing true shows a still first picture but does not start a GIF during set-up.
    Gallery_Change_Image(true);
    // With a single picture there is nothing to choose between, so its thumbnail is hidden.
    if (thumbs.size() == 1)
        if (ImgRadialThumb* only = thumbs[0].get()) only->object().set_active(false);
    return base::Status::success();
}

// Without a thumbnail template the pictures still load and thumbs stays empty, which is why its
// users check their index against its size.
void ImageGalleryControls::make_thumb(int index) {
    if (!radial_thumb) return;
    engine::Object* holder = radial_thimbs_holder.get();
    // This parent is temporary when rows are built, as Generate_Containers moves each thumbnail
    // into its row.
    engine::Object& made = world().instantiate(radial_thumb, holder ? holder : &object());
    made.transform().set_local_position({0.0f, 0.0f, 0.0f});
    ImgRadialThumb* thumb = made.get_component<ImgRadialThumb>();
    if (!thumb) thumb = &made.add_component<ImgRadialThumb>();
    thumb->igc = *this;
    thumb->index_in_list = index;
    engine::RectTransform* rect = made.get_component<engine::RectTransform>();
    if (!rect) rect = &made.add_component<engine::RectTransform>();
    thumb->rect_transform = *rect;
    // thumbs, thumbs_rects and number_of_thumbs grow together, in picture order.
    // Generate_Containers uses one index for both lists, so an entry must not be added to one
    // alone.
    thumbs.emplace_back(*thumb);
    thumbs_rects.emplace_back(*rect);
    ++number_of_thumbs;
}

// Spreads the thumbnails over rows of N. With a holder 140 wide and S = 40, N is (140 - 20) / 40 =
// 3, and 7 thumbnails need (7 + 2) / 3 = 3 rows. Without a holder, a template, thumbnails or a
// positive step it builds nothing.
void ImageGalleryControls::Generate_Containers() {
    engine::RectTransform* holder = radial_thumbs_holder.get();
    const float S = thumb_width_with_offset;
    if (!holder || !container_template || number_of_thumbs == 0 || !(S > 0.0f)) return;
    const int N = gallery::thumbs_per_row(holder->rect_width(), S);
    const int R = (number_of_thumbs + N - 1) / N;
    // Lifts the holder by all rows but one, 80 for three rows of 40. The rows then go down from it
    // at 0, -40 and -80, which brings the last one back to the holder's starting height.
    holder->set_anchored_position_3d({0.0f, S * static_cast<float>(R) - S, 0.0f});
    for (int i = 0; i < R; ++i) {
        engine::Object& made = world().instantiate(container_template, &holder->object());
        engine::RectTransform* container = made.get_component<engine::RectTransform>();
        if (!container) container = &made.add_component<engine::RectTransform>();
        containers.emplace_back(*container);
        container->set_anchored_position_3d({0.0f, -S * static_cast<float>(i), 0.0f});
        made.transform().set_local_rotation(engine::Quat::identity());
        container_y = S * static_cast<float>(i);
        container->set_size({S * static_cast<float>(N), S});
        for (int k = 0; k < N; ++k) {
            const int index = last_ind + k;
            // Reached only when the last row is not full. The row shrinks to the thumbnails it
            // got, so the seventh of 7 sits in a row 40 wide instead of 120, and its x is set to 0
            // again.
            if (index >= number_of_thumbs) {
                container->set_size({S * static_cast<float>(made.child_count()), S});
                engine::Vec3 at = container->anchored_position_3d();
                container->set_anchored_position_3d({0.0f, at.y, at.z});
                break;
            }
            engine::RectTransform* rect = thumbs_rects[static_cast<size_t>(index)].get();
            if (!rect) continue;
            // The move into the row comes before the placing, because the position below is
            // relative to the row.
            rect->object().set_parent(&made, false);
            // The first thumbnail of a row starts at 2.5 and the next ones follow the one before:
            // 2.5, 42.5, 82.5 for S = 40.
            const float x = k == 0 || !previous_thumb ? 2.5f : previous_thumb->anchored_position().x + S;
            rect->set_anchored_position_3d({x, 0.0f, 0.0f});
            rect->object().transform().set_local_rotation(engine::Quat::identity());
            previous_thumb = *rect;
        }
        // last_ind is the index of the row's first thumbnail: 0, 3, 6 for rows of three. It is a
        // field and is not reset here, so the rows are meant to be built once.
        last_ind += N;
    }
}

// With three pictures, index 0 shows only the right arrow, index 1 both and index 2 only the left
// one. With a single picture both are off.
void ImageGalleryControls::show_arrows() {
    const int n = static_cast<int>(texture_or_gif.size());
    const int i = galery_img_index;
    if (i == n - 1) set_active(gallery_right_arrow_bg.get(), false);
    if (i > 0 && n >= 2) set_active(gallery_left_arrow_bg.get(), true);
    if (i == 0) set_active(gallery_left_arrow_bg.get(), false);
    if (n > 1 && i < n - 1) set_active(gallery_right_arrow_bg.get(), true);
}

// Shows the picture at galery_img_index; the arrows and thumbnails set that index first and then
// call this. It also brings the caption, the arrows and the marked thumbnail into line with the
// index. The flag set to true holds back the start of a GIF.
void ImageGalleryControls::Gallery_Change_Image(bool _ignore_gif_loading) {
    const int n = static_cast<int>(texture_or_gif.size());
    // The index outlives the pictures' set-up; it never points outside them.
    if (n > 0) galery_img_index = std::clamp(galery_img_index, 0, n - 1);
    const int i = galery_img_index;
    if (n > 0) {
        const Texture_Or_Gif& picture = texture_or_gif[static_cast<size_t>(i)];
        if (!picture.gif_path.empty()) gif_path = base::replace_all(picture.gif_path, "//", "/");
        if (picture.texture) {
            // A GIF asked for just before must not start over this picture.
            cancel_invoke("Init_Gif_Delayed");
            if (engine::Object* label = loading_gif_label.get()) label->set_active(false);
            if (engine::RawImage* area = canvas_image.get()) area->texture = picture.texture;
            if (ZarnGif* player = image_gif.get()) player->Stop_Gif();
        } else if (!_ignore_gif_loading) {
            if (engine::Object* label = loading_gif_label.get()) label->set_active(true);
            // Paging quickly over several GIFs must leave one start pending, and that one reads
            // gif_path when it runs, so the last GIF chosen is the one that plays. The loading
            // label is already on during the wait.
            cancel_invoke("Init_Gif_Delayed");
            invoke("Init_Gif_Delayed", 0.2f);
        }
        // cnt goes up with each call, so when it starts at 0 a first call without pictures passes
        // in silence; a later one reports the error and closes the pop-up.
        Change_Title_And_Description(i);
    } else if (cnt > 0) {
        base::log_debug("GALLERY IS MISSING SOME IMAGES");
        if (Generic_Hotspot* hs = generic_hotspot.get())
            if (hs->svc().shell.pop_up_error) hs->svc().shell.pop_up_error(*hs, "11");
        Close_Popup();
    }
    ++cnt;
    show_arrows();
    // Checked against thumbs and not against the pictures, since there are no thumbnails when the
    // template is not set.
    if (i >= 0 && i < static_cast<int>(thumbs.size()))
        if (ImgRadialThumb* thumb = thumbs[static_cast<size_t>(i)].get()) thumb->Mark_Thumb_On_Change();
}

void ImageGalleryControls::Init_Gif_Delayed() {
    if (ZarnGif* player = image_gif.get()) {
        if (base::Status bound = player->Register_Gif(gif_path); !bound.ok())
            base::log_warning("gallery GIF did not start: " + bound.error().describe());
        else
            player->Play_Gif();
    }
    // The label goes off on failure too, so it does not stay up over a GIF that did not start.
    if (engine::Object* label = loading_gif_label.get()) label->set_active(false);
}

// At the last picture, or with no pictures (n - 1 is -1), the index stays put. The picture is
// still shown again.
void ImageGalleryControls::Right_Arrow() {
    const int n = static_cast<int>(texture_or_gif.size());
    if (galery_img_index < n - 1) ++galery_img_index;
    Gallery_Change_Image(false);
}

void ImageGalleryControls::Left_Arrow() {
    if (galery_img_index > 0) --galery_img_index;
    Gallery_Change_Image(false);
}

// Takes back a step on the index alone; the picture on display changes only with the next
// Gallery_Change_Image.
void ImageGalleryControls::Off_Right_Arrow() {
    if (galery_img_index > 0) --galery_img_index;
}

void ImageGalleryControls::Off_Left_Arrow() {
    const int n = static_cast<int>(texture_or_gif.size());
    if (galery_img_index < n - 1) ++galery_img_index;
}

void ImageGalleryControls::Hover_Right_Arrow() {
    if (gaze::reticle_exists())
        gaze::place(gaze::Placement::Replace, Callback_Delegate(*this, &ImageGalleryControls::Right_Arrow));
}

void ImageGalleryControls::Hover_Left_Arrow() {
    if (Oculus_Check::gaze_mode_on())
        gaze::place(gaze::Placement::Replace, Callback_Delegate(*this, &ImageGalleryControls::Left_Arrow));
}

// Leaving an arrow follows the ordinary exit rule: arming a step back here
// would move the index without showing anything whenever the gaze rested
// elsewhere, so the picture shown and the index would disagree.
void ImageGalleryControls::Hover_Right_Arrow_Off() {
    if (Oculus_Check::gaze_mode_on()) gaze::leave();
}

void ImageGalleryControls::Hover_Left_Arrow_Off() {
    if (Oculus_Check::gaze_mode_on()) gaze::leave();
}

// Hovering the hotspot in gaze mode offers its opening. The callback is bound to the interaction
// and not to the gallery, so without one neither the title nor the opening is touched.
void ImageGalleryControls::On_Hovering() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    Hotspot_Func_And_Interaction* interaction = hs->hotspot_func_and_interaction.get();
    if (hs->hotspot_style != "1" && interaction) interaction->Grow_Title();
    if (Oculus_Check::gaze_mode_on() && interaction)
        gaze::place(gaze::Placement::SetWhenFree,
                    Callback_Delegate(*interaction, &Hotspot_Func_And_Interaction::Open_Popup));
}

void ImageGalleryControls::On_Hovering_ClosePopup() {
    if (Oculus_Check::gaze_mode_on())
        gaze::place(gaze::Placement::Append, Callback_Delegate(*this, &ImageGalleryControls::Close_Popup));
}

void ImageGalleryControls::Close_Popup() {
    // A close_popup hook takes over the closing completely; the message to the hotspot's object is
    // sent only when no hook is set.
    if (close_popup) {
        close_popup();
        return;
    }
    if (Generic_Hotspot* hs = generic_hotspot.get()) hs->object().send_message("Close_Popup");
}

// While the gallery is up, the icon is hidden and its collider is off, so the icon cannot be hit
// behind the pictures.
void ImageGalleryControls::Enable_Gallery_Mode() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    if (engine::Image* icon = hs->hotspot_icon.get()) icon->set_enabled(false);
    if (engine::BoxCollider* collider = hs->my_collider.get()) collider->set_enabled(false);
}

// An index without a caption leaves the old texts in place, which happens when there are more
// pictures than captions. The layout is scheduled either way.
void ImageGalleryControls::Change_Title_And_Description(int i) {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (hs && i >= 0 && i < static_cast<int>(title_desc.size())) {
        if (engine::Text* t = hs->galleru_title_txt.get()) t->text = title_desc[static_cast<size_t>(i)].title;
        if (engine::Text* d = hs->gallery_desc_txt.get()) d->text = title_desc[static_cast<size_t>(i)].desc;
    }
    // The layout is computed afresh from the current sizes, so several pending calls end in the
    // same result.
    invoke("Resize_Gallery_UI", 0.05f);
}

// Sizes the background around picture and captions. With W = 560, H = 315, a title 20 high and a
// text 40 high, it becomes 590 by 20 + 40 + 315 + 35 = 410.
void ImageGalleryControls::Resize_Gallery_UI() {
    Generic_Hotspot* hs = generic_hotspot.get();
    if (!hs) return;
    const float W = static_cast<float>(hs->width);
    const float H = static_cast<float>(hs->height);
    const bool captioned = hs->hotspot_type != Hotspot_Type::IMAGE_ONLY;
    engine::Text* title = hs->galleru_title_txt.get();
    engine::Text* desc = hs->gallery_desc_txt.get();
    // The captions wrap at the picture's width, under it.
    if (captioned)
        for (engine::Text* caption : {title, desc})
            if (engine::RectTransform* rect =
                    caption ? caption->object().get_component<engine::RectTransform>() : nullptr)
                rect->set_size({W, rect->rect_height()});
    // Without a measuring hook, or for a missing text, the height counts as 0 and the background
    // is sized without it.
    const auto& measure = hs->svc().text_height;
    auto height_of = [&](engine::Text* text) {
        if (!text || !measure) return 0.0f;
        auto* rect = text->object().get_component<engine::RectTransform>();
        return measure(*text, rect ? rect->rect_width() : 0.0f);
    };
    const float T = height_of(title);
    const float D = height_of(desc);
    engine::RectTransform* bg = rect_of(image_gallery_bg.get());
    if (bg) bg->set_size({W + 30.0f, T + D + H + 35.0f});
    if (captioned) lay_out_inside(W, H, T, D);
    if (engine::RectTransform* bar = hs->top_bar_transform.get()) {
        // The bar must be a child of the background before its anchors are set, because they refer
        // to the parent's edges.
        if (bg) bar->object().set_parent(&bg->object(), false);
        bar->transform().set_local_scale({1.0f, 1.0f, 1.0f});
        bar->transform().set_local_rotation(engine::Quat::identity());
        // On the background's top edge, standing on it.
        bar->anchor_min = {0.5f, 1.0f};
        bar->anchor_max = {0.5f, 1.0f};
        bar->pivot = {0.5f, 0.0f};
        bar->set_size({W + 30.0f, 50.0f});
        bar->set_anchored_position_3d({0.0f, 0.0f, 0.0f});
    }
}

// Inside the background (W + 30 by T + D + H + 35), from its top edge: 10,
// the picture, 5, the caption title, 5, its text, and 15 below; the arrows
// level with the picture, outside the side edges; the band of thumbnail
// rows under the bottom edge, when there is more than one thumbnail.
void ImageGalleryControls::lay_out_inside(float W, float H, float T, float D) {
    Generic_Hotspot& hs = *generic_hotspot;
    const float bg_height = T + D + H + 35.0f;
    // Measured from the background's centre. With a height of 410 and H = 315 it is 205 - 10 -
    // 157.5 = 37.5, so the picture's top lies at 195, which is 10 below the edge at 205.
    const float picture_y = bg_height / 2.0f - 10.0f - H / 2.0f;
    if (engine::RawImage* area = canvas_image.get())
        if (auto* rect = area->object().get_component<engine::RectTransform>())
            rect->set_anchored_position({0.0f, picture_y});
    // Places a caption by its distance below the top edge, hence the minus sign. For H = 315 and T
    // = 20 the title hangs at 330 and the text at 355; a text 40 high ends at 395, which leaves 15
    // of the 410.
    auto hang = [](engine::Text* text, float from_top, float height) {
        if (auto* rect = text ? text->object().get_component<engine::RectTransform>() : nullptr) {
            rect->set_size({rect->rect_width(), height});
            rect->set_anchored_position({0.0f, -from_top});
        }
    };
    hang(hs.galleru_title_txt.get(), 10.0f + H + 5.0f, T);
    hang(hs.gallery_desc_txt.get(), 10.0f + H + 5.0f + T + 5.0f, D);
    // Only the height follows the picture; each arrow keeps its own x.
    for (engine::Image* arrow : {gallery_left_arrow_bg.get(), gallery_right_arrow_bg.get()})
        if (engine::RectTransform* rect = rect_of(arrow))
            rect->set_anchored_position({rect->anchored_position().x, picture_y});

    engine::Image* band = thumbs_band.get();
    if (!band) return;
    const bool rows = thumbs.size() > 1 && !containers.empty();
    band->object().set_active(rows);
    if (!rows) return;
    if (const engine::Image* bg = image_gallery_bg.get()) band->color = bg->color;  // one panel with it
    const float S = thumb_width_with_offset;
    float widest = 0.0f;
    for (const auto& handle : containers)
        if (const engine::RectTransform* row = handle.get()) widest = std::max(widest, row->rect_width());
    // The band covers the wider of background and longest row, with 10 to spare at each side of
    // the row. Three rows of 40 make it 130 high.
    if (engine::RectTransform* rect = rect_of(band))
        rect->set_size({std::max(W + 30.0f, widest + 20.0f), S * static_cast<float>(containers.size()) + 10.0f});
    // For S = 40 this is 25: half a row plus half of the 10 that the band is higher than its rows.
    if (engine::RectTransform* base = thumbs_base.get()) base->set_anchored_position({0.0f, 5.0f + S / 2.0f});
}
