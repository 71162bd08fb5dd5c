// Opening the app-wide services, and the stored-settings source of the pinned keys.
#include "app/app_context.h"

#include <ctime>
#include <filesystem>
#include <utility>

#include "base/log.h"
#include "lobby/DirectoryStructureCreation.h"
#include "lobby/UserLogin.h"
#include "lobby/download_session_services.h"
#include "lobby/start_up_sweep.h"
#include "platform/archive/zip_extractor.h"
#include "platform/credentials/settings_with_secrets.h"
#include "platform/device/desktop_device_layer.h"
#include "platform/files/checked_path.h"
#include "platform/files/file_system.h"
#include "platform/settings/sqlite_settings.h"

namespace app {

namespace {

// An absolute, lexically normal folder without a trailing '/'.
base::Result<std::string> absolute_folder(const std::string& folder) {
    // The error_code overload reports a failure, such as an unreadable current folder for a
    // relative path, as a value that can go into the returned error instead of as an exception.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error) {
        return base::make_error(base::ErrorKind::InvalidArgument,
                                "cannot make " + folder + " absolute: " + error.message());
    }
    // Normalising resolves "." and ".." by text alone but keeps a trailing slash:
    // "/home/u/x/../conf/" becomes "/home/u/conf/", and the loop then cuts it to "/home/u/conf".
    // The size test keeps a lone "/" from becoming empty, so the check below can still recognise
    // and refuse it.
    std::string normal = absolute.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    if (normal == "/") return base::make_error(base::ErrorKind::InvalidArgument, "refusing / as the settings folder");
    return normal;
}

// The time now in UTC as "YYYYMMDD-HHMMSS", for names that keep a file aside.
std::string utc_stamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // gmtime_r writes into the caller's own struct, so no static buffer is shared with other
    // threads. As an example, 1700000000 seconds gives "20231114-221320", 15 characters and a
    // terminator.
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// The folder with every link resolved; a folder that cannot be resolved is
// refused rather than judged by its name.
base::Result<std::string> real_folder(const std::string& folder, const char* role) {
    std::error_code error;
    // canonical() fails on a path that does not exist, so the folder must have been created before
    // this is called.
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    if (error) {
        return base::make_error(base::ErrorKind::InvalidArgument,
                                std::string("cannot resolve the ") + role + " folder " + folder + ": " + error.message());
    }
    return real.string();
}

}  // namespace

// With null settings both key functions stay unset. Otherwise each holds its own share of the
// settings and looks for the sign-in component when it is called, so a login that appears or goes
// away later is noticed. A living login decides alone: its key is returned even when empty,
// without falling back to the stored one.
connectivity::CertificatePinSource stored_certificate_pins(std::shared_ptr<const platform::Settings> settings) {
    connectivity::CertificatePinSource source;
    source.settings = settings;
    if (settings) {
        source.public_ssl = [settings] {
            const UserLogin* login = UserLogin::ins.get();
            return login ? login->public_ssl : settings->get_string(kPublicSslSetting);
        };
        source.public_ssl_storage = [settings] {
            const UserLogin* login = UserLogin::ins.get();
            return login ? login->public_ssl_storage : settings->get_string(kPublicSslStorageSetting);
        };
    }
    return source;
}

std::function<std::shared_ptr<platform::CertificateHandler>()> certificate_handler_factory(
    std::shared_ptr<const platform::Settings> settings) {
    // The returned function shares ownership of the settings, so it may outlive the caller's
    // pointer.
    return [settings]() -> std::shared_ptr<platform::CertificateHandler> {
        return std::make_shared<AcceptAllCertificatesSignedWithASpecificKeyPublicKey>(
            stored_certificate_pins(settings));
    };
}

base::Result<std::unique_ptr<AppContext>> open_app_context(const AppOptions& options,
                                                           const platform::EnvironmentReader& environment) {
    // This is a view into the string held by options, not a copy.
    std::optional<std::string_view> data_dir;
    if (options.data_dir) data_dir = *options.data_dir;
    base::Result<std::string> data_path = platform::resolve_data_folder(data_dir, environment);
    if (!data_path.ok()) return data_path.error();
    base::Result<platform::DataFolder> data_folder = platform::DataFolder::open(*data_path);
    if (!data_folder.ok()) return data_folder.error();

    // A folder from the command line may be relative and is made absolute here.
    base::Result<std::string> settings_folder = options.config_dir ? absolute_folder(*options.config_dir)
                                                                   : platform::resolve_settings_folder(environment);
    if (!settings_folder.ok()) return settings_folder.error();
    // The local-data wipe empties p; settings kept inside it would go with it.
    // Judged on the real paths, so a link on either side cannot hide it.
    if (base::Status made = platform::create_directories(*settings_folder); !made.ok()) return made.error();
    // Both folders must exist by now, because real_folder refuses what it cannot resolve; that is
    // why the settings folder is created just above, before it is judged.
    base::Result<std::string> real_data = real_folder(data_folder->path(), "data");
    if (!real_data.ok()) return real_data.error();
    base::Result<std::string> real_settings = real_folder(*settings_folder, "settings");
    if (!real_settings.ok()) return real_settings.error();
    // Equality needs its own test because the second one is strict. With data in /home/u/v,
    // settings in /home/u/v or /home/u/v/cfg are refused, while /home/u/v2 passes. The reverse
    // nesting, data inside the settings folder, is not refused here.
    if (*real_settings == *real_data || platform::is_strictly_below(*real_data, *real_settings))
        return base::make_error(base::ErrorKind::InvalidArgument,
                                "the settings folder " + *settings_folder + " must not lie inside the data folder " +
                                    data_folder->path() + " (it is " + *real_settings + ", inside " + *real_data + ")");

    // Damaged settings would stop every start: they are kept aside for the
    // user, and this start goes on with fresh ones.
    const std::string settings_path = *settings_folder + "/" + std::string(platform::kSettingsFileName);
    // Damage alone does not end the start: a successful result with a non-empty set_aside means
    // that fresh settings were opened. An error result still stops it.
    auto opened_settings = platform::SqliteSettings::open_setting_aside_damaged(settings_path, utc_stamp_now());
    if (!opened_settings.ok()) return opened_settings.error();
    if (!opened_settings->set_aside.empty())
        base::log_warning("viewer360: the settings in " + settings_path + " were damaged; they are kept as " +
                          opened_settings->set_aside + " and the viewer starts with fresh settings");
    auto settings = std::move(opened_settings->settings);
    auto credentials = platform::open_credential_store(*settings_folder);
    if (!credentials.ok()) return credentials.error();

    // This runs before the context exists, so no download started through the context can have
    // partial files yet.
    downloads::remove_killed_run_leftovers(*data_folder, *settings_folder);

    // Erasing every stored setting must take the remembered password with it.
    auto secrets = std::shared_ptr<platform::CredentialStore>(std::move(*credentials));
    // The wrapper and the context share one credential store. The wrapper takes its copy of the
    // pointer here, before secrets is moved into the context below.
    auto stored = std::make_shared<platform::SettingsWithSecrets>(
        std::shared_ptr<platform::Settings>(std::move(settings)), secrets);
    // Designated initialisers must follow the declaration order in AppContext, so a new field goes
    // in the same place in both. The settings folder is kept as it was chosen; the resolved path
    // serves the comparison above and the error text.
    auto context = std::unique_ptr<AppContext>(new AppContext{
        .data_folder = std::move(*data_folder),
        .settings_folder = *settings_folder,
        .settings = std::move(stored),
        .credentials = std::move(secrets),
        .http = std::shared_ptr<platform::HttpClient>(platform::make_curl_http_client()),
        .host_resolver = std::shared_ptr<platform::HostResolver>(platform::make_system_host_resolver()),
        .reachability = &platform::system_network_reachability,
        .probe_address = options.probe_url,
        .client_lookup_url = {},
        .device = std::make_shared<platform::DesktopDeviceLayer>(),
        .orientation = std::make_shared<platform::DesktopScreenOrientation>(),
        .resources_folder = {},
        .audio = nullptr,
        .font_families = {},
        .permissions = platform::make_desktop_permissions(),
        .web = nullptr,
        .keep_screen_awake = nullptr,
        .make_video_player = {},
        .text_height = {},
        .reserve_texture_storage = {},
    });
    // Presence of the option decides. A failure to store it only costs later starts the address:
    // this run still uses the value given. Without the option, the value stored by an earlier
    // start is read back.
    if (options.lookup_url) {
        auto stored_url = context->settings->set_string(kClientLookupSetting, *options.lookup_url);
        if (!stored_url.ok()) base::log_warning("look-up address not stored: " + stored_url.error().describe());
        context->client_lookup_url = *options.lookup_url;
    } else {
        context->client_lookup_url = context->settings->get_string(kClientLookupSetting);
    }
    base::log_debug("viewer360 data folder " + context->data_folder.path() + ", settings folder " +
                    context->settings_folder + ", credentials in " +
                    std::string(context->credentials->backend_name()));
    return context;
}

}  // namespace app
