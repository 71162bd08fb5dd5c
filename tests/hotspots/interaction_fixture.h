// Fixture of the interaction suites: the hotspot scene with a reticle, the
// scene's required-hotspot gate, a recording web view that builds a quad page
// surface (corners at +-0.5) under the hotspot's web panel, and recording
// fader, video, question and sound hooks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/input/reticle_prefab.h"
#include "engine/mesh.h"
#include "engine/mesh_renderer.h"
#include "hotspot_fixture.h"
#include "hotspots/Required.h"
#include "hotspots/Requirements.h"

namespace hotspot_test {

// The component is dereferenced unchecked, so the hotspot must carry one.
inline Hotspot_Func_And_Interaction& hfai(Generic_Hotspot& hs) {
    return *hs.object().get_component<Hotspot_Func_And_Interaction>();
}

// Holds copies, so a recorded call can still be read after its hotspot changes or goes away.
struct WebCall {
    hotspots::WebContent content;
    std::string hotspot;
};

// The hooks read the switches below (web_ok, answered, multiple and so on) when they are called,
// so a test may change them after build() and between two opens.
class InteractionScene : public HotspotScene {
protected:
    void SetUp() override {
        // Has to run first: the lines below use the base fixture's world and creator.
        HotspotScene::SetUp();
        gate = &world.create_object("Requirements").add_component<Requirements>();
        reticle = &input::build_reticle(world, nullptr);
        hotspots::HotspotServices& s = creator->services;
        s.web.init = [this](Generic_Hotspot& hs, const hotspots::WebContent& content) {
            // Recorded before the refusal, so web_calls counts failed starts as well as good ones.
            web_calls.push_back({content, hs.title});
            if (!web_ok) return false;
            engine::Object* holder = hs.webview.get();
            engine::Object& view = world.create_object("WebView", holder);
            // Tests reach the view as webview->child(0), which holds only while it is the first
            // sibling.
            view.set_as_first_sibling();
            // The unit quad scaled by w and h makes the page surface exactly w by h in the
            // holder's space.
            view.transform().set_local_scale({content.w, content.h, 1.0f});
            engine::Object& surface = world.create_object("Page", &view);
            auto mesh = std::make_shared<engine::Mesh>();
            // Four corners, counter-clockwise from the lower left, so the valid vertex indices are
            // 0 to 3.
            mesh->set_vertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
            surface.add_component<engine::MeshFilter>().mesh = mesh;
            return true;
        };
        s.web.click = [this](Generic_Hotspot&, engine::Vec2 p) { clicks.push_back(p); };
        s.fader.zoom_in = [this] { log.push_back("zoom_in " + std::to_string(world.time())); };
        s.fader.close_curtains = [this](bool again, float after) {
            log.push_back(std::string("close_curtains ") + (again ? "1 " : "0 ") + std::to_string(after));
        };
        s.player.play_scene_video = [this] { log.push_back("play_scene_video"); };
        s.player.set_auto_paused = [this](bool on) { log.push_back(on ? "auto_paused" : "auto_resumed"); };
        s.video.auto_play = [this](Generic_Hotspot&) { return video_auto_play; };
        s.video.close_video_hotspot = [this](Generic_Hotspot& hs) { log.push_back("close_video " + hs.title); };
        s.question.question_already_answered = [this](Generic_Hotspot&) { return answered; };
        s.question.multiple_answering_alowed = [this](Generic_Hotspot&) { return multiple; };
        s.question.show_question = [this](Generic_Hotspot& hs) { log.push_back("show_question " + hs.title); };
        s.shell.stop_sound = [this] { ++stop_sounds; };
    }

    // A record of that kind code in the scene (built by build()).
    std::shared_ptr<Hotspot> add_kind(const std::string& code, const std::string& title) {
        // The counter gives each record added here a different number, which keeps hotspots apart
        // in the recorded actions.
        auto r = add(code, title, std::to_string(next_id++));
        r->title_size = "1";
        return r;
    }
    Generic_Hotspot& get(const std::string& title) {
        for (Generic_Hotspot* hs : built())
            if (hs->title == title) return *hs;
        // ADD_FAILURE does not leave the function, so a reference must still be returned. The
        // first hotspot serves, and at() throws if none was built.
        ADD_FAILURE() << "no hotspot " << title;
        return *built().at(0);
    }
    Generic_Hotspot& build_one(const std::string& code, const std::string& title) {
        add_kind(code, title);
        build();
        return get(title);
    }
    // Adds up exact matches from both actions and log, so clear the list that matters before
    // counting one step.
    int count(const std::string& entry) const {
        int n = 0;
        for (const auto& a : actions)
            if (a == entry) ++n;
        for (const auto& l : log)
            if (l == entry) ++n;
        return n;
    }
    // Frames of 0.01 s keep a timer's error to about one frame, so checks should stay at least
    // that far from the due time.
    void step(float seconds) { world.run_for(seconds, 0.01f); }
    // The world outlives this fixture's fields: hooks that run while it is
    // torn down must not reach them.
    void TearDown() override {
        // Destroying a hotspot calls this hook, and the usual one writes to stop_sounds, which is
        // gone by then. The replacement captures nothing.
        creator->services.shell.stop_sound = [] {};
    }

    Requirements* gate = nullptr;
    ReticleAndFillbar* reticle = nullptr;
    bool web_ok = true, video_auto_play = false, answered = false;
    std::string multiple = "1";
    int stop_sounds = 0;
    int next_id = 1;
    std::vector<WebCall> web_calls;
    std::vector<engine::Vec2> clicks;
};

}  // namespace hotspot_test
