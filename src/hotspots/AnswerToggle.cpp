// An answer row's record, picture path and selection.
#include "hotspots/AnswerToggle.h"

#include <string_view>

#include "base/log.h"
#include "base/text.h"
#include "core/input/GazeProtocol.h"
#include "engine/object.h"
#include "engine/world.h"
#include "hotspots/AnswerThumb.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/QuestionHotspotControls.h"

namespace question {

// Ties an answer record to its row: finds the local path of the answer's picture, hands text and
// texture to the row's thumb, and handles selection. Gazing at the row places Change_State as the
// gaze callback, and looking away withdraws it. Change_State turns this row on, lets the question
// refresh its toggles, then tints the check mark from the resulting state.
std::string answer_image_path(const std::string& story_folder, const mediaList* media, const std::string& image_id) {
    if (!media) return {};
    for (const auto& record : media->media_List) {
        // Ids are compared as text, so record 7 matches "7" but not "07". The first match decides;
        // later records are not tried.
        if (!record || std::to_string(record->id) != image_id) continue;
        const std::string address = record->downloadURL.value_or("");
        // Without a "/" the whole address is the name.
        const std::string name(base::after_last(address, '/'));
        // The name must be a single plain file name, since it is appended to the folder. An
        // address ending in "/" leaves it empty and gives no path.
        if (name.empty() || name == "." || name == ".." || base::contains(name, "\\") ||
            name.find('\0') != std::string::npos)
            return {};
        return story_folder + "/media/Media/" + name;
    }
    return {};
}

bool is_gif_path(const std::string& path) {
    return base::contains(path, ".gif") || base::contains(path, ".GIF") || base::contains(path, ".Gif");
}

}  // namespace question

void AnswerToggle::register_methods(engine::MethodTable& table) {
    table.add("Change_State", &AnswerToggle::Change_State);
    table.add("On_Hovering", &AnswerToggle::On_Hovering);
    table.add("Off_Hovering", &AnswerToggle::Off_Hovering);
}

void AnswerToggle::Init(std::shared_ptr<_answer> _answer, Generic_Hotspot& _my_hotspot) {
    answer = std::move(_answer);
    my_hotspot = _my_hotspot;
    // Cleared first so that a row filled again does not keep its former picture. The path also
    // stays empty when qhc is unset, as the media list is reached through it.
    image_path.clear();
    if (answer && answer->image.has_value()) {
        const QuestionHotspotControls* question = qhc.get();
        const story* records = question ? question->records() : nullptr;
        const mediaList* media = records ? records->_mediaList.get() : nullptr;
        image_path = question::answer_image_path(_my_hotspot.story_folder(), media, *answer->image);
    }
    set_enabled(true);
}

void AnswerToggle::Init_Thumb(const engine::TextureHandle& _texture2D) {
    if (engine::RawImage* picture = image.get()) picture->texture = _texture2D;
    AnswerThumb* thumb = answer_thumb.get();
    // Without a texture the thumb gets size 0 by 0, which makes it hide the picture.
    QuestionHotspotControls* question = qhc.get();
    if (thumb && question)
        thumb->Init(answer ? answer->answer.value_or("") : std::string(),
                    _texture2D ? static_cast<float>(_texture2D->width) : 0.0f,
                    _texture2D ? static_cast<float>(_texture2D->height) : 0.0f, *question);
}

bool AnswerToggle::is_on() const {
    const engine::Toggle* toggle = my_toggle.get();
    return toggle && toggle->is_on();
}

void AnswerToggle::Tint_Check_Mark() {
    const engine::Color tint = is_on() ? checked_color : engine::Color::white();
    if (engine::Image* circle = check_circle_img.get()) circle->color = tint;
    if (engine::Image* mark = check_mark_img.get()) mark->color = tint;
}

void AnswerToggle::Change_State() {
    base::log_debug("CHANGING TOGGLE STATE");
    // Sets the toggle on instead of flipping it, so choosing a selected row again keeps it
    // selected.
    if (engine::Toggle* toggle = my_toggle.get()) toggle->set_without_notify(true);
    if (QuestionHotspotControls* question = qhc.get()) question->Refresh_Toggles(this);
    // Comes last because the tint is read from the toggle's state.
    Tint_Check_Mark();
}

void AnswerToggle::On_Hovering() {
    gaze::place(gaze::Placement::SetWhenFree, Callback_Delegate(*this, &AnswerToggle::Change_State));
}

void AnswerToggle::Off_Hovering() { gaze::leave(); }

void AnswerToggle::on_gaze_enter() { On_Hovering(); }

void AnswerToggle::on_gaze_exit() { Off_Hovering(); }
