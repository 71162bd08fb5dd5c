// Scene: one story scene at run time, built by the story session, with the
// hotspots whose mediaId names it. Plain data; no behaviour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/story/Hotspot.h"
#include "core/story/story_records.h"

class Scene {
public:
    Scene(std::string _name, int32_t _row, int32_t _id, story_text _title, story_text _scene_type,
          story_text _video_name)
        : name(std::move(_name)),
          row(_row),
          id(_id),
          title(std::move(_title)),
          scene_type(std::move(_scene_type)),
          media_name(std::move(_video_name)) {}

    std::string name;  // the scene's id as decimal text ("12", "-3")
    int32_t row = 0;
    int32_t id = 0;
    story_text title;
    story_text scene_type;  // "IMAGE" or "VIDEO"
    // The downloadURL after its last "/" (all of it without a "/"); absent
    // when the scene has no downloadURL. Looked up under media/Scene/.
    story_text media_name;
    // In hotspot-list order; shared, like the records they come from.
    std::vector<std::shared_ptr<Hotspot>> hotspots;
};
