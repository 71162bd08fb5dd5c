// make_demo_story DATA_DIR: writes the demo story "demo-story" into
// DATA_DIR/Zarn360Data/Users/: three image scenes and one H.264 video scene
// with a sound track, all drawn here, a navigation map with a pin per scene,
// hotspots in the first scene's starting view with their icons, a question
// whose answers lead to other scenes (one with a picture), and the Story.xml
// that ties them together. Nothing is taken from anywhere.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/story/story_records.h"
#include "demo_video_writer.h"
#include "panorama.h"
#include "platform/image/image_codec.h"

namespace {

constexpr const char* kStoryId = "demo-story";
constexpr int kPanoramaWidth = 2048;

struct DemoScene {
    int id;
    const char* title;
    const char* type;
    const char* file;  // as downloaded: the video's carries its resolution after "_"
    demo::Rgb sky;
    demo::Rgb floor;
    double lng, lat;  // the pin on the map, in the map's 125 x 100 units
};

const DemoScene kScenes[] = {
    {1, "SKY DECK", "IMAGE", "sky.png", {90, 150, 230}, {70, 110, 60}, 20.0, 70.0},
    {2, "GRID ROOM", "IMAGE", "grid.png", {60, 60, 110}, {90, 90, 90}, 60.0, 30.0},
    {3, "FLOOR HALL", "IMAGE", "floor.png", {200, 140, 80}, {120, 70, 40}, 100.0, 70.0},
    {4, "MOVING SKY", "VIDEO", "4_720.mp4", {30, 120, 160}, {40, 80, 50}, 100.0, 25.0},
};

// Hotspots of the first scene, all in its starting view (straight ahead is
// +z; the viewer places a hotspot at (-x, y, z)), with the icons drawn below.
struct DemoHotspot {
    int id;
    const char* title;
    int type;        // 1 TRANSITION, 2 INFO
    int target;      // the scene a transition leads to; 0 for none
    double x, y, z;
    const char* icon;
    const char* text;
};

const DemoHotspot kHotspots[] = {
    {1, "TO THE GRID ROOM", 1, 2, -0.64, -0.12, 1.6, "door.png", ""},
    {2, "TO THE FLOOR HALL", 1, 3, 0.64, -0.12, 1.6, "door.png", ""},
    {3, "ABOUT THIS STORY", 2, 0, 0.0, 0.4, 1.6, "info.png", "A story drawn by its own generator."},
    {4, "THE SKY DECK", 2, 0, 0.0, -0.56, 1.6, "info.png", "Look around: north is straight ahead."},
};

// The first scene's question hotspot (kind code 13): its popup text names
// question 1 and the pop-up's width. The right answer leads to the floor
// hall, a wrong one to the grid room, the last stays.
constexpr int kQuestionHotspotId = 5;
constexpr int kAnswerPictureMediaId = 50;

std::string question_xml() {
    char hotspot[1024];
    std::snprintf(hotspot, sizeof hotspot,
                  "      <hotspot><id>%d</id><mediaId>1</mediaId><title>WHICH ROOM HAS THE WARM FLOOR?</title>"
                  "<type>13</type><targetMediaId>0</targetMediaId><x>0.34</x><y>0.16</y><z>1.6</z>"
                  "<custom_icon_path>quiz.png</custom_icon_path><popup_text>1|quiz|440</popup_text>"
                  "<body_color>#ffffff</body_color><body_bg>#1e2228</body_bg><body_bg_alpha>0.92</body_bg_alpha>"
                  "<title_bg>#2a7de1</title_bg><title_bg_alpha>1</title_bg_alpha><title_color>#ffffff</title_color>"
                  "<additional_data>{\"animation_id\":\"1\"}</additional_data></hotspot>\n",
                  kQuestionHotspotId);
    return hotspot;
}

std::string question_lists_xml() {
    std::string xml = R"(    <mediaList>
      <media><id>)" + std::to_string(kAnswerPictureMediaId) +
                      R"(</id><title>Warm floor</title><downloadURL>https://demo.invalid/storage/warm_floor.png</downloadURL></media>
    </mediaList>
    <questionList>
      <question><id>1</id><guid>demo-quiz-1</guid><question>Which room has the warm floor?</question>
        <info>Choose an answer and press Check: the right one takes you there.</info>
        <required>0</required><show_result>1</show_result><multiple_answering>1</multiple_answering></question>
    </questionList>
    <answerList>
      <answer><question_guid>demo-quiz-1</question_guid><answer>The floor hall</answer><score>1</score><image>)" +
                      std::to_string(kAnswerPictureMediaId) + R"(</image><transition>3</transition></answer>
      <answer><question_guid>demo-quiz-1</question_guid><answer>The grid room</answer><score>0</score><transition>2</transition></answer>
      <answer><question_guid>demo-quiz-1</question_guid><answer>The sky deck</answer><score>0</score><transition>0</transition></answer>
    </answerList>
)";
    return xml;
}

bool write_png(const std::string& path, const platform::Texture& image) {
    auto bytes = platform::encode_png(image);
    if (!bytes.ok()) return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.value().data()), static_cast<std::streamsize>(bytes.value().size()));
    return out.good();
}

std::string story_xml() {
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<export>
  <document><version>1</version></document>
  <story>
    <id>1</id>
    <title>Demo story</title>
    <startingMedia>1</startingMedia>
    <videoControls>1</videoControls>
    <sceneCount>4</sceneCount>
    <sceneList>
)";
    for (const DemoScene& s : kScenes) {
        std::string url =
            std::string("https://demo.invalid/storage/") + (std::string(s.type) == "VIDEO" ? "4_1080.mp4" : s.file);
        xml += "      <scene><row>" + std::to_string(s.id) + "</row><id>" + std::to_string(s.id) + "</id><title>" +
               s.title + "</title><type>" + s.type + "</type><downloadURL>" + url + "</downloadURL></scene>\n";
    }
    xml += "    </sceneList>\n" + question_lists_xml();
    xml += "    <hotspotCount>" + std::to_string(std::size(kHotspots) + 1) + "</hotspotCount>\n    <hotspotList>\n";
    for (const DemoHotspot& h : kHotspots) {
        char hotspot[640];
        std::snprintf(hotspot, sizeof hotspot,
                      "      <hotspot><id>%d</id><mediaId>1</mediaId><title>%s</title><type>%d</type>"
                      "<targetMediaId>%d</targetMediaId><x>%g</x><y>%g</y><z>%g</z>"
                      "<custom_icon_path>%s</custom_icon_path><popup_text>%s</popup_text></hotspot>\n",
                      h.id, h.title, h.type, h.target, h.x, h.y, h.z, h.icon, h.text);
        xml += hotspot;
    }
    xml += question_xml();
    xml += R"(    </hotspotList>
    <navigation>
      <id>1</id><open_popup>0</open_popup><always_open>0</always_open><legacy>0</legacy>
      <items>
        <item>
          <id>1</id><name>Demo map</name><vrmedia_id>1</vrmedia_id><media_path>https://demo.invalid/storage/map.png</media_path>
          <pins>
)";
    for (const DemoScene& s : kScenes) {
        char pin[256];
        std::snprintf(pin, sizeof pin,
                      "            <pin><id>%d</id><transition>%d</transition><name>%s</name><lat>%g</lat><lng>%g</lng>"
                      "<color>%d</color><number>%d</number></pin>\n",
                      s.id, s.id, s.title, s.lat, s.lng, s.id, s.id);
        xml += pin;
    }
    xml += R"(          </pins>
        </item>
      </items>
    </navigation>
  </story>
</export>
)";
    return xml;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_story DATA_DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path story = fs::path(argv[1]) / "Zarn360Data" / "Users" / kStoryId;
    std::error_code error;
    fs::create_directories(story / "media" / "Scene", error);
    fs::create_directories(story / "media" / "Media", error);
    if (error) {
        std::fprintf(stderr, "make_demo_story: cannot make %s: %s\n", story.c_str(), error.message().c_str());
        return 1;
    }

    for (const DemoScene& s : kScenes) {
        const std::string path = (story / "media" / "Scene" / s.file).string();
        if (std::string(s.type) == "IMAGE") {
            auto image = platform::Texture::create(kPanoramaWidth, kPanoramaWidth / 2, platform::PixelFormat::Rgb8);
            if (!image.ok()) return 1;
            demo::draw_panorama(image.value(), s.title, s.sky, s.floor);
            if (!write_png(path, image.value())) {
                std::fprintf(stderr, "make_demo_story: cannot write %s\n", path.c_str());
                return 1;
            }
            continue;
        }
        demo::DemoVideo video;  // 1024 x 512, 4 s at 30 fps, a 440 Hz tone
        const std::string failed = demo::write_demo_video(path, video, [&](int index, platform::Texture& rgb) {
            demo::draw_panorama(rgb, s.title, s.sky, s.floor, static_cast<double>(index) / video.frames);
        });
        if (!failed.empty()) {
            std::fprintf(stderr, "make_demo_story: cannot write %s: %s\n", path.c_str(), failed.c_str());
            return 1;
        }
    }

    // The map: 1000 x 800 (the 125 x 100 pin units, 8 pixels each), a pin per scene.
    auto map = platform::Texture::create(1000, 800, platform::PixelFormat::Rgb8);
    if (!map.ok()) return 1;
    demo::fill_rect(map.value(), 0, 0, 1000, 800, demo::Rgb{40, 60, 40});
    for (const DemoScene& s : kScenes) {
        int x = static_cast<int>(s.lng * 8.0);
        int y = 800 - static_cast<int>(s.lat * 8.0);
        demo::fill_rect(map.value(), x - 30, y - 30, x + 30, y + 30, demo::Rgb{230, 230, 230});
        demo::draw_text(map.value(), std::to_string(s.id), x, y, 6, demo::Rgb{20, 20, 20});
        demo::draw_text(map.value(), s.title, x, y + 60, 4, demo::Rgb{255, 255, 255});
    }
    if (!write_png((story / "media" / "Media" / "map.png").string(), map.value())) return 1;

    // The hotspot icons: an orange door with "GO", a blue disc-like square with "I".
    for (auto [file, color, label] : {std::tuple{"door.png", demo::Rgb{240, 130, 30}, "GO"},
                                      std::tuple{"info.png", demo::Rgb{40, 110, 230}, "I"},
                                      std::tuple{"quiz.png", demo::Rgb{150, 60, 200}, "Q"}}) {
        auto icon = platform::Texture::create(128, 128, platform::PixelFormat::Rgb8);
        if (!icon.ok()) return 1;
        demo::fill_rect(icon.value(), 0, 0, 128, 128, demo::Rgb{255, 255, 255});
        demo::fill_rect(icon.value(), 8, 8, 120, 120, color);
        demo::draw_text(icon.value(), label, 64, 64, 8, demo::Rgb{255, 255, 255});
        if (!write_png((story / "media" / "Media" / file).string(), icon.value())) return 1;
    }

    // The right answer's picture: the floor hall's warm floor under its sky.
    auto picture = platform::Texture::create(320, 200, platform::PixelFormat::Rgb8);
    if (!picture.ok()) return 1;
    demo::fill_rect(picture.value(), 0, 0, 320, 200, demo::Rgb{200, 140, 80});
    demo::fill_rect(picture.value(), 0, 110, 320, 200, demo::Rgb{120, 70, 40});
    demo::draw_text(picture.value(), "WARM", 160, 60, 5, demo::Rgb{255, 255, 255});
    if (!write_png((story / "media" / "Media" / "warm_floor.png").string(), picture.value())) return 1;

    const std::string xml_path = (story / "Story.xml").string();
    {
        std::ofstream out(xml_path, std::ios::binary);
        out << story_xml();
        if (!out.good()) return 1;
    }
    // The story must read the way the viewer reads it.
    auto tree = Export::Load_Xml(xml_path);
    if (!tree.ok()) {
        std::fprintf(stderr, "make_demo_story: the story does not read back: %s\n", tree.error().describe().c_str());
        return 1;
    }
    std::printf("%s\n", story.c_str());
    return 0;
}
