// Recording events and the upload chain of leftover and current files.
#include "core/shell/AnalyticsManager.h"

#include <algorithm>

#include "base/log.h"
#include "core/input/Oculus_Check.h"
#include "core/shell/Session_Id.h"
#include "core/story/ScenesManager.h"
#include "engine/singleton.h"
#include "engine/world.h"

// Carries events from the first recording to the server. Waking opens the store and lists what
// earlier runs left; each action is then written to the file named by session and story. An upload
// claims its file name in `uploading_`, sends the text in a routine and, on success, starts the
// next listed leftover, so one call can work through the whole list. A failed upload breaks that
// chain and leaves its file on disk. Both quit flags are shared by the uploads in flight, and
// whichever ends last carries out the quit.
engine::Weak<AnalyticsManager> AnalyticsManager::ins;

namespace {

constexpr const char* kAnswerKey = "ANSWER";

// A set seed makes the session ids repeatable. Otherwise two 32-bit draws fill the 64 bits; the
// cast must come before the shift, as shifting a 32-bit value by 32 is undefined.
std::uint64_t seed_from(const analytics::AnalyticsServices& services) {
    if (services.session_seed) return *services.session_seed;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

// The seed is read from `services_`, since the parameter has been moved from by then. This relies
// on `services_` being declared before `random_` in the class.
AnalyticsManager::AnalyticsManager(analytics::AnalyticsServices services)
    : services_(std::move(services)), random_(seed_from(services_)) {}

void AnalyticsManager::awake() {
    // A later instance leaves here, before it opens a store or lists any files.
    if (!engine::claim_first(ins, *this)) return;
    object().keep_across_loads();
    if (services_.data_folder) {
        store_.emplace(*services_.data_folder);
        base::Result<std::vector<std::string>> listed = store_->list_leftovers();
        if (listed.ok()) {
            analytic_files = std::move(*listed);
            last_session_filename = analytic_files.empty() ? std::string() : analytic_files.back();
        } else {
            base::log_warning("analytics: cannot list leftover files: " + listed.error().describe());
        }
    } else {
        base::log_warning("analytics: no data folder; events are not recorded");
    }
    data = Data{};
}

void AnalyticsManager::Add_Action(const std::string& _action, const std::string& _identifier,
                                  const std::string& hotspot_id, const std::string& _identifier_answer,
                                  const std::string& _answer) {
    Analytics_Data event;
    event.additional_data.emplace_back(_identifier, hotspot_id);
    if (_identifier_answer == kAnswerKey) event.additional_data.emplace_back(kAnswerKey, _answer);
    event.occurred = services_.now ? services_.now() : analytics::now_occurred();
    event.action = _action;
    if (!store_) {
        base::log_warning("analytics: no data folder; " + _action + " not recorded");
        return;
    }
    const ScenesManager* session = ScenesManager::ins.get();
    const std::string story = session ? session->last_opened_guid : std::string();
    // With session "APPx" and story "42" the file is "APPx&42"; without a story session it is
    // "APPx&". Upload_Analytics splits the name at the same "&".
    if (base::Status recorded = store_->record(session_id + "&" + story, event, data); !recorded.ok())
        base::log_warning("analytics: " + _action + " not recorded: " + recorded.error().describe());
}

void AnalyticsManager::Generate_Session_ID() { session_id = analytics::make_session_id(random_); }

// The empty string means nothing is left to start. Names in flight stay listed until their upload
// succeeds, hence the check against `uploading_`.
std::string AnalyticsManager::next_leftover() const {
    for (const std::string& name : analytic_files)
        if (uploading_.count(name) == 0) return name;
    return {};
}

void AnalyticsManager::Upload_Analytics(const std::string& _story_guid_file_name, bool _quit_app) {
    // Every call overwrites both flags, so the chained calls hand `quit_app` on to keep a pending
    // quit alive.
    quit_app = _quit_app;
    quit_app_oculus = _quit_app;
    const bool online = services_.connected && services_.connected();
    if (!online) {
        if (_quit_app) end_app();
        return;
    }
    if (!store_) {
        base::log_warning("analytics: no data folder; nothing to upload");
        quit_for_missing_file();
        return;
    }

    std::string file_name;
    std::string upload_session;
    std::string upload_story;
    // The "&" tells the two kinds of argument apart: "APPx&42" is a leftover with session "APPx"
    // and story "42", while "42" alone means that story in the current session.
    const size_t amp = _story_guid_file_name.find('&');
    const bool leftover = amp != std::string::npos;
    if (leftover) {
        file_name = _story_guid_file_name;
        if (!store_->exists(file_name)) {
            // Gone already: drop it from the list and go on with the others.
            std::erase(analytic_files, file_name);
            // The recursion ends because each missing name has just been erased, so the list
            // shrinks with every step.
            const std::string next = next_leftover();
            if (!next.empty()) Upload_Analytics(next, quit_app);
            else if (uploading_.empty()) quit_for_missing_file();  // else the last upload to end quits
            return;
        }
        upload_session = file_name.substr(0, amp);
        upload_story = file_name.substr(amp + 1);
    } else {
        upload_session = session_id;
        upload_story = _story_guid_file_name;
        file_name = upload_session + "&" + upload_story;
        if (!store_->exists(file_name)) {
            quit_for_missing_file();
            return;
        }
    }
    // Its own upload is under way; it honours quit_app when it ends.
    if (uploading_.count(file_name) != 0) return;

    base::Result<std::string> text = store_->read(file_name);
    if (!text.ok()) {
        base::log_warning("ANALYTICS ERROR" + text.error().describe());
        if (quit_app) end_app();
        return;
    }
    // The member holds only the latest text. Upload gets its own copy, so another upload starting
    // meanwhile cannot change what it compares later.
    analytics = std::move(*text);
    if (!leftover && !upload_story.empty()) story_guid = upload_story;
    // Claimed before the routine starts, because Upload erases the name itself when its request
    // ends.
    uploading_.insert(file_name);
    if (start_routine(Upload(file_name, upload_session, upload_story, analytics)) == 0) {
        // A routine that did not start will not release the name; left in place, it would block
        // this file and hold back a waiting quit.
        uploading_.erase(file_name);
        base::log_warning("ANALYTICS ERROR" + std::string("the recorder is inactive"));
        if (quit_app) end_app();
    }
}

// The strings are taken by value because the routine outlives the call that started it, and
// references would dangle after the first wait.
engine::Routine AnalyticsManager::Upload(std::string file_name, std::string upload_session, std::string upload_story,
                                         std::string text) {
    platform::HttpRequest request;
    request.method = platform::HttpMethod::Post;
    request.url = current_domain + analytics::kUploadPath;
    request.form = {{"session", upload_session},
                    {"storyGuid", upload_story},
                    {"userGuid", user_guid},
                    {"analytics", text}};
    if (services_.certificate_handler) request.certificate_handler = services_.certificate_handler();
    request.timeouts.total = services_.upload_timeout;
    std::shared_ptr<platform::HttpCall> call;
    if (services_.http) call = services_.http->send(std::move(request));
    if (call) co_await engine::wait_done(call);
    // Released before the outcome is examined, since both paths below test whether `uploading_` is
    // empty. Without an HTTP client there is no wait and the failure path follows directly.
    uploading_.erase(file_name);

    if (!call || !call->ok()) {
        const std::string reason = call ? call->outcome().error().describe() : std::string("no HTTP client");
        base::log_warning("ANALYTICS ERROR" + reason);
        // A quit waits for the other uploads still out (each bounded by its
        // time-out); the last one to end quits.
        if (quit_app && uploading_.empty()) end_app();
        co_return;
    }
    // The file is read again because recording goes on during the request. If two events were sent
    // and a third was added meanwhile, the texts differ and the file stays.
    base::Result<std::string> now_held = store_->read(file_name);
    if (now_held.ok() && *now_held != text)
        base::log_debug("analytics: " + file_name + " gained events during its upload; kept for the next one");
    else
        Delete_Analytics(file_name);
    // Delisted even when the file was kept, so the chain does not send it again in this run; the
    // listing at the next start finds it.
    std::erase(analytic_files, file_name);
    const std::string next = next_leftover();
    if (!next.empty()) Upload_Analytics(next, quit_app);
    base::log_debug("Analytics upload complete!");
    // With "A&1" and "B&2" listed, the end of "A&1" starts "B&2" and does not quit; the end of
    // "B&2" finds both collections empty and does.
    if (analytic_files.empty() && uploading_.empty() && quit_app) end_app();
}

void AnalyticsManager::Delete_Analytics(const std::string& _file_name) {
    // Checked first because the store reports a missing file as an error, which would be logged as
    // a failed deletion.
    if (!store_ || !store_->exists(_file_name)) return;
    if (base::Status deleted = store_->remove(_file_name); !deleted.ok())
        base::log_warning("analytics: cannot delete " + _file_name + ": " + deleted.error().describe());
}

// Requests the quit on every platform and adds the headset confirmation where one is set, unlike
// quit_for_missing_file, which picks one of the two.
void AnalyticsManager::end_app() {
    world().request_quit();
    if (quit_app_oculus && services_.headset_quit_confirmation) services_.headset_quit_confirmation();
}

// An Oculus_Check instance marks a headset run. Nothing happens unless a quit was asked for, so
// callers need not test the flags.
void AnalyticsManager::quit_for_missing_file() {
    const bool headset = Oculus_Check::ins.get() != nullptr;
    if (quit_app && !headset) {
        world().request_quit();
    } else if (quit_app_oculus && headset) {
        if (services_.headset_quit_confirmation) services_.headset_quit_confirmation();
        else world().request_quit();  // no headset platform here: quitting is the closest answer
    }
}
