// The connectivity check: a blocking probe on the main thread (bounded by
// probe_timeouts), the lobby's online/offline set-up, and one chain of delayed
// checks per instance.
#include "lobby/InternetConnectionCheck.h"

#include "base/log.h"
#include "engine/singleton.h"

// Two checks decide whether the device is online and feed the same pair of lobby set-ups.
// Start_Check judges by the text of a fetched page, Check_Oculus_Internet_Conection by the
// platform's reachability flag. Both run Online_Setup or Offline_Setup, store the result through
// set_connected and then arm their own next call by name. Panels, buttons and the sign-in
// component come through weak references or hooks that may yield null, so they are tested before
// use.
engine::Weak<InternetConnectionCheck> InternetConnectionCheck::ins;
bool InternetConnectionCheck::last_decision_ = false;

namespace {

constexpr float kReachabilityInterval = 2.0f;  // seconds between two variant checks

void set_shown(engine::Object* object, bool shown) {
    if (object != nullptr) { object->set_active(shown); }
}

}  // namespace

InternetConnectionCheck::InternetConnectionCheck(connectivity::ConnectivityServices services)
    : services_(std::move(services)) {}

void InternetConnectionCheck::register_methods(engine::MethodTable& table) {
    // invoke and cancel_invoke find methods by these strings, so a renamed entry must change
    // together with its calls below. Start_Check is entered through a wrapper that drops the bool
    // result.
    table.add("Start_Check", &InternetConnectionCheck::Start_Check_By_Name);
    table.add("Online_Setup", &InternetConnectionCheck::Online_Setup);
    table.add("Offline_Setup", &InternetConnectionCheck::Offline_Setup);
    table.add("Check_Oculus_Internet_Conection", &InternetConnectionCheck::Check_Oculus_Internet_Conection);
    table.add("Close_Cellular_Data_Panel", &InternetConnectionCheck::Close_Cellular_Data_Panel);
}

const engine::MethodTable& InternetConnectionCheck::methods() const { return engine::methods_of<InternetConnectionCheck>(); }

void InternetConnectionCheck::awake() { engine::claim_first(ins, *this); }

void InternetConnectionCheck::start() { Start_Check(); }

connectivity::SignInView* InternetConnectionCheck::sign_in() const {
    return services_.sign_in ? services_.sign_in() : nullptr;
}

void InternetConnectionCheck::set_connected(bool value) {
    connected = value;
    last_decision_ = value;
}

std::string InternetConnectionCheck::GetHtmlFromUri(const std::string& resource) {
    if (!services_.http) {
        base::log_warning("connectivity probe has no HTTP client; counting as offline");
        return {};
    }
    if (resource.empty()) {
        base::log_debug("connectivity probe has no page configured; counting as offline");
        return {};
    }
    platform::HttpRequest request;
    request.url = resource;
    request.timeouts = probe_timeouts;
    auto reply = services_.http->get_prefix(request, kProbeLength);
    if (!reply.ok()) {
        base::log_debug("connectivity probe failed: " + reply.error().describe());
        return {};
    }
    if (reply->status < 200 || reply->status > 298) { return {}; }
    std::string html = std::move(reply->body);
    // An accepted reply always comes back 80 characters long, even with an empty body, so an empty
    // text tells Start_Check of a failure and nothing else. A 15-character page gets 65 NULs
    // behind it.
    html.resize(kProbeLength, '\0');  // the cells the page did not fill stay NUL
    return html;
}

bool InternetConnectionCheck::Start_Check() {
    const std::string html = GetHtmlFromUri(probe_address);
    // The search is case-sensitive and takes the marker at any position in the text; an upper-case
    // DOCTYPE does not match the lower-case default.
    if (html.empty() || html.find(probe_marker) == std::string::npos) {
        Offline_Setup();
        set_connected(false);
        // Drops every pending call of this instance, the reachability check's included. It has to
        // come before the invoke below, or the next probe would be dropped too and the chain would
        // end.
        cancel_all_invokes();
    } else {
        Online_Setup();
        set_connected(true);
    }
    // One chain of checks per instance: a forced check replaces the pending
    // one instead of starting a second chain beside it.
    cancel_invoke("Start_Check");
    // Armed after the blocking read has returned, so a probe of 3 seconds with the default
    // interval puts two starts about 18 seconds apart.
    invoke("Start_Check", connection_check_interval);
    return connected;
}

bool InternetConnectionCheck::Force_Check() { return Start_Check(); }

void InternetConnectionCheck::Online_Setup() {
    set_shown(online_status_label.get(), false);
    connectivity::SignInView* login = sign_in();
    // A user who is already logged in keeps the current panels; a periodic check must not bring
    // the login panel back over them.
    if (login != nullptr && !login->logged_in()) {
        login->Message("Sign In!");
        set_shown(login->user_login_panel(), true);
        set_shown(login->offline_login_panel(), false);
    }
}

void InternetConnectionCheck::Offline_Setup() {
    if (show_label_when_offlline) { set_shown(online_status_label.get(), true); }
    connectivity::SignInView* login = sign_in();
    if (login == nullptr) { return; }
    const bool offline_logged_in = services_.offline_logged_in && services_.offline_logged_in();
    if (!login->logged_in() && !offline_logged_in) {
        set_shown(login->user_login_panel(), false);
        set_shown(login->offline_login_panel(), true);
        login->Load_Offline_Login_Data();
    }
    if (login->logged_in()) {
        engine::Object* download = services_.download_button ? services_.download_button() : nullptr;
        engine::Object* play = services_.play_button ? services_.play_button() : nullptr;
        // The download button is hidden only while the play button is absent or inactive.
        // Online_Setup does not show it again.
        if (download != nullptr && download->active_self() && !(play != nullptr && play->active_self())) {
            download->set_active(false);
        }
    }
}

void InternetConnectionCheck::Check_Oculus_Internet_Conection() {
    const platform::NetworkReachability reachability =
        services_.reachability ? services_.reachability() : platform::system_network_reachability();
    if (reachability != platform::NetworkReachability::NotReachable) {
        Online_Setup();
        set_connected(true);
        const bool carrier = reachability == platform::NetworkReachability::ReachableViaCarrierDataNetwork;
        const bool offline_logged_in = services_.offline_logged_in && services_.offline_logged_in();
        const bool presented = services_.cellular_already_presented && services_.cellular_already_presented();
        // The instance flag is set as the panel opens, so the next check 2 seconds later does not
        // reopen it. The session hook, set on closing, covers later instances.
        if (cellular_data_panel && carrier && !understand_that_cellular_is_used && !offline_logged_in && !presented) {
            cellular_data_panel->set_active(true);
            understand_that_cellular_is_used = true;
        }
    } else {
        // Pending calls are left alone here, so a probe armed by Start_Check still runs.
        Offline_Setup();
        set_connected(false);
    }
    // Like the probe, one chain: a scene event calling this again replaces the pending call.
    cancel_invoke("Check_Oculus_Internet_Conection");
    invoke("Check_Oculus_Internet_Conection", kReachabilityInterval);
    base::log_debug(std::string("Conected ") + (connected ? "True" : "False"));
}

void InternetConnectionCheck::Close_Cellular_Data_Panel() {
    set_shown(cellular_data_panel.get(), false);
    if (services_.set_cellular_already_presented) { services_.set_cellular_already_presented(); }
}
