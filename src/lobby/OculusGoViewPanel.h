// The controller's click on a story preview or pop-up button: the object's
// name picks the action. The preview, the 3D strip, the pop-up and the
// download session are reached through StoryPanelActions, so this component
// does not depend on them; an unset target makes its row do nothing.
#pragma once

#include <functional>
#include <memory>

#include "engine/component.h"

namespace story_panel {

struct StoryPanelActions {
    std::function<void()> play;                     // StoryPreviewPanel::Call_Back_Function_Play
    std::function<void()> right_arrow, left_arrow;  // HorizontalThumbPreview (absent in the 2D lobby)
    // media_download.Start_Download, skipping the resolution chooser: the
    // download session clears any queued scene videos before it starts.
    std::function<void()> start_download;
    std::function<void()> delete_story;                    // StoryDownloadingManager::Delete_Story
    std::function<void()> cancel_downloading;              // StoryDownloadingManager::Cancel_Downloading
    std::function<void()> open_close_delete_confirm_panel;  // StoryDownloadingManager
    std::function<void()> close_popup;                      // StoryPopuper::Call_Back_Function (or the 3D strip's close)
};

}  // namespace story_panel

class OculusGoViewPanel : public engine::Component {
public:
    explicit OculusGoViewPanel(std::shared_ptr<const story_panel::StoryPanelActions> actions = {});

    void OculusAction();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

private:
    std::shared_ptr<const story_panel::StoryPanelActions> actions_;
};
