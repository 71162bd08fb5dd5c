// Builds the headset sign-in keyboard beside the sign-in panel: digit and
// letter layouts (lower case and capitals), "del", "clear", "space", the
// layout keys, the field selectors on the three sign-in fields with their
// frames, and the keyboard's message line. Keys answer gaze fills, taps and
// the controller ray. Layout and drawing are the renderer's.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/widgets.h"
#include "engine/world.h"
#include "lobby/GearVRLogin.h"
#include "lobby/InputFieldSelector.h"
#include "lobby/KeyboardServices.h"
#include "lobby/OnLetterGaze.h"
#include "lobby/SignInPanel.h"

namespace keyboard {

struct VirtualKeyboard {
    engine::Object* root = nullptr;
    GearVRLogin* login = nullptr;
    OnLetterGaze* keys = nullptr;
    PasswordIF* password = nullptr;
    NameIF* name = nullptr;
    ClientIF* client = nullptr;
    engine::Text* message = nullptr;
    engine::Object* letter_keyboard = nullptr;
    engine::Object* capital_letter_keyboard = nullptr;
    engine::Object* num_keyboard = nullptr;
    // Controller targets on the sign-in panel's buttons: "SignIn",
    // "CancelSigningIn", "Sign_Out" (absent buttons are skipped).
    std::vector<engine::Object*> controller_buttons;
    // The key object of that name (the first one built), or nullptr.
    engine::Object* key(std::string_view name) const;
};

// Builds under the sign-in panel's user_login_panel (so it shows with it),
// inside the same scene build as the panel.
VirtualKeyboard build_virtual_keyboard(engine::World& world, const signin::SignInPanel& panel,
                                       std::shared_ptr<const KeyboardServices> services);

}  // namespace keyboard
