// Decides whether the device is online - at start-up and then every
// connection_check_interval seconds - by reading the first 80 characters of a
// probe page and looking for its marker, and switches the lobby between the
// online and the offline sign-in panels. It does not sign in or download; it
// only keeps `connected` for the components that do.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "platform/http/http_client.h"
#include "platform/net/network_reachability.h"

namespace connectivity {

// The sign-in component (UserLogin::ins) as the check uses it.
class SignInView {
public:
    virtual ~SignInView() = default;
    virtual bool logged_in() const = 0;                           // UserLogin::logged_in
    virtual engine::Object* user_login_panel() const = 0;         // may be null
    virtual engine::Object* offline_login_panel() const = 0;      // may be null
    virtual void Message(const std::string& msg) = 0;             // the sign-in panel's message line
    virtual void Load_Offline_Login_Data() = 0;                   // fills the offline panel's text
};

// What the check needs from outside, handed in when it is made (the app and
// the lobby scene wire the real ones; tests their own).
struct ConnectivityServices {
    // The probe's client. Unset: every probe fails (offline), with a warning.
    std::shared_ptr<platform::HttpClient> http;
    // UserLogin::ins; returns null when there is no sign-in component.
    std::function<connectivity::SignInView*()> sign_in;
    // The preview's buttons of StoryDownloadingManager::ins; null when absent.
    std::function<engine::Object*()> download_button;
    std::function<engine::Object*()> play_button;
    // The story session's flags (ScenesManager). Unset: false / nothing.
    std::function<bool()> offline_logged_in;
    std::function<bool()> cellular_already_presented;
    std::function<void()> set_cellular_already_presented;
    // The reachability flag of the variant check. Unset: the system's.
    platform::ReachabilitySource reachability;
};

}  // namespace connectivity

class InternetConnectionCheck : public engine::Component {
public:
    // Set at creation unless another live instance holds it; a second
    // instance destroys its own object.
    static engine::Weak<InternetConnectionCheck> ins;
    // The last decision of any instance. `connected` of the lobby's check
    // dies with the lobby scene; the player scene reads this instead.
    static bool Last_Decision() { return last_decision_; }

    static constexpr int kProbeLength = 80;  // characters of the probe page that are read

    explicit InternetConnectionCheck(connectivity::ConnectivityServices services = {});

    engine::Weak<engine::Object> online_status_label;  // the lobby's offline indicator
    bool show_label_when_offlline = true;
    bool connected = false;
    engine::Weak<engine::Object> cellular_data_panel;  // mobile-data notice; may be unset
    bool understand_that_cellular_is_used = false;     // the notice has been shown by this instance
    float connection_check_interval = 15.0f;           // seconds between two probes

    // Deployment values: the probe page (fetched over plain http) and the
    // text that must appear in its first 80 characters. No page is built in:
    // a public one would be looked up and contacted on every start. Empty
    // sends no request and counts as offline until the deployment sets one.
    std::string probe_address;
    std::string probe_marker = "<!doctype html>";
    // The probe blocks the frame it runs in, so it is bounded well below the
    // client's defaults.
    platform::HttpTimeouts probe_timeouts{std::chrono::milliseconds(3000), std::chrono::milliseconds(5000),
                                          std::chrono::milliseconds(5000)};

    // One probe; applies and stores the decision; arms the next check; returns `connected`.
    bool Start_Check();
    bool Force_Check();
    bool Connected() const { return connected; }
    // The first 80 characters of `resource` (NUL-padded) for a status of 200
    // to 298; the empty text for any other status or any failure.
    std::string GetHtmlFromUri(const std::string& resource);
    void Online_Setup();
    void Offline_Setup();
    // The variant check from the platform's reachability flag, every 2 s.
    void Check_Oculus_Internet_Conection();
    void Close_Cellular_Data_Panel();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;
    void start() override;

private:
    void Start_Check_By_Name() { Start_Check(); }
    void set_connected(bool value);
    connectivity::SignInView* sign_in() const;

    connectivity::ConnectivityServices services_;
    static bool last_decision_;
};
