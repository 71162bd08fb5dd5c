// The sign-in lobby with UpdateStory and XML_Download on a recording download
// session, a story folder under a temporary p, and story documents whose
// first 131 characters hold the export date.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lobby/UpdateStory.h"
#include "lobby/signin/sign_in_fixture.h"

namespace update_test {

namespace fs = std::filesystem;
using story_update::Control;

// A story document: the export date sits inside the first 131 characters.
inline std::string document(const std::string& title, const std::string& date = "2026-12-01T10:00:00",
                            const std::string& thumb = "https://content.test/thumbs/s1.jpg") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<export><document><version>3</version><exportDateTime>" + date +
           "</exportDateTime></document>\n<story><title>" + title + "</title><thumb>" + thumb +
           "</thumb></story></export>\n";
}

class RecordingSession final : public story_update::UpdateSession {
public:
    int state = story_update::kNone;
    bool running = false;  // a story download under way
    std::string previewed = "s1", downloading, preview_path, downloading_path, xml_url, status;
    std::map<Control, bool> shown;
    std::vector<bool> options_menu;  // each call's "offered"
    std::vector<bool> layouts;       // each call's "downloaded"
    std::vector<story_update::UpdatedStory> refreshed;
    std::vector<std::string> update_downloads;

    int download_state() const override { return state; }
    void set_download_state(int s) override { state = s; }
    bool download_running() const override { return running; }
    std::string guid() const override { return previewed; }
    std::string currently_downloading_story_guid() const override { return downloading; }
    void set_currently_downloading_story_guid(const std::string& g) override { downloading = g; }
    std::string previewing_story_path() const override { return preview_path; }
    void set_downloading_story_path(const std::string& p) override { downloading_path = p; }
    void set_story_xml_url(const std::string& u) override { xml_url = u; }
    void set_shown(Control c, bool on) override { shown[c] = on; }
    void set_options_menu_update(bool offered) override { options_menu.push_back(offered); }
    void apply_layout(bool downloaded) override { layouts.push_back(downloaded); }
    void set_status_text(const std::string& t) override { status = t; }
    void refresh_thumbnail(const story_update::UpdatedStory& s) override { refreshed.push_back(s); }
    void start_update_download(const std::string& g) override { update_downloads.push_back(g); }
    std::vector<std::string> adopted;  // each call's story id
    void adopt_document(const std::string& g, const std::string&) override { adopted.push_back(g); }
};

class UpdateFixture : public signin_test::SignInFixture {
protected:
    void SetUp() override {
        SignInFixture::SetUp();
        session = std::make_shared<RecordingSession>();
        configure = [this](signin::SignInPanel&) {
            story_update::UpdateServices s;
            s.http = http;
            s.certificate_handler = [] { return std::make_shared<signin_test::CountingHandler>(); };
            s.data_folder = data.path();
            s.connected = [this] { return online; };
            s.session = session;
            s.read_document = [](const std::string& text) -> std::optional<story_update::StoryDocument> {
                const auto open = text.find("<export>"), close = text.find("</export>");
                if (open == std::string::npos || close == std::string::npos) return std::nullopt;
                story_update::StoryDocument d;
                const auto t0 = text.find("<thumb>"), t1 = text.find("</thumb>");
                if (t0 != std::string::npos && t1 != std::string::npos) d.thumbnail_url = text.substr(t0 + 7, t1 - t0 - 7);
                return d;
            };
            s.rebuild_session = [this](const std::string& path) { rebuilt.push_back(path); };
            s.info_label = [this](const std::string& text, float, engine::Color) { info.push_back(text); };
            s.gaze_headset = [this] { return gear_vr; };
            s.gaze_append = [this](std::function<void()> action) { pending.push_back(std::move(action)); };
            s.gaze_clear = [this] { pending.clear(); };
            auto& object = world.create_object("StoryDownloadingSession");
            update = &object.add_component<UpdateStory>(s);
            xml_download = &object.add_component<XML_Download>(s);
        };
        build();
        panel.login->current_domain = signin_test::kBase;
        panel.login->domain = "https://plain.test/";
    }

    std::string folder(const std::string& id = "s1") const { return data.path() + "/Zarn360Data/Users/" + id; }
    // A downloaded story: its document, thumbnail and one media file.
    void downloaded_story(const std::string& id, const std::string& xml) {
        fs::create_directories(folder(id) + "/media/Scene");
        std::ofstream(folder(id) + "/Story.xml", std::ios::binary) << xml;
        std::ofstream(folder(id) + "/thumb.jpg", std::ios::binary) << "old-thumb";
        std::ofstream(folder(id) + "/media/Scene/1.jpg", std::ios::binary) << "scene";
        session->preview_path = folder(id);
    }
    std::string read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string document_url(const std::string& id = "s1") const {
        return std::string(signin_test::kBase) + "api/storyXML/" + id;
    }
    // The check of story s1 against a server reply; returns whether an update is offered.
    bool check(platform::FakeReply reply) {
        routes[document_url()] = std::move(reply);
        update->Check_For_Avaiable_Update();
        run(0.5f);
        return update->update_offered("s1");
    }

    std::shared_ptr<RecordingSession> session;
    UpdateStory* update = nullptr;
    XML_Download* xml_download = nullptr;
    std::vector<std::string> rebuilt;
    std::vector<std::function<void()>> pending;
    bool gear_vr = false;
};

}  // namespace update_test
