// UserLogin on the fake HTTP client: the sign-in chain, its error texts, the
// cancel and double-submit rules, offline sign-in, remember-me, auto-login,
// the session across scene loads and sign-out.
#include <gtest/gtest.h>

#include "base/log.h"
#include "engine/rect_transform.h"
#include "lobby/SessionSinglton.h"
#include "sign_in_fixture.h"

namespace signin_test {
namespace {

using signin::SignInState;

class SignInTest : public SignInFixture {};

TEST_F(SignInTest, FullChainSignsInStoresStoriesAndHandsThemOn) {
    build();
    type("demo", "alice", "s3cret");
    sign_in_and_wait();

    EXPECT_EQ(panel.login->state(), SignInState::SignedIn);
    EXPECT_TRUE(panel.login->logged_in);
    EXPECT_EQ(panel.login->current_domain, kBase);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0], (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(settings->get_string("guid_0"), "s1");
    EXPECT_EQ(settings->get_string("guid_1"), "s2");
    EXPECT_EQ(settings->get_string("last_online_login"), "2026-12-20T12:00:00Z");
    ASSERT_EQ(analytics.size(), 1u);
    EXPECT_EQ(analytics[0], std::string("u42 ") + kBase);
    EXPECT_FALSE(panel.user_login_panel->active_self());
    EXPECT_TRUE(panel.stories_panel->active_self());
    EXPECT_TRUE(panel.sign_out_btn->active_self());

    const SessionSinglton* session = SessionSinglton::ins.get();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->logged_in);
    EXPECT_EQ(session->user_name(), "alice");
    EXPECT_EQ(session->password, "s3cret");
    EXPECT_EQ(session->domain, kBase);

    // The sign-in POST carries the two form fields; every request has a certificate handler.
    bool posted = false;
    for (const auto& s : http->sent()) {
        EXPECT_NE(s.request.certificate_handler, nullptr) << s.request.url;
        if (s.request.url == std::string(kBase) + "api/login") {
            posted = true;
            ASSERT_EQ(s.request.form.size(), 2u);
            EXPECT_EQ(s.request.form[0].name, "name");
            EXPECT_EQ(s.request.form[0].value, "alice");
            EXPECT_EQ(s.request.form[1].name, "password");
            EXPECT_EQ(s.request.form[1].value, "s3cret");
        }
    }
    EXPECT_TRUE(posted);
}

TEST_F(SignInTest, ClientNameIsPercentEncodedInTheLookUp) {
    build();
    type("my client/../x?y#z", "alice", "pw");
    sign_in_and_wait();
    EXPECT_EQ(count_sent(std::string(kLookup) + "my%20client%2F..%2Fx%3Fy%23z"), 1);
}

TEST_F(SignInTest, LookUpServerWithoutTrailingSlashStillFormsApiAddresses) {
    routes[std::string(kLookup) + "demo"] = {200, lookup_reply("https://content.test/c/demo"), {}};
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_EQ(count_sent(std::string(kBase) + "api/login"), 1);
}

struct LoginErrorCase {
    const char* name;
    long status;
    const char* reply;
    const char* message;
    bool name_red;
    bool password_red;
};

class LoginErrorTest : public SignInFixture, public ::testing::WithParamInterface<LoginErrorCase> {};

TEST_P(LoginErrorTest, ShowsItsMessageAndReddensItsCaptions) {
    const auto& c = GetParam();
    routes[std::string(kBase) + "api/login"] = {c.status, c.reply, {}};
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(panel.name_label->color == engine::Color::red(), c.name_red);
    EXPECT_EQ(panel.password_label->color == engine::Color::red(), c.password_red);
    EXPECT_EQ(panel.login->state(), SignInState::Idle);
    EXPECT_FALSE(panel.login->logged_in);
    EXPECT_TRUE(panel.sign_in_btn->active_self());
    EXPECT_TRUE(panel.sign_in_col->enabled());
    EXPECT_FALSE(panel.signing_in_label->active_self());
    EXPECT_TRUE(checked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LoginErrorTest,
    ::testing::Values(
        LoginErrorCase{"WrongName", 200, R"({"error":"Wrong Name"})", "User name doesn't exist!", true, false},
        LoginErrorCase{"WrongPassword", 200, R"({"error":"Wrong password"})", "Incorrect Password!", false, true},
        LoginErrorCase{"PasswordMissing", 200, R"({"error":"Password is Missing"})", "Please Provide a Password", false, true},
        LoginErrorCase{"UsernameMissing", 200, R"({"error":"Username is Missing"})", "Please Provide a Username", true, false},
        LoginErrorCase{"BothPhrasesWrongNameWins", 200, R"({"error":"Wrong password; Wrong Name"})",
                       "User name doesn't exist!", true, false},
        LoginErrorCase{"OtherError", 200, R"({"error":"nope"})", "Please Provide Username And Password", true, true},
        LoginErrorCase{"EmptyReply", 200, "", "Something is wrong with the server connection!", false, false},
        LoginErrorCase{"ServerErrorPage", 502, "<html><body>Bad Gateway</body></html>",
                       "Something is wrong with the server connection!", false, false},
        LoginErrorCase{"ErrorStatusWithErrorText", 401, R"({"error":"Wrong password"})", "Incorrect Password!", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct LookUpCase {
    const char* name;
    std::optional<platform::FakeReply> reply;  // nullopt: the request fails as a network error
    bool online_after_check;
    const char* message;
};

class LookUpTest : public SignInFixture, public ::testing::WithParamInterface<LookUpCase> {};

TEST_P(LookUpTest, EndsTheSignInWithItsMessageAndSendsNoPassword) {
    const auto& c = GetParam();
    routes.erase(std::string(kLookup) + "demo");
    build();
    type("demo", "alice", "pw");
    panel.login->Sign_In();
    run(2.6f);
    ASSERT_EQ(http->sent().size(), 1u);
    if (c.reply) {
        http->reply(0, *c.reply);
    } else {
        http->fail(0, base::make_error(base::ErrorKind::Network, "connection refused"));
    }
    online = c.online_after_check;
    run(1.0f);
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(panel.client_label->color, engine::Color::red());
    EXPECT_EQ(panel.login->state(), SignInState::Idle);
    EXPECT_EQ(count_sent(std::string(kBase) + "api/login"), 0);
    EXPECT_TRUE(panel.sign_in_btn->active_self());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LookUpTest,
    ::testing::Values(
        LookUpCase{"NoClient", platform::FakeReply{200, "No client", {}}, true, "Client Doesn't Exist!"},
        LookUpCase{"NetworkErrorOnline", std::nullopt, true, "network error: connection refused"},
        LookUpCase{"NetworkErrorOffline", std::nullopt, false, "No Internet Connection!"},
        LookUpCase{"ServerErrorPage", platform::FakeReply{503, "<html>Service Unavailable</html>", {}}, true,
                   "http status: HTTP 503 for https://lookup.test/clients/demo"},
        LookUpCase{"SuccessWithoutServer", platform::FakeReply{200, R"({"message":"success"})", {}}, true,
                   "Something Went Wrong, Please check your internet connection and try again."},
        LookUpCase{"NotJson", platform::FakeReply{200, "success!!", {}}, true,
                   "Something Went Wrong, Please check your internet connection and try again."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInTest, EmptyClientIsReportedBeforeAMissingLookUpAddress) {
    signin::SignInPanelOptions options;
    options.client_url = " ";
    build(options);
    panel.login->client_url.clear();
    type("", "alice", "pw");
    sign_in_and_wait();
    EXPECT_EQ(message(), "Enter A Client");
    EXPECT_EQ(panel.client_label->color, engine::Color::red());
    EXPECT_TRUE(http->sent().empty());

    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_TRUE(http->sent().empty());  // no look-up address: nothing is asked
    EXPECT_EQ(panel.login->state(), SignInState::Idle);
    EXPECT_EQ(message(), UserLogin::kNoLookupAddressMessage) << "the user is told why and what to do";
    EXPECT_TRUE(panel.sign_in_btn->active_self());
}

TEST_F(SignInTest, OfflineAtInitLoginShowsTheOfflinePanel) {
    build();
    online = false;
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_TRUE(http->sent().empty());
    EXPECT_FALSE(panel.user_login_panel->active_self());
    EXPECT_TRUE(panel.offline_login_panel->active_self());
    EXPECT_NE(panel.last_login_label->text.find("first Sign In"), std::string::npos);
}

TEST_F(SignInTest, CancelDuringTheWaitSendsNothingAtAll) {
    build();
    type("demo", "alice", "pw");
    panel.login->Sign_In();
    run(1.0f);
    panel.login->Cancel_Sign_In();
    run(5.0f);
    EXPECT_TRUE(http->sent().empty());
    EXPECT_EQ(panel.login->state(), SignInState::Idle);
    EXPECT_TRUE(panel.sign_in_btn->active_self());
    EXPECT_FALSE(panel.cancel_col->enabled());
}

TEST_F(SignInTest, CancelDuringTheLookUpEndsTheRequestAndNeverPostsThePassword) {
    routes.erase(std::string(kLookup) + "demo");
    build();
    type("demo", "alice", "pw");
    panel.login->Sign_In();
    run(2.6f);
    ASSERT_EQ(http->sent().size(), 1u);
    panel.login->Cancel_Sign_In();
    EXPECT_TRUE(http->sent()[0].call->done());  // the transfer itself ended
    http->reply(0, {200, lookup_reply(), {}});   // a late answer changes nothing
    run(3.0f);
    EXPECT_EQ(count_sent(std::string(kBase) + "api/login"), 0);
    EXPECT_EQ(panel.login->state(), SignInState::Idle);
}

TEST_F(SignInTest, CancelDuringTheSignInRequestIgnoresItsReply) {
    routes.erase(std::string(kBase) + "api/login");
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    ASSERT_EQ(count_sent(std::string(kBase) + "api/login"), 1);
    panel.login->Cancel_Sign_In();
    run(1.0f);
    EXPECT_FALSE(panel.login->logged_in);
    EXPECT_EQ(panel.login->state(), SignInState::Idle);
    EXPECT_TRUE(checked.empty());
}

TEST_F(SignInTest, CancelDuringTheTemplateFetchHidesTheLoadingPanel) {
    routes.erase(std::string(kBase) + "api/clientData");
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    ASSERT_TRUE(panel.loading_panel->active_self());
    panel.login->Cancel_Sign_In();
    EXPECT_FALSE(panel.loading_panel->active_self());
    EXPECT_FALSE(settings->has("last_client_domain"));
}

TEST_F(SignInTest, AGazeOrControllerRayAnywhereOnAControlHitsThatControl) {
    build();
    panel.user_login_panel->set_active(true);
    const std::vector<engine::Object*> controls = {&panel.client->object(), &panel.name->object(),
                                                   &panel.password->object(), panel.sign_in_btn,
                                                   &panel.remember_me->object(), &panel.auto_login->object()};
    for (engine::Object* control : controls) {
        const engine::Vec2 size = control->get_component<engine::RectTransform>()->rect_size();
        const engine::Vec3 centre = control->transform().position();
        // Near two opposite corners: a unit-sized collider would miss both.
        for (const float side : {-0.45f, 0.45f}) {
            engine::Ray ray;
            ray.origin = {centre.x + side * size.x, centre.y + side * 0.8f * size.y, centre.z - 50.0f};
            ray.direction = {0.0f, 0.0f, 1.0f};
            auto hit = world.ray_cast(ray);
            ASSERT_TRUE(hit.has_value()) << control->name() << " at " << side;
            EXPECT_EQ(hit->object, control) << control->name() << " at " << side;
        }
    }
}

TEST_F(SignInTest, DoubleReturnStartsOneSignIn) {
    const std::string login = std::string(kBase) + "api/login";
    routes.erase(login);  // the sign-in request stays open until the test answers it
    build();
    type("demo", "alice", "pw");
    world.input().tap_key(engine::Key::Return);
    world.run_frame(kDt);
    world.input().tap_key(engine::Key::KeypadEnter);
    world.run_frame(kDt);
    run(3.0f);
    ASSERT_EQ(panel.login->state(), SignInState::Requesting);
    world.input().tap_key(engine::Key::Return);  // while the sign-in request runs
    run(3.0f);
    EXPECT_EQ(count_sent(std::string(kLookup) + "demo"), 1);
    ASSERT_EQ(count_sent(login), 1);
    for (std::size_t i = 0; i < http->sent().size(); ++i)
        if (http->sent()[i].request.url == login) http->reply(i, {200, R"({"message":"success","id":"u42"})", {}});
    run(1.0f);
    EXPECT_EQ(panel.login->state(), SignInState::SignedIn);
}

TEST_F(SignInTest, SignInReplyWithoutUserIdChangesNothing) {
    routes[std::string(kBase) + "api/login"] = {200, "success but no user", {}};
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_FALSE(panel.login->logged_in);
    EXPECT_EQ(panel.login->state(), SignInState::Idle);
    EXPECT_EQ(count_sent(std::string(kBase) + "api/userStories/u42"), 0);
}

TEST_F(SignInTest, NoStoriesShowsItsLabel) {
    routes[std::string(kBase) + "api/userStories/u42"] = {200, R"({"error":"no stories"})", {}};
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_TRUE(panel.no_stories_assigned_label->active_self());
    EXPECT_TRUE(checked.empty());
    EXPECT_TRUE(panel.login->logged_in);
}

TEST_F(SignInTest, MalformedStoryListStoresNothing) {
    routes[std::string(kBase) + "api/userStories/u42"] = {200, R"({"success":[1,2]})", {}};
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_TRUE(checked.empty());
    EXPECT_FALSE(settings->has("guid_0"));
}

TEST_F(SignInTest, MessageFadesOutFourSecondsAfterTheLatestMessage) {
    build();
    panel.login->Message("one");
    run(3.0f);
    panel.login->Message("two");
    run(2.0f);
    const auto& played = panel.message_anim->played();
    EXPECT_EQ(std::count(played.begin(), played.end(), "Fade_Out"), 0);
    EXPECT_FLOAT_EQ(panel.message_label->color.a, 1.0f) << "shown in full until then";
    run(2.5f);
    EXPECT_EQ(std::count(played.begin(), played.end(), "Fade_Out"), 1);
    EXPECT_EQ(std::count(played.begin(), played.end(), "Fade_In"), 2);
    run(0.5f);  // the fade's own time
    EXPECT_NEAR(panel.message_label->color.a, 0.0f, 0.01f) << "faded away";
    panel.login->Message("three");
    run(0.1f);
    EXPECT_FLOAT_EQ(panel.message_label->color.a, 1.0f) << "a new message shows again";
}

// ---- Offline sign-in ----

struct OfflineCase {
    const char* name;
    double days_ago;  // negative: the clock was moved back
    const char* text_part;
    bool button_shown;
    bool signs_in;
};

class OfflineTest : public SignInFixture, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(OfflineTest, DaysLeftDecideTheTextTheButtonAndTheSignIn) {
    const auto& c = GetParam();
    const auto then = now - std::chrono::duration_cast<std::chrono::seconds>(std::chrono::duration<double>(c.days_ago * 86400.0));
    ASSERT_TRUE(settings->set_string("last_online_login", signin::format_login_time(then)).ok());
    ASSERT_TRUE(settings->set_string("guid_0", "s1").ok());
    build();
    panel.login->Load_Offline_Login_Data();
    EXPECT_NE(panel.last_login_label->text.find(c.text_part), std::string::npos) << panel.last_login_label->text;
    EXPECT_EQ(panel.offline_signin_button->active_self(), c.button_shown);
    panel.login->Offline_Login();
    EXPECT_EQ(panel.login->logged_in, c.signs_in);
    EXPECT_EQ(offline_flag, c.signs_in);
}

INSTANTIATE_TEST_SUITE_P(
    Days, OfflineTest,
    ::testing::Values(OfflineCase{"ThreeAndAHalfDaysAgo", 3.5, "you have 3 days", true, true},
                      OfflineCase{"SixAndAHalfDaysAgo", 6.5, "Online Sign In is required", false, false},
                      OfflineCase{"TenDaysAgo", 10.0, "Online Sign In is required", false, false},
                      OfflineCase{"ClockMovedBack", -3.5, "you have 3 days", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInTest, OfflineSignInWithoutAStoredOnlineSignInIsRefused) {
    build();
    panel.login->Load_Offline_Login_Data();
    EXPECT_NE(panel.last_login_label->text.find("This is your first Sign In"), std::string::npos);
    EXPECT_FALSE(panel.offline_signin_button->active_self());
    panel.login->Offline_Login();
    EXPECT_FALSE(panel.login->logged_in);
}

TEST_F(SignInTest, LegacyAndUnreadableSignInDatesAreReadLeniently) {
    ASSERT_TRUE(settings->set_string("last_online_login", "not a date").ok());
    build();
    panel.login->Load_Offline_Login_Data();
    EXPECT_NE(panel.last_login_label->text.find("This is your first Sign In"), std::string::npos);

    EXPECT_TRUE(signin::parse_login_time("12/18/2026 4:30:00 PM").has_value());
    EXPECT_TRUE(signin::parse_login_time("2026-12-18T16:30:00+02:00").has_value());
    EXPECT_FALSE(signin::parse_login_time("13/40/2026 4:30:00 PM").has_value());
    EXPECT_EQ(signin::parse_login_time("2026-12-18T16:30:00+02:00"), signin::parse_login_time("2026-12-18T14:30:00Z"));
}

TEST_F(SignInTest, MoreThanAHundredStoriesAreAllStoredAndTheFirstHundredReadOffline) {
    std::string list = R"({"success":[)";
    for (int i = 0; i < 150; ++i) list += (i ? ",\"" : "\"") + std::string("https://h/story/id") + std::to_string(i) + "\"";
    list += "]}";
    routes[std::string(kBase) + "api/userStories/u42"] = {200, list, {}};
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    EXPECT_EQ(settings->get_string("guid_149"), "id149");
    panel.login->Sign_Out();
    panel.login->Offline_Login();
    EXPECT_EQ(panel.login->stories_guids.size(), 100u);
    EXPECT_EQ(panel.login->stories_guids.back(), "id99");
}

// ---- Remembered credentials ----

TEST_F(SignInTest, FirstStartStoresRememberMeOffAndEmptyValues) {
    build();
    EXPECT_TRUE(settings->has("Remember_Me"));
    EXPECT_EQ(settings->get_int("Remember_Me", 9), 0);
    EXPECT_EQ(settings->get_string("client_name", "x"), "");
    EXPECT_EQ(settings->get_string("user_name", "x"), "");
    EXPECT_FALSE(settings->has("user_password"));
    EXPECT_FALSE(credentials->load("user_password")->has_value());
}

TEST_F(SignInTest, RememberMeKeepsThePasswordOnlyInTheCredentialStoreAcrossARestart) {
    build();
    panel.remember_me->set_is_on(true);
    type("demo", "alice", "s3cret-pw");
    sign_in_and_wait();
    EXPECT_EQ(settings->get_int("Remember_Me"), 1);
    EXPECT_EQ(settings->get_string("user_name"), "alice");
    EXPECT_FALSE(settings->has("user_password"));
    EXPECT_EQ(credentials->load("user_password")->value_or(""), "s3cret-pw");

    // A new lobby on the same stores (the app restarted).
    engine::World second;
    second.register_scene(0, [this](engine::World& w) { panel = signin::build_sign_in_panel(w, nullptr, services(), {}); });
    ASSERT_TRUE(second.load_scene_now(0).ok());
    EXPECT_TRUE(panel.remember_me->is_on());
    EXPECT_EQ(panel.client->text, "demo");
    EXPECT_EQ(panel.name->text, "alice");
    EXPECT_EQ(panel.password->text, "s3cret-pw");
    EXPECT_EQ(panel.password->display_text(), "*********");
}

TEST_F(SignInTest, RememberMeOffEmptiesTheStoredValues) {
    ASSERT_TRUE(settings->set_int("Remember_Me", 1).ok());
    ASSERT_TRUE(settings->set_string("client_name", "demo").ok());
    ASSERT_TRUE(settings->set_string("user_name", "alice").ok());
    ASSERT_TRUE(credentials->store("user_password", "pw").ok());
    build();
    EXPECT_EQ(panel.password->text, "pw");
    panel.remember_me->set_is_on(false);  // the toggle's change event
    EXPECT_EQ(settings->get_int("Remember_Me"), 0);
    EXPECT_EQ(settings->get_string("user_name"), "");
    EXPECT_FALSE(credentials->load("user_password")->has_value());
    panel.login->On_Toggle_Press();
    EXPECT_TRUE(panel.remember_me->is_on());
    EXPECT_EQ(settings->get_int("Remember_Me"), 1);
}

TEST_F(SignInTest, PlainPasswordOfAnOlderVersionMovesIntoTheCredentialStore) {
    ASSERT_TRUE(settings->set_int("Remember_Me", 1).ok());
    ASSERT_TRUE(settings->set_string("user_password", "legacy-pw").ok());
    build();
    EXPECT_FALSE(settings->has("user_password"));
    EXPECT_EQ(credentials->load("user_password")->value_or(""), "legacy-pw");
    EXPECT_EQ(panel.password->text, "legacy-pw");
}

TEST_F(SignInTest, AutoLoginSignsInOneSecondAfterStartThenAfterTheWait) {
    ASSERT_TRUE(settings->set_int("autologin", 1).ok());
    ASSERT_TRUE(settings->set_int("Remember_Me", 1).ok());
    ASSERT_TRUE(settings->set_string("client_name", "demo").ok());
    build();
    EXPECT_TRUE(panel.auto_login->is_on());
    EXPECT_TRUE(panel.user_login_panel->active_self());
    run(3.2f);  // 0.1 s of the first frame + 1 s + 2.5 s is not reached yet
    EXPECT_TRUE(http->sent().empty() || http->sent()[0].request.url.find("clientData") != std::string::npos);
    run(0.6f);
    EXPECT_EQ(count_sent(std::string(kLookup) + "demo"), 1);

    panel.auto_login->set_is_on(false);
    EXPECT_EQ(settings->get_int("autologin", 9), 0);
    EXPECT_FALSE(panel.login->autologin);
}

TEST_F(SignInTest, SevenTabsEraseEverySettingAndTheProtectedPassword) {
    ASSERT_TRUE(credentials->store("user_password", "pw").ok());
    build();
    for (int i = 0; i < 6; ++i) {
        world.input().tap_key(engine::Key::Tab);
        world.run_frame(kDt);
    }
    EXPECT_TRUE(settings->has("Remember_Me"));
    world.input().tap_key(engine::Key::Tab);
    world.run_frame(kDt);
    EXPECT_FALSE(settings->has("Remember_Me"));
    EXPECT_FALSE(credentials->load("user_password")->has_value());
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back(), "Data Deleted!");
    EXPECT_EQ(panel.login->delete_data_cnt, 0);
}

// ---- Session across scene loads ----

TEST_F(SignInTest, ReturningToTheLobbyResumesSilentlyWithTheSessionsCredentials) {
    build();  // remember-me off: the fields of the next lobby are empty
    type("demo", "alice", "pw");
    sign_in_and_wait();
    ASSERT_TRUE(panel.login->logged_in);
    const int posts = count_sent(std::string(kBase) + "api/login");

    ASSERT_TRUE(world.load_scene_now(1).ok());
    world.run_frame(kDt);
    ASSERT_TRUE(world.load_scene_now(0).ok());
    world.run_frame(kDt);
    EXPECT_EQ(panel.name->text, "");
    EXPECT_FALSE(panel.user_login_panel->active_self());
    run(1.0f);
    EXPECT_EQ(count_sent(std::string(kBase) + "api/login"), posts + 1);
    const auto& last_post = [&]() -> const platform::HttpRequest& {
        for (auto it = http->sent().rbegin(); it != http->sent().rend(); ++it)
            if (it->request.url == std::string(kBase) + "api/login") return it->request;
        return http->sent().back().request;
    }();
    ASSERT_EQ(last_post.form.size(), 2u);
    EXPECT_EQ(last_post.form[0].value, "alice");
    EXPECT_EQ(last_post.form[1].value, "pw");
    EXPECT_TRUE(panel.login->logged_in);
    EXPECT_EQ(count_sent(std::string(kLookup) + "demo"), 1);  // no second look-up
}

TEST_F(SignInTest, AfterAnOfflineSignInTheNextLobbyIsOfflineAtItsFirstFrame) {
    ASSERT_TRUE(settings->set_string("last_online_login", signin::format_login_time(now - std::chrono::hours(24))).ok());
    ASSERT_TRUE(settings->set_string("guid_0", "s1").ok());
    build();
    panel.login->Offline_Login();
    ASSERT_TRUE(offline_flag);
    ASSERT_TRUE(world.load_scene_now(0).ok());
    world.run_frame(kDt);
    EXPECT_TRUE(panel.login->logged_in);
    EXPECT_EQ(panel.login->state(), SignInState::SignedInOffline);
    EXPECT_FALSE(panel.user_login_panel->active_self());
    EXPECT_FALSE(panel.offline_login_panel->active_self());
    EXPECT_EQ(checked.back(), std::vector<std::string>{"s1"});
}

TEST_F(SignInTest, SignOutEndsTheSessionAndCancelsDownloads) {
    build();
    type("demo", "alice", "pw");
    sign_in_and_wait();
    panel.login->Sign_Out();
    EXPECT_FALSE(panel.login->logged_in);
    EXPECT_EQ(downloads_cancelled, 1);
    EXPECT_TRUE(panel.user_login_panel->active_self());
    EXPECT_FALSE(panel.stories_panel->active_self());
    EXPECT_FALSE(panel.sign_out_btn->active_self());
    const SessionSinglton* session = SessionSinglton::ins.get();
    EXPECT_FALSE(session->logged_in);
    EXPECT_EQ(session->user_name(), "");
    EXPECT_EQ(session->password, "");
    // A signed-out lobby may sign in again, by its button too.
    EXPECT_TRUE(panel.sign_in_btn->active_self());
    EXPECT_TRUE(panel.sign_in_col->enabled()) << "the form's button takes the pointer again";
    EXPECT_FALSE(panel.cancel_col->enabled());
    sign_in_and_wait();
    EXPECT_TRUE(panel.login->logged_in);
}

TEST_F(SignInTest, NoPasswordIsEverLoggedAndPlainHttpToAnotherHostIsWarnedOf) {
    const std::string plain = "http://content.example/c/demo/";
    routes[std::string(kLookup) + "demo"] = {200, lookup_reply(plain), {}};
    routes[plain + "api/login"] = {200, R"({"message":"success","id":"u42"})", {}};
    routes[plain + "api/userStories/u42"] = {200, R"({"success":["h/s1"]})", {}};
    base::LogCapture capture;
    build();
    panel.remember_me->set_is_on(true);
    type("demo", "alice", "pa55-w0rd");
    sign_in_and_wait();
    ASSERT_TRUE(panel.login->logged_in);
    bool warned = false;
    for (const auto& line : capture.lines()) {
        EXPECT_EQ(line.text.find("pa55-w0rd"), std::string::npos) << line.text;
        warned = warned || (line.level == base::LogLevel::Warning && line.text.find("plain http") != std::string::npos);
    }
    EXPECT_TRUE(warned);
}

// ---- Reply rules ----

TEST(UserIdOfReply, TakesTheTopLevelIdOrFollowsTheTextRule) {
    struct Case {
        const char* reply;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {R"({"message":"success","id":"u42"})", "u42"},
        {R"({"message":"success","id":42})", "42"},
        {R"({"guid":"g-1","message":"success","id":"valid9"})", "valid9"},  // the text rule got this wrong
        {R"(success "id":"u7",)", "u7"},
        {R"(success "id":17,)", "17"},
        {"success", std::nullopt},
        {R"(success "id":"u7")", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(signin::user_id_of_reply(c.reply), c.id) << c.reply;
}

TEST(StoryIdOf, IsThePartAfterTheLastSlash) {
    EXPECT_EQ(signin::story_id_of("https://h/a/b/abc-1"), "abc-1");
    EXPECT_EQ(signin::story_id_of("plain"), "plain");
    EXPECT_EQ(signin::story_id_of("https://h/a/"), "");
}

}  // namespace
}  // namespace signin_test
