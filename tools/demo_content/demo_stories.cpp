// The four demo stories. Every hotspot's title says what to try with it; the
// tour's first scene leads to every kind within a few clicks (its doors, the
// map, and what stands around the viewer). Positions are authored as the
// viewer reads them (story_document.h); polygon points lie on the unit sphere.
#include "demo_stories.h"

#include "demo_art.h"

namespace demo {

namespace {

// Kind codes of the story document.
enum Kind {
    // The values go unchanged into HotspotRecord::type, so they are part of the document format: a
    // new kind needs its own explicit number, and renumbering would change what existing stories
    // mean.
    TRANSITION = 1, INFO = 2, POV = 3, AUTO_TRANSITION = 4, URL = 5, GUID_POINT = 6, BG_AUDIO = 8,
    SPATIAL_AUDIO = 9, VIDEO_LOOP = 11, VIDEO_STOP_AUTO_PLAY = 12, QUESTION = 13, H5P = 14, INFO_TXT_ONLY = 22,
    FINISH = 30, IMAGE = 97, VIDEO = 98, TEXT_ON_CANVAS = 100, IMAGE_ONLY = 101,
};

// The placeholder stays in the text as it is. No slash follows it, so its replacement has to end
// in one, unlike {{origin}} in archive_url, which is followed by a slash.
std::string base_of(const std::string& id) { return "{{base}}story/" + id + "/"; }
// The name has to be one that write_story puts in the media directory: a key of `media` or
// `served`, or the file of an image scene.
std::string media_url(const std::string& id, const std::string& name) { return base_of(id) + "media/" + name; }

// write_archive in content_folder.cpp builds the same file name from id and variant, so the two
// have to change together: "demo-city" and "1080" give demo-city/demo-city_1080.zip.
std::string archive_url(const std::string& id, const std::string& variant) {
    return "{{origin}}/storage/app/stories_zip/" + id + "/" + id + "_" + variant + ".zip";
}

// The base of all hotspots here; fields not set keep the record's defaults, and callers add what
// their kind needs. The id has to be unique within the story, since keyframes refer to hotspots by
// it.
HotspotRecord hotspot(int id, int scene, int kind, const std::string& title, Spot at) {
    HotspotRecord h;
    h.id = id;
    h.scene = scene;
    h.type = kind;
    h.title = title;
    h.at = at;
    return h;
}

// `scene` is where the door stands and `target` where it leads. An empty animation leaves
// additional_data empty for a plain cut; the callers' titles pair "1" with a fade to black and "2"
// with a zoom. A story that uses doors must also add door.png.
HotspotRecord door(int id, int scene, const std::string& title, Spot at, int target, const std::string& animation) {
    HotspotRecord h = hotspot(id, scene, TRANSITION, title, at);
    h.target = target;
    h.icon = "door.png";
    if (!animation.empty()) h.additional_data = "{\"animation_id\":\"" + animation + "\"}";
    return h;
}

// Relies on info.png being among the story's icons, unless the caller sets another icon, as the
// sign in the tour does. The pair in additional_data is the panel's width and height.
HotspotRecord note(int id, int scene, const std::string& title, Spot at, const std::string& text) {
    HotspotRecord h = hotspot(id, scene, INFO_TXT_ONLY, title, at);
    h.icon = "info.png";
    h.popup_text = text;
    h.additional_data = "360|120";
    return h;
}

// Records a scene twice: the art in story.scenes, from which write_story later draws the picture
// or video, and the scene record in the document. Call begin first, because the addresses are
// built from story.id.
void add_scene(DemoStory& story, const SceneArt& art) {
    story.scenes.push_back(art);
    SceneRecord scene;
    scene.id = art.id;
    scene.title = art.title;
    scene.type = art.video ? "VIDEO" : "IMAGE";
    if (art.video) {
        scene.download = base_of(story.id) + "videos/1080/" + art.file;
        for (const Resolution& r : resolutions())
            scene.files.emplace_back(r.name, base_of(story.id) + "videos/" + r.name + "/" + art.file);
    } else {
        // An image scene has a single address; write_story stores the 1080 picture there.
        scene.download = media_url(story.id, art.file);
    }
    // Just the starting scene gets a thumbnail, so starting_scene has to hold its final value
    // before scenes are added.
    if (art.id == story.document.starting_scene) scene.thumb = base_of(story.id) + "thumb";
    story.document.scenes.push_back(scene);
}

// Ties an id to a file: hotspots name media by this id, while the bytes are stored under the file
// name. Reusing a name would replace the earlier bytes but leave both records in the document.
void add_media(DemoStory& story, int id, const std::string& type, const std::string& name, std::string bytes) {
    story.document.media.push_back({id, name, type, media_url(story.id, name)});
    story.media[name] = std::move(bytes);
}

// Reads image_archive and novideos_archive, so a story has to set them before this call. The
// branches match those in write_story; offering a variant in one place alone would leave an
// address without a file, or a file without an address.
void offer_archives(DemoStory& story) {
    StoryDocument& d = story.document;
    if (story.image_archive) {
        d.archives.emplace_back("images", archive_url(story.id, "images"));
        return;
    }
    for (const Resolution& r : resolutions()) d.archives.emplace_back(r.name, archive_url(story.id, r.name));
    if (story.novideos_archive) d.zip_novideos = archive_url(story.id, "novideos");
}

// Must be the first call for a story: the other helpers take story.id for their addresses, and
// with an empty id these would lack the story's directory.
void begin(DemoStory& story, const std::string& id, int number, const std::string& title, const std::string& description) {
    story.id = id;
    story.document.number = number;
    story.document.title = title;
    story.document.description = description;
    story.document.story_url = base_of(id) + "play";
}

const Rgb kOrange{240, 130, 30}, kBlue{40, 110, 230}, kPurple{150, 60, 200}, kTeal{20, 150, 140},
    kRed{210, 50, 60}, kGreen{60, 160, 70}, kGrey{90, 100, 120}, kGold{200, 150, 20};

// Icons get no media record and therefore no id; hotspots name them by file name. They still
// travel in the archive like other media, unless the story lists them in left_out.
void add_icons(DemoStory& story, std::initializer_list<std::pair<const char*, std::pair<const char*, Rgb>>> icons) {
    for (const auto& [file, look] : icons) story.media[file] = icon_png(look.first, look.second);
}

// The tour. Scene 1 is the hub: what stands in front leads to the rooms.
DemoStory tour(const std::string& scratch) {
    DemoStory s;
    begin(s, "demo-story", 1, "Demo tour",
          "Every kind of hotspot, one room at a time. Each hotspot's title says what to try.");
    StoryDocument& d = s.document;
    d.video_controls = 1;
    // The ids 1 to 6 are what doors, answers and hotspots below refer to. The map further down
    // also counts on this order, as it takes pin i for scene i.
    add_scene(s, {1, "SKY DECK", "sky.png", false, {90, 150, 230}, {70, 110, 60}});
    add_scene(s, {2, "GRID ROOM", "grid.png", false, {60, 60, 110}, {90, 90, 90}});
    add_scene(s, {3, "FLOOR HALL", "floor.png", false, {200, 140, 80}, {120, 70, 40}});
    add_scene(s, {4, "MEDIA ROOM", "media.png", false, {120, 60, 130}, {60, 40, 70}});
    add_scene(s, {5, "MOVING SKY", "moving_sky.mp4", true, {30, 120, 160}, {40, 80, 50}});
    add_scene(s, {6, "PASSAGE", "passage.png", false, {40, 40, 40}, {110, 110, 110}});

    add_icons(s, {{"door.png", {"GO", kOrange}}, {"info.png", {"I", kBlue}}, {"quiz.png", {"Q", kPurple}},
                  {"pictures.png", {"IMG", kTeal}}, {"video.png", {"VID", kRed}}, {"sound.png", {"SND", kGreen}},
                  {"web.png", {"WEB", kGrey}}, {"h5p.png", {"H5P", kGold}}, {"finish.png", {"END", kRed}},
                  {"play.png", {"PLAY", kGreen}}, {"sign.png", {"SIGN", kGold}}});
    // The tour's own logo, shown in a corner of every scene.
    add_icons(s, {{"logo.png", {"TOUR", kTeal}}});

    // Media records: answer pictures, the gallery, the picture shown alone, the clip, the sounds.
    add_media(s, 50, "image", "warm_floor.png", picture_png(320, 200, "WARM", {200, 140, 80}, {120, 70, 40}));
    // Two GIFs are made, each through its own scratch file, which is gone again when the call
    // returns.
    add_media(s, 51, "image", "grid_spin.gif", bouncing_gif(scratch + "/grid_spin.gif", 160, 100, 12, "GRID"));
    add_media(s, 52, "image", "sky_deck.png", picture_png(320, 200, "SKY", {90, 150, 230}, {70, 110, 60}));
    add_media(s, 60, "image", "gallery_one.png", picture_png(480, 300, "ONE", {250, 170, 90}, {80, 120, 60}));
    add_media(s, 61, "image", "gallery_two.png", picture_png(480, 300, "TWO", {80, 140, 220}, {40, 90, 150}));
    add_media(s, 62, "image", "gallery_three.png", picture_png(480, 300, "THREE", {60, 50, 90}, {150, 150, 160}));
    add_media(s, 63, "image", "gallery_ball.gif", bouncing_gif(scratch + "/gallery_ball.gif", 240, 150, 16, "GIF"));
    add_media(s, 64, "image", "alone.png", picture_png(240, 150, "ALONE", {230, 120, 160}, {90, 50, 80}));
    add_media(s, 70, "video", "clip.mp4", bytes_of(scratch + "/clip.mp4", [](const std::string& path) {
                  // 6 seconds at 24 frames a second, 144 frames, with a beep at the start of each
                  // second.
                  DemoVideo clip{400, 224, 24, 6 * 24, ticks};
                  return write_demo_video(path, clip, [&](int index, platform::Texture& rgb) {
                      fill_rect(rgb, 0, 0, rgb.width(), rgb.height(), Rgb{20, 30, 60});
                      // Frames 0 to 23 show 1 and frames 120 to 143 show 6. The number changes on
                      // the frame where the next beep starts.
                      const int second = index / 24 + 1;
                      // Multiplying before dividing keeps the bar moving in whole numbers: 400 * 1
                      // / 144 is 2 pixels on the first frame and 400 on the last. Dividing first
                      // would give 0 until the last frame.
                      fill_rect(rgb, 0, rgb.height() - 12, rgb.width() * (index + 1) / (6 * 24), rgb.height(),
                                Rgb{230, 60, 60});
                      draw_text(rgb, std::to_string(second), rgb.width() / 2, rgb.height() / 2 - 10, 12,
                                Rgb{255, 255, 255});
                      draw_text(rgb, "CLIP", rgb.width() / 2, rgb.height() - 40, 3, Rgb{180, 200, 255});
                  });
              }));
    add_media(s, 90, "audio", "tune.mp3", bytes_of(scratch + "/tune.mp3", [](const std::string& path) {
                  // 8 seconds hold four full rounds of the 2 second arpeggio, so a looping hotspot
                  // does not cut a note short.
                  return write_demo_mp3(path, 8.0, tune);
              }));
    add_media(s, 91, "audio", "chime.mp3", bytes_of(scratch + "/chime.mp3", [](const std::string& path) {
                  return write_demo_mp3(path, 2.0, chime);
              }));

    // --- Scene 1, the sky deck: the hub.
    d.hotspots.push_back(door(1, 1, "Go: grid room, plain cut", {-0.64, -0.12, 1.6}, 2, ""));
    d.hotspots.push_back(door(2, 1, "Go: floor hall, fade to black", {0.64, -0.12, 1.6}, 3, "1"));
    {
        HotspotRecord h = hotspot(3, 1, INFO, "Info: an HTML page", {0.0, 0.34, 1.6});
        h.icon = "info.png";
        // It fits its 420 x 300 panel at the page's 20 px text: a page does
        // not scroll there, so what runs past its bottom is never seen.
        h.popup_text =
            "<h3>Welcome to the demo tour</h3><p>This page is HTML on a web panel; each hotspot's title says "
            "what to try.</p><ul><li>Drag to look, click to open.</li><li>Doors lead to the other rooms.</li>"
            "<li>Escape goes back to the lobby.</li></ul>";
        // The same 420 x 300 that the text above was fitted to; a smaller panel would hide the end
        // of the page.
        h.additional_data = "420|300";
        d.hotspots.push_back(h);
    }
    d.hotspots.push_back(note(4, 1, "Text: a note on this deck", {0.0, -0.56, 1.6},
                              "You stand on the sky deck. North is straight ahead; the doors on your left "
                              "and right, and more to each side, lead to the other rooms."));
    {
        HotspotRecord h = hotspot(5, 1, QUESTION, "Question: which room has the warm floor?", {0.68, 0.17, 1.6});
        h.icon = "quiz.png";
        h.popup_text = "1|quiz|440";
        h.additional_data = "{\"animation_id\":\"1\"}";
        d.hotspots.push_back(h);
    }
    // spot_at takes degrees, first round the viewer and then up or down, so 80 and -80 put these
    // doors on opposite sides, slightly below eye level.
    d.hotspots.push_back(door(6, 1, "Go: media room, zoom in", spot_at(80, -5), 4, "2"));
    d.hotspots.push_back(door(7, 1, "Go: video scene, fade to black", spot_at(-80, -5), 5, "1"));
    {
        HotspotRecord h = hotspot(8, 1, FINISH, "Finish: end the tour", spot_at(180, -8));
        h.icon = "finish.png";
        d.hotspots.push_back(h);
        // Placed at the same spot as the finish so that the arrow leads there. If the finish
        // moves, this has to move with it.
        HotspotRecord guide = hotspot(9, 1, GUID_POINT, "Guide: an arrow to the finish", spot_at(180, -8));
        d.hotspots.push_back(guide);
    }
    {
        HotspotRecord h = hotspot(10, 1, BG_AUDIO, "Music: plays while you are on the deck", spot_at(0, 70));
        // The media id of tune.mp3, given as text.
        h.popup_text = "90";
        h.looping = "1";
        d.hotspots.push_back(h);
    }
    {
        HotspotRecord h = hotspot(11, 1, TEXT_ON_CANVAS, "Canvas: text painted on the scene", spot_at(140, 12));
        h.popup_text = "Turn around for the finish. The map button shows every room.";
        h.additional_data = "420|160";
        h.title_size = "1";
        d.hotspots.push_back(h);
    }

    // --- Scene 2, the grid room: pictures and a polygon.
    {
        // Shares its spot with the gallery below, which is what makes the gallery the thing in
        // view on entry; change both positions together.
        HotspotRecord pov = hotspot(20, 2, POV, "POV: you face the gallery as you come in", spot_at(35, 0));
        d.hotspots.push_back(pov);
        HotspotRecord h = hotspot(21, 2, IMAGE, "Gallery: three pictures and a GIF", spot_at(35, 0));
        h.icon = "pictures.png";
        // The last four numbers are media ids: three pictures and the GIF. additional_data holds
        // one picture object for each of them in the same order, so adding a picture means adding
        // to both.
        h.popup_text = "[250,400,60,61,62,63]";
        h.additional_data =
            "[{\"picture\":{\"image_title\":\"One\",\"image_description\":\"A warm morning.\",\"order\":\"1\"}},"
            "{\"picture\":{\"image_title\":\"Two\",\"image_description\":\"A blue lake.\",\"order\":\"2\"}},"
            "{\"picture\":{\"image_title\":\"Three\",\"image_description\":\"A grey evening.\",\"order\":\"3\"}},"
            "{\"picture\":{\"image_title\":\"A GIF\",\"image_description\":\"It moves.\",\"order\":\"4\"}}]";
        d.hotspots.push_back(h);
    }
    {
        HotspotRecord h = hotspot(22, 2, IMAGE_ONLY, "Picture: shows by itself", spot_at(-20, 10));
        // 64 is the media id of alone.png, and 150 and 240 are the two sizes it was drawn with.
        h.popup_text = "[150,240,64]";
        d.hotspots.push_back(h);
    }
    {
        HotspotRecord h = note(23, 2, "Polygon: a framed area opens a note", spot_at(85, 0),
                               "A polygon hotspot: its clickable area is the yellow frame around it.");
        // Built around the same direction as the hotspot itself, 85 degrees round and level, so
        // that frame and note belong together.
        h.polygon = polygon_around(85, 0, 24, 16);
        h.polygon_rgba = "rgba(255, 200, 0, 0.35)";
        d.hotspots.push_back(h);
    }
    d.hotspots.push_back(door(24, 2, "Back: sky deck", spot_at(10, -25), 1, ""));

    // --- Scene 3, the floor hall: a requirement gates the way on.
    {
        HotspotRecord sign = note(30, 3, "Sign: open me first", spot_at(-20, 0),
                                  "Thank you for reading. The door on the right opens now.");
        sign.icon = "sign.png";
        // This mark is what the way on depends on: door 31 stays an ordinary door, and nothing in
        // its own record names the sign.
        sign.required = "1";
        d.hotspots.push_back(sign);
    }
    d.hotspots.push_back(door(31, 3, "Requires: open the sign first", spot_at(20, 0), 6, ""));
    {
        HotspotRecord back = door(32, 3, "Back: sky deck, no need to read", spot_at(0, -28), 1, "");
        // Lets this door work while the sign is unread; without it the hall would hold the visitor
        // until the sign was opened. The assignment replaces the whole text, so a door with an
        // animation would lose its animation_id here.
        back.additional_data = "{\"override_requirements\":\"true\"}";
        d.hotspots.push_back(back);
    }

    // --- Scene 4, the media room.
    {
        HotspotRecord h = hotspot(40, 4, VIDEO, "Video: a clip with sound", spot_at(-22, 0));
        h.icon = "video.png";
        // The 70 in the address is the media id of clip.mp4, so it has to follow if the record's
        // id changes.
        h.popup_text = "<iframe width=\"400\" height=\"225\" src=\"media/video/70?show_controls=1\"></iframe>";
        h.additional_data =
            "{\"title\":\"A clip with sound\",\"description\":\"Counts to six, a beep each second.\","
            "\"show_controls\":\"true\",\"auto_play\":\"false\"}";
        h.pause_other_media = "1";
        d.hotspots.push_back(h);
    }
    {
        HotspotRecord h = hotspot(41, 4, VIDEO, "Hosted video: plays only with a network", spot_at(0, 22));
        h.icon = "video.png";
        // No media record stands behind this one. The same video name occurs here and in
        // youtube_url below, so both need changing together.
        h.popup_text = "<iframe width=\"400\" height=\"225\" src=\"https://www.youtube.com/embed/demo360tour\"></iframe>";
        h.additional_data =
            "{\"title\":\"A hosted video\",\"description\":\"Plays from its video service; offline only this "
            "panel shows.\",\"youtube_url\":\"https://www.youtube.com/watch?v=demo360tour&t=5\","
            "\"show_controls\":\"true\",\"auto_play\":\"false\"}";
        d.hotspots.push_back(h);
    }
    {
        HotspotRecord h = hotspot(42, 4, SPATIAL_AUDIO, "Sound: a chime from this side, click again to stop",
                                  spot_at(30, 0));
        h.icon = "sound.png";
        // The media id of chime.mp3. With looping set, the 2 second bell rings again and again
        // until it is clicked.
        h.popup_text = "91";
        h.looping = "1";
        d.hotspots.push_back(h);
    }
    {
        HotspotRecord h = hotspot(43, 4, URL, "Web: a page of the content server", spot_at(60, 10));
        h.icon = "web.png";
        // about.html is put in `served` further down, not in `media`, so it has an address on the
        // server but no copy in the archives.
        h.popup_text = media_url(s.id, "about.html");
        d.hotspots.push_back(h);
    }
    {
        HotspotRecord h = hotspot(44, 4, H5P, "H5P: a true-or-false question", spot_at(-60, 10));
        h.icon = "h5p.png";
        // The viewer opens the package's page by the name after the address's first "-".
        h.download = "77-quiz.h5p";
        // The file name has to equal the key in `served` below, and also the name write_story
        // looks for when it fills in the package.
        h.popup_text = "<iframe src=\"" + media_url(s.id, "77-quiz.h5p") +
                       "\" style=\"width:420px;height:300px;\"></iframe>";
        d.hotspots.push_back(h);
    }
    d.hotspots.push_back(door(45, 4, "Back: sky deck", spot_at(0, -28), 1, ""));

    // --- Scene 5, the video scene: 12 s of a red bar going round, with sound.
    {
        HotspotRecord h = hotspot(50, 5, VIDEO_STOP_AUTO_PLAY, "Play: resumes the scene video, then goes", spot_at(0, -8));
        h.icon = "play.png";
        d.hotspots.push_back(h);
        d.hotspots.push_back(hotspot(51, 5, VIDEO_LOOP, "Loop: the video starts again at its end", spot_at(0, 60)));
    }
    {
        HotspotRecord moving = note(52, 5, "Moving: follows the keyframes round", spot_at(-40, 15),
                                    "This hotspot moves along its keyframes as the video plays.");
        // In seconds: the hotspot goes half a second before the 12 second video ends, after its
        // last keyframe.
        moving.fade_out = 11.5;
        d.hotspots.push_back(moving);
        // Nine keyframes for hotspot 52, 30 degrees and 1300 ms apart: from -40 degrees at 500 ms
        // to 200 degrees at 10900 ms. The first one lies where the hotspot itself is placed, so it
        // does not jump when the movement starts.
        for (int k = 0; k <= 8; ++k)
            d.keyframes.push_back({52, k + 1, 500.0 + k * 1300.0, spot_at(-40 + k * 30, 15)});
        HotspotRecord timed = note(53, 5, "Timed: shows from 3 s to 8 s", spot_at(25, -15),
                                   "This hotspot shows only between 3 s and 8 s of the video.");
        // Seconds of the video, unlike the keyframe times above, which are in milliseconds. The
        // title and text repeat both limits and have to follow any change.
        timed.fade_in = 3;
        timed.fade_out = 8;
        d.hotspots.push_back(timed);
    }
    d.hotspots.push_back(door(54, 5, "Back: sky deck", spot_at(-25, -25), 1, ""));

    // --- Scene 6, the passage past the gate.
    {
        HotspotRecord h = hotspot(60, 6, AUTO_TRANSITION, "Auto: back to the sky deck after 10 s", spot_at(0, 0));
        // Unlike door(), this leaves `target` alone and passes the text "1"; the sky deck's scene
        // id is 1.
        h.popup_text = "1";
        d.hotspots.push_back(h);
        HotspotRecord n = note(61, 6, "Auto: this passage takes you back in 10 s", spot_at(0, 5),
                               "You came through the gate. In ten seconds this passage takes you back to the deck.");
        n.auto_open = "1";
        d.hotspots.push_back(n);
    }

    // The question of the deck: the right answer leads to the floor hall.
    d.questions.push_back({1, "demo-quiz-1", "Which room has the warm floor?",
                           "Choose an answer and press Check: the right one takes you there.", "0", "1", "1"});
    // Answers belong to the question through the shared "demo-quiz-1". The 1 marks the right one,
    // "50" is the media id of its picture, and 3 is the floor hall's scene id, where the right
    // answer leads. The sky deck answer carries 0 as its scene, since the question already stands
    // there.
    d.answers.push_back({"demo-quiz-1", "The floor hall", 1, "50", 3});
    d.answers.push_back({"demo-quiz-1", "The grid room", 0, "51", 2});
    d.answers.push_back({"demo-quiz-1", "The sky deck", 0, "52", 0});

    // The map: a pin per scene.
    NavigationItem map{1, "Tour map", 1, media_url(s.id, "map.png"), {}};
    // Pairs of lng and lat in map units, one per scene in the order the scenes were added. A
    // seventh scene needs a seventh pair and a higher loop limit.
    const double pins[6][2] = {{20, 70}, {60, 30}, {100, 70}, {60, 85}, {100, 25}, {20, 25}};
    std::vector<MapMarker> markers;
    for (int i = 0; i < 6; ++i) {
        const SceneArt& art = s.scenes[static_cast<std::size_t>(i)];
        // A pin takes lat before lng, while the marker on the next line takes lng before lat;
        // swapping either would separate the clickable pin from the drawn box. The last value runs
        // 1 to 5 and starts again at 1 for the sixth pin.
        map.pins.push_back({art.id, art.id, art.title, pins[i][1], pins[i][0], 1 + i % 5});
        markers.push_back({art.id, pins[i][0], pins[i][1], art.title});
    }
    // Copies the item, so the pins have to be complete by now.
    d.navigation.push_back(map);
    // Drawn from the markers collected above, so picture and pins agree. It gets no media record;
    // the navigation item holds its address.
    s.media["map.png"] = map_png(markers);

    // Pages go to the root of each archive under their own name. This one asks the same question
    // as the package made by h5p_package, and its right answer is fixed in the script, so a change
    // to the number of scenes touches both.
    s.pages["quiz.html"] =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>True or false</title><style>"
        "body{font-family:sans-serif;background:#1e2228;color:#fff;margin:24px}"
        "button{font-size:20px;margin:8px;padding:8px 24px}#result{padding:6px 12px}"
        ".right{background:#2e7d32}.wrong{background:#a23030}</style></head><body>"
        "<h2>True or false?</h2><p>The demo tour has six scenes.</p>"
        "<button onclick=\"answer(true)\">True</button><button onclick=\"answer(false)\">False</button>"
        "<p id=\"result\"></p><script>function answer(v){var r=document.getElementById('result');"
        "r.className=v?'right':'wrong';r.textContent=v?'Right: six scenes.':'Not quite: count the pins on the map.';}"
        "</script></body></html>\n";
    s.served["about.html"] =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>About</title><style>"
        "body{font-family:sans-serif;background:#f4f1ea;color:#223;margin:32px}</style></head><body>"
        "<h1>A page of the content server</h1><p>This address is a web page of the local content server, "
        "loaded live: it needs the server, not the story's download.</p></body></html>\n";
    // The H5P package behind the hotspot's address: its manifest and content, made here.
    s.served["77-quiz.h5p"] = "";  // filled by the content folder, which writes zips
    // The sky deck's own colours, so the thumbnail matches the scene the tour starts from.
    s.thumbnail = thumbnail_png("DEMO TOUR", {90, 150, 230}, {70, 110, 60});
    // Neither archive flag is set for the tour, so it offers one archive per resolution and none
    // without videos.
    offer_archives(s);
    return s;
}

// The smallest story: two image scenes and no sounds or videos, so one archive is enough and no
// scratch directory is needed.
DemoStory harbour() {
    DemoStory s;
    begin(s, "demo-harbour", 2, "Harbour walk", "Two views of a harbour, in one image archive.");
    add_scene(s, {1, "HARBOUR", "scene1.png", false, {40, 90, 160}, {30, 60, 110}});
    add_scene(s, {2, "PIER", "scene2.png", false, {60, 110, 170}, {110, 80, 50}});
    add_icons(s, {{"door.png", {"GO", kOrange}}, {"info.png", {"I", kBlue}}});
    StoryDocument& d = s.document;
    d.hotspots.push_back(note(1, 1, "Text: welcome to the harbour", {0.0, 0.3, 1.6},
                              "This story has one archive: it downloads without a choice of resolution."));
    d.hotspots.push_back(door(2, 1, "Go: the pier, fade to black", spot_at(30, -10), 2, "1"));
    d.hotspots.push_back(door(3, 2, "Back: the harbour", spot_at(-30, -10), 1, ""));
    s.thumbnail = thumbnail_png("HARBOUR", {40, 90, 160}, {30, 60, 110});
    // Has to be set before offer_archives, which would otherwise offer the four resolutions. Such
    // an archive carries pictures only, so a video scene does not belong in this story.
    s.image_archive = true;
    offer_archives(s);
    return s;
}

// Shows media that is fetched one by one: the files have records and addresses as usual, but are
// kept out of the archives by name.
DemoStory forest(const std::string& scratch) {
    DemoStory s;
    begin(s, "demo-forest", 3, "Forest trail", "A trail whose pictures and sounds download after its archive.");
    add_scene(s, {1, "FOREST TRAIL", "scene1.png", false, {40, 130, 60}, {60, 50, 30}});
    add_scene(s, {2, "CLEARING", "scene2.png", false, {120, 180, 90}, {90, 120, 50}});
    add_icons(s, {{"door.png", {"GO", kOrange}}});
    add_media(s, 101, "image", "icon.png", icon_png("IMG", kTeal));
    add_media(s, 102, "image", "leaf.png", picture_png(400, 250, "LEAF", {80, 160, 70}, {40, 90, 30}));
    add_media(s, 103, "image", "bark.png", picture_png(400, 250, "BARK", {120, 90, 60}, {70, 50, 30}));
    add_media(s, 104, "audio", "birds.mp3", bytes_of(scratch + "/birds.mp3", [](const std::string& path) {
                  // 4.2 seconds are exactly six chirp cycles of 0.7 s, so the looping sound keeps
                  // its rhythm across the join.
                  return write_demo_mp3(path, 4.2, birdsong);
              }));
    // These must be the exact names used in `media`; a name that does not match has no effect and
    // its file stays in the archive. door.png is not listed, so the doors have their icon as soon
    // as the archive is there.
    s.left_out = {"icon.png", "leaf.png", "bark.png", "birds.mp3"};
    StoryDocument& d = s.document;
    {
        HotspotRecord h = hotspot(1, 1, IMAGE, "Gallery: two pictures fetched after the archive", {0.0, 0.1, 1.6});
        h.icon = "icon.png";
        // 102 and 103 are the leaf and the bark, in the order of the two descriptions below.
        h.popup_text = "[250,400,102,103]";
        h.additional_data =
            "[{\"picture\":{\"image_title\":\"Leaf\",\"image_description\":\"Green.\"}},"
            "{\"picture\":{\"image_title\":\"Bark\",\"image_description\":\"Brown.\"}}]";
        d.hotspots.push_back(h);
    }
    {
        HotspotRecord h = hotspot(2, 1, SPATIAL_AUDIO, "Sound: birdsong from the trees", spot_at(-40, 10));
        h.icon = "icon.png";
        // The media id of birds.mp3, one of the files left out of the archive.
        h.popup_text = "104";
        h.looping = "1";
        d.hotspots.push_back(h);
    }
    d.hotspots.push_back(door(3, 1, "Go: the clearing, zoom in", spot_at(35, -10), 2, "2"));
    d.hotspots.push_back(door(4, 2, "Back: the trail", spot_at(0, -20), 1, ""));
    s.thumbnail = thumbnail_png("FOREST", {40, 130, 60}, {60, 50, 30});
    offer_archives(s);
    return s;
}

DemoStory city(const std::string& scratch) {
    (void)scratch;
    DemoStory s;
    begin(s, "demo-city", 4, "City lights", "A square by day and a video of it by night, with a scene list.");
    s.document.video_controls = 1;
    add_scene(s, {1, "CITY SQUARE", "scene1.png", false, {150, 60, 120}, {80, 80, 90}});
    // The one video scene here. Its four encoded versions go into the resolution archives, and the
    // "novideos" archive leaves them out.
    add_scene(s, {2, "CITY BY NIGHT", "scene2.mp4", true, {20, 20, 60}, {50, 40, 60}});
    add_icons(s, {{"door.png", {"GO", kOrange}}, {"info.png", {"I", kBlue}}, {"icon.png", {"NAV", kPurple}}});
    StoryDocument& d = s.document;
    d.hotspots.push_back(note(1, 1, "List: open the scene list with the navigation button", {0.0, 0.2, 1.6},
                              "This story has a navigation list instead of a map: each row loads its scene."));
    d.hotspots.push_back(door(2, 1, "Go: the city by night, a video", spot_at(30, -10), 2, "1"));
    {
        HotspotRecord timed = note(3, 2, "Timed: shows from 2 s to 10 s", spot_at(-20, 10),
                                   "A video scene with sound, downloaded apart from its archive.");
        // Both limits lie within the 12 seconds that write_story gives a scene video.
        timed.fade_in = 2;
        timed.fade_out = 10;
        d.hotspots.push_back(timed);
    }
    d.hotspots.push_back(door(4, 2, "Back: the square", spot_at(20, -20), 1, ""));
    // Without a picture address and pins, unlike the tour's map: each item is a row with its title
    // and the id of the scene it loads.
    d.navigation.push_back({1, "City square", 1, "", {}});
    d.navigation.push_back({2, "City by night", 2, "", {}});
    s.thumbnail = thumbnail_png("CITY", {150, 60, 120}, {80, 80, 90});
    // Set before offer_archives, which then adds the extra address. write_story reads the same
    // flag and builds that archive from the 1080 pictures, the media and the pages.
    s.novideos_archive = true;
    offer_archives(s);
    return s;
}

}  // namespace

// Each entry gives a name, the width of the panorama pictures and the width of the videos; heights
// are half of these, so "1080" means pictures of 2048 x 1024 and videos of 1024 x 512. The names
// serve as archive variants and directory names. "1080" has to stay in the list, because image
// scenes and the default archive are looked up by it. The list is built once and returned by
// reference.
const std::vector<Resolution>& resolutions() {
    static const std::vector<Resolution> kAll = {
        {"720", 1440, 768}, {"1080", 2048, 1024}, {"1440", 2880, 1280}, {"2160", 4096, 1536}};
    return kAll;
}

// `scratch` has to be an existing directory, since GIFs, sounds and the clip are encoded there
// during this call. Scene pictures and scene videos are not made yet: the stories carry just their
// colours and titles, and write_story draws them. The order here is the order of the story ids in
// content.json.
std::vector<DemoStory> demo_stories(const std::string& scratch) {
    std::vector<DemoStory> stories;
    stories.push_back(tour(scratch));
    stories.push_back(harbour());
    stories.push_back(forest(scratch));
    stories.push_back(city(scratch));
    return stories;
}

}  // namespace demo
