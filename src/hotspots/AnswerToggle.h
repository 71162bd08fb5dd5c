// AnswerToggle: one answer row of a question pop-up - its answer record, the
// toggle and check mark that show whether it is the chosen one, and the
// path of its picture. Selecting goes through the question's single choice;
// laying the rows out and checking are QuestionHotspotControls'.
#pragma once

#include <memory>
#include <string>

#include "core/story/story_records.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class AnswerThumb;
class Generic_Hotspot;
class QuestionHotspotControls;

namespace question {

// The picture file of an answer: the media record whose id, written as a
// decimal integer, is the answer's image text; its download address from the
// last "/" on (the whole address when it has none) under
// "<story>/media/Media/". Empty when no record matches or the name could
// leave the folder ("", ".", "..", a "\\" or a NUL).
std::string answer_image_path(const std::string& story_folder, const mediaList* media, const std::string& image_id);
// A path naming a GIF: it holds ".gif", ".GIF" or ".Gif".
bool is_gif_path(const std::string& path);

}  // namespace question

class AnswerToggle : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<AnswerToggle>(); }

    // ---- Set in the row template ----
    engine::Weak<AnswerThumb> answer_thumb;
    engine::Weak<engine::RectTransform> my_rect;
    engine::Weak<engine::Toggle> my_toggle;
    engine::Weak<engine::RawImage> image;
    engine::Weak<engine::Image> check_circle_img, check_mark_img;
    engine::Color checked_color{0.16f, 0.55f, 0.95f, 1.0f};

    // ---- State ----
    std::shared_ptr<_answer> answer;
    engine::Weak<Generic_Hotspot> my_hotspot;
    engine::Weak<QuestionHotspotControls> qhc;  // the question the row belongs to
    std::string image_path;

    void Init(std::shared_ptr<_answer> _answer, Generic_Hotspot& _my_hotspot);
    void Init_Thumb(const engine::TextureHandle& _texture2D);
    void Change_State();
    void On_Hovering();
    void Off_Hovering();
    // White check marks, or checked_color ones when the toggle is on.
    void Tint_Check_Mark();
    bool is_on() const;

protected:
    // Only the gaze pointer arms the reticle: a mouse resting on the row
    // would otherwise select it again one fill later.
    // Only the gaze pointer arms the reticle: a mouse resting on the control
    // would otherwise repeat its click one fill later.
    void on_gaze_enter() override;
    void on_gaze_exit() override;
};
