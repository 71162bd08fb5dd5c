// The lobby's sign-in component: client look-up, "api/login", the story list,
// offline sign-in within a number of days of the last online one, cancel,
// sign-out, the message line, remember-me and auto-login, and the branding
// template it fetches, stores and applies (through AutomaticTemplating). The
// remembered password lives only in the protected credential store. It does
// not draw (widgets are state) and does not list or download stories: the
// ids go to the catalogue through a seam.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/collider.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/SignInRecords.h"
#include "platform/credentials/credential_store.h"
#include "platform/http/certificate_handler.h"
#include "platform/http/http_client.h"
#include "platform/settings/settings.h"

namespace signin {

// What the sign-in needs from outside, handed in when it is made. Components
// of other areas (story session, analytics, info label, reticle, catalogue,
// download session) are reached through these, so the lobby does not link them.
struct SignInServices {
    std::shared_ptr<platform::HttpClient> http;            // unset: every request fails
    std::shared_ptr<platform::Settings> settings;          // unset: a private in-memory store
    std::shared_ptr<platform::CredentialStore> credentials;  // unset: the password is not remembered
    // A fresh certificate handler per API request (look-up, sign-in, story
    // list, template, logo). Unset: standard validation only.
    std::function<std::shared_ptr<platform::CertificateHandler>()> certificate_handler;
    std::string data_folder;  // p; the client logos go to p/Zarn360Data/ClientLogos
    // Wall clock for "last_online_login"; unset: the system clock.
    std::function<std::chrono::system_clock::time_point()> now;
    // Connectivity; unset: InternetConnectionCheck::ins (absent counts as offline).
    std::function<bool()> connected;
    std::function<bool()> force_check;
    // InfoLabel::Activate_Info_Label(text, seconds, colour); unset: a log line.
    std::function<void(const std::string&, float, engine::Color)> info_label;
    // Analytics after an online sign-in: user id and content server (the
    // recorder then makes its session id and uploads a leftover file).
    std::function<void(const std::string& user_id, const std::string& domain)> analytics_signed_in;
    // ScenesManager::offline_logged_in and last_opened_guid.
    std::function<bool()> offline_logged_in;
    std::function<void(bool)> set_offline_logged_in;
    std::function<void()> clear_last_opened_guid;
    // The catalogue's Story3DListing::Stories_Check (not built yet: the app
    // records the ids).
    std::function<void(const std::vector<std::string>&)> stories_check;
    // StoryDownloadingManager::Cancel_Downloading and the story bars' Clear_The_Bar.
    std::function<void()> cancel_downloading;
    std::function<void()> clear_story_bars;
    // Gaze selection: Oculus_Check::is_oculus_go, appending to the reticle's
    // pending action (and starting its fill), clearing it (and shrinking).
    std::function<bool()> is_oculus_go;
    std::function<void(std::function<void()>)> gaze_append;
    std::function<void()> gaze_clear;
};

// Where a sign-in stands (the component's state machine).
enum class SignInState { Idle, Waiting, LookingUp, Requesting, SignedIn, SignedInOffline };

}  // namespace signin

class UserLogin : public engine::Component {
public:
    static engine::Weak<UserLogin> ins;

    // Stored-settings keys of the sign-in.
    static constexpr const char* kRememberMe = "Remember_Me";
    static constexpr const char* kClientName = "client_name";
    static constexpr const char* kUserName = "user_name";
    static constexpr const char* kUserPassword = "user_password";  // credential store only (a plain copy is migrated)
    static constexpr const char* kAutologin = "autologin";
    static constexpr const char* kLastClientDomain = "last_client_domain";
    static constexpr const char* kLastOnlineLogin = "last_online_login";
    static constexpr const char* kGuidPrefix = "guid_";
    static constexpr int kOfflineStoryLimit = 100;  // guid_ keys read (and cleared) offline
    // The message line's text when a sign-in finds no client look-up address.
    static constexpr const char* kNoLookupAddressMessage =
        "No client look-up address is set. Start the viewer with --lookup-url ADDRESS.";

    explicit UserLogin(signin::SignInServices services = {});

    // ---- Scene values ----
    bool hard_coded_version = false;
    std::string hard_coded_domain;
    std::vector<Server_Data> server_data_selection;
    std::string domain;
    std::string public_ssl, public_ssl_storage;
    engine::Weak<engine::InputField> name_input, password, client_input_field;
    engine::Weak<engine::Text> name_label, password_label, message_label, client_label;
    engine::Weak<engine::Animator> message_label_anim;
    engine::Weak<engine::Object> user_login_panel;
    engine::Weak<engine::Toggle> remember_me_toggle, auto_login_toggle;
    engine::Color default_txt_color = engine::Color::white();
    std::vector<std::string> stories_guids;
    engine::Weak<engine::Object> stories_panel;
    int offline_days_login_treshold = 7;
    int delete_data_cnt = 0;
    bool logged_in = false;
    bool autologin = false;
    bool login_canceled = false;
    engine::Weak<engine::Object> no_stories_assigned_label;
    engine::Weak<engine::Object> loading_panel;
    std::string current_domain;
    engine::Weak<engine::Object> offline_login_panel;
    engine::Weak<engine::Object> no_stories_label;
    engine::Weak<engine::Object> sign_out_btn, sign_in_btn, signing_in_label;
    engine::Weak<engine::Collider> sign_in_btn_col;     // the sign-in button's box collider
    engine::Weak<engine::Collider> cencel_sign_in_col;  // may be unset
    std::string json_response;
    std::string client_url;
    std::chrono::system_clock::time_point last_time_online_login{};
    double days = -10.0;
    engine::Weak<engine::Text> last_login_label;
    engine::Weak<engine::Object> offline_signin_button;
    Template current_template;
    // Bounds of every request of the sign-in: a stalled server ends in a
    // message instead of a sign-in that waits for ever.
    platform::HttpTimeouts request_timeouts{std::chrono::milliseconds(10000), std::chrono::milliseconds(15000),
                                            std::chrono::milliseconds(30000)};

    // ---- Operations ----
    void Sign_In();
    void Init_Login();
    void Cancel_Sign_In();
    void Login();
    void Resume_Session(const std::string& name, const std::string& password, const std::string& _ssl,
                        const std::string& _ssl_storage, const std::string& _template_guid);
    void Sign_Out();
    void Offline_Login();
    void Load_Offline_Login_Data();
    void Message(const std::string& msg);
    void On_Toggle_Press();
    void On_Autologin_Toggle_Press();
    void On_Remember_Me();
    void On_Auto_Login_Toggle();
    void On_Enter_Offline_Login();
    void On_Sign_Out_Hover();
    void On_Exit_Any();
    void CreateFromJSON(const std::string& jsonString);
    void Save_Offline_Login_Data();

    // Branding template.
    void Load_Templete(const std::string& _client, bool _fetch_new);
    void Setup_Template(const Template& _template, const std::string& _template_client_domain);
    Template Load_Saved_Template() const;
    void Save_New_Template(const Template& _template);
    // p/Zarn360Data/ClientLogos
    std::string client_logo_folder() const;

    signin::SignInState state() const { return state_; }
    platform::Settings& settings() { return *settings_; }
    // The view the connectivity check uses (UserLogin::ins as it sees it).
    connectivity::SignInView& sign_in_view() { return view_; }

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    class View final : public connectivity::SignInView {
    public:
        explicit View(UserLogin& owner) : owner_(owner) {}
        bool logged_in() const override { return owner_.logged_in; }
        engine::Object* user_login_panel() const override { return owner_.user_login_panel.get(); }
        engine::Object* offline_login_panel() const override { return owner_.offline_login_panel.get(); }
        void Message(const std::string& msg) override { owner_.Message(msg); }
        void Load_Offline_Login_Data() override { owner_.Load_Offline_Login_Data(); }

    private:
        UserLogin& owner_;
    };

    struct Reply {
        std::string text;   // the body of any HTTP reply; empty when none arrived
        std::string error;  // empty on a 2xx reply
        bool ok = false;
    };

    // Routines.
    engine::Routine Client_Domain_Call(std::string _url);
    engine::Routine Login_Corutine(std::string name, std::string password);
    engine::Routine Stories_Call(std::string _url);
    engine::Routine Fetch_New_Template(std::string _url);
    engine::Routine Download_Logo(std::string _url);
    engine::Routine request(platform::HttpRequest request, Reply& out);

    void Fade_Out();
    void fade_message_line();
    void Sign_In_By_Name() { Sign_In(); }
    void Init_Login_By_Name() { Init_Login(); }
    void Offline_Login_By_Name() { Offline_Login(); }
    void Sign_Out_By_Name() { Sign_Out(); }

    bool is_connected() const;
    bool force_check();
    void info_label(const std::string& text, float seconds, engine::Color color) const;
    std::chrono::system_clock::time_point now() const;
    std::shared_ptr<platform::CertificateHandler> handler() const;
    std::string field_text(const engine::Weak<engine::InputField>& field) const;
    void set_field(const engine::Weak<engine::InputField>& field, const std::string& text);
    void set_caption(const engine::Weak<engine::Text>& caption, engine::Color color);
    void restore_captions();
    void store_credentials(bool remember);
    std::string stored_password();
    void migrate_plain_password();
    bool offline_days_left();
    void wipe_stored_settings();
    void cancel_requests();

    signin::SignInServices services_;
    std::shared_ptr<platform::Settings> settings_;
    View view_{*this};
    signin::SignInState state_ = signin::SignInState::Idle;
    std::vector<std::shared_ptr<platform::HttpCall>> calls_;  // requests of the running routines
};
