// QuestionHotspotControls: the pop-up of a question hotspot - finds its
// question and answers in the story document, makes one row per answer,
// lays the rows out in two columns under the question's texts, loads their
// pictures and GIFs one row at a time, and checks the chosen answer (result
// pop-up, analytics, the requirement, the answer's scene). Opening and
// closing the pop-up are the interaction's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/story/story_records.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "engine/world.h"

class AnswerToggle;
class CloseAnswerPopup;
class Generic_Hotspot;

class QuestionHotspotControls : public engine::Component {
public:
    static constexpr float kShowTogglesSeconds = 0.5f;
    static constexpr float kPictureStepSeconds = 0.1f;
    static constexpr float kEffectSeconds = 1.0f;  // zoom or fade before the scene loads
    static constexpr float kPlainSeconds = 0.2f;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<QuestionHotspotControls>(); }

    // ---- Set in the scene (the hotspot template) ----
    engine::Weak<Generic_Hotspot> generic_hotspot;
    engine::Weak<CloseAnswerPopup> close_answer_popup;
    engine::Template answer_toggle_template;  // one row; its first child carries the AnswerToggle
    engine::Weak<engine::Object> title_header;
    engine::Weak<engine::RawImage> answer_image;
    engine::TextureHandle correct_answer_icon, incorrect_answer_icon;
    engine::Weak<engine::RectTransform> image_rect;
    engine::Weak<engine::RectTransform> answers_parent;
    engine::Weak<engine::Image> bg;
    engine::Weak<engine::Object> answer_popup;
    engine::Weak<engine::Text> answer_grade_label;
    // The story document's records; the story session's when absent.
    std::shared_ptr<story> story_records;

    // ---- State ----
    std::shared_ptr<_question> my_question;
    std::vector<engine::Weak<AnswerToggle>> answer_toggles;
    std::vector<std::shared_ptr<_answer>> my_answers;
    float row_cnt = 0.0f, col_cnt = 0.0f;
    float answer_y = 0.0f;
    float answer_x = -110.0f;
    float answer_x_offset = 110.0f;
    float width = 0.0f, height = 0.0f;
    float y_pos_where_content_starts = 0.0f;
    std::string required, show_result, multiple_answering_alowed;
    bool question_already_answered = false;
    bool initialized = false, layout_initialized = false;
    std::vector<float> row_height;
    engine::Weak<AnswerToggle> current_selected_toggle;
    int next_scene_id = 0;
    int toggle_img_cnt = 0;

    // ---- Operations ----
    void Init();
    void InitLayout();
    void Show_Toggles();
    void Enable_Toggles();
    void Async_Gif_Load();
    void Answer_Check_Button_Call();
    void On_Hovering_Answer_Action();
    void Off_Hovering_Answer_Action();
    void Refresh_Toggles(AnswerToggle* _toggle_to_ignore);
    void Load_next_Media_Invoked();
    void Start_Imgs_Downloading();

    // The question id a popup text names: the text before its first "|";
    // empty (no question) when it has no "|".
    static std::string question_id_of(const std::string& popup_text);

    // The story the question is read from: story_records, else the story
    // session's document, else its current story; null without one.
    const story* records() const;

private:
    void collect_question_and_answers();
    void show_result_popup(const std::string& text);
};
