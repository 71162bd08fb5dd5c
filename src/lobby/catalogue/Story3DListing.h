// The lobby's story catalogue. It turns the story ids that sign-in hands over
// into Story_MetaData records: a story with a folder is read from its
// Story.xml, a story without one is fetched first (document, then thumbnail),
// one story at a time with a pause between stories. The records then go to the
// story bar one per hand-out call; each new thumbnail asks for the next.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/story/Story_MetaData.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/weak.h"
#include "lobby/catalogue/catalogue_seams.h"
#include "platform/http/http_call.h"

class Story3DListing : public engine::Component {
public:
    using RecordList = std::vector<std::shared_ptr<Story_MetaData>>;

    static engine::Weak<Story3DListing> ins;

    explicit Story3DListing(catalogue::CatalogueServices services = {});

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    std::string users_folder_path;                // p + "/Zarn360Data/Users/", set at creation
    std::deque<std::string> stories_to_create;    // ids waiting to be fetched, first in first out
    std::shared_ptr<RecordList> stories_exports = std::make_shared<RecordList>();  // ready, in order made
    // Waiting for the bar. Once the fetch queue runs empty it is the very list
    // `stories_exports` is, so a hand-out removes the record from both.
    std::shared_ptr<RecordList> stories_xmls_que = std::make_shared<RecordList>();
    engine::Weak<engine::Object> downloading_stories_label;  // shown while stories are queued for fetching
    bool downloading_xml = false;    // the document request of the current story runs
    bool downloading_thumb = false;  // its thumbnail request runs
    std::string download_thumb_url;  // thumbnail address of the current story; "" when it has none

    // One catalogue pass. Ids that are unsafe as folder names are skipped with
    // a log line; ids already queued, in flight or waiting are not taken twice.
    void Stories_Check(const std::vector<std::string>& ids);
    // The fetch step (also the delayed call "Create_New_Story_Folder"). Does
    // nothing while a request of this catalogue is in flight.
    void Create_New_Story_Folder();
    void Download_New_Story_Xml(const std::string& id);
    void Download_Thumb(const std::string& id, const std::string& path);
    void Inject_Story_Into_Thumb();

    bool request_in_flight() const { return downloading_xml || downloading_thumb; }
    const catalogue::CatalogueServices& services() const { return services_; }

protected:
    void awake() override;

private:
    void On_Xml_Reply(const std::string& id, const platform::HttpCall& call);
    void On_Thumb_Reply(const std::string& id, const platform::HttpCall& call);
    std::shared_ptr<platform::CertificateHandler> certificate_handler() const;
    bool already_taken(const std::string& id) const;

    catalogue::CatalogueServices services_;
    std::string current_id_;  // the story being fetched; "" between stories
    std::shared_ptr<platform::HttpCall> call_;
};
