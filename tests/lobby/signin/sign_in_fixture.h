// A lobby with the sign-in panel on the fake HTTP client: scripted replies by
// address, a settable wall clock and connectivity, and records of what the
// sign-in handed to the seams (catalogue, analytics, info label).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/world.h"
#include "lobby/SessionSinglton.h"
#include "lobby/SignInPanel.h"
#include "platform/credentials/memory_credential_store.h"
#include "platform/http/fake_http_client.h"
#include "platform/image/image_codec.h"
#include "platform/settings/memory_settings.h"
#include "support/temp_folder.h"

namespace signin_test {

// Builds a two-scene world whose sign-in panel talks to a scripted HTTP client, so a test decides
// each answer by URL and reads back what the panel passed on. SetUp makes the shared doubles and
// fills the routes; build then creates the panel while the lobby loads, type fills its fields, and
// sign_in_and_wait starts the chain and steps frames, each of which pumps the client. The service
// callbacks hold a pointer to the fixture and read its members live, so they must not outlive it.
inline constexpr const char* kLookup = "https://lookup.test/clients/";
// Ends in a slash because the routes are made by plain appending, as in kBase + "api/login".
inline constexpr const char* kBase = "https://content.test/c/demo/";

// The server text is pasted in unescaped, so it must hold no quotes or backslashes.
inline std::string lookup_reply(const std::string& server = kBase) {
    return R"({"server":")" + server + R"(","public_key":"","storage_key":"","message":"success","type":"client"})";
}
// The logo path is relative: the picture is served at kBase plus that path, so the two must change
// together.
inline std::string template_reply(const std::string& guid = "tpl-1", const std::string& secondary_text = "#00FF00") {
    return R"({"id":3,"guid":")" + guid + R"(","name":"Demo","address":"","contact_person":"","phone":"","email":"",)"
           R"("logo":"storage/logos/demo.png","logo_type":1,"subdomain":"demo","created_at":"","updated_at":"",)"
           R"("status":"1","language_id":"en","tarq":0,"_virtual":1,"h5p":1,"translation":0,"ra":0,"active":1,)"
           R"("color_primary":"#102030","color_primary_text":"#FFFFFF","color_secondary":"#C04000",)"
           R"("color_secondary_text":")" + secondary_text + R"(","message":"ok","type":"success"})";
}

// A solid w x h PNG.
inline std::string png_bytes(int width, int height) {
    auto texture = platform::Texture::create(width, height, platform::PixelFormat::Rgba8);
    // EXPECT, since the ASSERT macros return without a value and do not compile in a function that
    // returns a string.
    EXPECT_TRUE(texture.ok());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) texture->set_pixel(x, y, {200, 30, 30, 255});
    auto bytes = platform::encode_png(*texture);
    EXPECT_TRUE(bytes.ok());
    // Built from the iterator pair, which keeps the zero bytes inside a PNG; a C string would stop
    // at the first one.
    return std::string(bytes->begin(), bytes->end());
}

// Accepts any certificate without looking at it, so no refusal can come from here.
class CountingHandler final : public platform::CertificateHandler {
public:
    bool ValidateCertificate(const std::vector<std::uint8_t>&) override { return true; }
};

class SignInFixture : public ::testing::Test {
protected:
    void SetUp() override {
        http = std::make_shared<platform::FakeHttpClient>();
        // Matches the whole URL exactly, so an added query or a missing slash finds no route. The
        // map is read on each call, which lets a test change an answer between requests.
        http->responder = [this](const platform::HttpRequest& request) -> std::optional<platform::FakeReply> {
            auto found = routes.find(request.url);
            if (found == routes.end()) return std::nullopt;  // left pending: a stalled server
            return found->second;
        };
        settings = std::make_shared<platform::MemorySettings>();
        credentials = std::make_shared<platform::MemoryCredentialStore>();
        // A fixed noon, so that date decisions do not depend on the day of the run; a test moves
        // the clock by assigning now.
        now = std::chrono::sys_days(std::chrono::year(2026) / 12 / 20) + std::chrono::hours(12);
        script_happy_server();
    }

    void script_happy_server() {
        routes[std::string(kLookup) + "demo"] = {200, lookup_reply(), {}};
        routes[std::string(kBase) + "api/login"] = {200, R"({"message":"success","id":"u42","name":"demo"})", {}};
        // The last segment equals the id in the login reply above; keep the two in step.
        routes[std::string(kBase) + "api/userStories/u42"] =
            {200, R"({"success":["https://content.test/story/s1","https://content.test/story/s2"]})", {}};
        routes[std::string(kBase) + "api/clientData"] = {200, template_reply(), {}};
        // Twice as wide as high: fitted to a width of 260 it becomes 300 * 260 / 600 = 130 high.
        routes[std::string(kBase) + "storage/logos/demo.png"] = {200, png_bytes(600, 300), {}};
    }

    // Each call returns a new struct around the same client, settings and credentials, so a lobby
    // built again finds what the earlier one stored.
    signin::SignInServices services() {
        signin::SignInServices s;
        s.http = http;
        s.settings = settings;
        s.credentials = credentials;
        s.certificate_handler = [] { return std::make_shared<CountingHandler>(); };
        s.data_folder = data.path();
        s.now = [this] { return now; };
        s.connected = [this] { return online; };
        // Shares its flag with connected, so the two checks cannot disagree here.
        s.force_check = [this] { return online; };
        s.info_label = [this](const std::string& text, float, engine::Color) { info.push_back(text); };
        // Joined with a space: id "u42" and domain "demo" are recorded as "u42 demo".
        s.analytics_signed_in = [this](const std::string& id, const std::string& domain) {
            analytics.push_back(id + " " + domain);
        };
        s.offline_logged_in = [this] { return offline_flag; };
        s.set_offline_logged_in = [this](bool on) { offline_flag = on; };
        // Adds one entry per call, so a test can check the number of calls as well as the ids.
        s.stories_check = [this](const std::vector<std::string>& ids) { checked.push_back(ids); };
        s.cancel_downloading = [this] { ++downloads_cancelled; };
        return s;
    }

    // Registers the lobby (0) and an empty player scene (1) and loads the lobby.
    void build(signin::SignInPanelOptions options = {}) {
        if (options.client_url.empty()) options.client_url = kLookup;
        // Options are captured by copy because the callback outlives this call. Each load of scene
        // 0 runs it again and points panel at the new widgets.
        world.register_scene(0, [this, options](engine::World& w) {
            w.create_object("SessionSinglton").add_component<SessionSinglton>();
            panel = signin::build_sign_in_panel(w, nullptr, services(), options);
            // Runs once the panel is complete but before the first frame, so a test can adjust it
            // in time.
            if (configure) configure(panel);
        });
        world.register_scene(1, [](engine::World& w) { w.create_object("Player"); });
        // A second build in the same test must not add a second pump, or the client would be
        // pumped twice a frame.
        if (!pumping) {
            world.add_frame_pump([http = http] { http->pump(); });
            pumping = true;
        }
        ASSERT_TRUE(world.load_scene_now(0).ok());
        world.run_frame(kDt);
    }

    void type(const std::string& client, const std::string& name, const std::string& pass) {
        panel.client->text = client;
        panel.name->text = name;
        panel.password->text = pass;
    }

    // Steps about 40 frames (4.0 / 0.1) and checks nothing itself; a request without a route is
    // still pending afterwards.
    void sign_in_and_wait() {
        panel.login->Sign_In();
        run(4.0f);
    }

    void run(float seconds) { world.run_for(seconds, kDt); }

    std::vector<std::string> sent_urls() const {
        std::vector<std::string> urls;
        for (const auto& s : http->sent()) urls.push_back(s.request.url);
        return urls;
    }
    int count_sent(const std::string& url) const {
        int n = 0;
        for (const auto& s : http->sent()) n += s.request.url == url ? 1 : 0;
        return n;
    }
    std::string message() const { return panel.message_label->text; }

    static constexpr float kDt = 0.1f;
    test_support::TempFolder data;
    engine::World world;
    std::shared_ptr<platform::FakeHttpClient> http;
    std::shared_ptr<platform::MemorySettings> settings;
    std::shared_ptr<platform::MemoryCredentialStore> credentials;
    std::map<std::string, platform::FakeReply> routes;
    std::chrono::system_clock::time_point now;
    bool online = true;
    bool offline_flag = false;
    bool pumping = false;
    std::vector<std::string> info, analytics;
    std::vector<std::vector<std::string>> checked;
    int downloads_cancelled = 0;
    std::function<void(signin::SignInPanel&)> configure;
    signin::SignInPanel panel;
};

}  // namespace signin_test
