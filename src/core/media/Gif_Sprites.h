// One GIF's frames as the player shows them: every PNG of its frame folder
// decoded into a texture and a sprite, loaded all at once or not at all.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "engine/resources.h"

struct Gif_Sprites {
    std::string path;                         // the GIF file path it was registered with
    std::vector<engine::SpriteHandle> frames;  // one per frame file, "0.png" first; pivot (0, 0)
    int frames_count = 0;                     // files in the frame folder
    bool loaded = false;                      // set once every frame has been loaded

    // Counts the files of the frame folder and decodes "0.png" up to
    // count - 1. A missing folder, a missing or undecodable frame (a stray
    // extra file raises the count past the frames present) fails the set.
    // An empty folder gives a loaded set of 0 frames.
    static base::Result<Gif_Sprites> Load(const std::string& file_path);
};
