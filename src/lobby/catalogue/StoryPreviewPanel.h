// The story preview: the opened story's image, texts and the buttons by
// download state; in the 2D lobby a sliding panel, in the 3D lobby the strip
// of HorizontalThumbPreview. Also the preview's pop-up animator and its
// options menu.
#pragma once

#include <string>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class KeshTAD;
class StoryThumbnail;

class StoryPreviewPanel : public engine::Component {
public:
    static engine::Weak<StoryPreviewPanel> ins;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    engine::Weak<engine::RectTransform> my_rectTransform;  // the 2D panel, slid in by PanelSlider
    engine::Weak<engine::Image> thumbnail;                  // the opened story's image
    bool is_3D_lobby = false;
    engine::Weak<engine::Object> stories_bar;               // hidden while a preview is open; may be unset
    engine::Weak<KeshTAD> kesh_tad;                         // texts of the 2D panel
    float enter_player_delay_seconds = 1.0f;

    // Download pressed while offline.
    static constexpr const char* kNeedsConnection = "Downloading a story needs an internet connection.";
    static constexpr float kNeedsConnectionSeconds = 4.0f;

    void Open_Story_Panel(const std::string& _story_title, const std::string& _story_author,
                          const std::string& _story_desc, int _current_index, StoryThumbnail* _storyThumbnail);
    void ReOpen_Story_Panel();

    void Call_Back_Function_Start_Download();
    void Call_Back_Function_CancelDownload();
    void Call_Back_Function_Open_Delete_Panel();
    void Call_Back_Function_Delete_Story_Data();
    void Call_Back_Function_Close_Delete_Panel();
    // Does nothing for a story whose session holds no scenes: the player
    // would have nothing to show.
    void Call_Back_Function_Play();
    void Resolution_Thumb_Starts_Download();
    void Enter_3D_Player();

    void On_Enter_Start_Download();
    void On_Enter_CancelDownload();
    void On_Enter_Open_Delete_Panel();
    void On_Enter_Delete_Story_Data();
    void On_Enter_Close_Delete_Panel();
    void On_Enter_Play();
    void On_Exit_Any();

protected:
    void awake() override;

private:
    void gaze_append(void (StoryPreviewPanel::*action)());
};

class StoryPopuper : public engine::Component {
public:
    static engine::Weak<StoryPopuper> ins;
    engine::Weak<engine::Animator> anim;  // "Open", "Close", "CloseIt"
    bool open = false;

    void Open_Change_Story_Panel();
    void Call_Back_Function();
    void On_Enter_Close_Story_Preview();
    void On_Exit();

protected:
    void awake() override;
};

class StoryOptionManager : public engine::Component {
public:
    static engine::Weak<StoryOptionManager> ins;
    engine::Weak<engine::Object> story_options_panel, delete_btn, update_btn, button_notification,
        update_notification;

    void Open_Close_Story_Options();
    void Close();

protected:
    void awake() override;
};

// The view's scroll holder; `is_dragging` keeps its set value (nothing tracks dragging).
class ScrollDragging : public engine::Component {
public:
    static engine::Weak<ScrollDragging> ins;
    engine::Weak<engine::ScrollRect> _ScrollRect;
    bool is_dragging = false;

protected:
    void awake() override;
};
