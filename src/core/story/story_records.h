// The record classes of a story document (Story.xml): one plain class per
// element kind, members in document declaration order, filled by Export::Load_Xml.
// They carry data only; nothing changes a record after it has been read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/story/story_text.h"

// A text member (story_text.h): absent (the element was missing) is not the
// same as empty; copies share the text.

// Defaults for every record: ints and floats 0, texts absent, child records
// absent unless the comment says the constructor creates them. Child records,
// alone or in lists, are held by shared pointer: like the whole tree, a record
// is shared by reference and never copied.

struct document {
    float version = 0;  // format version; not interpreted
    story_text exportDateTime;
};

struct author {
    int32_t id = 0;
    story_text firstName;
    story_text secondName;
    story_text telephone;
    story_text email;
    story_text address;
    story_text city;
    story_text state;
    story_text postalCode;
    story_text country;
    story_text company;
    story_text web;
    story_text avatar;
    story_text logo;
    story_text alternateAuthor;
    int32_t authorVisible = 0;
};

struct appStyle {
    story_text color;
    story_text logo;
    story_text description;
    story_text tabTitle;
    story_text special;
    story_text links;
};

// A scene video's address per resolution.
struct files {
    story_text file_720;
    story_text file_1080;
    story_text file_1440;
    story_text file_2160;
};

struct scene {
    int32_t row = 0;
    int32_t id = 0;  // hotspots, transitions and navigation name scenes by it
    story_text title;
    story_text description;
    story_text type;  // "IMAGE" or "VIDEO"
    story_text streamURL;
    story_text downloadURL;  // its part after the last "/" is the local file name
    std::shared_ptr<::files> _files;  // element "files"; absent unless present
    story_text downloadHighURL;
    story_text downloadThumbURL;
    story_text downloadMedURL;
    story_text mediaWidth;
    story_text mediaHeight;
};

struct media {
    int32_t row = 0;
    int32_t id = 0;
    story_text title;
    story_text type;
    story_text downloadURL;  // its last path segment is the file name under media/Media/
    story_text delay;
    story_text autoplay;
    story_text loop;
};

// Element "question".
struct _question {
    int32_t row = 0;
    int32_t id = 0;
    story_text guid;
    story_text question;
    story_text info;
    story_text position;
    story_text multyanswers;
    story_text multyanswerpositive;
    story_text pairs;
    int32_t autotransition = 0;
    int32_t transition_target = 0;
    int32_t score = 0;
    story_text required;
    story_text show_result;
    story_text multiple_answering;
    int32_t question_type = 0;
    int32_t multiquestion = 0;
    int32_t next_question = 0;
    int32_t randomize_answers = 0;
    int32_t question_font = 0;
    story_text title_font_color;
    int32_t title_font_size = 0;
    story_text answer_font_color;
    int32_t answer_font_size = 0;
    story_text button_font_color;
    story_text button_color;
    int32_t button_font_size = 0;
};

// Element "answer".
struct _answer {
    int32_t row = 0;
    story_text info;
    story_text question_guid;  // the guid of its question
    story_text answer;
    story_text pair;
    int32_t score = 0;
    story_text position;
    story_text image;
    int32_t transition = 0;
};

// Every hotspot of every scene; mediaId names the scene's id as decimal text.
struct hotspot {
    story_text row;
    story_text id;
    story_text mediaId;
    story_text title;
    story_text description;
    story_text type;  // the kind code
    story_text typeDesc;
    story_text popup;
    story_text popup_text;
    story_text streamURL;
    story_text downloadURL;
    story_text targetMediaId;
    story_text targetPortId;
    story_text transition_image;
    story_text icon_scale;
    story_text auto_open;
    story_text looping;
    story_text polygon;
    story_text polygon_rgba;
    story_text is_dynamic;
    story_text fade_in_start;
    story_text fade_in_duration;
    story_text fade_out_start;
    story_text fade_out_duration;
    story_text x_position;
    story_text x_color;
    story_text border;
    story_text title_font;
    story_text title_color;
    story_text title_size;
    story_text title_bg;
    story_text title_bg_alpha;
    story_text additional_data;
    story_text required;
    story_text x;
    story_text y;
    story_text z;
    story_text body_bg;
    story_text body_bg_alpha;
    story_text body_color;
    story_text hotspot_style;
    story_text pause_other_media;
    story_text custom_icon_path;
    story_text icon_color;
    story_text open_position;
};

// One keyframe of a moving hotspot.
struct hotspots_keyframe {
    story_text hotspot_id;
    story_text keyframe_id;
    story_text time;
    story_text x;
    story_text y;
    story_text z;
    story_text visible;
};

// Zip archive addresses; which are set decides the resolution choice.
struct availableResolutions {
    story_text zip_images;
    story_text zip_720;
    story_text zip_1080;
    story_text zip_1440;
    story_text zip_2160;
};

struct pin {
    story_text id;
    story_text navigation_id;
    story_text transition;  // target scene id, decimal
    story_text level;
    story_text name;
    story_text lat;
    story_text lng;
    story_text created_at;
    story_text updated_at;
    story_text color;
    story_text number;
};

struct pins {
    std::vector<std::shared_ptr<pin>> _pin;  // repeated element "pin"
};

struct item {
    int32_t id = 0;
    int32_t navigation_id = 0;
    story_text media_guid;
    story_text name;
    int32_t vrmedia_id = 0;  // the scene the entry leads to
    story_text media_path;
    // Absent unless the element is present; whether the first item has it
    // decides between a map story and a list story.
    std::shared_ptr<::pins> pins;
    int32_t level = 0;
};

struct items {
    std::vector<std::shared_ptr<item>> items_List;  // repeated element "item"
};

struct navigation {
    int32_t id = 0;
    int32_t type = 0;
    int32_t media_id = 0;
    int32_t open_popup = 0;
    int32_t always_open = 0;
    int32_t legacy = 0;
    std::shared_ptr<items> _itemsList;  // element "items"; absent unless present
};

struct sceneList {
    std::vector<std::shared_ptr<scene>> scene_List;  // repeated element "scene"
};

struct mediaList {
    std::vector<std::shared_ptr<media>> media_List;  // repeated element "media"
};

struct questionList {
    std::vector<std::shared_ptr<_question>> qustion_List;  // repeated element "question"
};

struct answerList {
    std::vector<std::shared_ptr<_answer>> answer_List;  // repeated element "answer"
};

struct hotspotList {
    std::vector<std::shared_ptr<hotspot>> hotspot_list;  // repeated element "hotspot"
};

struct hotspotKeyframes {
    std::vector<std::shared_ptr<hotspots_keyframe>> keyframes_list;  // repeated element "hotspots_keyframe"
};

struct story {
    int32_t id = 0;
    story_text title;
    story_text description;
    story_text share;
    story_text shareTitle;
    story_text shareDescription;
    story_text shareImage;
    story_text playerLogo;
    int32_t startingMedia = 0;  // id of the scene the story starts with
    int32_t videoControls = 0;  // 1: video scenes show the player's controls
    story_text created;
    story_text updated;
    story_text published;
    story_text timeLimited;
    story_text timeLimit;
    story_text rootMediaURL;
    story_text storyURL;
    story_text xmlURL;
    int32_t sceneCount = 0;  // as the document states; may differ from the list's length
    std::shared_ptr<sceneList> _sceneList = std::make_shared<sceneList>();
    std::shared_ptr<mediaList> _mediaList = std::make_shared<mediaList>();
    std::shared_ptr<questionList> _questionList = std::make_shared<questionList>();
    std::shared_ptr<answerList> _answerList = std::make_shared<answerList>();
    int32_t hotspotCount = 0;  // as the document states; may differ from the list's length
    std::shared_ptr<hotspotList> _hotspotList = std::make_shared<hotspotList>();
    int32_t mediaCount = 0;
    std::shared_ptr<hotspotKeyframes> _hotspotKeyframes = std::make_shared<hotspotKeyframes>();
    std::shared_ptr<availableResolutions> _available_Resolutions = std::make_shared<availableResolutions>();
    story_text zip_novideos;
    std::shared_ptr<::navigation> _navigation = std::make_shared<::navigation>();
};

// The root, element "export". Trees are shared by reference, never copied.
struct Export {
    std::shared_ptr<::document> _document = std::make_shared<::document>();
    std::shared_ptr<::author> _author = std::make_shared<::author>();
    std::shared_ptr<::appStyle> _appStyle = std::make_shared<::appStyle>();
    std::shared_ptr<::story> _story = std::make_shared<::story>();

    // Reads the document at `xml_file` into a new tree. Every failure (missing
    // or oversized file, malformed XML, wrong root, a bad number, a DTD, more
    // records than the reader allows) comes back as an error with its reason
    // and no tree.
    static base::Result<std::shared_ptr<Export>> Load_Xml(const std::string& xml_file);
};

// Declared beside the tree and never reached from its root: no document
// content lands in them.
struct filesList {
    std::vector<std::shared_ptr<files>> files_List;
};
struct objectsList {};
struct _object {};
struct zip_720 {
    story_text url;
};
struct zip_1080 {
    story_text url;
};
struct zip_1440 {
    story_text url;
};
struct zip_2160 {
    story_text url;
};
