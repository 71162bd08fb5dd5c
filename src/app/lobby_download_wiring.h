// Connects the lobby's preview and story bar with the download session and
// the story updates: the catalogue's download hooks, the session's preview
// hooks and document re-fetches, and the update's view of the session.
#pragma once

#include <memory>
#include <string>

#include "lobby/UpdateStory.h"
#include "lobby/catalogue/catalogue_seams.h"
#include "lobby/download_session_services.h"

class PreviewDownloadControls;
class Story_MetaData;
class StoryDownloadingManager;
class StoryThumbnail;

namespace app {

// The one translation between the session's download state and the
// catalogue's; both number their states alike, and anything unknown reads as idle.
catalogue::Download_State to_catalogue_state(Download_State state);
Download_State to_session_state(int state);

// The preview's hooks onto StoryDownloadingManager::ins, its MediaDownload,
// the resolution chooser, the story updates and the curtains.
catalogue::DownloadSessionHooks preview_download_hooks();

// Fills the session's hooks that reach the preview, the story session and
// the document re-fetches. Call before the session's first frame.
void wire_session_services(downloads::DownloadServices& services);

// Hands the preview's controls (buttons, texts, progress fill, panels) to
// the session, which lays them out from then on.
void give_controls_to_session(const PreviewDownloadControls& controls, StoryDownloadingManager& session);

// The story updates' view of the download session (StoryDownloadingManager::ins
// and the preview it drives).
std::shared_ptr<story_update::UpdateSession> update_session();

// The story bar's thumbnail (3D or 2D bar) of story `guid`; null when none shows it.
StoryThumbnail* bar_thumbnail(const std::string& guid);

}  // namespace app
