// Writing the demo's story documents element by element. Numbers are written
// with std::to_chars, a point as decimal separator whatever the locale.
#include "story_document.h"

#include <charconv>
#include <cmath>

namespace demo {

namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

std::string number_text(double value) {
    if (std::fabs(value) < 5e-7) value = 0.0;  // no "-0" or "1e-17" for a zero
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

Spot direction(double yaw, double pitch, double distance) {
    // The viewer stands the point at (-x, y, z): a turn to the right is -x here.
    const double y = std::sin(pitch * kDegrees);
    const double flat = std::cos(pitch * kDegrees);
    return {-std::sin(yaw * kDegrees) * flat * distance, y * distance, std::cos(yaw * kDegrees) * flat * distance};
}

}  // namespace

Spot spot_at(double yaw, double pitch, double distance) { return direction(yaw, pitch, distance); }

std::string polygon_around(double yaw, double pitch, double width, double height) {
    const double corners[4][2] = {{-0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}, {-0.5, -0.5}};
    std::string text;
    for (const auto& corner : corners) {
        const Spot p = direction(yaw + corner[0] * width, pitch + corner[1] * height, 1.0);
        if (!text.empty()) text += ";";
        text += number_text(p.x) + ":" + number_text(p.y) + ":" + number_text(p.z);
    }
    return text;
}

std::string xml_escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

RecordWriter& RecordWriter::text(const std::string& member, const std::string& value) {
    members_.push_back({member, xml_escaped(value)});
    return *this;
}

RecordWriter& RecordWriter::number(const std::string& member, double value) {
    members_.push_back({member, number_text(value)});
    return *this;
}

RecordWriter& RecordWriter::raw(const std::string& member, const std::string& children) {
    members_.push_back({member, "\n" + children});
    return *this;
}

std::string RecordWriter::str(int indent) const {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    std::string out = pad + "<" + name_ + ">";
    bool nested = false;
    for (const Element& m : members_) {
        if (!m.text.empty() && m.text[0] == '\n') {
            out += "\n" + pad + "  <" + m.name + ">" + m.text + pad + "  </" + m.name + ">";
            nested = true;
        } else {
            out += "<" + m.name + ">" + m.text + "</" + m.name + ">";
        }
    }
    out += (nested ? "\n" + pad : std::string()) + "</" + name_ + ">\n";
    return out;
}

namespace {

std::string hotspot_xml(const HotspotRecord& h) {
    RecordWriter w("hotspot");
    w.number("row", h.id).number("id", h.id).number("mediaId", h.scene).text("title", h.title).text("description", "");
    w.number("type", h.type).text("popup", h.popup_text.empty() ? "0" : "1").text("popup_text", h.popup_text);
    w.text("downloadURL", h.download).number("targetMediaId", h.target).text("icon_scale", h.icon_scale);
    w.text("auto_open", h.auto_open).text("looping", h.looping).text("polygon", h.polygon);
    w.text("polygon_rgba", h.polygon_rgba).text("is_dynamic", "0");
    w.number("fade_in_start", h.fade_in).number("fade_in_duration", h.fade_in > 0 ? 0.5 : 0);
    w.number("fade_out_start", h.fade_out).number("fade_out_duration", h.fade_out > 0 ? 0.5 : 0);
    w.text("x_color", "#e04040").text("title_font", "1").text("title_color", h.title_color);
    w.text("title_size", h.title_size).text("title_bg", h.title_bg).text("title_bg_alpha", h.title_bg_alpha);
    w.text("additional_data", h.additional_data).text("required", h.required);
    w.number("x", h.at.x).number("y", h.at.y).number("z", h.at.z);
    w.text("body_bg", h.body_bg).text("body_bg_alpha", h.body_bg_alpha).text("body_color", h.body_color);
    w.text("hotspot_style", h.hotspot_style).text("pause_other_media", h.pause_other_media);
    w.text("custom_icon_path", h.icon).text("icon_color", "").text("open_position", h.open_position);
    return w.str(6);
}

}  // namespace

std::string story_xml(const StoryDocument& s) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<export>\n";
    xml += "  <document><version>1.5</version><exportDateTime>2027-01-01 10:00</exportDateTime></document>\n";
    xml += "  <author><id>1</id><firstName>Demo</firstName><secondName>Author</secondName>"
           "<company>viewer360</company><authorVisible>1</authorVisible></author>\n";
    xml += "  <appStyle><color>#142440</color></appStyle>\n  <story>\n";
    xml += "    <id>" + std::to_string(s.number) + "</id><title>" + xml_escaped(s.title) + "</title>\n";
    xml += "    <description>" + xml_escaped(s.description) + "</description>\n";
    xml += "    <startingMedia>" + std::to_string(s.starting_scene) + "</startingMedia><videoControls>" +
           std::to_string(s.video_controls) + "</videoControls>\n";
    xml += "    <created>2027-01-01 10:00</created><updated>2027-01-01 10:00</updated><published>1</published>\n";
    xml += "    <storyURL>" + xml_escaped(s.story_url) + "</storyURL>\n";
    xml += "    <sceneCount>" + std::to_string(s.scenes.size()) + "</sceneCount>\n    <sceneList>\n";
    for (const SceneRecord& scene : s.scenes) {
        RecordWriter w("scene");
        w.number("row", scene.id).number("id", scene.id).text("title", scene.title).text("description", "");
        w.text("type", scene.type).text("downloadURL", scene.download);
        if (!scene.files.empty()) {
            std::string files;
            for (const auto& [resolution, address] : scene.files)
                files += "<file_" + resolution + ">" + xml_escaped(address) + "</file_" + resolution + ">";
            w.raw("files", "          " + files + "\n");
        }
        if (!scene.thumb.empty()) w.text("downloadThumbURL", scene.thumb);
        xml += w.str(6);
    }
    xml += "    </sceneList>\n    <mediaList>\n";
    for (const MediaRecord& m : s.media) {
        RecordWriter w("media");
        w.number("row", m.id).number("id", m.id).text("title", m.title).text("type", m.type).text("downloadURL", m.download);
        w.text("delay", "0").text("autoplay", "0").text("loop", "0");
        xml += w.str(6);
    }
    xml += "    </mediaList>\n    <questionList>\n";
    for (const QuestionRecord& q : s.questions) {
        RecordWriter w("question");
        w.number("row", q.id).number("id", q.id).text("guid", q.guid).text("question", q.question).text("info", q.info);
        w.text("required", q.required).text("show_result", q.show_result).text("multiple_answering", q.multiple_answering);
        xml += w.str(6);
    }
    xml += "    </questionList>\n    <answerList>\n";
    int row = 0;
    for (const AnswerRecord& a : s.answers) {
        RecordWriter w("answer");
        w.number("row", ++row).text("question_guid", a.question_guid).text("answer", a.answer).number("score", a.score);
        w.text("image", a.image).number("transition", a.transition);
        xml += w.str(6);
    }
    xml += "    </answerList>\n";
    xml += "    <hotspotCount>" + std::to_string(s.hotspots.size()) + "</hotspotCount>\n    <hotspotList>\n";
    for (const HotspotRecord& h : s.hotspots) xml += hotspot_xml(h);
    xml += "    </hotspotList>\n    <mediaCount>" + std::to_string(s.media.size()) + "</mediaCount>\n";
    xml += "    <hotspotKeyframes>\n";
    for (const KeyframeRecord& k : s.keyframes) {
        RecordWriter w("hotspots_keyframe");
        w.number("hotspot_id", k.hotspot).number("keyframe_id", k.id).number("time", k.time_ms);
        w.number("x", k.at.x).number("y", k.at.y).number("z", k.at.z).text("visible", "1");
        xml += w.str(6);
    }
    xml += "    </hotspotKeyframes>\n    <availableResolutions>\n";
    for (const auto& [resolution, address] : s.archives)
        xml += "      <zip_" + resolution + ">" + xml_escaped(address) + "</zip_" + resolution + ">\n";
    xml += "    </availableResolutions>\n";
    if (!s.zip_novideos.empty()) xml += "    <zip_novideos>" + xml_escaped(s.zip_novideos) + "</zip_novideos>\n";
    if (!s.navigation.empty()) {
        xml += "    <navigation>\n      <id>1</id><type>" + std::string(s.navigation[0].map.empty() ? "2" : "1") +
               "</type><media_id>" + std::to_string(s.starting_scene) + "</media_id><open_popup>0</open_popup>"
               "<always_open>" + std::to_string(s.navigation_always_open) + "</always_open><legacy>0</legacy>\n"
               "      <items>\n";
        for (const NavigationItem& item : s.navigation) {
            RecordWriter w("item");
            w.number("id", item.id).number("navigation_id", 1).text("name", item.name).number("vrmedia_id", item.scene);
            if (!item.map.empty()) {
                w.text("media_path", item.map);
                std::string pins;
                for (const PinRecord& p : item.pins) {
                    RecordWriter pin("pin");
                    pin.number("id", p.id).number("navigation_id", 1).number("transition", p.transition);
                    pin.text("name", p.name).number("lat", p.lat).number("lng", p.lng).number("color", p.color);
                    pin.number("number", p.id);
                    pins += pin.str(12);
                }
                w.raw("pins", pins);
            }
            w.number("level", 0);
            xml += w.str(8);
        }
        xml += "      </items>\n    </navigation>\n";
    }
    xml += "  </story>\n</export>\n";
    return xml;
}

}  // namespace demo
