// The story panels' controller table.
#include "lobby/OculusGoViewPanel.h"

#include <string_view>

#include "base/log.h"
#include "engine/object.h"

// Turns a controller click on a story panel button into one of the supplied actions, chosen by the
// name of the object the component sits on. A null table is replaced by an empty one, so
// OculusAction can dereference actions_ without a check.
OculusGoViewPanel::OculusGoViewPanel(std::shared_ptr<const story_panel::StoryPanelActions> actions)
    : actions_(actions ? std::move(actions) : std::make_shared<const story_panel::StoryPanelActions>()) {}

void OculusGoViewPanel::register_methods(engine::MethodTable& table) {
    table.add("OculusAction", &OculusGoViewPanel::OculusAction);
}

const engine::MethodTable& OculusGoViewPanel::methods() const { return engine::methods_of<OculusGoViewPanel>(); }

void OculusGoViewPanel::OculusAction() {
    const std::string& name = object().name();
    const story_panel::StoryPanelActions& a = *actions_;
    // A pointer to the table entry keeps two cases apart: it stays null for an unknown name, which
    // returns silently, while a known name with an unset action is logged.
    const std::function<void()>* row = nullptr;
    if (name == "Play") row = &a.play;
    else if (name == "R_Arrow") row = &a.right_arrow;
    else if (name == "L_Arrow") row = &a.left_arrow;
    else if (name == "Download") row = &a.start_download;
    else if (name == "DeleteBtn") row = &a.delete_story;
    else if (name == "Cancel_Downloading") row = &a.cancel_downloading;
    else if (name == "CancelBtn" || name == "Delete") row = &a.open_close_delete_confirm_panel;
    else if (name == "Close") row = &a.close_popup;
    if (row == nullptr) return;
    if (*row) (*row)();
    else base::log_debug("story panel: nothing to do for \"" + name + "\" here");
}
