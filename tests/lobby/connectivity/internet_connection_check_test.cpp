// InternetConnectionCheck: the probe judged against the real test server (by
// status, marker position, slow and broken servers), one check chain, the
// lobby panels it switches, and the mobile-data notice.
#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/scheduler.h"
#include "engine/world.h"
#include "lobby/InternetConnectionCheck.h"
#include "platform/http/fake_http_client.h"
#include "support/content_server/content_server.h"
#include "support/content_server/start_for_test.h"

namespace {

using namespace std::chrono_literals;
// Frame step of the simulated lobby, in seconds. At 0.1 s a run_for(15.0f, kDt) is about 150
// frames, and no real time has to pass.
constexpr float kDt = 0.1f;

// ---- The probe against a real server ----

class ProbeTest : public ::testing::Test {
protected:
    // Only the HTTP client is supplied, so Start_Check has to work with the sign-in, button and
    // reachability callbacks unset. No frame is run in these tests, which means start() never
    // probes by itself and each request comes from an explicit call.
    void SetUp() override {
        server = test_support::start_content_server(test_support::plain_http());
        ASSERT_NE(server, nullptr);
        connectivity::ConnectivityServices services;
        services.http = platform::make_curl_http_client();
        check = &world.create_object("Connectivity").add_component<InternetConnectionCheck>(services);
        // The pages served here write the doctype in upper case, so the marker is set to the same
        // 15 characters. The lobby tests keep the default marker and answer with a lower-case
        // doctype.
        check->probe_marker = "<!DOCTYPE html>";
    }

    // The path is joined straight onto http_base(), which already ends in a slash, so callers pass
    // "ok" while the route is registered as "/ok".
    bool probe(const std::string& path) {
        check->probe_address = server->http_base() + path;
        return check->Start_Check();
    }

    engine::World world;
    std::unique_ptr<test_support::ContentServer> server;
    InternetConnectionCheck* check = nullptr;
};

TEST_F(ProbeTest, OnlineExactlyForStatus200To298WithTheMarkerInTheFirst80Characters) {
    const std::string page = "<!DOCTYPE html><html><head><title>probe</title></head></html>";
    struct Case {
        const char* path;
        nlohmann::json route;
        bool online;
    };
    // 199 and 299 sit just outside the accepted status range, 200 and 298 on its ends. The marker
    // has 15 characters: after 65 spaces it fills positions 65 to 79 and still fits the
    // 80-character window, after 66 its last character is the 81st. The pieces and chunked rows
    // split the marker over several reads, so judging only the first read would fail them. The cut
    // row closes the connection after 5 bytes, too early for a whole marker.
    const Case cases[] = {
        {"ok", {{"status", 200}, {"body", page}}, true},
        {"s298", {{"status", 298}, {"body", page}}, true},
        {"s299", {{"status", 299}, {"body", page}}, false},
        {"s199", {{"status", 199}, {"body", page}}, false},
        {"s404", {{"status", 404}, {"body", page}}, false},
        {"late-marker", {{"body", std::string(66, ' ') + "<!DOCTYPE html>"}}, false},  // starts at 66, ends past 80
        {"edge-marker", {{"body", std::string(65, ' ') + "<!DOCTYPE html>"}}, true},   // ends exactly at 80
        {"no-marker", {{"body", "<html>captive portal</html>"}}, false},
        {"empty", {{"body", ""}}, false},
        {"pieces", {{"body", page + std::string(200, 'x')}, {"piece_bytes", 10}, {"piece_delay_ms", 20}}, true},
        {"chunked", {{"body", page}, {"chunked", true}, {"chunk_bytes", 5}}, true},
        {"cut", {{"body", page}, {"close_after_bytes", 5}}, false},
    };
    for (const Case& c : cases) {
        nlohmann::json route = c.route;
        route["path"] = std::string("/") + c.path;
        ASSERT_TRUE(server->route(route).ok()) << c.path;
        EXPECT_EQ(probe(c.path), c.online) << c.path;
        // The return value and the connected field must agree, because other code may read the
        // field long after the probe has returned.
        EXPECT_EQ(check->connected, c.online) << c.path;
    }
}

TEST_F(ProbeTest, ShortPageReadsAsItsTextFollowedByNulCharacters) {
    ASSERT_TRUE(server->route_text("GET", "/short", 200, "<!DOCTYPE html>hi").ok());
    // GetHtmlFromUri returns a fixed window of 80 characters: the 17 of this page and then 63
    // NULs. The size of the result therefore says nothing about the length of the page, and a
    // longer page is cut at 80.
    const std::string html = check->GetHtmlFromUri(server->http_base() + "short");
    ASSERT_EQ(html.size(), 80u);
    EXPECT_EQ(html.substr(0, 17), "<!DOCTYPE html>hi");
    EXPECT_EQ(html.substr(17), std::string(63, '\0'));
    EXPECT_TRUE(probe("short"));
}

TEST_F(ProbeTest, UnreachableOrSilentServersAreOfflineWithinTheBound) {
    // The 30 s delays are far above the 1 s total set below, so only the client's own bound can
    // end these two probes.
    ASSERT_TRUE(server->route({{"path", "/silent"}, {"delay_ms", 30000}, {"body", "<!DOCTYPE html>"}}).ok());
    // Here the headers arrive at once and the body never follows in time. A good status alone must
    // not count as online, and the bound has to cover reading the body too.
    ASSERT_TRUE(server->route({{"path", "/stall"}, {"stall_after_headers_ms", 30000}, {"body", "<!DOCTYPE html>"}}).ok());
    check->probe_timeouts.total = 1000ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(probe("silent"));
    EXPECT_FALSE(probe("stall"));
    check->probe_address = "http://127.0.0.1:1/";  // refused
    EXPECT_FALSE(check->Start_Check());
    // A look-up that fails on this machine: a label above 63 characters
    // cannot be put into a DNS query, so the resolver refuses it before
    // sending anything.
    check->probe_address = "http://" + std::string(64, 'x') + ".invalid/";
    EXPECT_FALSE(check->Start_Check());
    // Two probes wait about 1 s each, and the refused and unresolvable ones need little. The limit
    // of 12 s leaves room for a slow machine yet stays below a single 30 s delay, so a probe that
    // waited for the server would be caught.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 12s);

    // The default bound keeps a silent server from freezing the lobby for long.
    InternetConnectionCheck defaults;
    EXPECT_LE(defaults.probe_timeouts.total, 5000ms);
    EXPECT_LE(defaults.probe_timeouts.connect, 3000ms);
}

// The built-in address may be empty or point at this machine. When it is empty, Start_Check has to
// report offline without sending a request.
TEST(ProbeDefaults, NoPublicPageIsBuiltInAndAnUnsetPageSendsNothing) {
    InternetConnectionCheck defaults;
    EXPECT_EQ(defaults.probe_address.find("example.com"), std::string::npos) << defaults.probe_address;
    EXPECT_TRUE(defaults.probe_address.empty() || defaults.probe_address.starts_with("http://127.") ||
                defaults.probe_address.starts_with("http://[::1]") || defaults.probe_address.starts_with("http://localhost"))
        << defaults.probe_address;

    auto http = std::make_shared<platform::FakeHttpClient>();
    int asked = 0;
    // The answer is one that would pass as online, so a request sent by mistake shows up both in
    // the counter and in the result of Start_Check.
    http->prefix_responder = [&](const platform::HttpRequest&, std::size_t) -> base::Result<platform::HttpReply> {
        ++asked;
        return platform::HttpReply{.status = 200, .headers = {}, .body = "<!doctype html>"};
    };
    engine::World world;
    connectivity::ConnectivityServices services;
    services.http = http;
    auto& check = world.create_object("Connectivity").add_component<InternetConnectionCheck>(services);
    check.probe_address = InternetConnectionCheck().probe_address;
    if (check.probe_address.empty()) {
        EXPECT_FALSE(check.Start_Check());
        EXPECT_EQ(asked, 0);
    }
}

// ---- The check in the lobby, with a scripted probe ----

class FakeSignIn : public connectivity::SignInView {
public:
    // The panels are created in the given world and kept here as plain pointers, so they are valid
    // only as long as that world keeps them.
    FakeSignIn(engine::World& world) {
        user_panel = &world.create_object("user_login_panel");
        offline_panel = &world.create_object("offline_login_panel");
    }
    bool logged_in() const override { return signed_in; }
    engine::Object* user_login_panel() const override { return user_panel; }
    engine::Object* offline_login_panel() const override { return offline_panel; }
    void Message(const std::string& msg) override { messages.push_back(msg); }
    void Load_Offline_Login_Data() override { ++offline_loads; }

    bool signed_in = false;
    engine::Object* user_panel;
    engine::Object* offline_panel;
    std::vector<std::string> messages;
    // Counts the calls instead of loading anything, which lets a test tell "opened once" from
    // "opened again".
    int offline_loads = 0;
};

// Runs the check without a network. The fake client answers from the online flag at the moment of
// each probe, so a test changes the flag between frames and the next probe sees it.
class LobbyTest : public ::testing::Test {
protected:
    void SetUp() override {
        http = std::make_shared<platform::FakeHttpClient>();
        http->prefix_responder = [this](const platform::HttpRequest&, std::size_t) -> base::Result<platform::HttpReply> {
            ++probes;
            // Offline is a failed request here, not a reply with a bad status; the status cases
            // are covered by the probe tests above.
            if (!online) { return base::make_error(base::ErrorKind::Network, "no route"); }
            platform::HttpReply reply;
            reply.status = 200;
            reply.body = "<!doctype html><html>";
            return reply;
        };
        login = std::make_unique<FakeSignIn>(world);
        indicator = &world.create_object("online_status_label");
        // The label and the notice start hidden, so finding either of them active later proves
        // that the check switched it on.
        indicator->set_active(false);
        download = &world.create_object("download_button");
        play = &world.create_object("play_button");
        notice = &world.create_object("cellular_data_panel");
        notice->set_active(false);
    }

    // The callbacks read the fixture's fields when they are called. A test can therefore change
    // reachability or the signed-in state after make_check() and the same component picks it up.
    connectivity::ConnectivityServices services() {
        connectivity::ConnectivityServices s;
        s.http = http;
        s.sign_in = [this] { return login.get(); };
        s.download_button = [this] { return download; };
        s.play_button = [this] { return play; };
        s.offline_logged_in = [this] { return offline_logged_in; };
        s.cellular_already_presented = [this] { return cellular_presented; };
        // The flag lives in the fixture, outside the component, so it outlasts a destroyed check
        // as the notice test needs.
        s.set_cellular_already_presented = [this] { cellular_presented = true; };
        s.reachability = [this] { return reachability; };
        return s;
    }

    // The fields are filled in after add_component but before any frame runs. This order matters
    // because start(), in the first frame, already probes and switches the label.
    InternetConnectionCheck& make_check() {
        auto& check = world.create_object("Connectivity").add_component<InternetConnectionCheck>(services());
        check.online_status_label = indicator->weak();
        check.cellular_data_panel = notice->weak();
        check.probe_address = "http://127.0.0.1:9/probe";  // answered by the fake client
        return check;
    }

    engine::World world;
    std::shared_ptr<platform::FakeHttpClient> http;
    std::unique_ptr<FakeSignIn> login;
    engine::Object* indicator = nullptr;
    engine::Object* download = nullptr;
    engine::Object* play = nullptr;
    engine::Object* notice = nullptr;
    bool online = false;
    int probes = 0;
    bool offline_logged_in = false;
    bool cellular_presented = false;
    platform::NetworkReachability reachability = platform::NetworkReachability::NotReachable;
};

TEST_F(LobbyTest, OfflineStartOpensTheOfflinePanelAndALaterProbeTheOnlinePanel) {
    auto& check = make_check();
    world.run_frame(kDt);  // start(): the first probe
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(check.Connected());
    EXPECT_FALSE(InternetConnectionCheck::Last_Decision());
    EXPECT_TRUE(indicator->active_self());
    EXPECT_FALSE(login->user_panel->active_self());
    EXPECT_TRUE(login->offline_panel->active_self());
    EXPECT_EQ(login->offline_loads, 1);

    online = true;
    // Setting online changes nothing by itself; the lobby notices only when the armed check comes
    // due.
    world.run_for(15.0f, kDt);
    EXPECT_EQ(probes, 2);  // the next check, armed after 15 s
    EXPECT_TRUE(check.Connected());
    EXPECT_TRUE(InternetConnectionCheck::Last_Decision());
    EXPECT_FALSE(indicator->active_self());
    EXPECT_TRUE(login->user_panel->active_self());
    EXPECT_FALSE(login->offline_panel->active_self());
    EXPECT_EQ(login->messages, std::vector<std::string>{"Sign In!"});

    world.run_for(15.0f, kDt);
    EXPECT_EQ(login->messages.size(), 2u);  // shown again each interval while nobody is signed in
}

TEST_F(LobbyTest, ForcedChecksKeepASingleChain) {
    online = true;
    auto& check = make_check();
    world.run_frame(kDt);
    for (int i = 0; i < 3; ++i) { EXPECT_TRUE(check.Force_Check()); }
    // The first frame armed one check and three forced ones followed. If each added a call without
    // replacing the pending one, four would be waiting here, and every interval would bring four
    // probes.
    EXPECT_EQ(world.scheduler().pending_call_count(), 1);
    EXPECT_TRUE(check.is_invoking("Start_Check"));

    const int before = probes;
    // Slightly more than the 15 s interval, so the pending check falls inside this run and the one
    // it arms does not.
    world.run_for(15.05f, kDt);
    EXPECT_EQ(probes, before + 1);  // one chain: one probe per interval

    online = false;  // an offline result re-arms exactly one check as well
    EXPECT_FALSE(check.Force_Check());
    EXPECT_EQ(world.scheduler().pending_call_count(), 1);
}

TEST_F(LobbyTest, OfflineHidesTheDownloadButtonOfAStoryThatIsNotDownloaded) {
    login->signed_in = true;
    auto& check = make_check();
    // Offline_Setup tells a downloaded story by its active play button: with play hidden the
    // download button is hidden too, with play shown both stay.
    play->set_active(false);  // preview of a story that is not downloaded
    check.Offline_Setup();
    EXPECT_FALSE(download->active_self());
    EXPECT_EQ(login->offline_loads, 0);  // signed in: the panels stay as they are

    download->set_active(true);
    play->set_active(true);  // a downloaded story
    check.Offline_Setup();
    EXPECT_TRUE(download->active_self());
    EXPECT_TRUE(play->active_self());

    // Signed in offline: the offline panel is not opened again.
    login->signed_in = false;
    // The offline panel is loaded only if the user is neither signed in nor signed in offline.
    // Either flag alone is enough to leave the panels alone.
    offline_logged_in = true;
    check.Offline_Setup();
    EXPECT_EQ(login->offline_loads, 0);
}

TEST_F(LobbyTest, IndicatorStaysHiddenWhenNotWanted) {
    auto& check = make_check();
    // Has to be set before the first frame, as the failing probe in start() would otherwise show
    // the label.
    check.show_label_when_offlline = false;
    world.run_frame(kDt);
    EXPECT_FALSE(indicator->active_self());
}

TEST_F(LobbyTest, MobileDataNoticeShowsOncePerInstanceAndNeverAfterClosing) {
    reachability = platform::NetworkReachability::ReachableViaCarrierDataNetwork;
    online = true;
    auto& check = make_check();
    base::LogCapture log;
    check.Check_Oculus_Internet_Conection();
    EXPECT_TRUE(check.connected);
    EXPECT_TRUE(notice->active_self());
    EXPECT_TRUE(log.contains("Conected True"));
    notice->set_active(false);  // hidden some other way, not closed by the user
    // Gives scheduled checks time to come round again while the connection is still mobile. Hiding
    // the panel must not make them reopen it.
    world.run_for(2.05f, kDt);
    EXPECT_FALSE(notice->active_self());  // once per instance

    check.Close_Cellular_Data_Panel();
    EXPECT_TRUE(cellular_presented);
    check.object().destroy();  // the lobby scene ends ...
    // The old check has to be gone before the next is made, since a second live instance destroys
    // itself. A destroyed object leaves in the following frame.
    world.run_frame(kDt);
    auto& next_lobby = make_check();  // ... and a later visit makes a new check
    next_lobby.Check_Oculus_Internet_Conection();
    EXPECT_FALSE(notice->active_self());

    reachability = platform::NetworkReachability::NotReachable;
    log.clear();
    next_lobby.Check_Oculus_Internet_Conection();
    EXPECT_FALSE(next_lobby.connected);
    EXPECT_TRUE(log.contains("Conected False"));
    // The check re-arms itself by name even after a negative result, so a connection that returns
    // later is still noticed.
    EXPECT_EQ(world.scheduler().has_call(next_lobby, "Check_Oculus_Internet_Conection"), true);
}

// The online flag stays false, so a probe would fail, yet connected becomes true: this check goes
// by the reachability callback.
TEST_F(LobbyTest, LocalNetworkNeverShowsTheMobileDataNotice) {
    reachability = platform::NetworkReachability::ReachableViaLocalAreaNetwork;
    auto& check = make_check();
    check.Check_Oculus_Internet_Conection();
    EXPECT_TRUE(check.connected);
    EXPECT_FALSE(notice->active_self());
}

TEST_F(LobbyTest, SecondInstanceDestroysItself) {
    auto& first = make_check();
    world.run_frame(kDt);
    make_check();
    world.run_frame(kDt);
    EXPECT_EQ(InternetConnectionCheck::ins.get(), &first);
    // The first instance's next probe is 15 s away, so a second request after one more frame could
    // only come from the duplicate.
    EXPECT_EQ(probes, 1);  // the duplicate never probed
}

}  // namespace
