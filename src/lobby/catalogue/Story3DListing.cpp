/*
 * Sorts story ids into those already on disk, which become records at once, and those to be
 * fetched, which go into a queue. A fetch step takes one id from the queue, requests the document,
 * checks and stores it, then requests the thumbnail; each outcome schedules the step again after
 * the pacing delay. Only when the step finds the queue empty does it hand the first record to a
 * story bar. The two downloading flags and current_id_ tell the rest of the class which story is
 * under way, so they have to be reset on each way out.
 */
#include "lobby/catalogue/Story3DListing.h"

#include <algorithm>

#include "base/log.h"
#include "core/story/story_xml_reader.h"
#include "engine/singleton.h"
#include "lobby/catalogue/StoriesHorizontalBar.h"
#include "lobby/catalogue/StoriesVerticalBar.h"
#include "lobby/catalogue/Story_Xml_Deserializer.h"
#include "lobby/catalogue/story_id.h"
#include "platform/files/file_system.h"

engine::Weak<Story3DListing> Story3DListing::ins;

Story3DListing::Story3DListing(catalogue::CatalogueServices services) : services_(std::move(services)) {
    // Trailing slashes are cut so that the path joins with exactly one: "/data/app//" gives
    // "/data/app/Zarn360Data/Users/". A lone "/" is left as it is.
    while (services_.persistent_data_path.size() > 1 && services_.persistent_data_path.back() == '/')
        services_.persistent_data_path.pop_back();
    users_folder_path = services_.persistent_data_path + "/Zarn360Data/Users/";
}

void Story3DListing::register_methods(engine::MethodTable& table) {
    // The delayed calls below name this method by string, so the registered name and the strings
    // passed to invoke have to stay the same.
    table.add("Create_New_Story_Folder", &Story3DListing::Create_New_Story_Folder);
    table.add("Inject_Story_Into_Thumb", &Story3DListing::Inject_Story_Into_Thumb);
}

const engine::MethodTable& Story3DListing::methods() const { return engine::methods_of<Story3DListing>(); }

void Story3DListing::awake() { engine::claim_first(ins, *this); }

// An id leaves the queue before its record exists, and current_id_ covers that time. After a
// record has been handed to a bar its id is in none of these places, so a later pass can take the
// story again.
bool Story3DListing::already_taken(const std::string& id) const {
    if (id == current_id_) return true;
    if (std::find(stories_to_create.begin(), stories_to_create.end(), id) != stories_to_create.end()) return true;
    for (const RecordList* list : {stories_exports.get(), stories_xmls_que.get()})
        for (const auto& record : *list)
            if (record && record->guid == id) return true;
    return false;
}

void Story3DListing::Stories_Check(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        // The id becomes part of a folder path and of a request address, so this test comes before
        // either is built.
        if (!catalogue::is_safe_story_id(id)) {
            base::log_warning("Story3DListing: story id \"" + id + "\" skipped: not a plain id");
            continue;
        }
        if (already_taken(id)) continue;
        const std::string folder = users_folder_path + id;
        // The folder alone decides: if it exists the story is read from disk and not queued, even
        // when its Story.xml turns out to be unreadable.
        if (!platform::directory_exists(folder)) {
            stories_to_create.push_back(id);
            if (engine::Object* label = downloading_stories_label.get()) label->set_active(true);
            continue;
        }
        Story_Xml_Deserializer* reader = Story_Xml_Deserializer::ins.get();
        std::shared_ptr<Export> document;
        if (reader) {
            document = reader->Deserialize_Xml(folder + "/Story.xml");
        } else if (auto read = Export::Load_Xml(folder + "/Story.xml"); read.ok()) {
            document = *read;
        } else {
            Story_Xml_Deserializer::Report_Corrupted(id, read.error().describe());
        }
        if (!document) continue;
        stories_exports->push_back(
            std::make_shared<Story_MetaData>(folder + "/thumb.jpg", document, id, folder, folder + "/Story.xml"));
    }
    // Called even when nothing was queued, since this step also starts the hand-out of the stories
    // read from disk.
    Create_New_Story_Folder();
}

void Story3DListing::Create_New_Story_Folder() {
    if (request_in_flight()) return;  // one fetch at a time; the running one re-arms the step
    if (stories_to_create.empty()) {
        // A delayed step still pending would come back to the empty queue and hand out one more
        // record on its own.
        cancel_all_invokes();
        // Both pointers now share one list, so records added by a later pass are at once waiting
        // for the bar too.
        stories_xmls_que = stories_exports;
        Inject_Story_Into_Thumb();
        return;
    }
    const std::string id = stories_to_create.front();
    stories_to_create.pop_front();
    Download_New_Story_Xml(id);
}

std::shared_ptr<platform::CertificateHandler> Story3DListing::certificate_handler() const {
    return services_.certificate_handler ? services_.certificate_handler() : nullptr;
}

void Story3DListing::Download_New_Story_Xml(const std::string& id) {
    if (!services_.http) {
        base::log_warning("Story3DListing: no HTTP client; story " + id + " not fetched");
        // The id has already left the queue, so this story is passed over while the rest of the
        // queue drains and the stories on disk still reach the bar.
        invoke("Create_New_Story_Folder", services_.fetch_pacing_seconds);
        return;
    }
    current_id_ = id;
    downloading_xml = true;
    platform::HttpRequest request;
    // The parts are joined without a separator, so the domain has to end with a slash.
    request.url = (services_.domain ? services_.domain() : std::string()) + "api/storyXML/" + id;
    request.certificate_handler = certificate_handler();
    request.max_body_bytes = story_xml::kMaxDocumentBytes;
    call_ = services_.http->send(std::move(request));
    // The reply may come after this component is gone; the weak reference then turns it into
    // nothing. The id is captured by value, so clearing current_id_ does not touch it.
    engine::Weak<Story3DListing> self(this);
    call_->on_complete([self, id](const platform::HttpCall& call) {
        if (Story3DListing* listing = self.get()) listing->On_Xml_Reply(id, call);
    });
}

void Story3DListing::On_Xml_Reply(const std::string& id, const platform::HttpCall& call) {
    // Cleared before anything else, because the next fetch step returns at once while this flag is
    // set. current_id_ stays set on success, since the thumbnail still belongs to the same story.
    downloading_xml = false;
    const std::string folder = users_folder_path + id;
    // Only a document that arrived whole and reads is kept: an error page or a
    // cut reply written as Story.xml would make every later pass report the
    // story as corrupted instead of fetching it again. Nothing is created on
    // failure, so the next sign-in fetches the story again.
    if (!call.ok()) {
        base::log_debug("ERROR " + call.outcome().error().describe() + " api/storyXML/" + id);
        current_id_.clear();
        invoke("Create_New_Story_Folder", services_.fetch_pacing_seconds);
        return;
    }
    // Parsed only as a check before writing; the document used for the record is read back from
    // the stored file.
    auto parsed = story_xml::read_story_bytes(call.reply().body, id);
    if (!parsed.ok()) {
        Story_Xml_Deserializer::Report_Corrupted(id, parsed.error().describe());
        base::log_debug("REMOVED");
        current_id_.clear();
        invoke("Create_New_Story_Folder", services_.fetch_pacing_seconds);
        return;
    }
    const std::string path = folder + "/Story.xml";
    // The folder is made only after the reply has parsed, because an existing folder keeps
    // Stories_Check from queueing the story.
    base::Status written = platform::create_directories(folder);
    if (written.ok()) written = platform::write_text_atomic(path, call.reply().body);
    if (!written.ok()) {
        base::log_error("Story3DListing: " + written.error().describe());
        current_id_.clear();
        invoke("Create_New_Story_Folder", services_.fetch_pacing_seconds);
        return;
    }
    Download_Thumb(id, path);
}

void Story3DListing::Download_Thumb(const std::string& id, const std::string& path) {
    std::shared_ptr<Export> document;
    if (Story_Xml_Deserializer* reader = Story_Xml_Deserializer::ins.get()) {
        document = reader->Deserialize_Xml(path);
    } else if (auto read = Export::Load_Xml(path); read.ok()) {
        document = *read;
    }
    if (!document) {
        std::erase(stories_to_create, id);
        base::log_debug("REMOVED");
        current_id_.clear();
        invoke("Create_New_Story_Folder", services_.fetch_pacing_seconds);
        return;
    }
    const std::string folder = users_folder_path + id;
    // The record is added before the image is requested, so a story whose thumbnail fails or has
    // no address is still listed.
    stories_exports->push_back(
        std::make_shared<Story_MetaData>(folder + "/thumb.jpg", document, id, folder, folder + "/Story.xml"));
    // Each story gets its own address or none; a story whose starting scene is
    // not in its list keeps no thumbnail rather than the previous story's.
    download_thumb_url.clear();
    // The loop does not stop at a match, so if several scenes carry the starting id the last one
    // decides. A scene without an address counts as an empty one.
    if (document->_story && document->_story->_sceneList)
        for (const auto& scene : document->_story->_sceneList->scene_List)
            if (scene && scene->id == document->_story->startingMedia)
                download_thumb_url = scene->downloadThumbURL.value_or("");
    if (Story_Xml_Deserializer* reader = Story_Xml_Deserializer::ins.get()) reader->export_.reset();
    if (download_thumb_url.empty() || !services_.http) {
        base::log_debug("Story3DListing: story " + id + " has no thumbnail address");
        current_id_.clear();
        invoke("Create_New_Story_Folder", services_.fetch_pacing_seconds);
        return;
    }
    downloading_thumb = true;
    platform::HttpRequest request;
    request.url = download_thumb_url;
    request.certificate_handler = certificate_handler();
    // 32 shifted left by 20 bits is 33,554,432 bytes, or 32 MiB.
    request.max_body_bytes = std::size_t{32} << 20;
    call_ = services_.http->send(std::move(request));
    engine::Weak<Story3DListing> self(this);
    call_->on_complete([self, id](const platform::HttpCall& call) {
        if (Story3DListing* listing = self.get()) listing->On_Thumb_Reply(id, call);
    });
}

// A failed request or write is only logged; both go on to the next story like a success. The
// address in the log is still this story's, since no other fetch starts before this reply.
void Story3DListing::On_Thumb_Reply(const std::string& id, const platform::HttpCall& call) {
    downloading_thumb = false;
    current_id_.clear();
    if (!call.ok()) {
        base::log_debug("ERROR " + call.outcome().error().describe() + " " + download_thumb_url);
    } else if (base::Status written = platform::write_bytes_atomic(users_folder_path + id + "/thumb.jpg",
                                                                  call.reply().body.data(), call.reply().body.size());
               !written.ok()) {
        base::log_error("Story3DListing: " + written.error().describe());
    }
    invoke("Create_New_Story_Folder", services_.fetch_pacing_seconds);
}

void Story3DListing::Inject_Story_Into_Thumb() {
    if (!stories_xmls_que || stories_xmls_que->empty()) return;
    std::shared_ptr<Story_MetaData> record = stories_xmls_que->front();
    // Removed before the bar is called, because a new thumbnail asks for the next record and would
    // otherwise get this one again. The local pointer keeps the record alive meanwhile.
    stories_xmls_que->erase(stories_xmls_que->begin());
    // The horizontal bar is preferred when both exist. With neither, the record has already left
    // the list and is dropped with a warning.
    if (StoriesHorizontalBar* bar = StoriesHorizontalBar::ins.get()) {
        bar->Add_New_Thumb(record);
    } else if (StoriesVerticalBar* column = StoriesVerticalBar::ins.get()) {
        column->Add_New_Thumb(record);
    } else {
        base::log_warning("Story3DListing: no story bar for story " + record->guid);
    }
}
