// The sign-in lobby with the virtual keyboard: gaze mode and the reticle's
// pending action are recorded here (a join list the test completes), the quit
// dialog and the quit panel are counted.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "lobby/OculusKeyboardAction.h"
#include "lobby/VirtualKeyboard.h"
#include "lobby/signin/sign_in_fixture.h"

namespace keyboard_test {

class KeyboardFixture : public signin_test::SignInFixture {
protected:
    void build_keyboard() {
        auto services = std::make_shared<keyboard::KeyboardServices>();
        services->use_gaze = [this] { return gaze; };
        services->gaze_append = [this](std::function<void()> action) { pending.push_back(std::move(action)); };
        services->gaze_clear = [this] {
            pending.clear();
            ++cleared;
        };
        services->quit_dialog = [this] { ++quit_dialogs; };
        services->close_quit_panel = [this] { ++quit_panel_closed; };
        configure = [this, services](signin::SignInPanel& p) {
            kb = keyboard::build_virtual_keyboard(world, p, services);
        };
        build();
        panel.user_login_panel->set_active(true);
    }

    // The reticle's fill completes: the pending (joined) action runs once.
    void fill() {
        auto actions = std::move(pending);
        pending.clear();
        for (auto& action : actions) action();
    }

    void click(const char* key) {
        engine::Object* object = kb.key(key);
        ASSERT_NE(object, nullptr) << key;
        object->send_message("OculusAction");
    }

    std::string line() const { return kb.message->text; }

    bool gaze = true;
    std::vector<std::function<void()>> pending;
    int cleared = 0, quit_dialogs = 0, quit_panel_closed = 0;
    keyboard::VirtualKeyboard kb;
};

}  // namespace keyboard_test
