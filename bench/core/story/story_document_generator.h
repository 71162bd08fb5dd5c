// Writes a synthetic story document of a chosen size, shaped like the
// server's: every scene and hotspot member present, values of typical length.
#pragma once

#include <string>

namespace story_bench {

struct StoryShape {
    int scenes = 2000;
    int hotspots = 20000;  // spread evenly over the scenes
    int media = 2000;
    int keyframes = 2000;
    int navigation_items = 50;
    // Bytes of escaped HTML in each hotspot's popup text, as an editor writes
    // it (paragraphs, emphasis, links, accented letters and entities); 0 for
    // the one short sentence.
    int popup_bytes = 0;
    // Corner points of every third hotspot's polygon; 0 for none.
    int polygon_points = 0;
};

// Escaped HTML of about `bytes` bytes, varied by `seed`.
inline std::string popup_html(int bytes, int seed) {
    static const char* const kSentences[] = {
        "&lt;p&gt;The north wall still carries the marks of the fire of 1843 &amp; the repairs that followed.&lt;/p&gt;",
        "&lt;p&gt;Look up: the &lt;strong&gt;vaulted ceiling&lt;/strong&gt; was painted by hand, panel by panel.&lt;/p&gt;",
        "&lt;p&gt;Caf\u00e9 owners here served visitors \u2014 and the workers \u2014 since the old days.&lt;/p&gt;",
        "&lt;p&gt;&lt;em&gt;Did you know?&lt;/em&gt; The stones came by river from a quarry 40&amp;nbsp;km away.&lt;/p&gt;",
        "&lt;p&gt;Read more on &lt;a href=&quot;https://example.org/history?id=12&amp;amp;lang=en&quot;&gt;the archive&lt;/a&gt;.&lt;/p&gt;",
    };
    std::string html;
    for (int i = 0; static_cast<int>(html.size()) < bytes; ++i) html += kSentences[(seed + i) % 5];
    return html;
}

inline std::string polygon_of(int points, int seed) {
    std::string polygon = "[";
    for (int i = 0; i < points; ++i) {
        if (i > 0) polygon += ",";
        polygon += "{\"x\":" + std::to_string(10 + (seed * 7 + i * 13) % 80) + "." + std::to_string(i % 10) +
                   ",\"y\":" + std::to_string(-20 + (seed * 3 + i * 11) % 40) + ".25,\"z\":40.5}";
    }
    return polygon + "]";
}

inline std::string element(const char* name, const std::string& value) {
    return std::string("<") + name + ">" + value + "</" + name + ">";
}

inline std::string generate_story_document(const StoryShape& shape) {
    static const char* const kKindCodes[] = {"1", "2", "3", "4", "5", "8", "9", "13", "22", "97", "98", "101"};
    const std::string media_base = "https://cms.example.com/storage/app/media/";
    std::string xml;
    xml.reserve(static_cast<size_t>(shape.hotspots) *
                    (1700 + static_cast<size_t>(shape.popup_bytes) + 40 * static_cast<size_t>(shape.polygon_points)) +
                static_cast<size_t>(shape.scenes) * 600);
    xml += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<export>\n";
    xml += "<document><version>2.1</version><exportDateTime>2023-05-01 12:00:00</exportDateTime></document>\n";
    xml += "<author><id>3</id><firstName>Ada</firstName><secondName>Byron</secondName><email>ada@example.com</email>"
           "<authorVisible>1</authorVisible></author>\n";
    xml += "<appStyle><color>#336699</color></appStyle>\n<story>\n";
    xml += "<id>77</id><title>Generated story</title><description>A story for measuring the reader</description>";
    xml += "<startingMedia>" + std::to_string(1000 + shape.scenes / 2) + "</startingMedia><videoControls>1</videoControls>";
    xml += "<storyURL>https://cms.example.com/stories/77</storyURL>";
    xml += "<sceneCount>" + std::to_string(shape.scenes) + "</sceneCount>\n<sceneList>\n";
    for (int s = 0; s < shape.scenes; ++s) {
        const std::string id = std::to_string(1000 + s);
        const bool video = s % 4 == 0;
        xml += "<scene>" + element("row", std::to_string(s + 1)) + element("id", id) +
               element("title", "Scene number " + id) + element("description", "Where the walk goes on") +
               element("type", video ? "VIDEO" : "IMAGE") + element("streamURL", "") +
               element("downloadURL", media_base + "scene_" + id + (video ? ".mp4" : ".jpg"));
        if (video)
            xml += "<files>" + element("file_720", "https://cdn.example.com/v/scene_" + id + "_720.mp4") +
                   element("file_1080", "https://cdn.example.com/v/scene_" + id + "_1080.mp4") + "</files>";
        xml += element("downloadHighURL", "") + element("downloadThumbURL", media_base + "thumb_" + id + ".jpg") +
               element("downloadMedURL", "") + element("mediaWidth", "4096") + element("mediaHeight", "2048") +
               "</scene>\n";
    }
    xml += "</sceneList>\n<mediaList>\n";
    for (int m = 0; m < shape.media; ++m) {
        const std::string id = std::to_string(5000 + m);
        xml += "<media>" + element("row", std::to_string(m + 1)) + element("id", id) + element("title", "Media " + id) +
               element("type", "image") + element("downloadURL", media_base + "media_" + id + ".png") +
               element("delay", "0") + element("autoplay", "0") + element("loop", "0") + "</media>\n";
    }
    xml += "</mediaList>\n<questionList/>\n<answerList/>\n";
    xml += "<hotspotCount>" + std::to_string(shape.hotspots) + "</hotspotCount>\n<hotspotList>\n";
    for (int h = 0; h < shape.hotspots; ++h) {
        const std::string id = std::to_string(h + 1);
        const std::string scene_id = std::to_string(1000 + h % shape.scenes);
        xml += "<hotspot>" + element("row", id) + element("id", id) + element("mediaId", scene_id) +
               element("title", "Hotspot " + id) + element("description", "Look over here") +
               element("type", kKindCodes[h % 12]) + element("typeDesc", "Info") + element("popup", "1") +
               element("popup_text",
                       shape.popup_bytes > 0 ? popup_html(shape.popup_bytes, h) : "Some words about what is seen here") + element("streamURL", "") +
               element("downloadURL", media_base + "icon_" + id + ".png") +
               element("targetMediaId", std::to_string(1000 + (h + 1) % shape.scenes)) +
               element("targetPortId", "0") + element("transition_image", "") + element("icon_scale", "1") +
               element("auto_open", "0") + element("looping", "0") + element("polygon", shape.polygon_points > 0 && h % 3 == 0 ? polygon_of(shape.polygon_points, h) : "") +
               element("polygon_rgba", "rgba(255,255,255,0.5)") + element("is_dynamic", "0") +
               element("fade_in_start", "0") + element("fade_in_duration", "0") + element("fade_out_start", "0") +
               element("fade_out_duration", "0") + element("x_position", "0") + element("x_color", "#ffffff") +
               element("border", "0") + element("title_font", "1") + element("title_color", "#000000") +
               element("title_size", "24") + element("title_bg", "#ffffff") + element("title_bg_alpha", "0.8") +
               element("additional_data", "{\"jump_time\":\"0\"}") + element("required", "0") +
               element("x", "12.5") + element("y", "-3.25") + element("z", "40.125") +
               element("body_bg", "#ffffff") + element("body_bg_alpha", "1") + element("body_color", "#222222") +
               element("hotspot_style", "1") + element("pause_other_media", "0") + element("custom_icon_path", "") +
               element("icon_color", "#ff0000") + element("open_position", "0") + "</hotspot>\n";
    }
    xml += "</hotspotList>\n<mediaCount>" + std::to_string(shape.media) + "</mediaCount>\n<hotspotKeyframes>\n";
    for (int k = 0; k < shape.keyframes; ++k) {
        xml += "<hotspots_keyframe>" + element("hotspot_id", std::to_string(k % shape.hotspots + 1)) +
               element("keyframe_id", std::to_string(k + 1)) + element("time", std::to_string(k % 60)) +
               element("x", "1.5") + element("y", "0.5") + element("z", "20") + element("visible", "1") +
               "</hotspots_keyframe>\n";
    }
    xml += "</hotspotKeyframes>\n<availableResolutions>" + element("zip_720", "https://cms.example.com/zip/77_720.zip") +
           element("zip_1080", "https://cms.example.com/zip/77_1080.zip") + "</availableResolutions>\n";
    xml += element("zip_novideos", "https://cms.example.com/zip/77_novideos.zip") + "\n";
    xml += "<navigation><id>1</id><type>1</type><media_id>1000</media_id><open_popup>0</open_popup>"
           "<always_open>0</always_open><legacy>0</legacy><items>\n";
    for (int i = 0; i < shape.navigation_items; ++i) {
        const std::string scene_id = std::to_string(1000 + i);
        xml += "<item>" + element("id", std::to_string(i + 1)) + element("navigation_id", "1") +
               element("media_guid", "guid-" + scene_id) + element("name", "Entry " + scene_id) +
               element("vrmedia_id", scene_id) + element("media_path", media_base + "map.png") +
               "<pins><pin>" + element("id", std::to_string(i + 1)) + element("transition", scene_id) +
               element("lat", "0.5") + element("lng", "0.25") + element("color", "3") +
               element("number", std::to_string(i + 1)) + "</pin></pins>" + element("level", "0") + "</item>\n";
    }
    xml += "</items></navigation>\n</story>\n</export>\n";
    return xml;
}

}  // namespace story_bench
