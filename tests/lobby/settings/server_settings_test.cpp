// The hidden server-settings panel, the server reset and the local-data wipe,
// on the sign-in lobby with in-memory settings and a temporary data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "lobby/DirectoryStructureCreation.h"
#include "lobby/SecretSettings.h"
#include "lobby/SettingsOpener.h"
#include "lobby/signin/sign_in_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace server_settings;

// One character apart on purpose: 30 is the shortest key these tests see accepted and 29 the
// longest refused, so the pair brackets the length limit in Save_Settings.
const std::string kKey30(30, 'K');
const std::string kKey29(29, 'K');

// Lobby fixture with the settings panel and the wipe functions added. opener_ and secret_ stay
// null until build_settings has run, and they point at components that belong to the world. A test
// about start-up must therefore write its stored values first and call build_settings afterwards.
class ServerSettingsTest : public signin_test::SignInFixture {
protected:
    // Puts the whole set-up into the configure hook and then calls build(). The hook has to be
    // assigned first, because it is what creates the components and fills opener_ and secret_. The
    // two flags are copied to the opener's switches for writing default server data and for
    // loading stored settings.
    void build_settings(bool init_defaults = true, bool load = true) {
        configure = [this, init_defaults, load](signin::SignInPanel& p) {
            engine::World& w = world;
            // One profile with two different 40-character keys and one with none. Saving or typing
            // an address that matches an entry takes the keys from here; the entry without keys
            // shows up in the fields as kNotNeeded.
            p.login->server_data_selection = {
                {"https://profile.test/", false, std::string(40, 'P'), std::string(40, 'S')},
                {"https://open.test/", false, "", ""},
            };
            w.create_object("DirectoryStructureCreation").add_component<DirectoryStructureCreation>(data.path());
            auto& panel_object = w.create_object("settings_panel");
            // Starts hidden, so a test that finds it active knows that a tap or the test itself
            // opened it.
            panel_object.set_active(false);
            auto field = [&](const char* name) {
                return engine::Weak<engine::InputField>(&w.create_object(name, &panel_object).add_component<engine::InputField>());
            };
            auto text = [&](const char* name) {
                return engine::Weak<engine::Text>(&w.create_object(name, &panel_object).add_component<engine::Text>());
            };
            ResetServices services;
            services.settings = settings;
            services.credentials = credentials;
            services.data_folder = data.path();
            // Takes the place of whatever writes to the data folder. It counts the calls and notes
            // whether the planted story still exists at that moment, which is how a test can tell
            // that writers stop before files go. Cancelling the sign-in here is what brings its
            // state back to Idle.
            services.stop_writers = [this] {
                ++stopped;
                stopped_with_files = fs::exists(data.path() + "/Zarn360Data/Users/s1/Story.xml");
                if (UserLogin* l = UserLogin::ins.get()) l->Cancel_Sign_In();
            };
            auto& opener = w.create_object("SettingsOpener").add_component<SettingsOpener>(services);
            opener.settings_panel = panel_object.weak();
            opener.domain_input_field = field("domain");
            opener.ssl_input_field = field("ssl");
            opener.ssl_storage_input_field = field("ssl_storage");
            opener.ssl_label = text("ssl_label");
            opener.ssl_storage_label = text("ssl_storage_label");
            opener.debug_message = text("debug_message");
            auto& toggle = w.create_object("ignore_ssl_toggle", &panel_object).add_component<engine::Toggle>();
            toggle.set_without_notify(false);
            opener.ignore_ssl_toggle = engine::Weak<engine::Toggle>(&toggle);
            opener.init_save_default_server_data = init_defaults;
            opener.load_server_settings = load;
            // The start-up default and the reset server have different addresses, so a stored
            // domain shows which of the two paths wrote it. The reset keys use different letters,
            // so swapping the public key with the storage key would fail a test.
            opener.domain = "https://default.test/";
            opener.ssl = "";
            opener.ssl_storage = "";
            opener.reset_domain = "https://reset.test/";
            opener.reset_ssl = std::string(32, 'R');
            opener.reset_ssl_storage = std::string(32, 'T');
            auto& secret = w.create_object("SecretSettings").add_component<SecretSettings>(services);
            auto& notification = w.create_object("notification_panel");
            notification.set_active(false);
            secret.notification_panel = notification.weak();
            secret.notification_label = engine::Weak<engine::Text>(&notification.add_component<engine::Text>());
            opener_ = &opener;
            secret_ = &secret;
        };
        build();
    }

    // Writes straight into the fields and sets the toggle without its notification. Neither
    // On_Domain_InputField nor On_Toggle is called from here, so a test that needs their effect
    // calls them itself.
    void fill(const std::string& address, const std::string& key, const std::string& storage, bool ignore = false) {
        opener_->domain_input_field->text = address;
        opener_->ssl_input_field->text = key;
        opener_->ssl_storage_input_field->text = storage;
        opener_->ignore_ssl_toggle->set_without_notify(ignore);
    }
    // Leaves one story for user s1 plus an Analytics folder. Analytics lies outside Zarn360Data,
    // so a wipe limited to that folder would be noticed.
    void plant_story() {
        fs::create_directories(data.path() + "/Zarn360Data/Users/s1/media");
        std::ofstream(data.path() + "/Zarn360Data/Users/s1/Story.xml") << "<export/>";
        fs::create_directories(data.path() + "/Analytics");
    }
    std::string stored(const char* key) const { return settings->get_string(key, "<none>"); }
    std::string error_line() const { return opener_->debug_message->text; }

    SettingsOpener* opener_ = nullptr;
    SecretSettings* secret_ = nullptr;
    int stopped = 0;
    // Set by stop_writers: true if Story.xml was still on disk at the latest call.
    bool stopped_with_files = false;
};

TEST_F(ServerSettingsTest, ThirdTapOpensThePanelAndTheCountStartsAgain) {
    build_settings();
    opener_->On_Click();
    opener_->On_Click();
    EXPECT_FALSE(opener_->settings_panel->active_self());
    opener_->On_Click();
    EXPECT_TRUE(opener_->settings_panel->active_self());
    EXPECT_EQ(opener_->open_cnt, 0);
    // The count went back to 0 when the panel opened, so closing it and tapping once must give 1
    // and leave it hidden. A count that kept running would not start a new series of three.
    opener_->Close_Settings_Panel();
    opener_->On_Click();  // the first of the next three
    EXPECT_FALSE(opener_->settings_panel->active_self());
    EXPECT_EQ(opener_->open_cnt, 1);
}

TEST_F(ServerSettingsTest, SaveValidatesLengthsAndStoresNothingOnAnError) {
    build_settings();
    // Each row breaks one rule and keeps the other two values valid, so the message points at a
    // single check: "abc" has 3 characters where 4 pass, and a 29-character key fails where 30
    // passes. The last row shows that an empty key is an error too; a server without keys needs
    // kNotNeeded in the field.
    struct Case {
        std::string address, key, storage;
        const char* error;
    };
    const Case cases[] = {
        {"abc", kKey30, kKey30, "Incorrect Server Address!"},
        {"abcd", kKey29, kKey30, "Incorrect SSL Code!"},
        {"abcd", kKey30, kKey29, "Incorrect Storage SSL Code!"},
        {"abcd", "", kKey30, "Incorrect SSL Code!"},
    };
    for (const Case& c : cases) {
        // Start-up has already stored the default server, so the store must be emptied or the
        // later check that no domain was saved could not hold.
        ASSERT_TRUE(settings->delete_all().ok());
        // Two rows expect the same text, so a message left from an earlier row must not be able to
        // satisfy a later one.
        opener_->debug_message->text.clear();
        opener_->settings_panel->set_active(true);
        fill(c.address, c.key, c.storage);
        opener_->Save_Settings();
        EXPECT_EQ(error_line(), c.error) << c.address << " " << c.key.size() << " " << c.storage.size();
        EXPECT_EQ(opener_->debug_message->color, engine::Color::red());
        EXPECT_FALSE(settings->has(kLastServerDomain));
        EXPECT_TRUE(opener_->settings_panel->active_self());  // stays open
    }
}

TEST_F(ServerSettingsTest, SaveStoresTheFieldsOrTheMatchingProfileAndHandsThemToTheSignIn) {
    build_settings();
    fill("abcd", kKey30, kNotNeeded);  // exactly 4 characters; "Not Needed!" passes
    opener_->Save_Settings();
    EXPECT_EQ(stored(kLastServerDomain), "abcd");
    EXPECT_EQ(stored(kPublicSsl), kKey30);
    EXPECT_EQ(stored(kPublicSslStorage), kNotNeeded);
    EXPECT_EQ(stored(kIgnoreSsl), "False");
    EXPECT_EQ(panel.login->domain, "abcd");
    EXPECT_EQ(panel.login->public_ssl_storage, kNotNeeded);

    // The fields say that no keys are needed, yet the address matches a profile that has keys. The
    // profile wins, both in the store and in what the sign-in receives.
    fill("https://profile.test/", kNotNeeded, kNotNeeded);
    opener_->Save_Settings();
    EXPECT_EQ(stored(kPublicSsl), std::string(40, 'P'));  // the profile's keys, not the fields'
    EXPECT_EQ(panel.login->public_ssl_storage, std::string(40, 'S'));
}

TEST_F(ServerSettingsTest, IgnoreOnSkipsTheKeysStoresThemEmptyAndKeepsTheSignInKeys) {
    build_settings();
    // Planted before the save: with ignore on, the stored keys become empty while the key already
    // held by the sign-in must survive.
    panel.login->public_ssl = "kept";
    // "short" has 5 characters and the storage key is empty, so both would be refused with ignore
    // off. A successful save proves that the key checks were skipped.
    fill("https://any.test/", "short", "", true);
    opener_->settings_panel->set_active(true);
    opener_->Save_Settings();
    EXPECT_EQ(stored(kLastServerDomain), "https://any.test/");
    EXPECT_EQ(stored(kPublicSsl), "");
    EXPECT_EQ(stored(kPublicSslStorage), "");
    EXPECT_EQ(stored(kIgnoreSsl), "True");
    EXPECT_EQ(panel.login->domain, "https://any.test/");
    EXPECT_EQ(panel.login->public_ssl, "kept");
    EXPECT_FALSE(opener_->settings_panel->active_self());
}

TEST_F(ServerSettingsTest, TypedAddressFillsTheKeysFromItsProfile) {
    build_settings();
    struct Case {
        const char* address;
        std::string key, storage;
    };
    for (const Case& c : {Case{"https://profile.test/", std::string(40, 'P'), std::string(40, 'S')},
                          Case{"https://open.test/", kNotNeeded, kNotNeeded}, Case{"https://unknown.test/", "", ""}}) {
        // Both keys start as "old", so the unknown address passes only if the handler actively
        // clears them instead of leaving them untouched.
        fill(c.address, "old", "old");
        opener_->On_Domain_InputField();
        EXPECT_EQ(opener_->ssl_input_field->text, c.key) << c.address;
        EXPECT_EQ(opener_->ssl_storage_input_field->text, c.storage) << c.address;
    }
}

TEST_F(ServerSettingsTest, ToggleGreysAndLocksTheKeyFields) {
    build_settings();
    // Set without notification, so the direct call of On_Toggle is what locks the fields and greys
    // the caption.
    opener_->ignore_ssl_toggle->set_without_notify(true);
    opener_->On_Toggle();
    EXPECT_FALSE(opener_->ssl_input_field->interactable);
    EXPECT_FALSE(opener_->ssl_storage_input_field->interactable);
    EXPECT_EQ(opener_->ssl_label->color, engine::Color::grey());
    opener_->ignore_ssl_toggle->set_without_notify(false);
    opener_->On_Toggle();
    EXPECT_TRUE(opener_->ssl_input_field->interactable);
    EXPECT_EQ(opener_->ssl_storage_label->color, engine::Color::white());
}

TEST_F(ServerSettingsTest, StartUpStoresTheDefaultsWhenNoServerIsStored) {
    // Nothing is stored beforehand, so the default has to reach three places: the settings, the
    // sign-in and the visible field.
    build_settings();
    EXPECT_EQ(stored(kLastServerDomain), "https://default.test/");
    EXPECT_EQ(panel.login->domain, "https://default.test/");
    EXPECT_EQ(opener_->domain_input_field->text, "https://default.test/");
}

TEST_F(ServerSettingsTest, StartUpLoadsTheStoredValuesAndIgnoreGreysTheFields) {
    // Written before build_settings because the values are read during start-up. A stored domain
    // also keeps the default server from being written over it.
    ASSERT_TRUE(settings->set_string(kLastServerDomain, "https://stored.test/").ok());
    ASSERT_TRUE(settings->set_string(kPublicSsl, kKey30).ok());
    ASSERT_TRUE(settings->set_string(kIgnoreSsl, "True").ok());
    build_settings();
    EXPECT_EQ(panel.login->domain, "https://stored.test/");
    EXPECT_EQ(panel.login->public_ssl, kKey30);
    EXPECT_EQ(opener_->domain_input_field->text, "https://stored.test/");
    EXPECT_TRUE(opener_->ignore_ssl_auth);
    EXPECT_TRUE(opener_->ignore_ssl_toggle->is_on());
    EXPECT_FALSE(opener_->ssl_input_field->interactable);
}

TEST_F(ServerSettingsTest, ResetStopsWritersWipesEverythingAndSetsTheDefaultServer) {
    build_settings();
    plant_story();
    ASSERT_TRUE(settings->set_string("guid_0", "s1").ok());
    ASSERT_TRUE(credentials->store(UserLogin::kUserPassword, "demo360").ok());
    panel.login->Sign_In();  // under way: the reset does not look, but the writers stop first
    opener_->Reset_Server_Data();

    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(stopped_with_files);  // stopped before the wipe, not after
    EXPECT_EQ(panel.login->state(), signin::SignInState::Idle);
    EXPECT_FALSE(settings->has("guid_0"));
    EXPECT_FALSE(settings->has(kIgnoreSsl));
    auto password = credentials->load(UserLogin::kUserPassword);
    // Loading succeeds but holds no value: the password was removed. Checking only for a missing
    // value would mix this up with a failed read.
    ASSERT_TRUE(password.ok());
    EXPECT_FALSE(password->has_value());
    EXPECT_EQ(stored(kLastServerDomain), "https://reset.test/");
    EXPECT_EQ(stored(kPublicSsl), std::string(32, 'R'));
    EXPECT_EQ(panel.login->public_ssl_storage, std::string(32, 'T'));
    EXPECT_EQ(opener_->domain_input_field->text, "https://reset.test/");
    // Nothing of p but the fresh folders.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(data.path()))
        left.push_back(fs::relative(entry.path(), data.path()).string());
    // Directory iteration has no defined order, so the paths are sorted before comparing. The
    // exact list catches leftovers such as Analytics or Users/s1 as well as a folder that was not
    // made again.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Zarn360Data", "Zarn360Data/ClientLogos", "Zarn360Data/Users"}));
}

TEST_F(ServerSettingsTest, LocalWipeIsRefusedWhileSignedIn) {
    build_settings();
    plant_story();
    type("demo", "demo", "demo360");
    sign_in_and_wait();
    ASSERT_TRUE(panel.login->logged_in);
    secret_->Delete_Local_Data();
    EXPECT_EQ(secret_->notification_label->text, "You need to be signed off to be able to use this function...");
    EXPECT_TRUE(secret_->notification_panel->active_self());
    EXPECT_TRUE(fs::exists(data.path() + "/Zarn360Data/Users/s1/Story.xml"));
    // The refusal comes before stop_writers, so a signed-in user's writers keep running and the
    // files stay.
    EXPECT_EQ(stopped, 0);
}

TEST_F(ServerSettingsTest, LocalWipeWhileSignedOutLeavesOnlyTheFreshFoldersAndForgetsOfflineStories) {
    build_settings();
    plant_story();
    ASSERT_TRUE(settings->set_string("guid_0", "s1").ok());
    ASSERT_TRUE(settings->set_string("guid_1", "s2").ok());
    // Started but not finished, so logged_in is not yet set and the wipe goes ahead. The cancel
    // happens through stop_writers.
    panel.login->Sign_In();
    secret_->Delete_Local_Data();
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(panel.login->state(), signin::SignInState::Idle);  // the running sign-in was cancelled
    EXPECT_EQ(secret_->notification_label->text, "Local Data Deleted! \n ...Log In Again!");
    EXPECT_FALSE(fs::exists(data.path() + "/Analytics"));
    EXPECT_TRUE(fs::is_directory(data.path() + "/Zarn360Data/Users"));
    EXPECT_TRUE(fs::is_empty(data.path() + "/Zarn360Data/Users"));
    EXPECT_TRUE(fs::is_directory(data.path() + "/Zarn360Data/ClientLogos"));
    EXPECT_FALSE(settings->has("guid_0"));
    EXPECT_FALSE(settings->has("guid_1"));
    // Here the wipe differs from Reset_Server_Data: the story entries guid_0 and guid_1 go, but
    // the chosen server remains.
    EXPECT_EQ(stored(kLastServerDomain), "https://default.test/");  // server settings stay
}

}  // namespace
