// The server-settings panel and the shared local-data wipe. The ignore toggle
// turns certificate checks off for every later request: it is behind three
// taps for technicians, and each save that turns it on says so in the log.
#include "lobby/SettingsOpener.h"

#include "base/log.h"
#include "engine/singleton.h"
#include "lobby/DirectoryStructureCreation.h"
#include "lobby/UserLogin.h"
#include "platform/files/data_folder.h"

// Keeps three places in step: the panel's fields, the settings store and the sign-in component. At
// start, stored values flow into the fields and on to UserLogin; on a save, checked field texts
// flow to the store and to UserLogin. A reset wipes the data folder and the store, then writes the
// reset server to all three. Addresses that match a profile in UserLogin's list take their keys
// from that profile. The wipe itself is a free function, so it can run without this component.
engine::Weak<SettingsOpener> SettingsOpener::ins;

namespace server_settings {

namespace {

// Shorter texts are refused: an address needs a scheme-less host at least, a
// key in its pin form is far longer than this.
constexpr std::size_t kMinAddress = 4;
constexpr std::size_t kMinKey = 30;

}  // namespace

// The order matters: writers are stopped before the folder is opened and wiped, or they could put
// files back during the wipe. The given stop_writers hook replaces the default cancelling of the
// sign-in, it does not add to it.
bool wipe_local_data(const ResetServices& services) {
    if (services.stop_writers) {
        services.stop_writers();
    } else if (UserLogin* login = UserLogin::ins.get()) {
        login->Cancel_Sign_In();
    }
    bool wiped = true;
    // An empty folder path means there is nothing to wipe, and the function still returns true.
    if (!services.data_folder.empty()) {
        auto folder = platform::DataFolder::open(services.data_folder);
        if (!folder.ok()) {
            base::log_error("local data not deleted: " + folder.error().describe());
            wiped = false;
        } else if (auto status = folder->wipe(); !status.ok()) {
            base::log_error("local data not deleted: " + status.error().describe());
            wiped = false;
        }
    }
    // Runs after a failed wipe too, because a wipe may have removed part of the tree before it
    // stopped.
    if (DirectoryStructureCreation* folders = DirectoryStructureCreation::ins.get()) folders->Recreate_Folders();
    return wiped;
}

}  // namespace server_settings

namespace {

// A key of 29 characters is refused and one of 30 is accepted. The not-needed marker passes at any
// length, while an empty text does not.
bool long_enough(const std::string& key) {
    return key.size() >= server_settings::kMinKey || key == server_settings::kNotNeeded;
}

// Shows an absent profile key as the marker, because long_enough would refuse a blank field on
// save.
std::string or_not_needed(const std::string& key) { return key.empty() ? server_settings::kNotNeeded : key; }

std::string text_of(const engine::Weak<engine::InputField>& field) {
    const engine::InputField* f = field.get();
    return f ? f->text : std::string();
}

void set_text(const engine::Weak<engine::InputField>& field, const std::string& text) {
    if (engine::InputField* f = field.get()) f->text = text;
}

// The result points into UserLogin's own list and is valid only while that list is unchanged. With
// duplicate names the first profile wins.
const Server_Data* profile_named(const std::string& address) {
    const UserLogin* login = UserLogin::ins.get();
    if (login == nullptr) return nullptr;
    for (const auto& profile : login->server_data_selection)
        if (profile.name == address) return &profile;
    return nullptr;
}

}  // namespace

SettingsOpener::SettingsOpener(server_settings::ResetServices services) : services_(std::move(services)) {}

void SettingsOpener::register_methods(engine::MethodTable& table) {
    table.add("On_Click", &SettingsOpener::On_Click);
    table.add("On_Toggle", &SettingsOpener::On_Toggle);
    table.add("On_Domain_InputField", &SettingsOpener::On_Domain_InputField);
    table.add("Save_Settings", &SettingsOpener::Save_Settings);
    table.add("Reset_Server_Data", &SettingsOpener::Reset_Server_Data);
    table.add("Close_Settings_Panel", &SettingsOpener::Close_Settings_Panel);
}

const engine::MethodTable& SettingsOpener::methods() const { return engine::methods_of<SettingsOpener>(); }

void SettingsOpener::awake() {
    engine::claim_newest(ins, *this);
    settings_ = services_.settings;
    if (!settings_) base::log_warning("server settings: no settings store; values are not kept");
}

void SettingsOpener::start() {
    platform::Settings* s = settings_.get();
    // The defaults are written only while no address is stored, so a server saved earlier is never
    // replaced. They are stored before the loading below, which then reads them back like any
    // saved values.
    if (init_save_default_server_data && s && !s->has(server_settings::kLastServerDomain)) {
        store(domain, ssl, ssl_storage);
        apply_to_sign_in(domain, ssl, ssl_storage);
        show_fields(domain, ssl, ssl_storage);
    }
    if (!load_server_settings || s == nullptr) return;
    base::log_debug("Manualy Overriding Server Settings");
    UserLogin* login = UserLogin::ins.get();
    if (s->has(server_settings::kLastServerDomain)) {
        set_text(domain_input_field, s->get_string(server_settings::kLastServerDomain));
        // The sign-in receives the text read back from the field, so the input fields must be
        // wired before start runs.
        if (login) login->domain = text_of(domain_input_field);
    }
    if (s->has(server_settings::kPublicSsl)) {
        set_text(ssl_input_field, s->get_string(server_settings::kPublicSsl));
        if (login) login->public_ssl = text_of(ssl_input_field);
    }
    if (s->has(server_settings::kPublicSslStorage)) {
        set_text(ssl_storage_input_field, s->get_string(server_settings::kPublicSslStorage));
        if (login) login->public_ssl_storage = text_of(ssl_storage_input_field);
    }
    if (s->has(server_settings::kIgnoreSsl)) {
        const std::string value = s->get_string(server_settings::kIgnoreSsl);
        base::log_debug(value);
        // Only the exact text "True" turns the option on; "False" or "true" leaves it off.
        ignore_ssl_auth = value == "True";
        // Setting the toggle silently skips its listener, so On_Toggle is called by hand to bring
        // the fields and captions into line.
        if (engine::Toggle* toggle = ignore_ssl_toggle.get()) toggle->set_without_notify(ignore_ssl_auth);
        On_Toggle();
    }
}

void SettingsOpener::On_Click() {
    open_cnt += 1;
    // The first two clicks only raise the count to 1 and 2; the third opens the panel and starts
    // again from 0. The time between clicks is not considered.
    if (open_cnt > 2) {
        open_cnt = 0;
        if (engine::Object* panel = settings_panel.get()) panel->set_active(true);
    }
}

// Changes appearance and editing only. The choice takes effect in Save_Settings, so closing the
// panel without saving stores nothing. A missing toggle counts as off.
void SettingsOpener::On_Toggle() {
    const engine::Toggle* toggle = ignore_ssl_toggle.get();
    const bool ignore = toggle != nullptr && toggle->is_on();
    for (const auto* field : {&ssl_input_field, &ssl_storage_input_field})
        if (engine::InputField* f = field->get()) f->interactable = !ignore;
    for (const auto* label : {&ssl_label, &ssl_storage_label})
        if (engine::Text* t = label->get()) t->color = ignore ? engine::Color::grey() : engine::Color::white();
}

void SettingsOpener::On_Domain_InputField() {
    if (const Server_Data* profile = profile_named(text_of(domain_input_field))) {
        set_text(ssl_input_field, or_not_needed(profile->public_ssl));
        set_text(ssl_storage_input_field, or_not_needed(profile->public_ssl_storage));
    } else {
        // An address without a profile clears both keys, so those of the previously chosen server
        // are not carried over to it.
        set_text(ssl_input_field, "");
        set_text(ssl_storage_input_field, "");
    }
}

void SettingsOpener::Save_Settings() {
    const engine::Toggle* toggle = ignore_ssl_toggle.get();
    ignore_ssl_auth = toggle != nullptr && toggle->is_on();
    const std::string address = text_of(domain_input_field);
    // Three characters are refused, four pass. This check comes first and applies with certificate
    // checks on or off.
    if (address.size() < server_settings::kMinAddress) return error("Incorrect Server Address!");
    if (ignore_ssl_auth) {
        base::log_warning("server settings: certificate checks are switched off for " + address);
        // The key fields are neither checked nor kept in this mode; empty keys replace the stored
        // ones.
        store(address, "", "");
        if (settings_) (void)settings_->set_string(server_settings::kIgnoreSsl, "True");
        if (UserLogin* login = UserLogin::ins.get()) login->domain = address;
        Close_Settings_Panel();
        return;
    }
    const std::string key = text_of(ssl_input_field);
    const std::string storage_key = text_of(ssl_storage_input_field);
    if (!long_enough(key)) return error("Incorrect SSL Code!");
    if (!long_enough(storage_key)) return error("Incorrect Storage SSL Code!");
    if (const Server_Data* profile = profile_named(address)) {
        // For a known address the profile's keys are used, whatever was typed, though the typed
        // texts must still pass the length checks above. The copy keeps the values independent of
        // UserLogin's list during the writes.
        const Server_Data chosen = *profile;
        store(chosen.name, chosen.public_ssl, chosen.public_ssl_storage);
        apply_to_sign_in(chosen.name, chosen.public_ssl, chosen.public_ssl_storage);
    } else {
        store(address, key, storage_key);
        apply_to_sign_in(address, key, storage_key);
    }
    // Overwrites a "True" from an earlier save, which the next start would otherwise load again.
    if (settings_) (void)settings_->set_string(server_settings::kIgnoreSsl, "False");
    Close_Settings_Panel();
}

void SettingsOpener::Reset_Server_Data() {
    // The wipe stops every writer first and recreates the folders; the reset
    // does not look at the sign-in state.
    (void)server_settings::wipe_local_data(services_);
    // Must come before the store call below, or the new server values would be erased with the old
    // ones. A failure is logged and the reset goes on.
    if (settings_) {
        if (auto status = settings_->delete_all(); !status.ok())
            base::log_warning("stored settings not erased: " + status.error().describe());
    }
    // The password lives in the credential store, which delete_all on the settings does not reach.
    if (services_.credentials) (void)services_.credentials->erase(UserLogin::kUserPassword);
    domain = reset_domain;
    ssl = reset_ssl;
    ssl_storage = reset_ssl_storage;
    // Storing the reset address also means the next start finds a saved server and does not write
    // defaults over it.
    store(domain, ssl, ssl_storage);
    apply_to_sign_in(domain, ssl, ssl_storage);
    show_fields(domain, ssl, ssl_storage);
}

void SettingsOpener::Close_Settings_Panel() {
    if (engine::Object* panel = settings_panel.get()) panel->set_active(false);
}

// Writes the three values one by one. A failed write is logged by name and the remaining ones are
// still tried, so a partial result is possible. Without a settings store it does nothing, and the
// values last only as long as the running program.
void SettingsOpener::store(const std::string& address, const std::string& key, const std::string& storage_key) {
    if (!settings_) return;
    // The pairs hold pointers to the arguments, so the strings are not copied into the list.
    for (const auto& [name, value] : {std::pair{server_settings::kLastServerDomain, &address},
                                      std::pair{server_settings::kPublicSsl, &key},
                                      std::pair{server_settings::kPublicSslStorage, &storage_key}}) {
        if (auto status = settings_->set_string(name, *value); !status.ok())
            base::log_warning(std::string("server setting not stored: ") + name + ": " + status.error().describe());
    }
}

// Affects the running sign-in component only; keeping the values for the next start is the job of
// store.
void SettingsOpener::apply_to_sign_in(const std::string& address, const std::string& key,
                                      const std::string& storage_key) {
    UserLogin* login = UserLogin::ins.get();
    if (login == nullptr) return;
    login->domain = address;
    login->public_ssl = key;
    login->public_ssl_storage = storage_key;
}

void SettingsOpener::show_fields(const std::string& address, const std::string& key, const std::string& storage_key) {
    set_text(domain_input_field, address);
    set_text(ssl_input_field, key);
    set_text(ssl_storage_input_field, storage_key);
}

// Callers return right after this, so a refused save writes nothing to the store and leaves the
// panel open for correction.
void SettingsOpener::error(const std::string& text) {
    if (engine::Text* line = debug_message.get()) {
        line->text = text;
        line->color = engine::Color::red();
    }
}
