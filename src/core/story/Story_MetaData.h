// Story_MetaData: one local story of the lobby's catalogue - its paths, id and
// parsed document. Shared by reference (thumbnail, session, download), never
// copied; built by the catalogue.
#pragma once

#include <memory>
#include <string>

#include "core/story/story_records.h"

class Story_MetaData {
public:
    Story_MetaData(std::string _thumb_path, std::shared_ptr<Export> _xml, std::string _guid,
                   std::string _story_folder_path, std::string _story_xml_path)
        : thumb_path(std::move(_thumb_path)),
          xml(std::move(_xml)),
          guid(std::move(_guid)),
          story_folder_path(std::move(_story_folder_path)),
          story_xml_path(std::move(_story_xml_path)) {}
    Story_MetaData(const Story_MetaData&) = delete;
    Story_MetaData& operator=(const Story_MetaData&) = delete;

    std::string thumb_path;  // story folder + "/thumb.jpg"
    std::shared_ptr<Export> xml;  // the parsed document; absent when it was unreadable
    std::string guid;  // the story id from the server's story list
    std::string story_folder_path;  // p + "/Zarn360Data/Users/" + id, no trailing "/"
    std::string story_xml_path;  // story folder + "/Story.xml"
};
