// The answer row's label, picture and GIF chain.
#include "hotspots/AnswerThumb.h"

#include "base/log.h"
#include "engine/object.h"
#include "hotspots/AnswerToggle.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/QuestionHotspotControls.h"

namespace {

// Fills an answer row and runs its GIF start as a chain of delayed calls. Init_Gif stores the path
// and shows the loading marker, Enable_Gif registers the file, and Play_Gif starts it and reports
// back to the question. The enable and disable hooks act only once Enable_Gif has run.
void set_object_active(engine::Object* object, bool active) {
    if (object) object->set_active(active);
}

}  // namespace

// The chain's invoke calls give these names as text, so the two must stay the same.
void AnswerThumb::register_methods(engine::MethodTable& table) {
    table.add("Enable_Gif", &AnswerThumb::Enable_Gif);
    table.add("Play_Gif", &AnswerThumb::Play_Gif);
}

void AnswerThumb::Init(const std::string& _answer_text, float _image_width, float _image_height,
                       QuestionHotspotControls& _qhc) {
    qhc = _qhc;
    if (engine::Text* label = answer_text.get()) {
        label->text = _answer_text;
        if (Generic_Hotspot* hs = _qhc.generic_hotspot.get())
            if (engine::Text* title = hs->expanded_title_txt.get()) label->font = title->font;
    }
    // A zero in either size hides the picture; Init_Gif shows it again.
    if (_image_width == 0.0f || _image_height == 0.0f)
        if (engine::RawImage* picture = image.get()) picture->object().set_active(false);
}

void AnswerThumb::Init_Gif(const std::string& _path, QuestionHotspotControls& _qhc) {
    qhc = _qhc;
    gif_path = _path;
    gif_starting = true;
    if (engine::RawImage* picture = image.get()) picture->object().set_active(true);
    set_object_active(gif_img.get(), true);
    set_object_active(loading_label.get(), true);
    invoke("Enable_Gif", kEnableGifSeconds);
}

void AnswerThumb::Enable_Gif() {
    gif_starting = false;
    // A failed registration is only logged: the chain goes on, so the question still gets its
    // Async_Gif_Load call.
    if (ZarnGif* player = gif.get())
        if (base::Status registered = player->Register_Gif(gif_path); !registered.ok())
            base::log_warning("answer GIF did not start: " + registered.error().describe());
    gif_initiated = true;
    invoke("Play_Gif", kPlayGifSeconds);
}

void AnswerThumb::Play_Gif() {
    set_object_active(loading_label.get(), false);
    if (ZarnGif* player = gif.get()) player->Play_Gif();
    if (QuestionHotspotControls* question = qhc.get()) question->Async_Gif_Load();
}

void AnswerThumb::on_enable() {
    // Until Enable_Gif has registered the path there is nothing to play.
    if (!gif_initiated) return;
    if (ZarnGif* player = gif.get()) player->Play_Gif();
}

void AnswerThumb::on_disable() {
    if (!gif_initiated) return;
    if (ZarnGif* player = gif.get()) player->Stop_Gif();
}
