// The story document (Story.xml) as a content server writes it: the records
// of the demo's stories, each member an element named like it, lists flat in
// their holders. Addresses keep the placeholders "{{base}}" (the client's
// base address, ending in "/") and "{{origin}}" (scheme, host and port),
// which the content server fills in for the address it is asked on.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace demo {

// Where a hotspot or keyframe stands: the authored (x, y, z) that the viewer
// places at (-x, y, z). Straight ahead of the first view is +z; `yaw` turns
// to the viewer's right, `pitch` up, in degrees.
struct Spot {
    double x = 0, y = 0, z = 0;
};
Spot spot_at(double yaw, double pitch, double distance = 1.6);

// A polygon's points around a direction, on the unit sphere (the scale of
// polygon texts): a `width` x `height` degrees rectangle, corners in order.
std::string polygon_around(double yaw, double pitch, double width, double height);

// Characters that XML gives a meaning to, as entities.
std::string xml_escaped(const std::string& text);

// One element per member, in order; std::nullopt members are left out.
struct Element {
    std::string name;
    std::string text;  // already escaped, or child elements
};

class RecordWriter {
public:
    explicit RecordWriter(std::string name) : name_(std::move(name)) {}
    RecordWriter& text(const std::string& member, const std::string& value);  // escaped here
    RecordWriter& number(const std::string& member, double value);
    RecordWriter& raw(const std::string& member, const std::string& children);  // child elements
    std::string str(int indent) const;

private:
    std::string name_;
    std::vector<Element> members_;
};

struct SceneRecord {
    int id = 0;
    std::string title;
    std::string type;         // "IMAGE" or "VIDEO"
    std::string download;     // downloadURL
    std::string thumb;        // downloadThumbURL, empty for none
    std::vector<std::pair<std::string, std::string>> files;  // {"720", address}, ...: a video per resolution
};

struct MediaRecord {
    int id = 0;
    std::string title;
    std::string type;  // "image", "audio", "video"
    std::string download;
};

struct HotspotRecord {
    int id = 0;
    int scene = 0;        // mediaId
    std::string title;
    int type = 0;         // the kind code
    Spot at;
    int target = 0;       // targetMediaId
    std::string popup_text;
    std::string additional_data;
    std::string icon;     // custom_icon_path
    std::string download; // downloadURL
    std::string polygon, polygon_rgba;
    std::string required = "0";
    std::string auto_open = "0";
    std::string looping = "0";
    std::string pause_other_media = "0";
    std::string hotspot_style = "0";
    std::string open_position;
    std::string title_bg = "#1e2228";
    std::string title_bg_alpha = "0.85";
    std::string title_color = "#ffffff";
    std::string body_bg = "#1e2228";
    std::string body_bg_alpha = "0.97";
    std::string body_color = "#ffffff";
    std::string title_size = "1";
    std::string icon_scale = "1";
    double fade_in = 0, fade_out = 0;
};

struct KeyframeRecord {
    int hotspot = 0;
    int id = 0;
    double time_ms = 0;
    Spot at;
};

struct QuestionRecord {
    int id = 0;
    std::string guid, question, info;
    std::string required = "0", show_result = "1", multiple_answering = "1";
};

struct AnswerRecord {
    std::string question_guid, answer;
    int score = 0;
    std::string image;  // a media id, empty for none
    int transition = 0;
};

struct PinRecord {
    int id = 0;
    int transition = 0;
    std::string name;
    double lat = 0, lng = 0;
    int color = 0;
};

struct NavigationItem {
    int id = 0;
    std::string name;
    int scene = 0;          // vrmedia_id
    std::string map;        // media_path, empty for a list entry
    std::vector<PinRecord> pins;  // a map item's pins
};

struct StoryDocument {
    int number = 0;  // story.id
    std::string title, description;
    std::string story_url;
    int starting_scene = 1;
    int video_controls = 0;
    std::vector<SceneRecord> scenes;
    std::vector<MediaRecord> media;
    std::vector<QuestionRecord> questions;
    std::vector<AnswerRecord> answers;
    std::vector<HotspotRecord> hotspots;
    std::vector<KeyframeRecord> keyframes;
    std::vector<std::pair<std::string, std::string>> archives;  // {"720", address}, ... or {"images", address}
    std::string zip_novideos;
    std::vector<NavigationItem> navigation;
    int navigation_always_open = 0;
};

// The whole document text.
std::string story_xml(const StoryDocument& story);

}  // namespace demo
