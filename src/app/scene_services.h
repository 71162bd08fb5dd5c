// The services structs the scene builders hand to components, filled from
// the app context. Seams that later components fill (the sign-in component,
// the download session's buttons) are left absent here.
#pragma once

#include "app/app_context.h"
#include "core/input/CardboardSwitcher.h"
#include "core/shell/AnalyticsManager.h"
#include "core/story/story_records.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "lobby/UserLogin.h"
#include "lobby/download_session_services.h"

namespace app {

// The probe's client, the reachability flag, the story session's flags
// (read through ScenesManager::ins at each use), the sign-in component and
// the download session's buttons, each found through its `ins` when asked.
connectivity::ConnectivityServices connectivity_services(const AppContext& context);

// The sign-in's services: stores, the HTTP client, a certificate handler per
// request, and the story session, analytics, info label and reticle reached
// through their `ins`. The catalogue is not built yet: the story ids are
// logged and kept for it (last_story_ids). A sign-out cancels the download
// through StoryDownloadingManager::ins.
signin::SignInServices sign_in_services(const AppContext& context);
// The story ids the last sign-in handed to the catalogue seam.
const std::vector<std::string>& last_story_ids();

// p, the HTTP client, a certificate handler per upload, and the lobby's last
// connectivity decision, which outlives the lobby scene.
analytics::AnalyticsServices analytics_services(const AppContext& context);

// The device layer and orientation, and "PLAY_STORY" recorded through
// AnalyticsManager::ins. The open story's GUID comes from the download
// session, which has not landed: it reads as empty until it is wired here.
ViewModeServices view_mode_services(const AppContext& context);

// The download session's services: the HTTP client, settings, the zip
// extractor, p, the connectivity flag, the content server's address and
// name look-up, the info label, analytics and the GIF frames reached through
// their `ins`. The story session, the document re-fetches and the preview's
// options menu belong to the catalogue and preview, not built here: their
// hooks stay unset (logged no-ops) until they are wired.
std::shared_ptr<downloads::DownloadServices> download_services(const AppContext& context);

// The resolution chooser's gaze: Oculus_Check::is_oculus_go and the reticle's
// pending action.
downloads::ChooserHooks chooser_hooks();

// What the download session reads of a parsed story document (archive
// addresses, scene videos per resolution, media addresses), for the preview
// to hand to StoryDownloadingManager::On_Story_Info_Panel_Open_Or_Segment_Slide
// and the resolution chooser.
downloads::StoryDownloadDocument download_document(const Export& document);

}  // namespace app
