// The assembled viewer in a World against the local content server with the
// demo content, in folders of the test's own: what the sign-in, download and
// main-road tests share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/lobby_scene.h"
#include "app/viewer_world.h"
#include "engine/world.h"
#include "lobby/UserLogin.h"
#include "support/content_server/content_server.h"
#include "support/temp_folder.h"

namespace test_support {

class ViewerFixture : public ::testing::Test {
protected:
    void TearDown() override { close_viewer(); }

    // The demo content over plain HTTP on loopback; with a port file, on the
    // port an earlier start with it kept, as the main job's server is.
    void start_demo_server(const std::string& port_file = {}) {
        ContentServer::Options options;
        options.https = false;
        options.demo = true;
        options.port_file = port_file;
        auto started = ContentServer::start(options);
        ASSERT_TRUE(started.ok()) << started.error().describe();
        server_ = std::move(*started);
    }

    // A fresh app context and world with the lobby loaded (no frame run yet).
    // Without a look-up option the viewer uses what its settings hold; the
    // probe asks the server, or a closed port once the server is gone.
    void open_viewer(std::optional<std::string> lookup_url) {
        close_viewer();
        app::AppOptions options;
        options.data_dir = temp_.path() + "/data";
        options.config_dir = temp_.path() + "/config";
        if (lookup_url) options.lookup_url = *lookup_url;
        options.probe_url = (server_ ? server_->http_base() : std::string("http://127.0.0.1:9/")) + "probe";
        auto opened = app::open_app_context(options, [](std::string_view) -> std::optional<std::string> { return {}; });
        ASSERT_TRUE(opened.ok()) << opened.error().describe();
        context_ = std::move(*opened);
        world_ = std::make_unique<engine::World>();
        app::set_up_viewer_world(*world_, *context_);
        ASSERT_TRUE(world_->load_scene_now(app::kLobbyScene).ok());
    }

    void close_viewer() {
        world_.reset();
        context_.reset();
    }

    // Runs frames of 0.1 s, letting the network work between them, until
    // `done` or the limit.
    bool run_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            world_->run_frame(0.1f);
            if (done()) return true;
            context_->http->wait(std::chrono::milliseconds(3));
        }
        return false;
    }

    // Fills the sign-in fields with the demo account and signs in.
    void sign_in_demo() {
        UserLogin* login = UserLogin::ins.get();
        ASSERT_NE(login, nullptr);
        login->client_input_field.get()->text = "demo";
        login->name_input.get()->text = "demo";
        login->password.get()->text = "demo360";
        login->Sign_In();
        ASSERT_TRUE(run_until([&] { return login->logged_in; }));
    }

    std::string story_folder(const std::string& id) const {
        return context_->data_folder.path() + "/Zarn360Data/Users/" + id;
    }

    TempFolder temp_;
    std::unique_ptr<ContentServer> server_;
    std::unique_ptr<app::AppContext> context_;
    std::unique_ptr<engine::World> world_;
};

}  // namespace test_support
