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
// through their `ins`. The catalogue and the download session are not built
// yet: the story ids are logged and kept for it (last_story_ids), and a
// sign-out has no download to cancel.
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

// The app shell both scenes carry: the platform flag (kept across loads,
// keeping the screen awake), the permissions, the frame rate and the back key
// (Escape quits in the lobby; in the player the view switcher owns it).
void add_app_shell(engine::World& world, const AppContext& context);

}  // namespace app
