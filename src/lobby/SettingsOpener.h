// The hidden server-settings panel: opened by the third tap on its control,
// it sets the content server's address, the content and storage keys and
// whether certificate checks are ignored, stores them and hands them to the
// sign-in component; it can also reset everything to the default server. It
// does not check certificates itself (the certificate handler reads the keys).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "platform/credentials/credential_store.h"
#include "platform/settings/settings.h"

namespace server_settings {

// Stored-settings keys of the panel.
inline constexpr const char* kLastServerDomain = "last_server_domain";
inline constexpr const char* kPublicSsl = "public_ssl";
inline constexpr const char* kPublicSslStorage = "public_ssl_storage";
inline constexpr const char* kIgnoreSsl = "ignore_ssl";
inline constexpr const char* kNotNeeded = "Not Needed!";

// What the panel and the local-data wipe need from outside.
struct ResetServices {
    std::shared_ptr<platform::Settings> settings;            // unset: a private in-memory store
    std::shared_ptr<platform::CredentialStore> credentials;  // the protected password; may be unset
    std::string data_folder;                                 // p; empty: nothing is deleted
    // Stops every writer into p before it is wiped: the sign-in, any download
    // and the extraction worker (joined). Unset: only UserLogin::ins's
    // sign-in is cancelled (nothing else runs yet).
    std::function<void()> stop_writers;
};

// Cancels the sign-in and the writers, deletes everything inside p and
// creates the data folders again. Returns false when p could not be wiped.
bool wipe_local_data(const ResetServices& services);

}  // namespace server_settings

class SettingsOpener : public engine::Component {
public:
    static engine::Weak<SettingsOpener> ins;

    explicit SettingsOpener(server_settings::ResetServices services = {});

    // ---- Scene values ----
    engine::Weak<engine::Object> settings_panel;
    int open_cnt = 0;
    engine::Weak<engine::InputField> domain_input_field, ssl_input_field, ssl_storage_input_field;
    engine::Weak<engine::Text> ssl_label, ssl_storage_label;
    engine::Weak<engine::Toggle> ignore_ssl_toggle;
    bool ignore_ssl_auth = false;
    bool load_server_settings = true;
    bool init_save_default_server_data = true;
    engine::Weak<engine::Text> debug_message;
    // Editor defaults stored when no server is stored yet (deployment values).
    std::string domain, ssl, ssl_storage;
    // The default server of the reset (deployment values; no key is built in).
    std::string reset_domain, reset_ssl, reset_ssl_storage;

    // ---- Operations ----
    void On_Click();
    void On_Toggle();
    void On_Domain_InputField();
    void Save_Settings();
    void Reset_Server_Data();
    void Close_Settings_Panel();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    void start() override;

private:
    void store(const std::string& address, const std::string& key, const std::string& storage_key);
    void apply_to_sign_in(const std::string& address, const std::string& key, const std::string& storage_key);
    void show_fields(const std::string& address, const std::string& key, const std::string& storage_key);
    void error(const std::string& text);

    server_settings::ResetServices services_;
    std::shared_ptr<platform::Settings> settings_;
};
