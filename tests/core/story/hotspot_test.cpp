// The run-time Hotspot: the kind-code table and the media-path rules.
#include <gtest/gtest.h>

#include "core/story/Hotspot.h"
#include "core/story/hotspot_media_paths.h"

namespace {

// Checks two lookups against tables of inputs and expected results. The first turns a hotspot's
// kind code into a Hotspot_Type by exact text: padding, a leading zero or a sign makes the code
// unknown, and unknown or absent codes give NONE. The second turns a stored media address into the
// paths of the story's local copy, or into nothing when the address is refused.
TEST(HotspotKindCodes, ExactTextOnly) {
    const struct {
        story_text code;
        Hotspot_Type kind;
    } cases[] = {
        {"1", Hotspot_Type::TRANSITION},       {"2", Hotspot_Type::INFO},
        {"3", Hotspot_Type::POV},              {"4", Hotspot_Type::AUTO_TRANSITION},
        {"5", Hotspot_Type::URL},              {"6", Hotspot_Type::GUID_POINT},
        {"8", Hotspot_Type::BG_AUDIO},         {"9", Hotspot_Type::SPATIAL_AUDIO},
        {"11", Hotspot_Type::VIDEO_LOOP},      {"12", Hotspot_Type::VIDEO_STOP_AUTO_PLAY},
        {"13", Hotspot_Type::QUESTION},        {"14", Hotspot_Type::H5P},
        {"22", Hotspot_Type::INFO_TXT_ONLY},   {"30", Hotspot_Type::FINISH},
        {"97", Hotspot_Type::IMAGE},           {"98", Hotspot_Type::VIDEO},
        {"100", Hotspot_Type::TEXT_ON_CANVAS}, {"101", Hotspot_Type::IMAGE_ONLY},
        {"7", Hotspot_Type::NONE},             {"10", Hotspot_Type::NONE},
        {" 1", Hotspot_Type::NONE},            {"1 ", Hotspot_Type::NONE},
        {"01", Hotspot_Type::NONE},            {"+1", Hotspot_Type::NONE},
        {"", Hotspot_Type::NONE},              {std::nullopt, Hotspot_Type::NONE},
        {"TRANSITION", Hotspot_Type::NONE},    {"16", Hotspot_Type::NONE},
    };
    // The message quotes the code, so that a failing " 1" can be told from "1" and an empty code
    // from an absent one.
    for (const auto& c : cases)
        EXPECT_EQ(hotspot_type_for_code(c.code), c.kind) << (c.code ? '"' + *c.code + '"' : "absent");
}

TEST(HotspotMediaPaths, Table) {
    // Plain text: the functions get the story folder as an argument, and the expected paths are
    // put together from the same string.
    const std::string story = "/data/Zarn360Data/Users/guid-1";
    const std::string media = story + "/media/Media/";
    const struct {
        const char* name;
        story_text address;
        story_text icon;
        story_text audio;
    } cases[] = {
        {"stored address", "https://cms.example.com/storage/app/media/pic.jpg", media + "pic.jpg",
         "file://" + media + "pic.jpg"},
        {"stored path", "/storage/app/media/pic.jpg", media + "pic.jpg", "file://" + media + "pic.jpg"},
        {"bare name", "pic.jpg", "pic.jpg", "pic.jpg"},
        {"no clip", "media download url", "media download url", "media download url"},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
        {"host starting with s", "https://static.example.com/a/b.png", media + "b.png", "file://" + media + "b.png"},
        {"ends in a slash", "https://cms.example.com/storage/app/media/", std::nullopt, std::nullopt},
        {"last segment ..", "https://cms.example.com/storage/..", std::nullopt, std::nullopt},
        {"last segment .", "https://cms.example.com/storage/.", std::nullopt, std::nullopt},
        {"backslashes", "https://cms.example.com/storage/a\\..\\..\\x.png", std::nullopt, std::nullopt},
        {"absolute path elsewhere", "/etc/passwd", std::nullopt, std::nullopt},
        {"another story's folder", "/data/Zarn360Data/Users/other/media/Media/a.png", std::nullopt, std::nullopt},
        {"remote address", "http://evil.example.com/x.mp3", std::nullopt, std::nullopt},
        {"relative path", "../../x.png", std::nullopt, std::nullopt},
        {"windows path", "C:\\Users\\x.png", std::nullopt, std::nullopt},
        {"file address", "file:///home/user/secret.mp3", media + "secret.mp3", "file://" + media + "secret.mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(story_paths::local_icon_path(story, c.address), c.icon) << c.name;
        EXPECT_EQ(story_paths::local_audio_path(story, c.address), c.audio) << c.name;
        // The combined call must agree with the two single ones on each row, so a rule changed in
        // one place but not the other fails here.
        const story_paths::LocalMediaPaths both = story_paths::local_media_paths(story, c.address);
        EXPECT_EQ(both.icon, c.icon) << c.name;
        EXPECT_EQ(both.audio, c.audio) << c.name;
    }
}

}  // namespace
