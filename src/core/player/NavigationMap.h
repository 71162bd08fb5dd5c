// The navigation map panel: one map image per navigation item, chosen in a
// drop-down, with numbered pins that load their scene. Built again with every
// load of the player scene (Offline_Player_Manager calls Init). Drawing is the
// renderer's; this holds the widgets' state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/collider.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "engine/world.h"

class Offline_Player_Manager;
struct pins;

// One map, built from a navigation item.
struct Navigation_Maps {
    engine::TextureHandle texture;  // none when the file is missing
    int texture_width = 0;          // pixels; 0 when missing
    int texture_height = 0;
    std::string img_path;
    std::shared_ptr<::pins> pins;  // the item's pins, in document order; may be absent
};

// A pin: loads scene_id when selected.
class NavMapNode : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<NavMapNode>(); }

    int scene_id = 0;
    engine::Weak<engine::Text> label;
    engine::Weak<engine::Image> pin_bg;
    engine::Color bg_color = engine::Color::white();  // the template's until a pin colour is set

    void On_Hover();
    void Off_Hovering();
    void Transit_To_Scene();

protected:
    // The reticle's pair: the gaze pointer's alone (a click selects at once).
    void on_gaze_enter() override { On_Hover(); }
    void on_gaze_exit() override { Off_Hovering(); }
    void on_pointer_click() override { Transit_To_Scene(); }
};

// A drop-down row: shows map `id`.
class ThumbNavigationMap : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<ThumbNavigationMap>(); }

    int id = 0;
    engine::Weak<engine::BoxCollider> collider;
    engine::Weak<engine::Text> text_label;

    void Select_Nav_Map();

protected:
    void on_pointer_click() override { Select_Nav_Map(); }
};

class NavigationMap : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<NavigationMap>(); }

    // The pin colours a story's `color` codes 1..5 choose (r, g, b, a).
    static engine::Color pin_color(int code, engine::Color otherwise);

    // ---- Set on the component ----
    engine::Weak<Offline_Player_Manager> offline_player_manager;
    engine::Template pin_template;                        // its root carries a NavMapNode
    engine::Weak<engine::RawImage> navigation_map_image;  // pins are its children
    engine::Template drop_down_row_template;              // its root carries a ThumbNavigationMap
    engine::Weak<engine::BoxCollider> dropdown_collider;
    engine::Weak<engine::Text> dropdown_label;
    float max_width = 500.0f;
    float max_height = 400.0f;
    float max_popup_width = 700.0f;
    float max_popup_height = 600.0f;
    engine::Weak<engine::Object> legacy_panel;
    engine::Weak<engine::Object> small_map_close_btn;
    engine::Weak<engine::RectTransform> drop_down_content;

    // ---- Run-time state ----
    std::vector<Navigation_Maps> nav_maps;
    std::vector<engine::Weak<NavMapNode>> navMapNodes;
    std::vector<engine::Weak<ThumbNavigationMap>> navigation_thumbs;
    int current_nav_map_index = 0;
    float y_offset = 45.0f;
    float cur_width = 0.0f;
    float cur_height = 0.0f;
    float ratio = 0.0f;
    bool drop_down_open_close = false;

    void Init();
    void Open_Navigation_Map();
    void Close_Navigation_Map();
    void Change_Nav_Map(int id);
    void Change_Nodes(int id);
    void Open_Close_Drop_Down();
    void Select_Map(int id);
    void Close_Legacy_Panel();
    void Hover_Close();
    void Off_Hovering();
};

// The map image of a navigation item: the file under the story's
// media/Media/ named by the last "/"-segment of its address.
std::string navigation_image_path(const std::string& story_path, const std::string& media_path);

// A decoded image as an engine texture (RGBA8, rows bottom-up); null when the
// file is not a regular file or does not decode.
engine::TextureHandle load_texture_file(const std::string& path);
