// Default stories: the address check, the document fetch and the save. Every
// name that becomes part of a path (leaf, author, story name) must be a plain
// file name, and a failed fetch saves nothing.
#include "lobby/DefaultStoriesInjector.h"

#include "base/log.h"
#include "engine/singleton.h"
#include "lobby/SignInRecords.h"
#include "platform/files/data_folder.h"
#include "platform/files/file_system.h"

// Works through story_info one entry at a time, with cnt as the position. Inject_Stories checks
// the current entry and, through Check_Url_Validity and Create_Header, sends its request; update
// waits for the reply and passes it to Save_Story_Xml_File, which calls Inject_Stories for the
// next entry. One request is thus tracked at a time, in new_www and down. Past the last entry the
// component disables itself.
engine::Weak<DefaultStoriesInjector> DefaultStoriesInjector::ins;

namespace {
constexpr std::size_t kMinLeaf = 12;
constexpr std::size_t kMaxDocumentBytes = std::size_t{32} << 20;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void set_shown(const engine::Weak<engine::Object>& object, bool shown) {
    if (engine::Object* o = object.get()) o->set_active(shown);
}
}  // namespace

DefaultStoriesInjector::DefaultStoriesInjector(std::shared_ptr<platform::HttpClient> http, std::string data_folder)
    : http_(std::move(http)), data_folder_(std::move(data_folder)) {}

void DefaultStoriesInjector::awake() { engine::claim_first(ins, *this); }

void DefaultStoriesInjector::Inject_Stories() {
    set_shown(text_flashing_2D_Lobby, true);
    if (cnt >= static_cast<int>(story_info.size())) {
        set_shown(text_flashing_2D_Lobby, false);
        // The list is used up, so update has nothing more to wait for.
        set_enabled(false);
        return;
    }
    _url = story_info[static_cast<std::size_t>(cnt)].story_url;
    const bool valid = Check_Url_Validity();
    // Advances whether or not the entry was valid, so the next call does not meet the same entry
    // again.
    cnt += 1;
    if (!valid) base::log_warning("default story refused: " + _url);
}

bool DefaultStoriesInjector::Check_Url_Validity() {
    const std::size_t media = _url.find("/media");
    const std::size_t leaf_at = _url.find("leaf=");
    if (media == std::string::npos || leaf_at == std::string::npos) return false;
    const std::string base = _url.substr(0, media);
    const std::size_t value = leaf_at + 5;
    const std::size_t end = _url.find('&', value);
    const std::string leaf = _url.substr(value, end == std::string::npos ? std::string::npos : end - value);
    // The leaf names a folder: only a plain file name may do that.
    if (default_content_server.empty() || base != default_content_server || leaf.size() < kMinLeaf ||
        !signin::is_safe_file_name(leaf))
        return false;
    // Kept for Save_Story_Xml_File, which uses it as a folder name once the reply is in.
    leef = leaf;
    Create_Header(_url);
    return true;
}

void DefaultStoriesInjector::Create_Header(const std::string& address) {
    if (!http_) {
        base::log_warning("default stories: no HTTP client");
        return;
    }
    platform::HttpRequest get;
    get.url = replace_all(address, "media", "xml_download");
    get.headers.push_back({"User-Agent", "zarn360player"});
    get.max_body_bytes = kMaxDocumentBytes;
    new_www = http_->send(std::move(get));
    down = true;
}

void DefaultStoriesInjector::update() {
    if (!down || !new_www || !new_www->done()) return;
    // down and new_www must both be cleared before the save below. The save ends in
    // Inject_Stories, which may already store the next request in them; clearing them afterwards
    // would lose that request.
    down = false;
    reply_ok_ = new_www->ok();
    xml_string = reply_ok_ ? new_www->reply().body : std::string();
    if (!reply_ok_) base::log_warning("default story not fetched: " + new_www->outcome().error().describe());
    new_www.reset();
    Save_Story_Xml_File();
}

void DefaultStoriesInjector::Save_Story_Xml_File() {
    // After a failed fetch the whole block is skipped, so an earlier Story_Tmp.xml is left as it
    // was.
    if (reply_ok_ && !data_folder_.empty()) {
        const std::string tmp = data_folder_ + "/Zarn360Data/Story_Tmp.xml";
        if (auto written = platform::write_text_atomic(tmp, xml_string); !written.ok()) {
            base::log_warning("Story_Tmp.xml not written: " + written.error().describe());
        } else if (const std::size_t amp = author_and_name.find('&'); amp == std::string::npos) {
            base::log_debug("default story kept as Story_Tmp.xml: no author and name to file it under");
        } else {
            // "Ann&Trip" gives author "Ann" and name "Trip"; further '&' characters stay in the
            // name.
            const std::string author = author_and_name.substr(0, amp);
            const std::string name = author_and_name.substr(amp + 1);
            if (signin::is_safe_file_name(author) && signin::is_safe_file_name(name) && signin::is_safe_file_name(leef)) {
                const std::string target =
                    data_folder_ + "/Zarn360Data/Authors/" + author + "/" + leef + "/" + name + ".xml";
                auto folder = platform::DataFolder::open(data_folder_);
                // A story already filed under this name is kept; the new document then remains as
                // the temporary file.
                if (folder.ok() && !platform::path_exists(target)) {
                    if (auto moved = folder->move(tmp, target); !moved.ok())
                        base::log_debug("default story not filed: " + moved.error().describe());
                }
            }
        }
    }
    // Cleared so that a direct call of this method without a new reply writes nothing.
    reply_ok_ = false;
    // Reached after failures too, so one story that cannot be fetched or saved does not stop the
    // rest.
    Inject_Stories();
    base::log_debug("DDAD");
}
