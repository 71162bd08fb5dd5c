// The demo's stories as a content author would make them: their documents
// and every file their archives, scene videos and media addresses serve.
//   demo-story    the tour: every hotspot kind, a navigation map, image
//                 scenes and an H.264 video scene with sound, an archive per
//                 resolution with everything in it
//   demo-harbour  one image archive, downloaded without a choice
//   demo-forest   archives that lack their media, fetched one by one after
//   demo-city     a video scene per resolution, an archive without it, and a
//                 navigation list
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "panorama.h"
#include "story_document.h"

namespace demo {

// One offered resolution: its name in the document and the sizes drawn for it.
struct Resolution {
    std::string name;  // "720", "1080", "1440", "2160"
    int panorama_width;
    int video_width;   // video height is half of it
};
const std::vector<Resolution>& resolutions();

struct SceneArt {
    int id;
    std::string title;  // drawn on the panorama in block letters
    std::string file;   // its name under media/Scene/
    bool video;
    Rgb sky, floor;
};

struct DemoStory {
    std::string id;
    StoryDocument document;
    std::vector<SceneArt> scenes;
    // media/Media/<name>: icons, pictures, sounds, clips and the map, the same in every resolution.
    std::map<std::string, std::string> media;
    // Files at the top of the media folder (the H5P pages).
    std::map<std::string, std::string> pages;
    // Served at the story's media address only, in no archive (a web page, the H5P package).
    std::map<std::string, std::string> served;
    // Media names the archives leave out: the download fetches them one by one.
    std::set<std::string> left_out;
    bool image_archive = false;     // one archive "images" instead of one per resolution
    bool novideos_archive = false;  // also an archive without the scene videos, named by zip_novideos
    std::string thumbnail;          // PNG bytes
};

// Every story, in the order the demo account lists them. `scratch` is a
// folder for the encoders' temporary files.
std::vector<DemoStory> demo_stories(const std::string& scratch);

}  // namespace demo
