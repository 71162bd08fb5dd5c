// The services structs the scene builders hand to components, filled from
// the app context. Seams that later components fill (the sign-in component,
// the download session's buttons) are left absent here.
#pragma once

#include "app/app_context.h"
#include "core/input/CardboardSwitcher.h"
#include "core/shell/AnalyticsManager.h"
#include "lobby/InternetConnectionCheck.h"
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
// AnalyticsManager::ins with the open story's GUID, the story session's
// last opened one.
ViewModeServices view_mode_services(const AppContext& context);

}  // namespace app
