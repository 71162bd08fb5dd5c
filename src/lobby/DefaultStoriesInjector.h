// The default-story installer: for each configured entry whose address is on
// the maker's content server with a long enough "leaf=" value, fetches the
// story document and saves it under the data folder. Filing it under an
// author and a name is inert: the text that should carry them holds neither,
// so a document stays as the temporary file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "platform/http/http_client.h"

struct StoryInfo {
    std::string name;
    std::string story_url;
    std::string leef;
    engine::TextureHandle sprite;
};

class DefaultStoriesInjector : public engine::Component {
public:
    static engine::Weak<DefaultStoriesInjector> ins;

    DefaultStoriesInjector(std::shared_ptr<platform::HttpClient> http = {}, std::string data_folder = {});

    std::vector<StoryInfo> story_info;
    std::string _url;
    std::string leef;
    int cnt = 0;
    engine::Weak<engine::Object> text_flashing_2D_Lobby;
    std::shared_ptr<platform::HttpCall> new_www;
    bool down = false;
    std::string xml_string;
    // The maker's content-server address the entries must start with (a
    // configuration value; empty: no entry is valid).
    std::string default_content_server;
    // The text split at its first '&' into author and story name.
    std::string author_and_name = "ZARN_";

    void Inject_Stories();
    bool Check_Url_Validity();
    void Create_Header(const std::string& address);
    void Save_Story_Xml_File();

protected:
    void awake() override;
    void update() override;

private:
    std::shared_ptr<platform::HttpClient> http_;
    std::string data_folder_;
    bool reply_ok_ = false;
};
