// The lobby's sign-in UI as engine objects: the online panel (client, user
// name and masked password fields, captions, remember-me and auto-login
// toggles, sign-in button and cancel control, the message line), the offline
// panel, the loading panel, the stories panel with the sign-out button, the
// logo and the colour groups, wired to a UserLogin and an AutomaticTemplating.
// Layout and drawing are the renderer's; this only makes the widget state.
#pragma once

#include <string>

#include "engine/animator.h"
#include "engine/collider.h"
#include "engine/object.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "lobby/AutomaticTemplating.h"
#include "lobby/UserLogin.h"

namespace signin {

struct SignInPanel {
    UserLogin* login = nullptr;
    AutomaticTemplating* templating = nullptr;
    engine::Object* user_login_panel = nullptr;
    engine::InputField* client = nullptr;
    engine::InputField* name = nullptr;
    engine::InputField* password = nullptr;
    engine::Text* client_label = nullptr;
    engine::Text* name_label = nullptr;
    engine::Text* password_label = nullptr;
    engine::Text* message_label = nullptr;
    engine::Animator* message_anim = nullptr;
    engine::Toggle* remember_me = nullptr;
    engine::Toggle* auto_login = nullptr;
    engine::Object* sign_in_btn = nullptr;
    engine::BoxCollider* sign_in_col = nullptr;
    engine::BoxCollider* cancel_col = nullptr;
    engine::Object* signing_in_label = nullptr;
    engine::Object* offline_login_panel = nullptr;
    engine::Text* last_login_label = nullptr;
    engine::Object* offline_signin_button = nullptr;
    engine::Object* loading_panel = nullptr;
    engine::Object* stories_panel = nullptr;
    engine::Object* sign_out_btn = nullptr;
    engine::Object* no_stories_label = nullptr;
    engine::Object* no_stories_assigned_label = nullptr;
    engine::RawImage* logo = nullptr;
};

// Where the sign-in screen's parts stand, in the units of the lobby canvas's
// 1280 x 720 layout, which hangs from the top of the window (from its centre,
// y up). The logo's box (the size a template's logo is fitted into) hangs
// kLogoTop below the window's top edge; the online panel (420 x 480) and the
// keyboard (420 wide, kKeyboardX right of the panel's centre, tops level)
// make one pair centred under it, with the status line free below them.
inline constexpr engine::Vec2 kLogoBox{300.0f, 130.0f};
inline constexpr float kLogoTop = 16.0f;
inline constexpr float kSignInPanelX = -220.0f;
inline constexpr float kSignInPanelY = -70.0f;
inline constexpr float kKeyboardX = 440.0f;

struct SignInPanelOptions {
    std::string client_url;             // the client look-up address; the name is appended
    int offline_days_login_treshold = 7;
    bool hard_coded_version = false;
    std::string hard_coded_domain;
};

// Builds the panels under `parent` (inside a scene build, so the components
// wake together once every field is set). Panels start hidden; UserLogin
// shows the one it needs at start.
SignInPanel build_sign_in_panel(engine::World& world, engine::Object* parent, SignInServices services,
                                const SignInPanelOptions& options);

}  // namespace signin
