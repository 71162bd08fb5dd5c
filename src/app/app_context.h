// The services that outlive every scene (data folder, settings, credentials,
// the one HTTP client, host resolver, reachability), made once in main and
// handed to the scene builders. It holds no component and no scene state.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "base/result.h"
#include "engine/resources.h"
#include "engine/widgets.h"
#include "lobby/AcceptAllCertificatesSignedWithASpecificKeyPublicKey.h"
#include "platform/audio/audio_output.h"
#include "platform/credentials/credential_store.h"
#include "platform/device/device_layer.h"
#include "platform/device/screen_orientation.h"
#include "platform/files/data_folder.h"
#include "platform/files/data_folder_location.h"
#include "platform/http/certificate_handler.h"
#include "platform/http/http_client.h"
#include "platform/net/host_resolver.h"
#include "platform/net/network_reachability.h"
#include "platform/permissions/permissions.h"
#include "platform/settings/settings.h"
#include "platform/webview/web_view.h"
#include "platform/video/video_player.h"

namespace app {

// The stored server settings that hold the pinned keys of the content and
// storage servers (the settings panel writes them; "ignore_ssl" beside them
// is read by the certificate handler itself).
inline constexpr const char* kPublicSslSetting = "public_ssl";
inline constexpr const char* kPublicSslStorageSetting = "public_ssl_storage";

struct AppContext {
    platform::DataFolder data_folder;  // p
    std::string settings_folder;       // kept apart from p: the local-data wipe must not take settings
    std::shared_ptr<platform::Settings> settings;
    std::shared_ptr<platform::CredentialStore> credentials;
    std::shared_ptr<platform::HttpClient> http;  // pumped once per frame (set_up_viewer_world)
    std::shared_ptr<platform::HostResolver> host_resolver;
    platform::ReachabilitySource reachability;
    // The connectivity probe's page; unset keeps the check's deployment
    // default. Tests point it at a loopback address.
    std::optional<std::string> probe_address;
    // The client look-up address the sign-in appends the client name to:
    // --lookup-url, else the stored setting kClientLookupSetting; empty when neither.
    std::string client_lookup_url;
    // The VR device layer and the screen's orientation: the desktop's forms
    // (SDL game pad, sensors and mouse; a fixed screen). Either may be
    // replaced before the first scene loads; absent ones are skipped.
    std::shared_ptr<platform::DeviceLayer> device;
    std::shared_ptr<platform::ScreenOrientation> orientation;
    // The built-in images (the lobby's sphere tiles); empty: none, the
    // sphere stays untextured. main fills it (find_resources_folder).
    std::string resources_folder;
    // The sound output videos play on; null = silent (tests, no device).
    std::shared_ptr<platform::AudioOutput> audio;
    // The font families the renderer can draw, in their 1-based order (the
    // hotspot titles and the branding choose one by that number); main fills
    // it from the renderer's registry. Empty: texts use the default family.
    std::vector<engine::FontHandle> font_families;
    // The runtime permissions (the desktop's: all granted).
    std::shared_ptr<platform::Permissions> permissions;
    // The web panels' views; absent without a display (no panel is made).
    // Pumped once per frame (set_up_viewer_world). main fills it.
    std::shared_ptr<platform::WebViewService> web;
    // Keeps the screen from sleeping (the window's inhibit); unset: nothing to do.
    std::function<void()> keep_screen_awake;
    // Makes each player scene's video player; unset: the FFmpeg player on
    // `audio`. Tests put a fake here.
    std::function<std::unique_ptr<platform::VideoPlayer>()> make_video_player;
    // The height a text widget needs at a width as the renderer draws it (a
    // question pop-up is laid out from these); main fills it from the
    // renderer's text engine. Unset: the engine's estimate.
    std::function<float(const engine::Text& text, float width)> text_height;
    // Makes GPU storage ahead for a texture of that size (a scene's panorama,
    // from its file's header); main fills it from the renderer. Unset: none.
    std::function<void(int width, int height)> reserve_texture_storage;
};

// The stored client look-up address (written by --lookup-url).
inline constexpr const char* kClientLookupSetting = "client_lookup_url";

// Where the pinned keys come from: the sign-in component's keys (from its
// server profile and the client look-up) while it lives, else the stored
// server settings; read again at every check.
connectivity::CertificatePinSource stored_certificate_pins(std::shared_ptr<const platform::Settings> settings);

// A fresh certificate handler per request, for the API requests to the content server.
std::function<std::shared_ptr<platform::CertificateHandler>()> certificate_handler_factory(
    std::shared_ptr<const platform::Settings> settings);

// Resolves p (--data-dir, $VIEWER_DATA_DIR, the XDG data folder) and the
// settings folder (--config-dir, else $XDG_CONFIG_HOME/viewer360 or
// ~/.config/viewer360) and opens every service. Any service that cannot be
// opened stops the start, with its reason, and so does a settings folder that
// lies inside the data folder once links are resolved. Partial files that a
// killed download or extraction left in the data folder are removed.
base::Result<std::unique_ptr<AppContext>> open_app_context(
    const AppOptions& options, const platform::EnvironmentReader& environment = platform::process_environment());

}  // namespace app
