// The sign-in chain and its branding template. Requests are routines of this
// component; every request's call is kept so that a cancel ends the transfer
// itself, not only the routine waiting for it.
#include "lobby/UserLogin.h"

#include <algorithm>
#include <map>
#include <variant>

#include "base/log.h"
#include "engine/singleton.h"
#include "engine/world.h"
#include "lobby/AutomaticTemplating.h"
#include "lobby/SessionSinglton.h"
#include "platform/files/file_system.h"
#include "platform/http/url.h"
#include "platform/image/image_codec.h"

// Weak, so others get null once the component is gone. awake puts the newest instance here.
engine::Weak<UserLogin> UserLogin::ins;

namespace {

// A cancel within these 2.5 seconds withdraws the look-up before anything has been sent.
constexpr float kInitLoginDelay = 2.5f;   // seconds between Sign_In and the look-up
constexpr float kAutoLoginDelay = 1.0f;   // seconds after start-up
constexpr float kMessageSeconds = 4.0f;   // the message line fades out after this
constexpr float kMessageFadeSeconds = 0.5f;  // how long "Fade_Out" takes the line from shown to gone
constexpr int kWipePresses = 7;           // Tab presses that erase every stored setting

// Reply size limits: every reply is held in memory, so each is bounded well
// above what a real server sends.
constexpr std::size_t kSmallReplyBytes = std::size_t{64} << 10;      // look-up, sign-in
constexpr std::size_t kStoryListBytes = std::size_t{4} << 20;
constexpr std::size_t kTemplateBytes = std::size_t{256} << 10;
constexpr std::size_t kLogoBytes = std::size_t{8} << 20;
// Cuts only what is logged; the list itself is read in full.
constexpr std::size_t kLoggedReplyChars = 4096;  // of the story-list reply in the debug log
// 16,777,216 pixels. The byte limit alone does not bound the memory a decoded picture takes, since
// a small compressed file can unpack to a very large one.
constexpr std::uint64_t kMaxLogoPixels = std::uint64_t{4096} * 4096;


// Case-sensitive and blind to position: a word counts wherever it stands in a reply, so the order
// in which callers test their words matters.
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A control that is unassigned or already destroyed is passed over silently, so callers need no
// tests of their own. set_collider works the same way.
void set_shown(const engine::Weak<engine::Object>& object, bool shown) {
    if (engine::Object* o = object.get()) o->set_active(shown);
}

void set_collider(const engine::Weak<engine::Collider>& collider, bool on) {
    if (engine::Collider* c = collider.get()) c->set_enabled(on);
}

// Settings for a sign-in made without a store (a tool, a scene preview): kept
// for the life of the component only, never written anywhere.
class TransientSettings final : public platform::Settings {
public:
    bool has(std::string_view key) const override { return values_.count(std::string(key)) != 0; }
    // The stored type must match: a value written with set_string and read with get_int gives the
    // fallback, without any conversion.
    int32_t get_int(std::string_view key, int32_t fallback) const override {
        const auto* v = find(key);
        return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : fallback;
    }
    float get_float(std::string_view key, float fallback) const override {
        const auto* v = find(key);
        return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : fallback;
    }
    std::string get_string(std::string_view key, std::string_view fallback) const override {
        const auto* v = find(key);
        return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string(fallback);
    }
    base::Status set_int(std::string_view key, int32_t value) override { return put(key, value); }
    base::Status set_float(std::string_view key, float value) override { return put(key, value); }
    base::Status set_string(std::string_view key, std::string_view value) override { return put(key, std::string(value)); }
    base::Status delete_key(std::string_view key) override {
        values_.erase(std::string(key));
        return base::Status::success();
    }
    base::Status delete_all() override {
        values_.clear();
        return base::Status::success();
    }

private:
    using Value = std::variant<int32_t, float, std::string>;
    // Points into the map, so it is good only until that key is written or erased; the getters
    // copy the value out at once.
    const Value* find(std::string_view key) const {
        auto found = values_.find(std::string(key));
        return found == values_.end() ? nullptr : &found->second;
    }
    // Replaces the old value together with its type, so a key can change from number to text.
    base::Status put(std::string_view key, Value value) {
        values_[std::string(key)] = std::move(value);
        return base::Status::success();
    }
    std::map<std::string, Value> values_;
};

// Login_Corutine uses this to leave out the plain-http warning for a server on the same machine.
// rfind with position 0 tests only the beginning of the name.
bool is_loopback_host(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

UserLogin::UserLogin(signin::SignInServices services) : services_(std::move(services)) {
    settings_ = services_.settings ? services_.settings : std::make_shared<TransientSettings>();
}

// "Sign_In", "Init_Login" and "Fade_Out" are also the names given to invoke and cancel_invoke
// further down; a name changed here must change there too.
void UserLogin::register_methods(engine::MethodTable& table) {
    table.add("Sign_In", &UserLogin::Sign_In_By_Name);
    table.add("Init_Login", &UserLogin::Init_Login_By_Name);
    table.add("Fade_Out", &UserLogin::Fade_Out);
    table.add("Offline_Login", &UserLogin::Offline_Login_By_Name);
    table.add("Sign_Out", &UserLogin::Sign_Out_By_Name);
}

const engine::MethodTable& UserLogin::methods() const { return engine::methods_of<UserLogin>(); }

// ---- Services ----

bool UserLogin::is_connected() const {
    // With neither a service nor a check component the answer is no, which sends Init_Login to the
    // offline panel.
    if (services_.connected) return services_.connected();
    InternetConnectionCheck* check = InternetConnectionCheck::ins.get();
    return check != nullptr && check->connected;
}

bool UserLogin::force_check() {
    if (services_.force_check) return services_.force_check();
    InternetConnectionCheck* check = InternetConnectionCheck::ins.get();
    return check != nullptr && check->Force_Check();
}

void UserLogin::info_label(const std::string& text, float seconds, engine::Color color) const {
    if (services_.info_label) {
        services_.info_label(text, seconds, color);
    } else {
        base::log_debug("info label: " + text);
    }
}

// Every reckoning of offline days takes its time from here, so a replaced clock affects the saved
// sign-in time and the days left alike.
std::chrono::system_clock::time_point UserLogin::now() const {
    return services_.now ? services_.now() : std::chrono::system_clock::now();
}

std::shared_ptr<platform::CertificateHandler> UserLogin::handler() const {
    return services_.certificate_handler ? services_.certificate_handler() : nullptr;
}

std::string UserLogin::field_text(const engine::Weak<engine::InputField>& field) const {
    const engine::InputField* f = field.get();
    return f ? f->text : std::string();
}

void UserLogin::set_field(const engine::Weak<engine::InputField>& field, const std::string& text) {
    if (engine::InputField* f = field.get()) f->text = text;
}

void UserLogin::set_caption(const engine::Weak<engine::Text>& caption, engine::Color color) {
    if (engine::Text* t = caption.get()) t->color = color;
}

// client_label is left out on purpose of this list's use: Login runs right after the look-up has
// coloured it, and that colour stays.
void UserLogin::restore_captions() {
    set_caption(message_label, default_txt_color);
    set_caption(name_label, default_txt_color);
    set_caption(password_label, default_txt_color);
}

// ---- Stored credentials ----

std::string UserLogin::stored_password() {
    // Every failure ends in an empty string, so the field is simply left blank for the user to
    // fill.
    if (!services_.credentials) return {};
    auto loaded = services_.credentials->load(kUserPassword);
    if (!loaded.ok()) {
        base::log_warning("remembered password not readable: " + loaded.error().describe());
        return {};
    }
    // A load can succeed and still hold nothing; a password that was never stored is no error.
    return loaded->value_or(std::string());
}

// An older version kept the password in the plain settings. It moves into the
// protected store first; only once that succeeded is the plain copy deleted,
// so a failure never loses it and a success never leaves it behind.
void UserLogin::migrate_plain_password() {
    if (!settings_->has(kUserPassword)) return;
    const std::string plain = settings_->get_string(kUserPassword);
    if (services_.credentials && !plain.empty()) {
        auto stored = services_.credentials->store(kUserPassword, plain);
        if (!stored.ok()) {
            base::log_warning("the remembered password could not move to the credential store: " +
                              stored.error().describe());
        }
    } else if (!plain.empty()) {
        base::log_warning("no credential store: the plain remembered password is dropped");
    }
    auto deleted = settings_->delete_key(kUserPassword);
    if (!deleted.ok()) base::log_warning("plain password copy not deleted: " + deleted.error().describe());
}

// Without `remember` the same keys are overwritten with empty text, so an earlier user's name does
// not stay behind.
void UserLogin::store_credentials(bool remember) {
    (void)settings_->set_int(kRememberMe, remember ? 1 : 0);
    (void)settings_->set_string(kClientName, remember ? field_text(client_input_field) : std::string());
    (void)settings_->set_string(kUserName, remember ? field_text(name_input) : std::string());
    if (!services_.credentials) return;
    const std::string secret = remember ? field_text(password) : std::string();
    // An empty password is erased instead of stored, which covers both remember-me being off and a
    // field left blank.
    auto status = secret.empty() ? services_.credentials->erase(kUserPassword)
                                 : services_.credentials->store(kUserPassword, secret);
    if (!status.ok()) base::log_warning("remembered password not updated: " + status.error().describe());
}

void UserLogin::wipe_stored_settings() {
    auto wiped = settings_->delete_all();
    if (!wiped.ok()) base::log_warning("stored settings not erased: " + wiped.error().describe());
    // The protected password is a stored setting too, whatever wraps the settings.
    if (services_.credentials) (void)services_.credentials->erase(kUserPassword);
}

// ---- Lifecycle ----

void UserLogin::awake() {
    // The first profile marked for use wins and later marks are ignored. With none marked, domain
    // and both keys keep the values they had.
    for (const auto& profile : server_data_selection) {
        if (profile.use_this_data) {
            domain = profile.name;
            public_ssl = profile.public_ssl;
            public_ssl_storage = profile.public_ssl_storage;
            break;
        }
    }
    engine::claim_newest(ins, *this);
    // Read before any message can colour the label, because restore_captions later paints three
    // labels with this value.
    if (const engine::Text* label = name_label.get()) default_txt_color = label->color;

    // Runs before stored_password is read below, so a password moved just now already fills the
    // field in this same start.
    migrate_plain_password();
    // The key is missing on a first run or after a wipe. The defaults are written, and a password
    // left in the credential store is erased so that it does not outlive the settings it belonged
    // to.
    if (!settings_->has(kRememberMe)) {
        (void)settings_->set_int(kRememberMe, 0);
        (void)settings_->set_string(kClientName, "");
        (void)settings_->set_string(kUserName, "");
        if (services_.credentials) (void)services_.credentials->erase(kUserPassword);
    }
    const bool remember = settings_->get_int(kRememberMe) != 0;
    // Set without notifying: showing the stored choice is not a change by the user and must not
    // run the handlers that write settings.
    if (engine::Toggle* toggle = remember_me_toggle.get()) toggle->set_without_notify(remember);
    if (remember) {
        set_field(client_input_field, settings_->get_string(kClientName));
        set_field(name_input, settings_->get_string(kUserName));
        set_field(password, stored_password());
    }
    // Without a stored choice, autologin and its toggle keep the values they were set up with.
    // Only the number 1 counts as on.
    if (settings_->has(kAutologin)) {
        autologin = settings_->get_int(kAutologin) == 1;
        if (engine::Toggle* toggle = auto_login_toggle.get()) toggle->set_without_notify(autologin);
    }
    // Comes after the profile loop, so the hard-coded address wins over a selected profile. It
    // also fills current_domain, which the look-up would otherwise set.
    if (hard_coded_version) domain = current_domain = hard_coded_domain;

    // The listeners hold a weak pointer, so a toggle that outlives this component calls into
    // nothing.
    engine::Weak<UserLogin> self(this);
    if (engine::Toggle* toggle = remember_me_toggle.get()) {
        toggle->on_value_changed.add_listener([self](bool) {
            if (UserLogin* login = self.get()) login->On_Remember_Me();
        });
    }
    if (engine::Toggle* toggle = auto_login_toggle.get()) {
        toggle->on_value_changed.add_listener([self](bool) {
            if (UserLogin* login = self.get()) login->On_Auto_Login_Toggle();
        });
    }
}

void UserLogin::start() {
    // Shows the last client's colours from the stored template straight away, with no request,
    // before anyone has signed in.
    if (settings_->has(kLastClientDomain)) Load_Templete(settings_->get_string(kLastClientDomain), false);
    const SessionSinglton* session = SessionSinglton::ins.get();
    const bool session_signed_in = session != nullptr && session->logged_in;
    // A lobby opened again within a signed-in session needs neither the login panel nor the
    // automatic sign-in; a hard-coded version goes on regardless.
    if (session_signed_in && !hard_coded_version) return;
    set_shown(user_login_panel, true);
    // Asks the stored setting and not the member, so a preset autologin that was never stored does
    // not start a sign-in.
    if (settings_->get_int(kAutologin) == 1) invoke("Sign_In", kAutoLoginDelay);
    if (!session_signed_in && !hard_coded_version) {
        const Template saved = Load_Saved_Template();
        // Covers the case with no last client domain, where nothing was applied above, and passes
        // the template's own subdomain as the client.
        Setup_Template(saved, saved.subdomain);
    }
}

void UserLogin::update() {
    engine::Input& input = world().input();
    if (input.key_down(engine::Key::Tab)) {
        // The presses need not follow each other quickly: this count goes back to zero only when
        // it reaches seven.
        ++delete_data_cnt;
        if (delete_data_cnt >= kWipePresses) {
            delete_data_cnt = 0;
            wipe_stored_settings();
            info_label("Data Deleted!", 2.0f, engine::Color::red());
        }
    }
    // Reacts to the release, so a held key gives one call. Further presses while a sign-in runs
    // are turned away by Sign_In itself.
    if (input.key_up(engine::Key::Return) || input.key_up(engine::Key::KeypadEnter)) Sign_In();
    fade_message_line();
    const bool offline_session = services_.offline_logged_in && services_.offline_logged_in();
    // Takes over a session that is already signed in offline. The state test keeps this from
    // running again each frame after a refusal, where logged_in stays false.
    if (!logged_in && offline_session && state_ != signin::SignInState::SignedInOffline) {
        // Ends a chain that may be under way first, so that a late online reply cannot change the
        // panels after the offline sign-in.
        Cancel_Sign_In();
        set_shown(user_login_panel, false);
        set_shown(offline_login_panel, false);
        Load_Offline_Login_Data();
        Offline_Login();
        // Refused (the days ran out): the lobby stays on its panels instead of retrying every frame.
        if (!logged_in) state_ = signin::SignInState::SignedInOffline;
    }
}

// ---- The sign-in chain ----

void UserLogin::Sign_In() {
    using S = signin::SignInState;
    if (state_ == S::Waiting || state_ == S::LookingUp || state_ == S::Requesting) {
        base::log_debug("sign-in already under way; the second request is ignored");
        return;
    }
    // Scheduled by name, so Cancel_Sign_In can withdraw it during the delay.
    invoke("Init_Login", kInitLoginDelay);
    set_shown(sign_in_btn, false);
    set_collider(sign_in_btn_col, false);
    set_collider(cencel_sign_in_col, true);
    set_shown(signing_in_label, true);
    // Clears what an earlier cancel left behind; otherwise Init_Login would return at once and the
    // sign-in would stay in Waiting.
    login_canceled = false;
    state_ = S::Waiting;
}

void UserLogin::cancel_requests() {
    // The list is moved out first, so that a routine or callback that touches calls_ during a
    // cancel cannot disturb the loop.
    auto calls = std::move(calls_);
    calls_.clear();
    for (auto& call : calls) {
        if (call && !call->done()) call->cancel();
    }
}

// Serves the cancel button and also the failure branches of the chain, which use it to bring the
// form back. They give their message separately, as this method shows none.
void UserLogin::Cancel_Sign_In() {
    set_shown(sign_in_btn, true);
    set_collider(sign_in_btn_col, true);
    set_collider(cencel_sign_in_col, false);
    set_shown(signing_in_label, false);
    // Routines test this flag after their request returns, so a reply that still arrives is
    // dropped.
    login_canceled = true;
    stop_all_routines();
    cancel_requests();
    // A cancelled sign-in must not go on to look the client up and send the
    // password, so the pending look-up goes too.
    cancel_invoke("Init_Login");
    set_shown(loading_panel, false);
    using S = signin::SignInState;
    // Only the three states of a running chain go back to Idle; a completed sign-in, online or
    // offline, is left as it is.
    if (state_ == S::Waiting || state_ == S::LookingUp || state_ == S::Requesting) state_ = S::Idle;
}

// Decides where the chain goes, in this order: an existing offline session, no connection, a
// hard-coded server, then the client look-up. The first two need no client name, so they come
// before the field is read.
void UserLogin::Init_Login() {
    if (login_canceled) return;
    if (services_.offline_logged_in && services_.offline_logged_in()) {
        Cancel_Sign_In();
        set_shown(user_login_panel, false);
        set_shown(offline_login_panel, false);
        Load_Offline_Login_Data();
        Offline_Login();
        return;
    }
    if (!is_connected()) {
        Cancel_Sign_In();
        set_shown(user_login_panel, false);
        set_shown(offline_login_panel, true);
        Load_Offline_Login_Data();
        return;
    }
    // awake has already set the server address, so there is nothing to look up.
    if (hard_coded_version) {
        Login();
        return;
    }
    const std::string client = field_text(client_input_field);
    if (client.empty()) {
        // The form is brought back before the message, so the user can correct the field and press
        // again.
        Cancel_Sign_In();
        Message("Enter A Client");
        set_caption(client_label, engine::Color::red());
        return;
    }
    if (client_url.empty()) {
        Cancel_Sign_In();
        base::log_error("CLIENT URL IS EMPTY!");
        // A wipe or a reset erases the stored address: the user is told why
        // nothing happens and how to give the viewer one again.
        Message(kNoLookupAddressMessage);
        return;
    }
    state_ = signin::SignInState::LookingUp;
    // The typed name is encoded, because a space or an ampersand in it would otherwise change the
    // meaning of the address. It is appended to client_url directly, with nothing put in between.
    start_routine(Client_Domain_Call(client_url + platform::url_encode_component(client)));
}

// The shared way for every request of this class. `out` is a reference into the waiting routine,
// so callers must co_await this and keep their Reply alive until it returns.
engine::Routine UserLogin::request(platform::HttpRequest request, Reply& out) {
    if (!services_.http) {
        // The text stays empty, which the callers treat as a server that gave no answer.
        out.error = "no HTTP client";
        co_return;
    }
    request.certificate_handler = handler();
    request.timeouts = request_timeouts;
    auto call = services_.http->send(std::move(request));
    // Listed for the time of the transfer only, so cancel_requests can reach it. After a cancel
    // the list is already empty and the erase below finds nothing.
    calls_.push_back(call);
    co_await engine::wait_done(call);
    std::erase(calls_, call);
    // False for an error status even though the text is filled below: a 401 whose body says "Wrong
    // password" gives ok false and still lets Login_Corutine name the cause.
    out.ok = call->ok();
    // A server's error page is still its reply; a reply cut short (too large,
    // broken off) is not.
    if (out.ok || call->outcome().error().kind == base::ErrorKind::HttpStatus) out.text = call->reply().body;
    if (!out.ok) out.error = call->outcome().error().describe();
}

engine::Routine UserLogin::Client_Domain_Call(std::string _url) {
    Reply reply;
    platform::HttpRequest get;
    get.url = std::move(_url);
    get.max_body_bytes = kSmallReplyBytes;
    co_await request(std::move(get), reply);
    if (login_canceled) co_return;
    const std::string& text = reply.text;

    // The refusal is tested before "success", so a reply holding both words is taken as a refusal.
    if (contains(text, "No client")) {
        Message("Client Doesn't Exist!");
        set_caption(client_label, engine::Color::red());
        Cancel_Sign_In();
        co_return;
    }
    if (contains(text, "success")) {
        auto record = JsonClassKesh::FromJson(text);
        // A record without a usable address falls through to the last branch, since its text is
        // not empty, and ends with the general message.
        if (record.ok() && platform::parse_url(record->server).ok()) {
            Message("Sign In!");
            set_caption(client_label, engine::Color::green());
            // Addresses are built by plain joining, as in current_domain + "api/login", so the
            // slash has to be there. Both fields are set together because later requests use one
            // or the other.
            current_domain = domain = signin::with_trailing_slash(record->server);
            public_ssl = record->public_key;
            public_ssl_storage = record->storage_key;
            Login();
            set_shown(signing_in_label, false);
            // The button shows again while the sign-in request still runs, but its collider stays
            // off; a sign-in by key is turned away by the Requesting state.
            set_shown(sign_in_btn, true);
            co_return;
        }
        base::log_warning("client look-up reply without a usable server address");
    }
    if (text.empty()) {
        Message("Something Went Wrong, Please check your internet connection and try again.");
        Cancel_Sign_In();
        // Each message replaces the one before, so the last that applies is what the user reads:
        // the transfer's error, or the missing connection if the fresh test finds none.
        if (!reply.error.empty()) Message(reply.error);
        if (!force_check()) Message("No Internet Connection!");
        set_caption(client_label, engine::Color::red());
        co_return;
    }
    // Neither of the known answers (a server's error page, a garbled reply):
    // the sign-in ends with a message instead of waiting for a cancel.
    base::log_warning("unexpected client look-up reply (" + std::to_string(text.size()) + " bytes)");
    Message("Something Went Wrong, Please check your internet connection and try again.");
    if (!reply.error.empty()) Message(reply.error);
    set_caption(client_label, engine::Color::red());
    Cancel_Sign_In();
}

void UserLogin::Login() {
    // Tested again because the connection may have dropped during the look-up.
    if (!is_connected()) {
        info_label("Plese connect to the internet!", 3.0f, engine::Color::white());
        if (state_ == signin::SignInState::Waiting || state_ == signin::SignInState::LookingUp) {
            state_ = signin::SignInState::Idle;
        }
        return;
    }
    const engine::Toggle* remember = remember_me_toggle.get();
    // Stored when the request is sent, before the server has answered. A missing toggle counts as
    // off and clears what was remembered.
    store_credentials(remember != nullptr && remember->is_on());
    if (engine::Text* line = message_label.get()) line->text.clear();
    restore_captions();
    state_ = signin::SignInState::Requesting;
    // Name and password are copied into the routine, so edits in the fields while it waits do not
    // affect this sign-in.
    start_routine(Login_Corutine(field_text(name_input), field_text(password)));
    if (SessionSinglton* session = SessionSinglton::ins.get()) {
        session->domain = current_domain;
        session->ssl = public_ssl;
        session->ssl_storage = public_ssl_storage;
        session->template_guid = current_template.guid;
    }
}

engine::Routine UserLogin::Login_Corutine(std::string name, std::string pass) {
    const std::string url = current_domain + "api/login";
    if (auto parts = platform::parse_url(url); parts.ok() && parts->scheme == "http" && !is_loopback_host(parts->host)) {
        base::log_warning("the sign-in to " + parts->host + " goes over plain http: the password is not encrypted");
    }
    Reply reply;
    platform::HttpRequest post;
    post.method = platform::HttpMethod::Post;
    post.url = url;
    post.form = {{"name", name}, {"password", pass}};
    post.max_body_bytes = kSmallReplyBytes;
    co_await request(std::move(post), reply);
    // A cancel during the request must not open the stories panel afterwards.
    if (login_canceled) co_return;
    std::string text = reply.text;
    // A server error page is no answer to the sign-in: handled as no reply.
    if (!reply.ok && !contains(text, "success") && !contains(text, "error")) text.clear();

    if (contains(text, "success")) {
        auto user_id = signin::user_id_of_reply(text);
        if (!user_id) {
            base::log_warning("sign-in reply without a user id");
            state_ = signin::SignInState::Idle;
            co_return;
        }
        // The user id is passed on only after it was found in the reply; without one the method
        // has already returned.
        if (services_.analytics_signed_in) services_.analytics_signed_in(*user_id, current_domain);
        set_shown(sign_out_btn, true);
        set_shown(user_login_panel, false);
        set_shown(stories_panel, true);
        SessionSinglton* session = SessionSinglton::ins.get();
        if (session) session->logged_in = true;
        // Runs beside this routine: the panel is already open and fills once the list arrives. The
        // id comes from a reply, so it is encoded before it joins the address.
        start_routine(Stories_Call(domain + "api/userStories/" + platform::url_encode_component(*user_id)));
        if (session) {
            session->set_user_name(name);
            session->password = pass;
        }
        // Worked out before the setting is written below; read afterwards, it could be true for a
        // new server and its template would not be fetched.
        const bool same_server = settings_->has(kLastClientDomain) && settings_->get_string(kLastClientDomain) == current_domain;
        const AutomaticTemplating* templating = AutomaticTemplating::ins.get();
        const bool hard_coded_scheme = templating != nullptr && templating->hardcoded_template_on;
        if (same_server) {
            Load_Templete(current_domain, false);
        } else {
            // "last_client_domain" is written once this server's template is
            // stored (Fetch_New_Template), so a failed fetch is retried at the
            // next sign-in instead of showing another client's branding.
            Load_Templete(current_domain, true);
        }
        // With a hard-coded scheme Load_Templete returns without fetching, so Fetch_New_Template
        // never writes the domain and it is done here.
        if (same_server || hard_coded_scheme) (void)settings_->set_string(kLastClientDomain, current_domain);
        logged_in = true;
        state_ = signin::SignInState::SignedIn;
        co_return;
    }
    // Every answer other than success ends the request, and Idle lets Sign_In accept the next
    // attempt.
    state_ = signin::SignInState::Idle;
    if (text.empty()) {
        Message("Something is wrong with the server connection!");
        set_collider(sign_in_btn_col, true);
        set_shown(sign_in_btn, true);
        set_shown(signing_in_label, false);
        co_return;
    }
    if (contains(text, "error")) {
        set_collider(sign_in_btn_col, true);
        set_shown(user_login_panel, true);
        // The particular causes come first; an error naming none of them marks both fields, since
        // it is unclear which one was meant.
        if (contains(text, "Wrong Name")) {
            Message("User name doesn't exist!");
            set_caption(name_label, engine::Color::red());
        } else if (contains(text, "Wrong password")) {
            Message("Incorrect Password!");
            set_caption(password_label, engine::Color::red());
        } else if (contains(text, "Password is Missing")) {
            Message("Please Provide a Password");
            set_caption(password_label, engine::Color::red());
        } else if (contains(text, "Username is Missing")) {
            Message("Please Provide a Username");
            set_caption(name_label, engine::Color::red());
        } else {
            Message("Please Provide Username And Password");
            set_caption(name_label, engine::Color::red());
            set_caption(password_label, engine::Color::red());
        }
        set_shown(sign_in_btn, true);
        set_shown(signing_in_label, false);
        co_return;
    }
    base::log_warning("unexpected sign-in reply (" + std::to_string(text.size()) + " bytes)");
}

engine::Routine UserLogin::Stories_Call(std::string _url) {
    Reply reply;
    platform::HttpRequest get;
    get.url = std::move(_url);
    get.max_body_bytes = kStoryListBytes;
    co_await request(std::move(get), reply);
    // Kept whatever the reply was. Only "success" or "no stories" has a further effect; other
    // replies leave the current list as it is.
    json_response = reply.text;
    if (contains(json_response, "success")) {
        CreateFromJSON(json_response);
    } else if (contains(json_response, "no stories")) {
        set_shown(no_stories_assigned_label, true);
    }
}

void UserLogin::CreateFromJSON(const std::string& jsonString) {
    // Cleared before reading, so an unreadable list leaves no stories of an earlier sign-in. The
    // offline copy is not touched in that case, as the method returns before saving.
    stories_guids.clear();
    auto record = Stories::FromJson(jsonString);
    if (!record.ok()) {
        base::log_warning("story list not read: " + record.error().describe());
        return;
    }
    for (const auto& address : record->success) stories_guids.push_back(signin::story_id_of(address));
    // Renews the time of the last online sign-in along with the list, so the offline days start
    // counting again from here.
    Save_Offline_Login_Data();
    if (services_.stories_check) services_.stories_check(stories_guids);
    base::log_debug("SERVER STORIES RESPONSE " + jsonString.substr(0, kLoggedReplyChars));
    base::log_debug("STORIES RETURNED BY SERVER " + std::to_string(stories_guids.size()));
}

void UserLogin::Save_Offline_Login_Data() {
    (void)settings_->set_string(kLastOnlineLogin, signin::format_login_time(now()));
    // The keys are numbered without gaps, so the first missing one ends the old list. It is
    // removed first because a shorter list would leave a tail: three new ids over five old ones
    // would read back as five.
    for (int i = 0; i < kOfflineStoryLimit; ++i) {
        const std::string key = kGuidPrefix + std::to_string(i);
        if (!settings_->has(key)) break;
        (void)settings_->delete_key(key);
    }
    for (std::size_t i = 0; i < stories_guids.size(); ++i) {
        (void)settings_->set_string(kGuidPrefix + std::to_string(i), stories_guids[i]);
    }
}

// ---- Offline sign-in ----

bool UserLogin::offline_days_left() {
    if (!settings_->has(kLastOnlineLogin)) return false;
    auto then = signin::parse_login_time(settings_->get_string(kLastOnlineLogin));
    if (!then) return false;
    const double elapsed = std::chrono::duration<double>(now() - *then).count() / 86400.0;
    // The cast drops the fraction, so a begun last day does not count. With a limit of 30, 28.5
    // days elapsed leave 1.5, which becomes 1 and is allowed; 29.5 leave 0.5, which becomes 0 and
    // is refused. A saved time in the future counts by its distance, too.
    return static_cast<int>(offline_days_login_treshold - std::abs(elapsed)) >= 1;
}

void UserLogin::Load_Offline_Login_Data() {
    std::optional<std::chrono::system_clock::time_point> then;
    if (settings_->has(kLastOnlineLogin)) then = signin::parse_login_time(settings_->get_string(kLastOnlineLogin));
    if (then) {
        last_time_online_login = *then;
        days = std::abs(std::chrono::duration<double>(now() - *then).count() / 86400.0);
    } else {
        // Marks that no readable sign-in time exists. The number of days worked out from it below
        // is not shown, because the missing time is tested first.
        days = -10.0;
    }
    // The same rounding as in offline_days_left, so the days shown, the button and the refusal
    // agree.
    const int left = static_cast<int>(offline_days_login_treshold - days);
    engine::Text* label = last_login_label.get();
    std::string text;
    if (!then) {
        text = "This is your first Sign In, you must be online, please turn on your internet and wait for the Online Login panel to appear!";
        set_shown(offline_signin_button, false);
    } else if (left >= 1) {
        text = "Sign In with the latest used credentials, you have " + std::to_string(left) +
               " days, until Online Sign In is required!";
        set_shown(offline_signin_button, true);
    } else {
        text = "Online Sign In is required, please turn on your internet and wait for the Online Login panel to appear!";
        set_shown(offline_signin_button, false);
    }
    if (label) label->text = text;
}

void UserLogin::Offline_Login() {
    // The button is hidden when no days are left, but other callers reach
    // this too: the rule is checked here as well.
    if (!offline_days_left()) {
        base::log_warning("offline sign-in refused: no online sign-in within " +
                          std::to_string(offline_days_login_treshold) + " days");
        return;
    }
    // The list is rebuilt from the numbered settings that the last online sign-in saved, up to the
    // first missing number or the limit.
    stories_guids.clear();
    for (int i = 0; i < kOfflineStoryLimit; ++i) {
        const std::string key = kGuidPrefix + std::to_string(i);
        if (!settings_->has(key)) break;
        stories_guids.push_back(settings_->get_string(key));
    }
    set_shown(offline_login_panel, false);
    if (services_.stories_check) services_.stories_check(stories_guids);
    logged_in = true;
    // Tells the rest of the program that this session is offline; setting logged_in first keeps
    // update from starting the same sign-in again.
    if (services_.set_offline_logged_in) services_.set_offline_logged_in(true);
    if (stories_guids.empty()) set_shown(no_stories_label, true);
    // Drops a look-up that is still pending, which would otherwise start the online chain over the
    // open stories panel.
    cancel_all_invokes();
    set_shown(stories_panel, true);
    state_ = signin::SignInState::SignedInOffline;
}

// ---- Session ----

void UserLogin::Resume_Session(const std::string& name, const std::string& pass, const std::string& _ssl,
                               const std::string& _ssl_storage, const std::string& _template_guid) {
    // The address comes from the session and everything else from the arguments. It must be in
    // place before Login_Corutine builds its request address from current_domain.
    if (const SessionSinglton* session = SessionSinglton::ins.get()) current_domain = domain = session->domain;
    public_ssl = _ssl;
    public_ssl_storage = _ssl_storage;
    current_template.guid = _template_guid;
    if (engine::Text* line = message_label.get()) line->text.clear();
    restore_captions();
    if (settings_->has(kLastClientDomain)) Load_Templete(settings_->get_string(kLastClientDomain), false);
    // Goes straight to the sign-in request, with no delay and no client look-up. A cancel flag
    // left from before would make the routine drop its reply.
    login_canceled = false;
    state_ = signin::SignInState::Requesting;
    // The session's own credentials: the fields are empty when remember-me is off.
    start_routine(Login_Corutine(name, pass));
}

// Ends the session only: nothing is written to the settings or the credential store here, so a
// remembered name and password are there for the next start.
void UserLogin::Sign_Out() {
    logged_in = false;
    if (services_.clear_last_opened_guid) services_.clear_last_opened_guid();
    if (services_.cancel_downloading) services_.cancel_downloading();
    set_shown(user_login_panel, true);
    if (SessionSinglton* session = SessionSinglton::ins.get()) {
        session->logged_in = false;
        session->set_user_name("");
        session->password.clear();
    }
    if (services_.clear_story_bars) services_.clear_story_bars();
    set_shown(sign_out_btn, false);
    set_shown(stories_panel, false);
    // The form is back for the next sign-in: its button takes the pointer
    // again (a successful sign-in shows it but leaves its collider off).
    set_shown(sign_in_btn, true);
    set_collider(sign_in_btn_col, true);
    set_collider(cencel_sign_in_col, false);
    // Without Idle, update would see a finished sign-in where there is none.
    state_ = signin::SignInState::Idle;
}

// ---- Message line, toggles, gaze ----

void UserLogin::Message(const std::string& msg) {
    if (engine::Text* line = message_label.get()) line->text = msg;
    // Also makes the line opaque again, since fade_message_line follows the animator's current
    // state.
    if (engine::Animator* anim = message_label_anim.get()) anim->play("Fade_In");
    // Each message gets its full time: an earlier message's fade does not cut it short.
    cancel_invoke("Fade_Out");
    invoke("Fade_Out", kMessageSeconds);
}

void UserLogin::Fade_Out() {
    if (engine::Animator* anim = message_label_anim.get()) anim->play("Fade_Out");
}

// What the animator's state means on the screen: "Fade_In" shows the line at
// once, "Fade_Out" takes it to transparent over kMessageFadeSeconds.
void UserLogin::fade_message_line() {
    engine::Text* line = message_label.get();
    const engine::Animator* anim = message_label_anim.get();
    if (line == nullptr || anim == nullptr) return;
    if (anim->current_state() == "Fade_Out") {
        // At 0.1 seconds a frame the line loses 0.2 each time and is gone after about five frames;
        // max keeps the last step from going below zero.
        line->color.a = std::max(0.0f, line->color.a - world().delta_time() / kMessageFadeSeconds);
    } else {
        // Any state other than "Fade_Out" means fully visible, so a new message shows at once even
        // in the middle of a fade.
        line->color.a = 1.0f;
    }
}

void UserLogin::On_Remember_Me() {
    const engine::Toggle* toggle = remember_me_toggle.get();
    // Turning it on stores only the choice; the names and the password follow at the next Login.
    // Turning it off erases them immediately.
    if (toggle != nullptr && toggle->is_on()) {
        (void)settings_->set_int(kRememberMe, 1);
        return;
    }
    (void)settings_->set_int(kRememberMe, 0);
    (void)settings_->set_string(kClientName, "");
    (void)settings_->set_string(kUserName, "");
    if (services_.credentials) (void)services_.credentials->erase(kUserPassword);
}

void UserLogin::On_Auto_Login_Toggle() {
    const engine::Toggle* toggle = auto_login_toggle.get();
    // A missing toggle counts as off, and that is also what gets stored.
    autologin = toggle != nullptr && toggle->is_on();
    (void)settings_->set_int(kAutologin, autologin ? 1 : 0);
}

void UserLogin::On_Toggle_Press() {
    // Flipped without notifying and then handled by the direct call below, so the handler runs
    // once and not twice. On_Autologin_Toggle_Press does the same.
    if (engine::Toggle* toggle = remember_me_toggle.get()) toggle->set_without_notify(!toggle->is_on());
    On_Remember_Me();
}

void UserLogin::On_Autologin_Toggle_Press() {
    if (engine::Toggle* toggle = auto_login_toggle.get()) toggle->set_without_notify(!toggle->is_on());
    On_Auto_Login_Toggle();
}

void UserLogin::On_Enter_Offline_Login() {
    if ((services_.is_oculus_go && services_.is_oculus_go()) || !services_.gaze_append) return;
    // The callback may be kept longer than this component lives; the weak pointer turns a late
    // call into nothing.
    engine::Weak<UserLogin> self(this);
    services_.gaze_append([self] {
        if (UserLogin* login = self.get()) login->Offline_Login();
    });
}

void UserLogin::On_Sign_Out_Hover() {
    if ((services_.is_oculus_go && services_.is_oculus_go()) || !services_.gaze_append) return;
    engine::Weak<UserLogin> self(this);
    services_.gaze_append([self] {
        if (UserLogin* login = self.get()) login->Sign_Out();
    });
}

void UserLogin::On_Exit_Any() {
    // The same device test as in the two methods that append, so the gaze action is cleared only
    // where one could have been set.
    if ((services_.is_oculus_go && services_.is_oculus_go()) || !services_.gaze_clear) return;
    services_.gaze_clear();
}

// ---- Branding template ----

std::string UserLogin::client_logo_folder() const { return services_.data_folder + "/Zarn360Data/ClientLogos"; }

Template UserLogin::Load_Saved_Template() const { return Template::Load(*settings_); }

void UserLogin::Save_New_Template(const Template& _template) {
    auto saved = _template.Save(*settings_);
    if (!saved.ok()) base::log_warning("template not stored: " + saved.error().describe());
}

void UserLogin::Load_Templete(const std::string& _client, bool _fetch_new) {
    const AutomaticTemplating* templating = AutomaticTemplating::ins.get();
    // Returns before the loading panel is shown, since no later step would hide it again.
    if (templating != nullptr && templating->hardcoded_template_on) return;
    set_shown(loading_panel, true);
    if (_fetch_new) {
        // _client is not used on this road: the address comes from current_domain, which must
        // already be that of the new server.
        start_routine(Fetch_New_Template(current_domain + "api/clientData"));
        return;
    }
    current_template = Load_Saved_Template();
    Setup_Template(current_template, _client);
}

void UserLogin::Setup_Template(const Template& _template, const std::string& _template_client_domain) {
    AutomaticTemplating* templating = AutomaticTemplating::ins.get();
    if (templating != nullptr && templating->hardcoded_template_on) return;
    set_shown(loading_panel, true);
    if (templating != nullptr) {
        templating->Apply_Template(_template.color_primary, _template.color_primary_text, _template.color_secondary,
                                   _template.color_secondary_text, _template_client_domain);
    }
    // Also hides the panel that Load_Templete showed, so every road through a template has to end
    // here or hide it itself.
    set_shown(loading_panel, false);
}

engine::Routine UserLogin::Fetch_New_Template(std::string _url) {
    Reply reply;
    platform::HttpRequest get;
    get.url = std::move(_url);
    get.max_body_bytes = kTemplateBytes;
    co_await request(std::move(get), reply);
    std::optional<Template> fetched;
    if (contains(reply.text, "success")) {
        auto parsed = Template::FromJson(reply.text);
        if (parsed.ok()) {
            fetched = std::move(*parsed);
        } else {
            base::log_warning("template reply not read: " + parsed.error().describe());
        }
    }
    // The stored template, current_template and the last client domain all keep their old values;
    // only the loading panel has to be closed.
    if (!fetched) {
        Message("Client Server Template(Missing) Error!");
        set_caption(client_label, engine::Color::red());
        set_shown(loading_panel, false);
        co_return;
    }
    Save_New_Template(*fetched);
    current_template = *fetched;
    (void)settings_->set_string(kLastClientDomain, current_domain);
    // Awaited, so the template is applied only after the logo file has been dealt with. The
    // template's logo entry is joined to the domain as it stands.
    co_await Download_Logo(current_domain + current_template.logo);
}

engine::Routine UserLogin::Download_Logo(std::string _url) {
    const std::string guid = current_template.guid;
    // The guid becomes the name of the logo file, so one that does not pass is not used in a path;
    // the template's colours are applied all the same.
    if (!signin::is_safe_file_name(guid)) {
        base::log_warning("template guid is not a file name; no logo file is written");
    } else {
        Reply reply;
        platform::HttpRequest get;
        get.url = std::move(_url);
        get.max_body_bytes = kLogoBytes;
        co_await request(std::move(get), reply);
        bool picture = false;
        if (reply.ok && !reply.text.empty()) {
            platform::DecodeOptions options;
            options.max_pixels = kMaxLogoPixels;
            // Decoded only to learn whether it is a picture. The bytes written below are the
            // reply's own, so an error page does not replace a good logo.
            auto decoded = platform::decode_image(reinterpret_cast<const std::uint8_t*>(reply.text.data()),
                                                  reply.text.size(), options);
            picture = decoded.ok() && !decoded->empty();
        }
        if (!picture) {
            base::log_warning("client logo not replaced: " +
                              (reply.ok ? std::string("the reply is not a picture") : reply.error));
        } else {
            const std::string folder = client_logo_folder();
            auto made = platform::create_directories(folder);
            // If the folder could not be made, its status is carried over instead of trying the
            // write, and the single warning below covers both failures.
            auto written = made.ok() ? platform::write_bytes_atomic(folder + "/" + guid + ".png", reply.text.data(),
                                                                    reply.text.size())
                                     : made;
            if (!written.ok()) base::log_warning("client logo not written: " + written.error().describe());
        }
    }
    // Reached whatever became of the logo, so a failed picture costs neither the colours nor the
    // closing of the loading panel.
    Setup_Template(current_template, current_template.subdomain);
}
