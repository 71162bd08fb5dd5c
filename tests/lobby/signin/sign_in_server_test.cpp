// The sign-in against the local content server, a real process on loopback
// with the demo content: the chain over HTTP and over HTTPS with a pinned key,
// its error texts, a stalled server, a cancel seen from the server's log, a
// reply too large to hold, and the password kept out of the settings file and
// the server's log.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lobby/AcceptAllCertificatesSignedWithASpecificKeyPublicKey.h"
#include "lobby/SessionSinglton.h"
#include "lobby/SignInPanel.h"
#include "platform/credentials/file_credential_store.h"
#include "platform/files/file_system.h"
#include "platform/http/http_client.h"
#include "platform/image/image_codec.h"
#include "platform/settings/sqlite_settings.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
// Serves both as the password typed at sign-in and as the text searched for in the settings file,
// the secrets folder, the request log and request bodies, so all of those checks follow this one
// value.
constexpr const char* kPassword = "demo360";

// Reads in binary mode so that a search sees the exact bytes on disk, including those of a
// database file. A file that cannot be opened gives an empty string, not a failure.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One server process and its folder are shared by the tests of a suite, while the world, HTTP
// client, settings and credential store are made anew for each test. SetUp wipes the server's
// routes and records, so a test may add routes without undoing them.
class SignInServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        content = new test_support::TempFolder();
        test_support::ContentServer::Options options;
        options.demo = true;
        // The log sits in the suite's folder, not the test's, because the server outlives each
        // single test.
        options.request_log = content->path() + "/requests.log";
        auto started = test_support::ContentServer::start(options);
        ASSERT_TRUE(started.ok()) << started.error().describe();
        // Ownership passes to a raw static pointer here, and TearDownTestSuite deletes it. If the
        // start failed, the assertion above has already returned and the pointer is not set.
        server = started->release();
    }
    static void TearDownTestSuite() {
        // The server goes first because its request log lies inside the folder that is deleted
        // next.
        delete server;
        delete content;
    }

    void SetUp() override {
        // A fatal failure in the suite's set-up does not by itself stop the tests, so a null
        // server is caught here before it is used.
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(server->clear_routes().ok());
        ASSERT_TRUE(server->clear_records().ok());
        http = platform::make_curl_http_client();
        auto opened = platform::SqliteSettings::open(data.path() + "/settings.db");
        ASSERT_TRUE(opened.ok());
        settings = std::move(*opened);
        auto store = platform::FileCredentialStore::open(data.path() + "/secrets");
        ASSERT_TRUE(store.ok()) << store.error().describe();
        credentials = std::move(*store);
    }

    signin::SignInServices services() {
        signin::SignInServices s;
        s.http = http;
        s.settings = settings;
        s.credentials = credentials;
        auto shared_settings = settings;
        // The pin is looked up through these callbacks when the handler asks for it, not copied
        // here, so it follows whatever UserLogin holds by then. Without a UserLogin instance it
        // reads as an empty string.
        s.certificate_handler = [shared_settings] {
            connectivity::CertificatePinSource source;
            source.settings = shared_settings;
            source.public_ssl = [] { return UserLogin::ins ? UserLogin::ins->public_ssl : std::string(); };
            source.public_ssl_storage = [] { return UserLogin::ins ? UserLogin::ins->public_ssl_storage : std::string(); };
            return std::make_shared<AcceptAllCertificatesSignedWithASpecificKeyPublicKey>(source);
        };
        s.data_folder = data.path();
        s.connected = [] { return true; };
        s.force_check = [] { return true; };
        // Records the story ids handed over after a sign-in. An empty list means that none were
        // passed on.
        s.stories_check = [this](const std::vector<std::string>& ids) { stories = ids; };
        return s;
    }

    // Builds the panel inside scene 0, whose callback fills `panel` when load_scene_now runs it.
    // Nothing in `panel` may be used before this returns. The same pin is given for both key
    // fields of the one server entry; the default is an empty one.
    void build(bool https = false, std::string profile_pin = {}) {
        world->register_scene(0, [this, https, profile_pin](engine::World& w) {
            w.create_object("SessionSinglton").add_component<SessionSinglton>();
            signin::SignInPanelOptions options;
            options.client_url = server->lookup_url(https);
            panel = signin::build_sign_in_panel(w, nullptr, services(), options);
            panel.login->server_data_selection = {Server_Data{"", true, profile_pin, profile_pin}};
            // Must stay below the 5 s stall that the stalled-server test sets up, or the reply
            // would arrive before the limit is reached.
            panel.login->request_timeouts.stall = 1500ms;
        });
        // Lets each world frame drive the HTTP client too. The pump holds its own shared pointer,
        // so the client lives as long as the world that pumps it.
        world->add_frame_pump([client = http] { client->pump(); });
        ASSERT_TRUE(world->load_scene_now(0).ok());
    }

    // Steps the lobby (0.1 s of its clock a frame) until `done` or 20 s of real time.
    bool run_until(const std::function<bool()>& done) {
        // The limit is measured in real time because the server is a real process; the 0.1 s
        // frames advance only the lobby's clock and can run far ahead of it.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            world->run_frame(0.1f);
            if (done()) return true;
            // Gives the network up to 5 ms between frames instead of spinning.
            http->wait(5ms);
        }
        return false;
    }

    // Returns true once the attempt has ended, whether it succeeded or was refused, so callers
    // check logged_in or the message themselves. SignedIn alone is not enough: the loading panel
    // must also be hidden and no request active, since the stories and logo are checked straight
    // afterwards.
    bool sign_in(const std::string& client, const std::string& name, const std::string& pass) {
        panel.client->text = client;
        panel.name->text = name;
        panel.password->text = pass;
        panel.login->Sign_In();
        world->run_frame(0.1f);
        return run_until([this] {
            return panel.login->state() == signin::SignInState::Idle ||
                   (panel.login->state() == signin::SignInState::SignedIn && !panel.loading_panel->active_self() &&
                    http->active_count() == 0);
        });
    }

    static inline test_support::TempFolder* content = nullptr;
    static inline test_support::ContentServer* server = nullptr;
    // Declared before the world, settings and credentials, so it is destroyed after them and the
    // folder outlasts the stores opened in it.
    test_support::TempFolder data;
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    std::shared_ptr<platform::HttpClient> http;
    std::shared_ptr<platform::Settings> settings;
    std::shared_ptr<platform::CredentialStore> credentials;
    std::vector<std::string> stories;
    signin::SignInPanel panel;
};

TEST_F(SignInServerTest, DemoAccountSignsInAndTakesTheClientsBranding) {
    build();
    panel.remember_me->set_is_on(true);
    ASSERT_TRUE(sign_in("demo", "demo", kPassword));
    EXPECT_EQ(panel.login->state(), signin::SignInState::SignedIn);
    EXPECT_EQ(stories, (std::vector<std::string>{"demo-story", "demo-harbour", "demo-forest", "demo-city"}));
    // The stored template id is also the file name of the saved logo below.
    EXPECT_EQ(settings->get_string("t_guid"), "demo-template-1");
    const std::string logo = data.path() + "/Zarn360Data/ClientLogos/demo-template-1.png";
    auto bytes = platform::read_bytes(logo);
    ASSERT_TRUE(bytes.ok());
    auto info = platform::read_image_info(*bytes);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->width, 320);
    ASSERT_NE(panel.logo->texture, nullptr);
    // The saved file keeps its width of 320, while the panel shows the logo scaled to 300.
    EXPECT_EQ(panel.templating->logo_size().x, 300.0f);
    EXPECT_EQ(panel.client->display_text(), "demo");
    EXPECT_EQ(panel.password->display_text(), "*******");

    // The remembered password is in the protected store only, and the server
    // logged no body.
    EXPECT_EQ(credentials->load("user_password")->value_or(""), kPassword);
    EXPECT_EQ(read_all(data.path() + "/settings.db").find(kPassword), std::string::npos);
    for (const auto& entry : platform::list_folder(data.path() + "/secrets").value_or({})) {
        EXPECT_EQ(read_all(data.path() + "/secrets/" + entry.name).find(kPassword), std::string::npos) << entry.name;
    }
    const std::string log = read_all(content->path() + "/requests.log");
    // Finding the login line first proves that the log did record this request, which gives the
    // absence check below its meaning.
    EXPECT_NE(log.find("\"POST /c/demo/api/login\" 200"), std::string::npos);
    EXPECT_EQ(log.find(kPassword), std::string::npos);
}

struct ServerErrorCase {
    const char* name;
    const char* client;
    const char* user;
    const char* password;
    const char* message;
};

// Counts as a suite of its own, so the inherited suite set-up runs again and starts another server
// for these cases.
class SignInServerErrorTest : public SignInServerTest, public ::testing::WithParamInterface<ServerErrorCase> {};

TEST_P(SignInServerErrorTest, ShowsTheServersAnswer) {
    const auto& c = GetParam();
    build();
    // True here means only that the attempt finished; each of these cases ends refused.
    ASSERT_TRUE(sign_in(c.client, c.user, c.password));
    EXPECT_EQ(panel.message_label->text, c.message);
    EXPECT_FALSE(panel.login->logged_in);
}

// The last argument names each test after its case, for example
// Answers/SignInServerErrorTest.ShowsTheServersAnswer/WrongPassword. Names must therefore be
// unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Answers, SignInServerErrorTest,
    ::testing::Values(ServerErrorCase{"WrongPassword", "demo", "demo", "nope", "Incorrect Password!"},
                      ServerErrorCase{"UnknownUser", "demo", "mallory", "x", "User name doesn't exist!"},
                      ServerErrorCase{"NoPassword", "demo", "demo", "", "Please Provide a Password"},
                      ServerErrorCase{"NoUserName", "demo", "", "x", "Please Provide a Username"},
                      ServerErrorCase{"UnknownClient", "acme", "demo", "x", "Client Doesn't Exist!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInServerTest, AccountWithoutStoriesShowsItsLabel) {
    build();
    ASSERT_TRUE(sign_in("demo", "nostories", kPassword));
    EXPECT_TRUE(panel.login->logged_in);
    ASSERT_TRUE(run_until([this] { return panel.no_stories_assigned_label->active_self(); }));
    EXPECT_TRUE(stories.empty());
}

TEST_F(SignInServerTest, HttpsWithThePinnedKeySignsInAndAWrongPinReachesNoHttp) {
    build(true, server->public_key_hex());
    ASSERT_TRUE(sign_in("demo", "demo", kPassword));
    EXPECT_TRUE(panel.login->logged_in);
    auto requests = server->requests();
    ASSERT_TRUE(requests.ok());
    for (const auto& r : *requests) EXPECT_EQ(r.scheme, "https") << r.path;

    // Drops the requests of the good sign-in, so the list read at the end can hold only those made
    // with the wrong pin.
    ASSERT_TRUE(server->clear_records().ok());
    // build registers scene 0 and a pump on the world, so the second build gets a new one. Until
    // it runs, `panel` still refers to objects of the old world.
    world = std::make_unique<engine::World>();
    std::string wrong = server->public_key_hex();
    // Changes one digit near the end: an 'A' becomes 'B' and anything else becomes 'A'. The pin is
    // thus sure to differ, yet keeps its length and stays valid hex.
    wrong[wrong.size() - 10] = wrong[wrong.size() - 10] == 'A' ? 'B' : 'A';
    build(true, wrong);
    ASSERT_TRUE(sign_in("demo", "demo", kPassword));
    EXPECT_FALSE(panel.login->logged_in);
    EXPECT_NE(panel.message_label->text.find("network error"), std::string::npos) << panel.message_label->text;
    auto after = server->requests();
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(after->empty());  // refused in the handshake: no request, no password
}

TEST_F(SignInServerTest, CancelDuringASlowLookUpSendsNoPassword) {
    ASSERT_TRUE(server->route({{"path", "/lookup/demo"}, {"delay_ms", 1500},
                               {"body", R"({"server":")" + server->http_base() + R"(c/demo/","message":"success"})"}}).ok());
    build();
    panel.client->text = "demo";
    panel.name->text = "demo";
    panel.password->text = kPassword;
    panel.login->Sign_In();
    // Waits for the look-up to be under way, so the cancel hits a pending request and not one that
    // has yet to start.
    ASSERT_TRUE(run_until([this] { return panel.login->state() == signin::SignInState::LookingUp; }));
    panel.login->Cancel_Sign_In();
    // Keeps stepping for 2.5 s, a second past the delayed reply, so a login wrongly sent in answer
    // to it would show up in the records.
    const auto until = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < until) {
        world->run_frame(0.1f);
        http->wait(20ms);
    }
    auto requests = server->requests();
    ASSERT_TRUE(requests.ok());
    for (const auto& r : *requests) {
        EXPECT_NE(r.path, "/c/demo/api/login");
        EXPECT_EQ(r.body.find(kPassword), std::string::npos);
    }
    EXPECT_FALSE(panel.login->logged_in);
}

TEST_F(SignInServerTest, AStalledOrBrokenServerEndsTheSignInWithAMessage) {
    build();
    // The headers arrive and the body then hangs for 5 s, so it is the 1.5 s stall limit that ends
    // this attempt.
    ASSERT_TRUE(server->route({{"method", "POST"}, {"path", "/c/demo/api/login"}, {"stall_after_headers_ms", 5000},
                               {"body", "{}"}}).ok());
    ASSERT_TRUE(sign_in("demo", "demo", kPassword));
    EXPECT_EQ(panel.message_label->text, "Something is wrong with the server connection!");

    // The second failure is a complete reply with status 500 and an HTML body where JSON is
    // expected; the user sees the same text as for the stall.
    ASSERT_TRUE(server->route({{"method", "POST"}, {"path", "/c/demo/api/login"}, {"status", 500},
                               {"body", "<!DOCTYPE html><html><body>Internal Server Error</body></html>"}}).ok());
    ASSERT_TRUE(sign_in("demo", "demo", kPassword));
    EXPECT_EQ(panel.message_label->text, "Something is wrong with the server connection!");
    EXPECT_FALSE(panel.login->logged_in);
}

TEST_F(SignInServerTest, AStoryListTooLargeToHoldStoresNothing) {
    build();
    // The body is 5,242,880 filler bytes followed by "success", so the success word comes only at
    // the very end of an oversized reply.
    ASSERT_TRUE(server->route({{"path", "/c/demo/api/userStories/u-demo-1"},
                               {"body", std::string(5 << 20, 's') + "success"}}).ok());
    ASSERT_TRUE(sign_in("demo", "demo", kPassword));
    // The story list is fetched after the login, so losing it leaves the user signed in.
    EXPECT_TRUE(panel.login->logged_in);
    run_until([this] { return http->active_count() == 0; });
    EXPECT_TRUE(stories.empty());
    EXPECT_FALSE(settings->has("guid_0"));
    EXPECT_TRUE(panel.login->json_response.empty());
}

}  // namespace
