// AnswerThumb: the label and picture of an answer row, and the row's GIF:
// started one row at a time by its question (loading marker, register,
// play), stopped while the row is hidden and played again when it shows.
#pragma once

#include <string>

#include "core/media/ZarnGif.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class AnswerToggle;
class QuestionHotspotControls;

class AnswerThumb : public engine::Component {
public:
    static constexpr float kEnableGifSeconds = 0.2f;
    static constexpr float kPlayGifSeconds = 0.2f;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<AnswerThumb>(); }

    // ---- Set in the row template ----
    engine::Weak<AnswerToggle> answer_toggle;
    engine::Weak<engine::Text> answer_text;
    engine::Weak<engine::RawImage> image;
    engine::Weak<ZarnGif> gif;
    engine::Weak<engine::Object> loading_label;
    engine::Weak<engine::Object> gif_img;

    // ---- State ----
    engine::Weak<QuestionHotspotControls> qhc;
    std::string gif_path;
    bool gif_initiated = false;
    // Init_Gif ran and Enable_Gif has not yet: a second start of the chain
    // in that window (the pop-up opened again) must pass this row over.
    bool gif_starting = false;

    void Init(const std::string& _answer_text, float _image_width, float _image_height, QuestionHotspotControls& _qhc);
    void Init_Gif(const std::string& _path, QuestionHotspotControls& _qhc);
    void Enable_Gif();
    void Play_Gif();

protected:
    void on_enable() override;
    void on_disable() override;
};
