// The preview's download-state controls: which of play, delete, cancel, the
// progress panel, download and the "another story is downloading" label show
// for the previewed story, the delete confirmation, and the delete itself.
// The transfers (zip address, archive, extraction) belong to the download
// session, reached through `hooks`; at merge it takes this object's fields.
#pragma once

#include <memory>
#include <string>

#include "core/story/Story_MetaData.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "lobby/catalogue/catalogue_seams.h"

class StoryThumbnail;

class PreviewDownloadControls : public engine::Component {
public:
    static engine::Weak<PreviewDownloadControls> ins;

    explicit PreviewDownloadControls(catalogue::DownloadSessionHooks hooks = {}, std::string persistent_data_path = {});

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    catalogue::DownloadSessionHooks hooks;

    // The controls (scene objects; any may be unset).
    engine::Weak<engine::Object> play_button, delete_button, cancel_download_button, downloading_panel,
        download_button, downloading_another_story_label, title_text, auth_text, desc_text;
    engine::Weak<engine::Object> deleteConfirmationPanel, update_button, checking_for_update;
    engine::Weak<engine::Image> fill;  // the download progress fill; 0 on every layout change
    // The download's phase and percentage, over the fill; written by the download session.
    engine::Weak<engine::Text> status_text, progress_text;
    bool delete_button_enabled = false;  // the options menu's delete: gaze trigger on, white

    // The previewed story.
    std::string url;                    // its zip-address request
    std::string guid;
    std::string previewing_story_path;  // its folder
    engine::Weak<StoryThumbnail> current_opened_thumbnail;
    std::string currently_opened_story_guid;
    bool downloading_story_opened = false;

    catalogue::Download_State download_state() const;

    void Set_UI_State(bool play_btn, bool delete_btn, bool cancel_download_btn, bool downloading_panel_on,
                      bool download_btn, bool downloading_another_story_label_on, bool title_auth_desc,
                      bool delete_button_options);
    void Downloaded_Layout() { Set_UI_State(true, true, false, false, false, false, true, true); }
    void Not_Downloaded_Layout() { Set_UI_State(false, false, false, false, true, false, true, false); }
    void Downloading_This_Story_Layout() { Set_UI_State(false, false, true, true, false, false, false, false); }
    void Downloading_Another_Story_Layout() { Set_UI_State(false, false, false, false, false, true, true, false); }

    void On_Story_Info_Panel_Open_Or_Segment_Slide(const std::shared_ptr<Story_MetaData>& record,
                                                   const std::string& id);
    void Cancel_Downloading();
    void Start_Download();
    // Removes the buffer "story.zip" and the previewed story's "media" folder;
    // the folder must be a story folder under Users, else nothing is removed.
    void Delete_Story();
    void Open_Close_Delete_Confirm_Panel();

protected:
    void awake() override;

private:
    std::string persistent_data_path_;
};
