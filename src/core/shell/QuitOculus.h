// QuitOculus: the quit panel. The controller's Back, Escape or the right
// controller's Button One opens it; its buttons quit through AnalyticsQuit,
// uploading the story's pending analytics first when there is a story and a
// connection. In the player, Escape belongs to the view switcher while one
// lives, so the panel opens there from the controller only; in the lobby the
// panel is what Escape does (the lobby's Escape quits nothing else).
#pragma once

#include <memory>

#include "core/input/input_seams.h"
#include "core/shell/AnalyticsQuit.h"
#include "engine/component.h"
#include "engine/weak.h"

class QuitOculus : public engine::Component, public input::LobbyEscapeOwner {
public:
    static engine::Weak<QuitOculus> ins;

    explicit QuitOculus(QuitServices services = {});

    engine::Weak<engine::Object> quit_panel;     // set in the scene: the quit question
    engine::Weak<engine::Object> black_curtain;  // set in the scene: covers the view while quitting

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    void Open_Panel();
    void Close_Panel();
    void Quit_To_Oculus();  // headset builds: ends in the platform's quit dialog
    void Windows_Quit();    // the desktop build: ends in the app quitting
    // The upload outlived its time-out: quit without it.
    void Upload_Timed_Out();

    bool quitting() const { return quit_.quitting(); }

protected:
    void awake() override;
    void update() override;

private:
    void quit(bool headset);

    AnalyticsQuit quit_;
};
