// The services structs the scene builders hand to components, filled from
// the app context. Seams that later components fill (the sign-in component,
// the download session's buttons) are left absent here.
#pragma once

#include "app/app_context.h"
#include "core/input/CardboardSwitcher.h"
#include "core/shell/AnalyticsManager.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/KeyboardServices.h"
#include "lobby/OculusGoViewPanel.h"
#include "lobby/SettingsOpener.h"
#include "lobby/UpdateStory.h"
#include "lobby/UserLogin.h"

namespace app {

// The probe's client, the reachability flag and the story session's flags
// (read through ScenesManager::ins at each use). No sign-in component and no
// download session exist yet: the check finds them absent.
connectivity::ConnectivityServices connectivity_services(const AppContext& context);

// The sign-in's services: stores, the HTTP client, a certificate handler per
// request, and the story session, analytics, info label and reticle reached
// through their `ins`. The story ids go to the catalogue (and are kept:
// last_story_ids); a sign-out clears the story bars.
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

// The virtual keyboard's gaze mode and reticle (Oculus_Check, ReticleAndFillbar).
// A desktop has no headset quit dialog and the lobby no quit panel yet: both
// are left unset (a click logs or does nothing).
keyboard::KeyboardServices keyboard_services();
// The settings panel's stores and p. Until the download session lands, the
// writers stopped before a wipe are the sign-in alone.
server_settings::ResetServices reset_services(const AppContext& context);
// The story panels' controller rows. The preview, the 3D strip, the pop-up and
// the download session are not in this lobby yet: every row is unset.
story_panel::StoryPanelActions story_panel_actions();

// The story updates' fetches, the story reader and the story session
// (ScenesManager), the info label and the reticle. The download session has
// not landed: the session is unset, so the check and the update do nothing
// until StoryDownloadingManager is wired in as the UpdateSession.
story_update::UpdateServices update_services(const AppContext& context);

}  // namespace app
