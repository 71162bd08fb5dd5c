// Map panel set-up and layout, pins and the drop-down.
#include "core/player/NavigationMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/log.h"
#include "base/text.h"
#include "core/input/GazeProtocol.h"
#include "core/input/Oculus_Check.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/player/Offline_Player_Manager.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"
#include "platform/files/file_system.h"
#include "platform/image/image_codec.h"

namespace {

// Null unless the session, its export, the export's story and that story's navigation all exist,
// so callers test one pointer instead of four. The result is borrowed from the session's document,
// so use it at once and do not store it.
const navigation* story_navigation() {
    ScenesManager* session = ScenesManager::ins.get();
    if (!session || !session->scene_export || !session->scene_export->_story) return nullptr;
    return session->scene_export->_story->_navigation.get();
}

// Gives the caller its own copy of the vector, whose shared pointers keep the items alive while
// Init walks them. Elements may be null and must be checked one by one; a story without a
// navigation or an item list gives an empty vector.
std::vector<std::shared_ptr<item>> navigation_items() {
    const navigation* nav = story_navigation();
    if (!nav || !nav->_itemsList) return {};
    return nav->_itemsList->items_List;
}

engine::RectTransform* rect_of(engine::Component& component) {
    return component.object().get_component<engine::RectTransform>();
}

// Outside gaze mode a hover does nothing. In gaze mode the action is handed to the gaze protocol
// rather than run here; the Off_Hovering methods are the counterpart.
void place_when_gazing(const Callback_Delegate& action) {
    if (!Oculus_Check::gaze_mode_on()) return;
    gaze::place(gaze::Placement::SetWhenFree, action);
}

// A pin's number texts: decimal with "." as the point, nothing around it
// (no blanks, no "nan"/"inf"); an absent text is not a number.
std::optional<float> pin_float(const story_text& text) {
    if (!text) return std::nullopt;
    auto parsed = base::parse_float(*text);
    if (!parsed.ok() || !std::isfinite(parsed.value())) return std::nullopt;
    return parsed.value();
}

// Absence is reported instead of falling back to 0, because Change_Nodes treats the cases
// differently: a pin without a target scene is dropped, one without a readable colour keeps the
// colour it has.
std::optional<int> pin_int(const story_text& text) {
    if (!text) return std::nullopt;
    auto parsed = base::parse_int32(*text);
    if (!parsed.ok()) return std::nullopt;
    return parsed.value();
}

// The maps of the story being played, decoded once: the player scene is
// loaded again for every scene change and would otherwise decode every map
// image again each time. Only the maps of the session's current document are
// kept: a story opened again, updated or another one brings a new document,
// and the cache starts over; a file whose size changed is decoded again.
// Main thread only.
class MapTextureCache {
public:
    // Null when the file has no size or does not decode. Such failures are not stored, so the next
    // call tries the file again.
    engine::TextureHandle get(const std::shared_ptr<Export>& document, const std::string& path) {
        // Compares documents by identity. Once the old document is freed, lock() gives null, so a
        // new document at the same address is not taken for it, as could happen with a raw
        // pointer.
        if (document_.lock() != document) {
            entries_.clear();
            document_ = document;
        }
        auto size = platform::file_size(path);
        if (!size.ok()) return nullptr;  // missing, or not a regular file
        for (const Entry& e : entries_)
            if (e.path == path && e.size == size.value()) return e.texture;
        engine::TextureHandle texture = load_texture_file(path);
        if (!texture) return nullptr;
        // The outdated entry goes only after the new decode has succeeded, which keeps at most one
        // entry per path. Doing this before the limit check means that replacing a map in a full
        // cache evicts no other map.
        std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
        // Entries are appended and a hit does not move them, so index 0 is the one stored longest
        // ago. With 16 held, a 17th map drops that one; a panel still showing it keeps the texture
        // through its own handle.
        if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
        entries_.push_back({path, size.value(), texture});
        return texture;
    }

private:
    // Limits the number of maps, not their bytes. At four bytes a pixel a 2000 x 1000 map takes
    // 8,000,000 bytes, so sixteen of them take 128,000,000.
    static constexpr std::size_t kMaxEntries = 16;
    struct Entry {
        std::string path;
        std::uint64_t size;
        engine::TextureHandle texture;
    };
    // Weak, so the cache does not keep a closed story's document alive. The textures stay until a
    // lookup arrives with a different document.
    std::weak_ptr<Export> document_;
    std::vector<Entry> entries_;
};

// Made on first use and kept for the whole process, so the textures outlive the panel, which is
// rebuilt with every load of the player scene.
MapTextureCache& map_textures() {
    static MapTextureCache cache;
    return cache;
}

}  // namespace

// ---- Helpers ----

std::string navigation_image_path(const std::string& story_path, const std::string& media_path) {
    // Folders in the address are dropped. With story path "S", "a/b/map.png" becomes
    // "S/media/Media/map.png", and a name without a slash is used whole. An empty address yields
    // the folder itself, which the texture cache answers with null.
    std::size_t slash = media_path.find_last_of('/');
    std::string file = slash == std::string::npos ? media_path : media_path.substr(slash + 1);
    return story_path + "/media/Media/" + file;
}

engine::TextureHandle load_texture_file(const std::string& path) {
    if (!platform::file_exists(path)) return nullptr;
    auto decoded = platform::decode_image_file(path);
    if (!decoded.ok()) {
        base::log_warning("Navigation map img does not decode: " + decoded.error().describe());
        return nullptr;
    }
    const platform::Texture& image = decoded.value();
    auto texture = std::make_shared<engine::Texture>();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name is
    // taken whole.
    texture->name = path.substr(path.find_last_of('/') + 1);
    texture->width = image.width();
    texture->height = image.height();
    // Each side is widened before multiplying, since the product can exceed a 32-bit int: 30000 x
    // 20000 x 4 is 2,400,000,000.
    texture->pixels.resize(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4);
    const int channels = image.channels();
    std::uint8_t* out = texture->pixels.data();
    for (int y = 0; y < image.height(); ++y) {
        // Source rows are fetched one by one, so they need not be contiguous in memory. The output
        // is packed, so out simply runs on from one row to the next, and the row order is kept.
        const std::uint8_t* row = image.row(y);
        for (int x = 0; x < image.width(); ++x, out += 4) {
            const std::uint8_t* in = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // An image without an alpha channel becomes fully opaque. Reading in[0] to in[2]
            // requires at least three channels per pixel.
            out[3] = channels == 4 ? in[3] : 255;
        }
    }
    return texture;
}

engine::Color NavigationMap::pin_color(int code, engine::Color otherwise) {
    switch (code) {
        case 1:
            return {1.0f, 0.92156863f, 0.015686275f, 1.0f};  // yellow
        case 2:
            return {1.0f, 0.0f, 0.0f, 1.0f};  // red
        case 3:
            return {0.0f, 0.0f, 1.0f, 1.0f};  // blue
        case 4:
            return {1.0f, 0.0f, 1.0f, 1.0f};  // magenta
        case 5:
            return {0.0f, 1.0f, 0.0f, 1.0f};  // green
        default:
            return otherwise;
    }
}

// ---- NavMapNode ----

void NavMapNode::register_methods(engine::MethodTable& table) {
    table.add("On_Hover", &NavMapNode::On_Hover);
    table.add("Off_Hovering", &NavMapNode::Off_Hovering);
    table.add("Transit_To_Scene", &NavMapNode::Transit_To_Scene);
}

// A click runs Transit_To_Scene directly; a hover reaches it only by way of the gaze protocol.
void NavMapNode::On_Hover() { place_when_gazing(Callback_Delegate(*this, &NavMapNode::Transit_To_Scene)); }
void NavMapNode::Off_Hovering() { gaze::leave(); }

void NavMapNode::Transit_To_Scene() {
    Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
    if (!player) return;
    // A move by the navigation starts the next video from its beginning,
    // whatever time an earlier transition left behind.
    if (ScenesManager* session = ScenesManager::ins.get()) session->jump_time_for_next_scene = 0.0f;
    // Comes after the jump time is cleared, because Play_Video in the newly loaded scene reads
    // that value as its starting point.
    player->Load_Next_Scene(scene_id);
    base::log_debug("LOADING " + std::to_string(scene_id));
}

// ---- ThumbNavigationMap ----

void ThumbNavigationMap::register_methods(engine::MethodTable& table) {
    table.add("Select_Nav_Map", &ThumbNavigationMap::Select_Nav_Map);
}

// A row holds no pointer to its panel, so it goes through the player. The id is the item's
// position in the story's list, stored there by Init.
void ThumbNavigationMap::Select_Nav_Map() {
    Offline_Player_Manager* player = Offline_Player_Manager::ins.get();
    if (player && player->navigation_map) player->navigation_map->Select_Map(id);
}

// ---- NavigationMap ----

void NavigationMap::register_methods(engine::MethodTable& table) {
    table.add("Open_Navigation_Map", &NavigationMap::Open_Navigation_Map);
    table.add("Close_Navigation_Map", &NavigationMap::Close_Navigation_Map);
    table.add("Open_Close_Drop_Down", &NavigationMap::Open_Close_Drop_Down);
    table.add("Close_Legacy_Panel", &NavigationMap::Close_Legacy_Panel);
    table.add("Hover_Close", &NavigationMap::Hover_Close);
    table.add("Off_Hovering", &NavigationMap::Off_Hovering);
}

// Adds one map and, given a template, one row for each non-null item. It appends without clearing,
// so it expects a freshly made component. It must run before the panel opens: Change_Nav_Map
// depends on the size limits and nav_maps filled in here.
void NavigationMap::Init() {
    const navigation* nav = story_navigation();
    ScenesManager* session = ScenesManager::ins.get();
    if (!nav || !session) return;
    bool popup = nav->open_popup == 1;
    // These limits decide both how far an image is scaled and where its pins land: 700 x 600 for a
    // pop-up and 500 x 400 otherwise, unless the component sets others.
    cur_width = popup ? max_popup_width : max_width;
    cur_height = popup ? max_popup_height : max_height;
    // The flag belongs to the story being played: a story without it does
    // not inherit an earlier story's.
    session->nav_always_opened = nav->always_open == 1;

    auto list = navigation_items();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        if (!entry) continue;
        Navigation_Maps map;
        map.img_path = navigation_image_path(session->story_path, entry->media_path.value_or(""));
        map.pins = entry->pins;
        map.texture = map_textures().get(session->scene_export, map.img_path);
        // A map without a texture is still stored, with size 0, so its row remains selectable;
        // Change_Nav_Map then shows it empty.
        if (map.texture) {
            map.texture_width = map.texture->width;
            map.texture_height = map.texture->height;
        } else {
            base::log_debug("Navigation map img is missing");
        }
        // The local map is moved from here on, so later code in this loop reads the stored entry
        // instead.
        nav_maps.push_back(std::move(map));

        if (drop_down_row_template && drop_down_content) {
            // Made as a child of drop_down_content, the object that Open_Close_Drop_Down and
            // Select_Map switch on and off.
            engine::Object& row = world().instantiate(drop_down_row_template, &drop_down_content->object());
            if (ThumbNavigationMap* thumb = row.get_component<ThumbNavigationMap>()) {
                thumb->id = static_cast<int>(i);
                if (thumb->text_label) thumb->text_label->text = entry->name.value_or("");
                navigation_thumbs.emplace_back(thumb);
            }
        }
        if (dropdown_label && list.front()) dropdown_label->text = list.front()->name.value_or("");
        // A provisional width from the unscaled image, for example 1000 pixels giving 1200.
        // Change_Nav_Map replaces it with one based on the scaled image.
        if (i == 0 && dropdown_collider)
            dropdown_collider->size = {static_cast<float>(nav_maps.front().texture_width + 200), 40.0f, 20.0f};
    }
}

// Lays out the map chosen last, index 0 at first, so reopening the panel returns to it.
void NavigationMap::Open_Navigation_Map() {
    const navigation* nav = story_navigation();
    Offline_Player_Manager* player = offline_player_manager.get();
    // The legacy panel belongs to legacy == 1, while Change_Nav_Map places pins only for legacy ==
    // 0, so a story gets one or the other.
    if (nav && nav->legacy == 1 && legacy_panel) legacy_panel->set_active(true);
    if (player) {
        if (player->nav_map_rect_transform) player->nav_map_rect_transform->object().set_active(true);
        if (player->video_controls_transform) player->video_controls_transform->set_as_last_sibling();
    }
    Change_Nav_Map(current_nav_map_index);
    if (player) {
        player->seams.set_follower_rotate(false);
        if (player->rotate_follower) player->rotate_follower->set_as_last_sibling();
    }
}

void NavigationMap::Close_Navigation_Map() {
    Offline_Player_Manager* player = offline_player_manager.get();
    if (!player) return;
    if (player->nav_map_rect_transform) player->nav_map_rect_transform->object().set_active(false);
    // Open video controls hold the follower still as well. It may turn again here only if they are
    // closed; otherwise Close_Video_Controls releases it.
    if (!player->video_ctr_open) player->seams.set_follower_rotate(true);
    if (player->navigation_button) player->navigation_button->object().set_active(true);
}

// Both opening the panel and choosing a row end up here. An index outside nav_maps returns before
// anything changes, so the current map stays shown.
void NavigationMap::Change_Nav_Map(int id) {
    if (id < 0 || id >= static_cast<int>(nav_maps.size())) return;
    current_nav_map_index = id;
    // Restarted for each layout because the row loop below keeps adding to it; otherwise the rows
    // would move further down with every map change.
    y_offset = 45.0f;
    const Navigation_Maps& map = nav_maps[static_cast<std::size_t>(id)];
    int W = map.texture_width;
    int H = map.texture_height;
    base::log_debug("Texture org width: " + std::to_string(W));
    base::log_debug("Texture org height: " + std::to_string(H));
    // A missing image has no size to scale: it shows at size 0, without pins.
    bool has_image = W > 0 && H > 0;
    // The smaller factor fits both limits and keeps the proportions. With limits of 500 x 400, a
    // 1000 x 500 image gives min(0.5, 0.8) = 0.5 and shows at 500 x 250. Small images are
    // enlarged: 250 x 100 gives min(2, 4) = 2 and shows at 500 x 200.
    ratio = has_image ? std::min(cur_width / static_cast<float>(W), cur_height / static_cast<float>(H)) : 0.0f;
    float w = ratio * static_cast<float>(W);
    float h = ratio * static_cast<float>(H);
    base::log_debug("Texture width: " + base::format_float(w));
    base::log_debug("Texture height: " + base::format_float(h));

    if (navigation_map_image) {
        if (engine::RectTransform* rect = rect_of(*navigation_map_image)) {
            rect->set_size({w, h});
            rect->set_anchored_position_3d({0.0f, 0.0f, 0.0f});
        }
        // Assigned even when null, so a missing image does not leave the previous map's picture in
        // place.
        navigation_map_image->texture = map.texture;
    }
    Offline_Player_Manager* player = offline_player_manager.get();
    // Leaves a margin around the image: 500 x 250 gives a panel of 700 x 550. The header collider
    // and the rows use the same w + 200 width.
    if (player && player->nav_map_rect_transform) player->nav_map_rect_transform->set_size({w + 200.0f, h + 300.0f});
    if (dropdown_collider) dropdown_collider->size = {w + 200.0f, 40.0f, 20.0f};
    if (dropdown_label && id < static_cast<int>(navigation_thumbs.size()) &&
        navigation_thumbs[static_cast<std::size_t>(id)] && navigation_thumbs[static_cast<std::size_t>(id)]->text_label)
        dropdown_label->text = navigation_thumbs[static_cast<std::size_t>(id)]->text_label->text;

    for (const auto& thumb : navigation_thumbs) {
        if (!thumb) continue;
        if (engine::RectTransform* rect = rect_of(*thumb)) {
            rect->set_size({w + 200.0f, 60.0f});
            // The first three rows land at y -45, -90 and -135. A row that no longer exists is
            // skipped before the offset grows, so it leaves no gap.
            rect->set_anchored_position_3d({0.0f, -y_offset, 0.0f});
        }
        if (thumb->collider) thumb->collider->size = {w + 200.0f, 60.0f, 20.0f};
        y_offset += 45.0f;
        thumb->transform().set_local_rotation(engine::Quat{});
    }
    const navigation* nav = story_navigation();
    // Pins are rebuilt on every layout, including when the same map is reopened.
    if (nav && nav->legacy == 0) {
        if (has_image) {
            Change_Nodes(id);
        } else {
            base::log_debug("Navigation map " + std::to_string(id) + " has no image; its pins are not placed");
            // Change_Nodes does not run in this case, so the earlier map's pins are removed here;
            // left in place, they would still lead to that map's scenes.
            for (const auto& node : navMapNodes)
                if (node) node->object().destroy();
            navMapNodes.clear();
        }
    }
}

// Old pins are destroyed before any check, so a map without pins, or a missing template, ends up
// with none instead of the previous map's.
void NavigationMap::Change_Nodes(int id) {
    for (const auto& node : navMapNodes)
        if (node) node->object().destroy();
    navMapNodes.clear();
    if (id < 0 || id >= static_cast<int>(nav_maps.size()) || !pin_template || !navigation_map_image) return;
    const Navigation_Maps& map = nav_maps[static_cast<std::size_t>(id)];
    if (!map.pins) return;
    for (std::size_t j = 0; j < map.pins->_pin.size(); ++j) {
        const auto& pin = map.pins->_pin[j];
        if (!pin) continue;
        // Parsed before anything is made, so a bad pin leaves no object
        // behind and only that pin is left out.
        auto lng = pin_float(pin->lng);
        auto lat = pin_float(pin->lat);
        auto target = pin_int(pin->transition);
        if (!lng || !lat || !target) {
            base::log_warning("Navigation map pin " + std::to_string(j) +
                              " has a lng, lat or transition that is not a number; left out");
            continue;
        }
        engine::Object& made = world().instantiate(pin_template, &navigation_map_image->object());
        NavMapNode* node = made.get_component<NavMapNode>();
        // Without a NavMapNode the copy could hold no target scene and could not be tracked in
        // navMapNodes for later removal, so it is destroyed at once.
        if (!node) {
            made.destroy();
            continue;
        }
        // Coordinates scale with the panel limits, not with the image's shown size. At 500 x 400 a
        // unit is 4 both ways, so lng 10 and lat -20 give x 40 and y -80; at 700 x 600 the same
        // pin lands at 56 and -120.
        if (engine::RectTransform* rect = made.get_component<engine::RectTransform>())
            rect->set_anchored_position_3d({*lng * (cur_width / 125.0f), *lat * (cur_height / 100.0f), 0.0f});
        navMapNodes.emplace_back(node);
        if (node->label) node->label->text = pin->number.value_or("");
        node->scene_id = *target;
        if (pin->color && !pin->color->empty()) {
            if (auto code = pin_int(pin->color)) {
                // The node's present colour is the fallback, so a numeric code outside 1 to 5,
                // such as 9, changes nothing.
                node->bg_color = pin_color(*code, node->bg_color);
                if (node->pin_bg) node->pin_bg->color = node->bg_color;
            } else {
                base::log_warning("Navigation map pin " + std::to_string(j) + " has a colour that is not a number");
            }
        }
    }
}

void NavigationMap::Open_Close_Drop_Down() {
    drop_down_open_close = !drop_down_open_close;
    if (drop_down_content) drop_down_content->object().set_active(drop_down_open_close);
}

// The list is hidden even when the id is out of range and the shown map stays the same.
void NavigationMap::Select_Map(int id) {
    Change_Nav_Map(id);
    // The flag stays as it was: the next press on the header only clears it.
    if (drop_down_content) drop_down_content->object().set_active(false);
}

void NavigationMap::Close_Legacy_Panel() {
    if (legacy_panel) legacy_panel->set_active(false);
}

// Takes the same gaze route as a pin, with closing the panel as the action.
void NavigationMap::Hover_Close() { place_when_gazing(Callback_Delegate(*this, &NavigationMap::Close_Navigation_Map)); }
void NavigationMap::Off_Hovering() { gaze::leave(); }
