// Opening the app-wide services, and the stored-settings source of the pinned keys.
#include "app/app_context.h"

#include <filesystem>

#include "base/log.h"
#include "platform/credentials/settings_with_secrets.h"
#include "platform/files/checked_path.h"
#include "platform/settings/sqlite_settings.h"

namespace app {

namespace {

// An absolute, lexically normal folder without a trailing '/'.
base::Result<std::string> absolute_folder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error) {
        return base::make_error(base::ErrorKind::InvalidArgument,
                                "cannot make " + folder + " absolute: " + error.message());
    }
    std::string normal = absolute.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    if (normal == "/") return base::make_error(base::ErrorKind::InvalidArgument, "refusing / as the settings folder");
    return normal;
}

}  // namespace

connectivity::CertificatePinSource stored_certificate_pins(std::shared_ptr<const platform::Settings> settings) {
    connectivity::CertificatePinSource source;
    source.settings = settings;
    if (settings) {
        source.public_ssl = [settings] { return settings->get_string(kPublicSslSetting); };
        source.public_ssl_storage = [settings] { return settings->get_string(kPublicSslStorageSetting); };
    }
    return source;
}

std::function<std::shared_ptr<platform::CertificateHandler>()> certificate_handler_factory(
    std::shared_ptr<const platform::Settings> settings) {
    return [settings]() -> std::shared_ptr<platform::CertificateHandler> {
        return std::make_shared<AcceptAllCertificatesSignedWithASpecificKeyPublicKey>(
            stored_certificate_pins(settings));
    };
}

base::Result<std::unique_ptr<AppContext>> open_app_context(const AppOptions& options,
                                                           const platform::EnvironmentReader& environment) {
    std::optional<std::string_view> data_dir;
    if (options.data_dir) data_dir = *options.data_dir;
    base::Result<std::string> data_path = platform::resolve_data_folder(data_dir, environment);
    if (!data_path.ok()) return data_path.error();
    base::Result<platform::DataFolder> data_folder = platform::DataFolder::open(*data_path);
    if (!data_folder.ok()) return data_folder.error();

    base::Result<std::string> settings_folder = options.config_dir ? absolute_folder(*options.config_dir)
                                                                   : platform::resolve_settings_folder(environment);
    if (!settings_folder.ok()) return settings_folder.error();
    // The local-data wipe empties p; settings kept inside it would go with it.
    if (*settings_folder == data_folder->path() || platform::is_strictly_below(data_folder->path(), *settings_folder))
        return base::make_error(base::ErrorKind::InvalidArgument,
                                "the settings folder " + *settings_folder + " must not lie inside the data folder " +
                                    data_folder->path());

    auto settings = platform::SqliteSettings::open(*settings_folder + "/" + std::string(platform::kSettingsFileName));
    if (!settings.ok()) return settings.error();
    auto credentials = platform::open_credential_store(*settings_folder);
    if (!credentials.ok()) return credentials.error();

    // Erasing every stored setting must take the remembered password with it.
    auto secrets = std::shared_ptr<platform::CredentialStore>(std::move(*credentials));
    auto stored = std::make_shared<platform::SettingsWithSecrets>(
        std::shared_ptr<platform::Settings>(std::move(*settings)), secrets);
    auto context = std::unique_ptr<AppContext>(new AppContext{
        .data_folder = std::move(*data_folder),
        .settings_folder = *settings_folder,
        .settings = std::move(stored),
        .credentials = std::move(secrets),
        .http = std::shared_ptr<platform::HttpClient>(platform::make_curl_http_client()),
        .host_resolver = std::shared_ptr<platform::HostResolver>(platform::make_system_host_resolver()),
        .reachability = &platform::system_network_reachability,
        .probe_address = std::nullopt,
        .audio = nullptr,
    });
    base::log_debug("viewer360 data folder " + context->data_folder.path() + ", settings folder " +
                    context->settings_folder + ", credentials in " +
                    std::string(context->credentials->backend_name()));
    return context;
}

}  // namespace app
