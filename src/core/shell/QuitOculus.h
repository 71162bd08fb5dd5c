// QuitOculus: the headsets' quit panel. The controller's Back, Escape or the
// right controller's Button One opens it; its buttons quit, uploading the
// story's pending analytics first when there is a story and a connection.
// The upload is waited for only up to its time-out: past that (plus a
// margin) the app quits anyway, the events staying in their file for the
// next upload. In the player, Escape belongs to the view switcher while one
// lives, so the panel opens there from the controller only.
#pragma once

#include <functional>
#include <memory>

#include "engine/component.h"
#include "engine/weak.h"
#include "platform/device/device_layer.h"

struct QuitServices {
    std::shared_ptr<platform::DeviceLayer> device;  // null: no controllers, no quit dialog (the app quits)
    // The connectivity flag last decided in the lobby. Unset: offline.
    std::function<bool()> connected;
    // The analytics upload's time-out (AnalyticsServices::upload_timeout).
    float upload_timeout_seconds = 10.0f;
};

class QuitOculus : public engine::Component {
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

    bool quitting() const { return quitting_; }

protected:
    void awake() override;
    void update() override;

private:
    void quit(bool headset);
    void quit_now(bool headset);

    QuitServices services_;
    bool quitting_ = false;
    bool quitting_to_headset_ = false;
};
