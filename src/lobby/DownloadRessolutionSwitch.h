// The resolution chooser: one button per usable archive resolution of a
// story document, laid out in rows; a document with an image-only archive
// is downloaded from it without a choice.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/world.h"
#include "lobby/RessolutionSwitchThumb.h"
#include "lobby/download_session_services.h"

namespace downloads {

// The gaze side of the chooser (Oculus_Check and the reticle). Unset: no
// controller headset, no reticle.
struct ChooserHooks {
    std::function<bool()> is_oculus_go;
    // Appends the action to the reticle's pending callback and starts its fill;
    // returns false when there is no reticle.
    std::function<bool(std::function<void()>)> gaze_append;
};

}  // namespace downloads

class DownloadRessolutionSwitch : public engine::Component {
public:
    static engine::Weak<DownloadRessolutionSwitch> ins;

    explicit DownloadRessolutionSwitch(downloads::ChooserHooks hooks = {}) : hooks_(std::move(hooks)) {}

    engine::Weak<engine::Object> panel;
    // Builds one button (an object carrying a RessolutionSwitchThumb).
    engine::Template thumb_template;
    engine::Weak<engine::RectTransform> content;
    std::vector<engine::Weak<RessolutionSwitchThumb>> ressolution_thumbs;
    float thumb_height_with_offset = 65.0f;
    float previous_thumb_y_pos = 0.0f;
    engine::Weak<engine::Object> _4k_warning;
    downloads::StoryDownloadDocument export_;  // the document the buttons were made for

    static constexpr float kFirstRowY = -90.0f;

    void Spawn_Thumbs(const downloads::StoryDownloadDocument& export_document);
    void Delete_Thumbs();
    void Reposition_Thumbs();
    void Close();
    void On_Gaze_Close_Panel();

    const downloads::ChooserHooks& hooks() const { return hooks_; }

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;

private:
    downloads::ChooserHooks hooks_;
};
