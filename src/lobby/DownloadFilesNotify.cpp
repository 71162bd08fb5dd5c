// The readiness poll's request and its two pop-ups.
#include "lobby/DownloadFilesNotify.h"

#include "base/log.h"
#include "engine/singleton.h"

// Asks a server repeatedly whether a story's files are ready and shows the answer in one of two
// pop-ups. Is_Download_Ready_Check stores the address and starts Files_Ready_Check, which sends
// the request and leaves the waiting to the Poll routine. A queued or failed answer schedules
// Files_Ready_Check again after 30 seconds; any other answer shows the ready pop-up and ends the
// cycle.
engine::Weak<DownloadFilesNotify> DownloadFilesNotify::ins;

namespace {
constexpr float kRecheckSeconds = 30.0f;
constexpr float kReadyShownSeconds = 2.0f;
constexpr std::size_t kMaxReplyBytes = 64 * 1024;

void set_shown(const engine::Weak<engine::Object>& object, bool shown) {
    if (engine::Object* o = object.get()) o->set_active(shown);
}
}  // namespace

DownloadFilesNotify::DownloadFilesNotify(std::shared_ptr<platform::HttpClient> http) : http_(std::move(http)) {}

void DownloadFilesNotify::register_methods(engine::MethodTable& table) {
    // invoke finds its targets by these names, so the texts used for the recheck and for hiding
    // the ready pop-up must match the entries here.
    table.add("Files_Ready_Check", &DownloadFilesNotify::Files_Ready_Check);
    table.add("Enable_The_Ready_Popup", &DownloadFilesNotify::Enable_The_Ready_Popup);
    table.add("Disable_The_Ready_Popup", &DownloadFilesNotify::Disable_The_Ready_Popup);
    table.add("Enable_The_Not_Ready_Popup", &DownloadFilesNotify::Enable_The_Not_Ready_Popup);
    table.add("Disable_The_Not_Ready_Popup", &DownloadFilesNotify::Disable_The_Not_Ready_Popup);
}

const engine::MethodTable& DownloadFilesNotify::methods() const { return engine::methods_of<DownloadFilesNotify>(); }

void DownloadFilesNotify::awake() { engine::claim_newest(ins, *this); }

void DownloadFilesNotify::Is_Download_Ready_Check(const std::string& url) {
    current_url_to_check = url;
    Files_Ready_Check();
}

void DownloadFilesNotify::Files_Ready_Check() {
    // Timers, the running routine and the open request are all dropped first, so a new check
    // replaces the previous one and two polling cycles cannot run side by side.
    cancel_all_invokes();
    stop_all_routines();
    if (status_check_request) status_check_request->cancel();
    if (!http_) {
        base::log_warning("readiness check: no HTTP client");
        Enable_The_Not_Ready_Popup();
        // The recheck is scheduled even without a client, so the cycle goes on.
        invoke("Files_Ready_Check", kRecheckSeconds);
        return;
    }
    platform::HttpRequest get;
    get.url = current_url_to_check;
    get.max_body_bytes = kMaxReplyBytes;
    status_check_request = http_->send(std::move(get));
    checking_status = true;
    start_routine(Poll());
}

engine::Routine DownloadFilesNotify::Poll() {
    // A copy of its own, because the member is reset below while the outcome is still being read.
    auto call = status_check_request;
    while (checking_status && !call->done()) co_await engine::wait_seconds(0.1f);
    // If the flag is cleared during the wait, the routine ends with no pop-up and no recheck.
    if (!checking_status) co_return;
    checking_status = false;
    const std::string reply = call->reply().body;
    base::log_debug(reply);
    status_check_request.reset();
    // A plain text search in which both words must occur: {"status":"queued"} counts as not ready,
    // {"status":"done"} as ready.
    const bool queued = reply.find("status") != std::string::npos && reply.find("queued") != std::string::npos;
    if (!call->ok() || queued) {
        if (!call->ok()) base::log_warning("readiness check failed: " + call->outcome().error().describe());
        invoke("Files_Ready_Check", kRecheckSeconds);
        Enable_The_Not_Ready_Popup();
    } else {
        Enable_The_Ready_Popup();
    }
}

void DownloadFilesNotify::Enable_The_Ready_Popup() {
    set_shown(story_ready_msg_popup, true);
    set_shown(story_is_not_ready_popup, false);
    // This pop-up hides itself after two seconds; the not-ready one has no timer and stays until a
    // later result or a direct call hides it.
    invoke("Disable_The_Ready_Popup", kReadyShownSeconds);
}

void DownloadFilesNotify::Disable_The_Ready_Popup() {
    set_shown(story_ready_msg_popup, false);
    set_shown(story_is_not_ready_popup, false);
}

void DownloadFilesNotify::Enable_The_Not_Ready_Popup() {
    set_shown(story_is_not_ready_popup, true);
    set_shown(story_ready_msg_popup, false);
}

void DownloadFilesNotify::Disable_The_Not_Ready_Popup() { set_shown(story_is_not_ready_popup, false); }
