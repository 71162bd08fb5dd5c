// Hotspot_Func_And_Interaction: the interaction half of every hotspot - the
// title's grow and shrink on hover, the gaze, controller and mouse paths, the
// open and close of the kind's pop-up with the media pause and resume, the
// web content and its top bar, and the scene transitions behind the
// required-hotspot gate. The kinds' companions (web view, video, question,
// gallery, fader, player) are reached through the hooks of hotspot_services.h.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "core/shell/shell_seams.h"
#include "engine/animator.h"
#include "engine/collider.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/vec.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "hotspots/webview/web_hotspot_seams.h"

class Generic_Hotspot;
class Hotspot_Initializer;

// The gaze over its web panel clicks through GazeClickTarget; the app
// shell's mobile web view closes the pop-up through PopupCloser.
class Hotspot_Func_And_Interaction : public engine::Component,
                                     public hotspots::GazeClickTarget,
                                     public shell::PopupCloser {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<Hotspot_Func_And_Interaction>(); }

    // ---- Set on the component ----
    engine::Weak<Generic_Hotspot> generic_hotspot;
    engine::Weak<Hotspot_Initializer> hotspot_initializer;
    // The method a click or controller action sends to the hotspot's object
    // ("Open_Popup", "Load_Next_Media", "Resume_360_Video"); set per kind.
    std::string function_name_to_trigger;
    // Indices of two vertices of the web panel's mesh whose distance sets the
    // top bar's width: the bottom edge of a quad listed counter-clockwise
    // from its lower left corner.
    int v_1 = 0, v_2 = 1;
    engine::Weak<engine::RectTransform> webview_top_bar_transform;
    engine::Weak<engine::RectTransform> webview_top_bar_transform_dummy;
    engine::Weak<engine::BoxCollider> webview_top_bar_collider;

    // ---- State ----
    bool title_expanded = false;
    bool r = false;                                   // the hover-out collider has been sized to the title once
    bool mobile_panorama_h5p = false;                 // the last Auto_Open was an H5P in the panorama view
    bool loading_media = false;                       // a transition of this hotspot is under way
    bool browser_initiazlied = false;                 // the web content has been started
    float w = 0.0f, h = 0.0f;                         // last web-view size, in web-view units (pixels / 1260)
    std::vector<engine::Weak<engine::Object>> cubes;  // Top_Bar_Setup's markers; empty outside it
    // The viewer closed this hotspot since its last reset or jump: the
    // automatic open (set-up, or the dynamic controller's resume) leaves it
    // closed. Cleared by Reset_Closed_By_Viewer.
    bool closed_by_viewer = false;

    // ---- Input ----
    void On_Hovering();
    void Off_Hovering();
    void Oculus_Go_Hover();
    void Oculus_Go_Hover_Out();
    // A click on the hotspot - the engine's pointer release over its collider
    // (mouse, touch), the controller's click, a click on its polygon or
    // expanded title: sends the click method; a transition's is recorded as
    // its open, as the gaze's dwell is.
    void Pointer_Up();
    // The desktop mouse entering the hotspot's collider.
    void Mouse_Enter();
    // The desktop mouse leaving it: the expanded title shrinks a moment
    // later, unless the mouse moved onto the title (which cancels that).
    void Mouse_Exit();
    // Pop-up buttons' gaze handlers and their callbacks.
    void On_Hovering_Close_Popup();
    void On_Hovering_Close_Already_Answered_Popup();
    void On_Hovering_Close_URL_Popup();
    void On_Hovering_Open_URL();
    void On_Hovering_Close_Requierement_Popup();
    void Close_Already_Answered_Popup();
    void Close_URL_Popup();
    void Open_URL();

    // ---- Title ----
    void Grow_Title();
    void Shrink_Title();
    void Title_Texts_On();
    void Title_Texts_Off();
    void Final_Title_BG_Off();
    void Resize_Collider();

    // ---- Hiding and showing ----
    void Turn_Off_Hotspot();
    void Turn_On_Hotspot();
    void Turn_Off_Top_Bar();
    void TurnOffTopBar();
    void Correct_Top_Bar_Y();

    // ---- Open and close ----
    void Open_Popup();
    void Auto_Open();
    void Close_Popup() override;
    void Close_Delayed();
    void Reset_Closed_By_Viewer() { closed_by_viewer = false; }
    void Auto_Pause_Delayed();
    void Play_Spatial_Delayed();
    void PlayAudio_Again();
    void Resize_Video_Title_Desc();
    void Resume_360_Video();
    void Open_Message_Popup(const std::string& _message);
    void Close_Message_Popup();

    // ---- Web content ----
    void Start_Browser();
    base::Status Start_HTML();
    base::Status Start_Gear_VR_To_URL();
    base::Status Start_H5P();
    // The pop-up's web panel takes the page's size as it shows: the page at
    // its own pixels, scaled down to fit when larger than a panel shows, the
    // frame around it and the top bar on the frame's top edge as wide.
    void Fit_Web_Panel();
    base::Status Top_Bar_Setup();
    void Gaze_Click(engine::Vec2 point) override;

    // ---- Transitions and the gate ----
    void Load_Next_Media();
    void Load_Next_Media_AT();
    void Load_next_Media_Invoked();
    void Load_next_AT_Media_Invoked();
    void Switch_Media_Scene(int scene_id);
    void Close_Requierements_Popup();

    void Destroy_Hotspot();

    // The H5P page a download address names: "<story>/media/" + the address
    // after its first "-" with ".h5p" made ".html". Refused unless it is a
    // regular file inside "<story>/media/".
    static base::Result<std::string> H5P_Local_Path(const std::string& story_path, const std::string& download_url);
    // The width and height in pixels of an H5P snippet's style attribute.
    static base::Result<std::pair<int, int>> H5P_Size(const std::string& snippet);
    // The web view takes only these addresses.
    static bool Is_Web_Address(const std::string& address);

protected:
    void on_destroy() override;

private:
    void transition_effect(const char* second_half);
    void mark_requirement_met();
    void play_panel(const engine::Weak<engine::Animator>& animator, const char* state);
    bool closing_ = false;  // inside Close_Delayed
};
