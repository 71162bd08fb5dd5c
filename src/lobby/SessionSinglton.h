// The signed-in session, kept across scene loads: state, server address, keys,
// template id and the credentials in memory (never stored). When the lobby
// scene (0) loads again it resumes the sign-in silently on UserLogin::ins.
// The signed-in user name is the name of the component's object.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/weak.h"

class SessionSinglton : public engine::Component {
public:
    // First wins; a second instance destroys its own object.
    static engine::Weak<SessionSinglton> ins;

    bool logged_in = false;
    std::string domain;
    std::string password;  // memory only
    std::string ssl;
    std::string ssl_storage;
    std::string template_guid;

    const std::string& user_name() const;
    void set_user_name(std::string user_name);

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_scene_loaded(int scene_index) override;
};
