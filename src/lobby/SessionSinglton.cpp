// The session holder and its resume on a lobby load.
#include "lobby/SessionSinglton.h"

#include "engine/object.h"
#include "engine/singleton.h"
#include "lobby/UserLogin.h"

// Listens for scene loads while enabled and, when scene 0 arrives, passes the remembered
// credentials, keys and template id to the UserLogin found there. An empty object name or password
// means there is no session to resume, and awake starts in that state.
engine::Weak<SessionSinglton> SessionSinglton::ins;

const std::string& SessionSinglton::user_name() const { return object().name(); }

void SessionSinglton::set_user_name(std::string user_name) { object().set_name(std::move(user_name)); }

void SessionSinglton::awake() {
    // A later instance leaves here, before it can mark its object as kept or blank its name.
    if (!engine::claim_first(ins, *this)) return;
    object().keep_across_loads();
    object().set_name("");  // nobody signed in yet
}

void SessionSinglton::on_enable() { subscribe_scene_loaded(); }

void SessionSinglton::on_disable() { unsubscribe_scene_loaded(); }

void SessionSinglton::on_scene_loaded(int scene_index) {
    if (scene_index != 0 || user_name().empty() || password.empty()) return;
    if (UserLogin* login = UserLogin::ins.get()) {
        login->Resume_Session(user_name(), password, ssl, ssl_storage, template_guid);
    }
}
