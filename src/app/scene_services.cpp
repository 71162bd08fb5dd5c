// Component services from the app context.
#include "app/scene_services.h"

#include "base/log.h"
#include "core/input/Oculus_Check.h"
#include "core/input/ReticleAndFillbar.h"
#include "core/shell/InfoLabel.h"
#include "core/story/ScenesManager.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoriesVerticalBar.h"
#include "lobby/catalogue/Story3DListing.h"

namespace app {

connectivity::ConnectivityServices connectivity_services(const AppContext& context) {
    connectivity::ConnectivityServices services;
    services.http = context.http;
    services.offline_logged_in = [] {
        const ScenesManager* session = ScenesManager::ins.get();
        return session != nullptr && session->offline_logged_in;
    };
    services.cellular_already_presented = [] {
        const ScenesManager* session = ScenesManager::ins.get();
        return session != nullptr && session->cellular_already_presented;
    };
    services.set_cellular_already_presented = [] {
        if (ScenesManager* session = ScenesManager::ins.get()) session->cellular_already_presented = true;
    };
    services.reachability = context.reachability;
    services.sign_in = []() -> connectivity::SignInView* {
        UserLogin* login = UserLogin::ins.get();
        return login ? &login->sign_in_view() : nullptr;
    };
    return services;
}

namespace {
std::vector<std::string>& story_ids() {
    static std::vector<std::string> ids;
    return ids;
}
}  // namespace

const std::vector<std::string>& last_story_ids() { return story_ids(); }

signin::SignInServices sign_in_services(const AppContext& context) {
    signin::SignInServices services;
    services.http = context.http;
    services.settings = context.settings;
    services.credentials = context.credentials;
    services.certificate_handler = certificate_handler_factory(context.settings);
    services.data_folder = context.data_folder.path();
    services.info_label = [](const std::string& text, float seconds, engine::Color color) {
        if (InfoLabel* label = InfoLabel::ins.get()) label->Activate_Info_Label(text, seconds, color);
    };
    services.analytics_signed_in = [](const std::string& user_id, const std::string& domain) {
        AnalyticsManager* analytics = AnalyticsManager::ins.get();
        if (analytics == nullptr) return;
        analytics->user_guid = user_id;
        analytics->current_domain = domain;
        if (analytics->session_id.empty()) analytics->Generate_Session_ID();
        if (!analytics->last_session_filename.empty()) analytics->Upload_Analytics(analytics->last_session_filename, false);
    };
    services.offline_logged_in = [] {
        const ScenesManager* session = ScenesManager::ins.get();
        return session != nullptr && session->offline_logged_in;
    };
    services.set_offline_logged_in = [](bool on) {
        if (ScenesManager* session = ScenesManager::ins.get()) session->offline_logged_in = on;
    };
    services.clear_last_opened_guid = [] {
        if (ScenesManager* session = ScenesManager::ins.get()) session->last_opened_guid.clear();
    };
    // The signed-in story list goes to the lobby's catalogue.
    services.stories_check = [](const std::vector<std::string>& ids) {
        story_ids() = ids;
        base::log_debug("stories for the catalogue: " + std::to_string(ids.size()));
        if (Story3DListing* listing = Story3DListing::ins.get()) listing->Stories_Check(ids);
    };
    services.clear_story_bars = [] {
        if (StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get()) bar->Clear_The_Bar();
        if (StoriesVerticalBar* bar = StoriesVerticalBar::ins.get()) bar->Clear_The_Bar();
    };
    services.is_oculus_go = [] {
        const Oculus_Check* check = Oculus_Check::ins.get();
        return check != nullptr && check->is_oculus_go;
    };
    services.gaze_append = [](std::function<void()> action) {
        ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
        if (reticle == nullptr) return;
        reticle->callback_delegate += Callback_Delegate::unbound(std::move(action));
        reticle->Grow_With_Call_Back();
    };
    services.gaze_clear = [] {
        ReticleAndFillbar* reticle = ReticleAndFillbar::ins.get();
        if (reticle == nullptr) return;
        reticle->callback_delegate = nullptr;
        reticle->Shrink();
    };
    return services;
}

analytics::AnalyticsServices analytics_services(const AppContext& context) {
    analytics::AnalyticsServices services;
    services.data_folder = context.data_folder;
    services.http = context.http;
    services.certificate_handler = certificate_handler_factory(context.settings);
    services.connected = &InternetConnectionCheck::Last_Decision;
    return services;
}

ViewModeServices view_mode_services(const AppContext& context) {
    ViewModeServices services;
    services.device = context.device;
    services.orientation = context.orientation;
    services.add_action = [](const std::string& action, const std::string& identifier, const std::string& hotspot_id,
                             const std::string& identifier_answer, const std::string& answer) {
        if (AnalyticsManager* recorder = AnalyticsManager::ins.get())
            recorder->Add_Action(action, identifier, hotspot_id, identifier_answer, answer);
    };
    services.currently_opened_story_guid = [] {
        const ScenesManager* session = ScenesManager::ins.get();
        return session != nullptr ? session->last_opened_guid : std::string();
    };
    return services;
}

}  // namespace app
