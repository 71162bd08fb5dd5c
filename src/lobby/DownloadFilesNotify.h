// The readiness poll: asks an address whether a story's files are ready and
// shows the ready or the not-ready pop-up; not ready is asked again every
// 30 s. A failed request (no reply, an error status) counts as not ready.
#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "platform/http/http_client.h"

class DownloadFilesNotify : public engine::Component {
public:
    static engine::Weak<DownloadFilesNotify> ins;

    explicit DownloadFilesNotify(std::shared_ptr<platform::HttpClient> http = {});

    std::string current_url_to_check;
    engine::Weak<engine::Object> story_ready_msg_popup;
    engine::Weak<engine::Object> story_is_not_ready_popup;
    std::shared_ptr<platform::HttpCall> status_check_request;
    bool checking_status = false;

    void Is_Download_Ready_Check(const std::string& url);
    void Files_Ready_Check();
    void Enable_The_Ready_Popup();
    void Disable_The_Ready_Popup();
    void Enable_The_Not_Ready_Popup();
    void Disable_The_Not_Ready_Popup();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void awake() override;

private:
    engine::Routine Poll();
    std::shared_ptr<platform::HttpClient> http_;
};
