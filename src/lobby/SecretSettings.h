// The wipe panel: deletes all local data (p) when nobody is signed in, then
// creates the data folders again. It refuses while signed in and leaves the
// server settings alone (the reset of SettingsOpener erases those).
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "lobby/SettingsOpener.h"

class SecretSettings : public engine::Component {
public:
    explicit SecretSettings(server_settings::ResetServices services = {});

    engine::Weak<engine::Object> secretPanel;
    engine::Weak<engine::Object> notification_panel;
    engine::Weak<engine::Text> notification_label;

    void Open();
    void Close();
    void Delete_Local_Data();
    void Close_Notification_Panel();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void start() override;

private:
    server_settings::ResetServices services_;
};
