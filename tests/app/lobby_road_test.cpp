// The lobby's road as a user at a desktop walks it, on the assembled viewer
// drawn off-screen against the local content server, every step a mouse
// click where the control is drawn (or a key a user presses): the password
// typed on the on-screen keyboard through its digits and back to its
// letters; a resolution chosen while the preview's update check still runs;
// the download's phases each named, with their own progress; another
// story's preview during the download saying that one is downloading; a
// cancel, a second download fetching the archive once; Play and back; the
// view-mode choice into VR view and back; a story changed on the server
// offered for update and updated; Delete; the quit question. Offline,
// Download says why nothing starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/lobby_download_wiring.h"
#include "app/player_scene.h"
#include "core/input/CardboardSwitcher.h"
#include "core/input/OculusController.h"
#include "core/shell/AnalyticsManager.h"
#include "core/shell/InfoLabel.h"
#include "engine/component.h"
#include "engine/widgets.h"
#include "lobby/DownloadRessolutionSwitch.h"
#include "lobby/GearVRLogin.h"
#include "lobby/InternetConnectionCheck.h"
#include "lobby/MediaDownload.h"
#include "lobby/OnLetterGaze.h"
#include "lobby/RessolutionSwitchThumb.h"
#include "lobby/StoryDownloadingManager.h"
#include "lobby/catalogue/HorizontalThumbPreview.h"
#include "lobby/catalogue/PanelSlider.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoryThumbnail.h"
#include "lobby_screen_fixture.h"

namespace {

namespace fs = std::filesystem;

bool shown(const engine::Weak<engine::Object>& object) {
    return object.get() != nullptr && object->active_in_hierarchy();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The headset controller's ray resting on `target`. The desktop lobby is
// drawn over the screen, where no world ray meets it, so each frame this
// hands the lobby's controller ray the hit its ray would make there, inside
// the frame, where the trigger's button presses are read.
class RayRestsOn : public engine::Component {
public:
    engine::Weak<OculusController> ray;
    engine::Weak<engine::Object> target;

protected:
    void update() override {
        OculusController* r = ray.get();
        engine::Object* on = target.get();
        if (r == nullptr || on == nullptr) return;
        engine::RayHit hit;
        hit.object = on;
        hit.collider = on->get_component<engine::Collider>();
        r->Main_Menu_Navigation(hit);
    }
};

class LobbyRoadTest : public test_support::LobbyScreenFixture {
protected:
    StoryDownloadingManager& session() { return *StoryDownloadingManager::ins; }

    std::string story_folder(const std::string& id) const {
        return context_->data_folder.path() + "/Zarn360Data/Users/" + id;
    }

    // A key of the on-screen keyboard that is shown now.
    engine::Object* key(const std::string& name) const {
        const OnLetterGaze* keys = OnLetterGaze::ins.get();
        if (!keys) return nullptr;
        std::vector<engine::Object*> stack{keys->object().parent()};
        while (!stack.empty()) {
            engine::Object* o = stack.back();
            stack.pop_back();
            if (o->name() == name && o->active_in_hierarchy()) return o;
            for (engine::Object* c : o->children()) stack.push_back(c);
        }
        return nullptr;
    }

    // Clicks a field, then types as the desktop's keyboard does.
    void type_into(engine::InputField* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(click(&field->object()));
        world_->input().type_text(text);
        frame();
        EXPECT_EQ(field->text, text) << field->object().name();
    }

    // Signs in with the demo account: client and user typed, the password on
    // the on-screen keyboard, its digits behind "123", then back to "abc".
    void sign_in() {
        UserLogin& login = *UserLogin::ins;
        type_into(login.client_input_field.get(), "demo");
        type_into(login.name_input.get(), "demo");
        engine::InputField* password = login.password.get();
        ASSERT_TRUE(click(&password->object()));
        // Typed with the desktop's keyboard, the keyboard's line follows the field.
        world_->input().type_text("de");
        frame();
        frame();
        const GearVRLogin& mirror = *GearVRLogin::ins;
        ASSERT_TRUE(mirror.message);
        EXPECT_EQ(password->text, "de");
        EXPECT_EQ(mirror.message->text, password->object().name() + " **");
        for (const char* letter : {"m", "o"}) ASSERT_TRUE(click(key(letter))) << letter;
        OnLetterGaze& keys = *OnLetterGaze::ins;
        ASSERT_TRUE(click(key("num")));
        EXPECT_FALSE(shown(keys.letter_keyboard));
        EXPECT_FALSE(shown(keys.capital_letter_keyboard));
        for (const char* digit : {"3", "6", "0"}) ASSERT_TRUE(click(key(digit))) << digit;
        shot("keyboard_digits");
        ASSERT_TRUE(click(key("lowercase"))) << "a key back to the letters stays";
        EXPECT_TRUE(shown(keys.letter_keyboard));
        EXPECT_EQ(password->text, "demo360");
        EXPECT_EQ(mirror.message->text, password->object().name() + " *******") << "one mask per character";
        shot("keyboard_letters_again");

        ASSERT_TRUE(click(login.sign_in_btn.get()));
        ASSERT_TRUE(run_until([&] { return login.logged_in; }));
        ASSERT_TRUE(run_until([] {
            const StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get();
            return bar && bar->story_Thumbnails.size() == 4 && InternetConnectionCheck::ins &&
                   InternetConnectionCheck::ins->connected;
        }));
        run_for(0.3f);
    }

    // Opens the story's preview from the bar; back from the player the lobby
    // opens the story played last by itself.
    void open_preview(const std::string& id) {
        StoryThumbnail* thumb = app::bar_thumbnail(id);
        ASSERT_NE(thumb, nullptr) << id;
        const HorizontalThumbPreview* strip = HorizontalThumbPreview::ins.get();
        const bool open_on_it = strip && strip->open && session().currently_opened_story_guid == id;
        if (!open_on_it) {
            ASSERT_TRUE(click(&thumb->object())) << id;
        }
        EXPECT_EQ(session().currently_opened_story_guid, id);
    }
    void close_preview() {
        ASSERT_TRUE(click(HorizontalThumbPreview::ins->object().find_child("Strip")->find_child("Close")));
        run_for(0.2f);
    }

    // Download, then the resolution in the chooser when it offers several.
    void choose_download(const std::string& resolution) {
        ASSERT_TRUE(click(session().download_button.get()));
        DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
        ASSERT_NE(chooser, nullptr);
        if (!shown(chooser->panel)) return;
        frame();
        shot("chooser");
        for (const auto& thumb : chooser->ressolution_thumbs)
            if (thumb && thumb->ressolution == resolution) {
                ASSERT_TRUE(click(&thumb->object())) << resolution;
                return;
            }
        FAIL() << "the chooser offers " << resolution;
    }

    bool idle() const {
        const StoryDownloadingManager* s = StoryDownloadingManager::ins.get();
        return s && !s->download_running && s->download_state == Download_State::NONE &&
               context_->http->active_count() == 0;
    }

    int archive_requests(const std::string& id) {
        auto requests = server_->requests();
        EXPECT_TRUE(requests.ok());
        int n = 0;
        if (requests.ok())
            for (const auto& request : *requests)
                if (request.path.find("/stories_zip/" + id + "/") != std::string::npos) ++n;
        return n;
    }

    // Whether the analytics recorded `action` for story `id` (in memory or in its files).
    bool recorded(const std::string& action, const std::string& id) {
        if (const AnalyticsManager* analytics = AnalyticsManager::ins.get())
            for (const Analytics_Data& event : analytics->data.data)
                if (event.action == action)
                    for (const auto& [key, value] : event.additional_data)
                        if (value == id) return true;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(context_->data_folder.path(), error)) {
            if (!entry.is_regular_file() || entry.path().string().find("Analytics") == std::string::npos) continue;
            const std::string text = read_file(entry.path().string());
            if (text.find(action) != std::string::npos && text.find(id) != std::string::npos) return true;
        }
        return false;
    }

    std::string info_text() const {
        const InfoLabel* label = InfoLabel::ins.get();
        return label && label->info_label ? label->info_label->text : std::string();
    }
};

TEST_F(LobbyRoadTest, SignInDownloadUpdateViewModesDeleteAndQuitByTheMouse) {
    sign_in();
    shot("signed_in");
    constexpr const char* kStory = "demo-city";  // several resolutions and scene videos
    const std::string folder = story_folder(kStory);

    // The preview's update check answers slowly: a resolution is chosen while it runs.
    const std::string local_document = read_file(folder + "/Story.xml");
    ASSERT_FALSE(local_document.empty());
    ASSERT_TRUE(server_
                    ->route({{"method", "GET"},
                             {"path", "/c/demo/api/storyXML/" + std::string(kStory)},
                             {"body", local_document},
                             {"delay_ms", 1500},
                             {"times", 1}})
                    .ok());
    open_preview(kStory);
    EXPECT_EQ(session().download_state, Download_State::DOWNLOADING_XML) << "the update check runs";
    EXPECT_TRUE(shown(session().download_button)) << "a story to download keeps Download through the check";
    choose_download("1080");
    EXPECT_TRUE(session().download_running);
    EXPECT_EQ(session().currently_downloading_story_guid, kStory);
    EXPECT_EQ(session().status_txt->text, "Downloading");
    shot("downloading");
    // The check ends at its next look, the download having taken the state:
    // the controls stay the download's.
    run_for(0.3f);
    EXPECT_FALSE(shown(session().download_button));
    EXPECT_TRUE(shown(session().cancel_download_button));
    EXPECT_TRUE(shown(session().downloading_panel));

    // Another story's preview while this one downloads: its own layout.
    close_preview();
    open_preview("demo-forest");
    EXPECT_TRUE(shown(session().downloading_another_story_label));
    EXPECT_FALSE(shown(session().cancel_download_button)) << "no cancel of another story's download";
    EXPECT_FALSE(shown(session().downloading_panel));
    EXPECT_FALSE(shown(session().download_button));
    EXPECT_FALSE(shown(session().play_button));
    shot("another_story_downloading");
    close_preview();
    open_preview(kStory);
    EXPECT_TRUE(shown(session().cancel_download_button));
    EXPECT_TRUE(shown(session().downloading_panel));
    EXPECT_FALSE(shown(session().downloading_another_story_label));

    // Cancel: the story is as it was, its Download offered again.
    ASSERT_TRUE(click(session().cancel_download_button.get()));
    ASSERT_TRUE(run_until([&] { return idle(); }));
    run_for(1.2f);
    EXPECT_FALSE(fs::exists(folder + "/media"));
    EXPECT_TRUE(shown(session().download_button));
    EXPECT_FALSE(shown(session().cancel_download_button));
    shot("cancelled");

    // Download again, watching each phase's name and progress every frame.
    const int archives_before = archive_requests(kStory);
    choose_download("1080");
    std::vector<std::string> phases{session().status_txt->text};
    std::set<std::string> faults;
    const std::regex percent("[0-9]+%");
    const std::regex transfer("(0%|[0-9]+MB / [0-9]+MB\\([0-9]+%\\))");
    ASSERT_TRUE(run_until(
        [&] {
            if (!session().download_running) return idle();
            const std::string status = session().status_txt->text;
            const std::string progress = session().download_extract_progress_label->text;
            if (phases.empty() || phases.back() != status) phases.push_back(status);
            if (!shown(session().downloading_panel) || !shown(session().cancel_download_button) ||
                shown(session().download_button) || shown(session().play_button))
                faults.insert("the controls left the download layout during \"" + status + "\"");
            if (status == "Extracting" && session().download_state == Download_State::EXTRACTING &&
                !std::regex_match(progress, percent))
                faults.insert("extraction progress \"" + progress + "\"");
            if ((status == "Downloading" || status == "Downloading Video") &&
                session().download_state == Download_State::DOWNLOADING && !std::regex_match(progress, transfer))
                faults.insert(status + " progress \"" + progress + "\"");
            return false;
        },
        90.0f));
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    std::string seen;
    for (const std::string& phase : phases) seen += "\"" + phase + "\" ";
    SCOPED_TRACE("phases " + seen);
    ASSERT_GE(phases.size(), 2u);
    EXPECT_EQ(phases.front(), "Downloading") << "the archive's phase names itself";
    const auto extracting = std::find(phases.begin(), phases.end(), "Extracting");
    ASSERT_NE(extracting, phases.end());
    for (auto later = extracting; later != phases.end(); ++later)
        EXPECT_TRUE(*later == "Extracting" || *later == "Downloading Video" || *later == "Downloading Files!")
            << "after the extraction only the later phases: " << *later;
    EXPECT_TRUE(fs::exists(folder + "/media/Scene/scene2.mp4")) << "the scene videos followed";
    EXPECT_EQ(archive_requests(kStory), archives_before + 1) << "one choice, one archive";
    EXPECT_TRUE(shown(session().play_button));
    EXPECT_FALSE(shown(session().cancel_download_button));
    run_for(0.3f);
    shot("downloaded");

    // Play, and Escape back to the lobby.
    ASSERT_TRUE(click(session().play_button.get()));
    ASSERT_TRUE(run_until([&] { return world_->active_scene() == app::kPlayerScene; }));
    run_for(0.5f);
    shot("playing");
    world_->input().tap_key(engine::Key::Escape);
    ASSERT_TRUE(run_until([&] {
        return world_->active_scene() == app::kLobbyScene && StoriesHorizontalBar::ins &&
               StoriesHorizontalBar::ins->story_Thumbnails.size() == 4;
    }));
    run_for(0.5f);

    // The view modes, beside Play: VR view, and back.
    open_preview(kStory);
    ASSERT_TRUE(run_until([&] { return idle() && shown(session().play_button); }));
    shot("view_modes");
    ASSERT_TRUE(click(world_->find_object("VR")));
    ASSERT_TRUE(run_until([&] { return world_->active_scene() == app::kPlayerScene; }));
    EXPECT_EQ(CardboardSwitcher::ins->view_mode, View_Mode::VIRTUAL_REALITY);
    run_for(3.5f);
    shot("vr_view");
    world_->input().tap_key(engine::Key::Escape);
    ASSERT_TRUE(run_until([&] {
        return world_->active_scene() == app::kLobbyScene && StoriesHorizontalBar::ins &&
               StoriesHorizontalBar::ins->story_Thumbnails.size() == 4;
    }));
    EXPECT_NE(CardboardSwitcher::ins->view_mode, View_Mode::VIRTUAL_REALITY) << "back from VR view";
    run_for(0.5f);
    shot("back_from_vr");

    // The server's document changes: the preview offers the update, which updates it.
    std::string changed = read_file(folder + "/Story.xml");
    const std::regex title("<title>([^<]*)</title>");
    ASSERT_TRUE(std::regex_search(changed, title));
    changed =
        std::regex_replace(changed, title, "<title>City by night</title>", std::regex_constants::format_first_only);
    ASSERT_TRUE(server_
                    ->route({{"method", "GET"},
                             {"path", "/c/demo/api/storyXML/" + std::string(kStory)},
                             {"body", changed},
                             {"delay_ms", 800}})
                    .ok());
    if (shown(session().play_button) && HorizontalThumbPreview::ins->object().find_child("Strip")->find_child("Close")->active_in_hierarchy()) close_preview();
    open_preview(kStory);
    const engine::Object* checking = world_->find_object("Checking For Update");
    ASSERT_NE(checking, nullptr);
    EXPECT_TRUE(checking->active_in_hierarchy()) << "a downloaded story's check shows that it runs";
    EXPECT_FALSE(shown(session().update_button));
    frame();
    shot("checking_for_update");
    ASSERT_TRUE(run_until([&] { return idle() && shown(session().update_button); }));
    EXPECT_FALSE(checking->active_in_hierarchy());
    run_for(0.2f);
    shot("update_offered");
    ASSERT_TRUE(click(session().update_button.get()));
    ASSERT_TRUE(run_until([] {
        const DownloadRessolutionSwitch* chooser = DownloadRessolutionSwitch::ins.get();
        return chooser && shown(chooser->panel) && !chooser->ressolution_thumbs.empty();
    }));
    run_for(0.2f);
    for (const auto& thumb : DownloadRessolutionSwitch::ins->ressolution_thumbs)
        if (thumb && thumb->ressolution == "1080") {
            ASSERT_TRUE(click(&thumb->object()));
        }
    ASSERT_TRUE(
        run_until([&] { return idle() && shown(session().play_button) && recorded("STORY_UPDATED", kStory); }, 90.0f));
    EXPECT_NE(read_file(folder + "/Story.xml").find("<title>City by night</title>"), std::string::npos);
    EXPECT_FALSE(shown(session().update_button)) << "up to date";
    run_for(0.3f);
    shot("updated");

    // Delete, confirmed.
    ASSERT_TRUE(click(session().delete_button.get()));
    EXPECT_TRUE(shown(session().deleteConfirmationPanel));
    shot("delete_question");
    ASSERT_TRUE(click(world_->find_object("DeleteBtn")));
    run_for(0.2f);
    EXPECT_FALSE(fs::exists(folder + "/media"));
    EXPECT_TRUE(shown(session().download_button));
    EXPECT_TRUE(recorded("DELETE_STORY", kStory));
    shot("deleted");

    // Escape asks whether to quit; Stay keeps the viewer, Quit quits.
    PanelSlider& panels = *PanelSlider::ins;
    world_->input().tap_key(engine::Key::Escape);
    run_for(0.2f);
    EXPECT_TRUE(shown(panels.quit_panel));
    EXPECT_FALSE(world_->quit_requested());
    shot("quit_question");
    ASSERT_TRUE(click(world_->find_object("Quit No")));
    EXPECT_FALSE(shown(panels.quit_panel));
    EXPECT_FALSE(world_->quit_requested());
    world_->input().tap_key(engine::Key::Escape);
    run_for(0.2f);
    ASSERT_TRUE(click(world_->find_object("Quit Yes")));
    EXPECT_TRUE(run_until([&] { return world_->quit_requested(); }, 20.0f)) << "the events sent, the viewer quits";
}

// Offline a start cannot run: the connection lost while the chooser is open,
// the chosen resolution says why nothing starts.
// The controller in the lobby: resting on a key lights its label and types
// nothing, its trigger types the key; resting on a story bar arrow slides the
// bar that way every frame it stays, and leaving the arrow stops the slide.
TEST_F(LobbyRoadTest, TheControllerRayLightsAndTypesKeysAndSlidesTheStoryBarWhileItRests) {
    // The headset rig stays switched off at a desktop.
    std::vector<OculusController*> rays;
    for (engine::Object* root : world_->root_objects())
        if (root->name() == "OCULUS CAM") rays = root->get_components_in_children<OculusController>(true);
    ASSERT_FALSE(rays.empty());
    OculusController& ray = *rays.back();
    const engine::Color lit = OnLetterGaze::ins->letter_highlit_color;
    EXPECT_EQ(ray.letter_highlit_color, lit) << "the ray lights keys as the keyboard does";
    RayRestsOn& resting = world_->create_object("Ray Resting").add_component<RayRestsOn>();
    resting.ray = engine::Weak<OculusController>(&ray);
    auto rest_on = [&](engine::Object* object) {
        ASSERT_NE(object, nullptr);
        resting.target = object->weak();
        frame();
    };
    auto trigger = [&] {
        world_->input().press_mouse(engine::MouseButton::Right);
        frame();
        world_->input().release_mouse(engine::MouseButton::Right);
        frame();
    };

    // Every key of the keyboard is a "Letter" to the ray.
    for (const char* name : {"q", "x", "5", "space", "del", "clear", "num", "@"}) {
        engine::Object* k = key(name);
        ASSERT_NE(k, nullptr) << name;
        EXPECT_TRUE(k->compare_tag("Letter")) << name;
    }

    engine::InputField* password = UserLogin::ins->password.get();
    ASSERT_NE(password, nullptr);
    ASSERT_TRUE(click(&password->object()));
    engine::Text* x_label = key("x")->child(0)->get_component<engine::Text>();
    ASSERT_NE(x_label, nullptr);
    rest_on(key("x"));
    frame();
    EXPECT_EQ(x_label->color, lit);
    EXPECT_EQ(password->text, "") << "resting on a key types nothing";
    {
        // On screen: the key under the ray stands out in the ray's highlight,
        // its neighbour keeps the key colour.
        const engine::Texture image = shot("controller_on_x");
        const auto x_box = drawn(*key("x"));
        const auto c_box = drawn(*key("c"));
        ASSERT_TRUE(x_box && c_box);
        auto corner = [&](const Box& b) {
            return render_test::pixel(image, static_cast<int>(b.x0) + 3, static_cast<int>(b.y0) + 3);
        };
        EXPECT_TRUE(render_test::near(corner(*x_box), ray.highlit_color, 0.05f));
        EXPECT_FALSE(render_test::near(corner(*c_box), ray.highlit_color, 0.3f));
    }
    trigger();
    EXPECT_EQ(password->text, "x");
    trigger();
    EXPECT_EQ(password->text, "xx") << "one trigger press, one letter";

    // On to the next key: the first one's label goes back, the next one lights.
    engine::Text* y_label = key("y")->child(0)->get_component<engine::Text>();
    rest_on(key("y"));
    EXPECT_EQ(y_label->color, lit);
    EXPECT_EQ(x_label->color, engine::Color::white());
    // The space key lights its bar.
    engine::Image* space_bar = key("space")->child(0)->get_component<engine::Image>();
    ASSERT_NE(space_bar, nullptr);
    rest_on(key("space"));
    EXPECT_EQ(space_bar->color, lit);
    EXPECT_EQ(y_label->color, engine::Color::white());
    rest_on(key("clear"));
    trigger();
    EXPECT_EQ(password->text, "");
    resting.target = {};
    frame();

    sign_in();
    StoriesHorizontalBar& bar = *StoriesHorizontalBar::ins;
    for (const auto& arrow : {bar.left_arrow, bar.right_arrow}) {
        ASSERT_TRUE(shown(arrow));
        EXPECT_TRUE(arrow->compare_tag("NavArrows")) << arrow->name();
    }
    engine::Object* slider = bar.Content_Slider.get();
    ASSERT_NE(slider, nullptr);
    struct Case {
        const engine::Weak<engine::Object>& arrow;
        Slide_Direction slide;
    };
    for (const Case& c : {Case{bar.left_arrow, Slide_Direction::LEFT}, Case{bar.right_arrow, Slide_Direction::RIGHT}}) {
        rest_on(c.arrow.get());
        EXPECT_EQ(bar.slide_Direction, c.slide) << c.arrow->name();
        run_for(0.3f);
        EXPECT_EQ(bar.slide_Direction, c.slide) << c.arrow->name() << " keeps sliding while the ray rests there";
        shot(std::string("controller_on_") + c.arrow->name());
        // Off the arrow onto a thumbnail: the slide stops.
        rest_on(&bar.story_Thumbnails.front()->object());
        EXPECT_EQ(bar.slide_Direction, Slide_Direction::NONE) << c.arrow->name();
        const float stopped_x = slider->transform().position().x;
        frame();
        EXPECT_EQ(slider->transform().position().x, stopped_x);
        resting.target = {};
        frame();
    }
}

TEST_F(LobbyRoadTest, OfflineDownloadSaysItNeedsAConnection) {
    sign_in();
    open_preview("demo-city");
    ASSERT_TRUE(run_until([&] { return idle(); }));
    ASSERT_TRUE(click(session().download_button.get()));
    DownloadRessolutionSwitch& chooser = *DownloadRessolutionSwitch::ins;
    ASSERT_TRUE(shown(chooser.panel));
    InternetConnectionCheck::ins->probe_address = "http://127.0.0.1:9/probe";
    InternetConnectionCheck::ins->Force_Check();
    ASSERT_TRUE(run_until([] { return !InternetConnectionCheck::Last_Decision(); }));
    frame();
    engine::Object* resolution = nullptr;
    for (const auto& thumb : chooser.ressolution_thumbs)
        if (thumb && thumb->ressolution == "1080") resolution = &thumb->object();
    ASSERT_TRUE(click(resolution));
    run_for(0.2f);
    shot("offline_download");
    EXPECT_EQ(info_text(), MediaDownload::kNeedsConnection);
    EXPECT_FALSE(session().download_running);
    EXPECT_EQ(session().download_state, Download_State::NONE);
}

}  // namespace
