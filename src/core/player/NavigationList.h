// The navigation list panel: one row per navigation item, slid by two arrows
// while there are more rows than fit. Built again with every load of the
// player scene (Offline_Player_Manager calls Init).
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "engine/world.h"

class Offline_Player_Manager;

enum class Slide_Direction { NONE = 0, UP = 1, DOWN = 2 };

// A row: loads scene `id` when selected.
class ThumbNavigationList : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<ThumbNavigationList>(); }

    int id = 0;
    engine::Weak<engine::Text> text_label;

    void On_Hover();
    void Off_Hovering();
    void Transit_To_Scene();

protected:
    // The reticle's pair: the gaze pointer's alone (a click selects at once).
    void on_gaze_enter() override { On_Hover(); }
    void on_gaze_exit() override { Off_Hovering(); }
    void on_pointer_click() override { Transit_To_Scene(); }
};

class NavigationList : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<NavigationList>(); }

    // Lists with fewer rows fit the window and never slide.
    static constexpr int kSlideFromRows = 6;

    // ---- Set on the component ----
    engine::Weak<Offline_Player_Manager> offline_player_manager;
    engine::Template row_template;  // its root carries a ThumbNavigationList
    engine::Weak<engine::RectTransform> content;
    engine::Weak<engine::Object> Content_Slider;
    float slider_speed = 5.0f;  // layout units per displayed frame
    engine::Weak<engine::Object> top_Y_reference;
    engine::Weak<engine::Object> bottom_Y_reference;

    // ---- Run-time state ----
    std::vector<engine::Weak<ThumbNavigationList>> navigation_thumbs;
    float y_offset = 25.0f;
    float content_size = 0.0f;
    Slide_Direction slide_Direction = Slide_Direction::NONE;

    void Init();
    void Open_Navigation_List();
    void Close_Navigation_List();
    void On_Up_Arrow();
    void On_Down_Arrow();
    void On_Pointer_Exit();
    void Hover_Close();
    void Off_Hovering();

protected:
    void update() override;
};

// An arrow of the list, for the controller's ray messages.
class NavListArrow : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<NavListArrow>(); }

    engine::Weak<NavigationList> nav_list;

    void Up();
    void Down();
    void Oculus_Go_Hover_Out();
};
