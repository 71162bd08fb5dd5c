// Component services from the app context.
#include "app/scene_services.h"

#include "core/story/ScenesManager.h"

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
    return services;
}

}  // namespace app
