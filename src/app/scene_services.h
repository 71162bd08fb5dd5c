// The services structs the scene builders hand to components, filled from
// the app context. Seams that later components fill (the sign-in component,
// the download session's buttons) are left absent here.
#pragma once

#include "app/app_context.h"
#include "core/input/CardboardSwitcher.h"
#include "core/shell/AnalyticsManager.h"
#include "core/story/story_records.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/KeyboardServices.h"
#include "lobby/OculusGoViewPanel.h"
#include "lobby/SettingsOpener.h"
#include "lobby/UpdateStory.h"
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
// through their `ins`. The story ids go to the catalogue (and are kept:
// last_story_ids); a sign-out clears the story bars and cancels the download
// through StoryDownloadingManager::ins.
signin::SignInServices sign_in_services(const AppContext& context);
// The story ids the last sign-in handed to the catalogue seam.
const std::vector<std::string>& last_story_ids();

// p, the HTTP client, a certificate handler per upload, and the lobby's last
// connectivity decision, which outlives the lobby scene.
analytics::AnalyticsServices analytics_services(const AppContext& context);

// The device layer and orientation, and "PLAY_STORY" recorded through
// AnalyticsManager::ins; the open story's GUID is the download session's, or
// the story session's last opened one.
ViewModeServices view_mode_services(const AppContext& context);

// The virtual keyboard's gaze mode and reticle (Oculus_Check, ReticleAndFillbar).
// A desktop has no headset quit dialog and the lobby no quit panel yet: both
// are left unset (a click logs or does nothing).
keyboard::KeyboardServices keyboard_services();
// The settings panel's stores and p. Before a wipe the sign-in and any
// download are cancelled and the extraction worker joined.
server_settings::ResetServices reset_services(const AppContext& context);
// The story panels' controller rows onto the preview, the 3D strip, the
// pop-up and the download session, each found through its `ins` when used.
story_panel::StoryPanelActions story_panel_actions();
// Puts an OculusGoViewPanel with those rows on every button under `story_ui`
// whose name is one of the controller's (Play, Download, Delete...), so the
// controller's "OculusAction" presses it as a click does.
void add_story_panel_controller_actions(engine::Object& story_ui);

// The story updates' fetches, the story reader and the story session
// (ScenesManager), the info label and the reticle. The session (the download
// session's view, app::update_session) is set by the lobby, which builds it.
story_update::UpdateServices update_services(const AppContext& context);
// The download session's services: the HTTP client, settings, the zip
// extractor, p, the connectivity flag, the content server's address and
// name look-up, the info label, analytics and the GIF frames reached through
// their `ins`. The story session, the document re-fetches and the preview's
// hooks are filled by the lobby (app::wire_session_services and its fetchers).
std::shared_ptr<downloads::DownloadServices> download_services(const AppContext& context);

// The resolution chooser's gaze: Oculus_Check::is_oculus_go and the reticle's
// pending action.
downloads::ChooserHooks chooser_hooks();

// What the download session reads of a parsed story document (archive
// addresses, scene videos per resolution, media addresses), for the preview
// to hand to StoryDownloadingManager::On_Story_Info_Panel_Open_Or_Segment_Slide
// and the resolution chooser.
downloads::StoryDownloadDocument download_document(const Export& document);
// The app shell both scenes carry: the platform flag (kept across loads,
// keeping the screen awake), the permissions, the frame rate and the back key
// (Escape quits in the lobby; in the player the view switcher owns it).
void add_app_shell(engine::World& world, const AppContext& context);

}  // namespace app
