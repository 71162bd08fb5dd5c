// The story session: scenes and hotspots built from documents read by
// Export::Load_Xml, the starting scene, the fixes for state left by a previous
// story, and the component's lifecycle on the engine.
#include <gtest/gtest.h>

#include "base/log.h"
#include "core/story/ScenesManager.h"
#include "engine/object.h"
#include "engine/world.h"
#include "story_test_files.h"

namespace {

using story_test::write_file;
using test_support::TempFolder;

// Writes story documents to a temp folder, reads them back through Export::Load_Xml and checks the
// session that Initialize_Scenes builds from the tree. The first group of tests covers that data
// path: how counts, ids and media addresses turn into scenes with hotspots, what is shared with
// the tree, and what a new story resets. The second group puts ScenesManager into a world as a
// component and follows it through scene loads, with a fake player driver noting when navigation
// opens. A failed read is reported here and returns null, so callers check the tree before using
// it.
std::shared_ptr<Export> read(const TempFolder& folder, std::string_view xml) {
    auto tree = Export::Load_Xml(write_file(folder, "Story.xml", xml));
    EXPECT_TRUE(tree.ok()) << (tree.ok() ? "" : tree.error().describe());
    return tree.ok() ? *tree : nullptr;
}

// The thumbnail and Story.xml paths are text made from the folder and need not exist. A null tree
// stands for a story whose document could not be read.
std::shared_ptr<Story_MetaData> metadata(const std::string& folder, std::shared_ptr<Export> tree) {
    return std::make_shared<Story_MetaData>(folder + "/thumb.jpg", std::move(tree), "guid", folder,
                                            folder + "/Story.xml");
}

// A story document with the given scene and hotspot elements and counts.
std::string story_xml(const std::string& counts, const std::string& scenes, const std::string& hotspots,
                      const std::string& extra = "") {
    // Counts and extra elements go straight into the story element, so a test can leave a count
    // out or make it disagree with the lists.
    return "<export><story>" + counts + extra + "<sceneList>" + scenes + "</sceneList><hotspotList>" + hotspots +
           "</hotspotList></story></export>";
}

std::string scene_element(int id) { return "<scene><id>" + std::to_string(id) + "</id></scene>"; }
// Both values are text, unlike the scene's integer id, so a test can write media ids such as "07"
// or " 7" that a number could not hold.
std::string hotspot_element(const std::string& id, const std::string& media_id) {
    return "<hotspot><id>" + id + "</id><mediaId>" + media_id + "</mediaId></hotspot>";
}

// A hotspot without an id shows up as "?", which keeps the list's length and order comparable.
std::vector<std::string> hotspot_ids(const Scene& scene) {
    std::vector<std::string> ids;
    for (const auto& h : scene.hotspots) ids.push_back(h->hotspot_id.value_or("?"));
    return ids;
}

TEST(ScenesManagerStory, BuildsScenesAndHotspotsOfTheFullDocument) {
    TempFolder folder;
    auto tree = read(folder, story_test::kFullStoryXml);
    ASSERT_TRUE(tree);
    auto meta = metadata("/data/Zarn360Data/Users/guid", tree);
    // The folder given here is not where the document was written; the expected media paths below
    // are built from this text.
    ScenesManager session;
    session.Initialize_Scenes(meta->story_folder_path, meta);

    EXPECT_EQ(session.story_path, "/data/Zarn360Data/Users/guid");
    EXPECT_EQ(session.scene_export, tree);  // shared, not copied
    EXPECT_EQ(session.current_story, tree->_story);
    EXPECT_EQ(session.current_story_previewing_media_list, tree->_story->_mediaList);
    ASSERT_EQ(session.scenes.size(), 2u);
    const Scene& quay = *session.scenes[0];
    EXPECT_EQ(quay.name, "11");
    EXPECT_EQ(quay.row, 1);
    EXPECT_EQ(quay.title, "Quay");
    EXPECT_EQ(quay.scene_type, "IMAGE");
    EXPECT_EQ(quay.media_name, "quay.jpg");
    EXPECT_EQ(hotspot_ids(quay), (std::vector<std::string>{"1", "2"}));
    const Scene& boat = *session.scenes[1];
    EXPECT_FALSE(boat.title.has_value());
    EXPECT_EQ(boat.media_name, "boat.mp4");
    EXPECT_EQ(hotspot_ids(boat), (std::vector<std::string>{"3"}));
    EXPECT_EQ(session.current_scene_index, 1);  // startingMedia 12

    const Hotspot& arrow = *quay.hotspots[0];
    EXPECT_EQ(arrow.hotspot_type, Hotspot_Type::TRANSITION);
    EXPECT_EQ(arrow.icon_url, "/data/Zarn360Data/Users/guid/media/Media/arrow.png");
    // The audio path is filled from the same download address whatever the hotspot's kind, so even
    // a transition arrow with a picture gets one. download_url keeps the address as stored.
    EXPECT_EQ(arrow.audio_clip_path, "file:///data/Zarn360Data/Users/guid/media/Media/arrow.png");
    EXPECT_EQ(arrow.download_url, "https://cms.example.com/storage/app/media/arrow.png");
    EXPECT_EQ(quay.hotspots[1]->hotspot_type, Hotspot_Type::SPATIAL_AUDIO);
    EXPECT_EQ(boat.hotspots[0]->hotspot_type, Hotspot_Type::QUESTION);
    EXPECT_FALSE(boat.hotspots[0]->icon_url.has_value());

    // The extractors read hotspot h of the current story's list.
    EXPECT_EQ(session.Extract_Icon_Url(0), "/data/Zarn360Data/Users/guid/media/Media/arrow.png");
    // The index runs through the whole story's list, not one scene's: 0 and 1 are the quay's
    // hotspots and 2 is the boat's.
    EXPECT_EQ(session.Extract_Audio_Path(1), "file:///data/Zarn360Data/Users/guid/media/Media/bell.mp3");
    EXPECT_EQ(session.Extract_Icon_Url(2), std::nullopt);  // no downloadURL
    EXPECT_EQ(session.Extract_Audio_Path(3), std::nullopt);  // past the list
}

TEST(ScenesManagerStory, EveryHotspotMemberReachesItsField) {
    // Each element holds its own name, so a swapped argument shows at once.
    const char* const members[] = {
        "row", "id", "mediaId", "title", "description", "type", "typeDesc", "popup", "popup_text", "streamURL",
        "downloadURL", "targetMediaId", "targetPortId", "transition_image", "icon_scale", "auto_open", "looping",
        "polygon", "polygon_rgba", "is_dynamic", "fade_in_start", "fade_in_duration", "fade_out_start",
        "fade_out_duration", "x_position", "x_color", "border", "title_font", "title_color", "title_size",
        "title_bg", "title_bg_alpha", "additional_data", "required", "x", "y", "z", "body_bg", "body_bg_alpha",
        "body_color", "hotspot_style", "pause_other_media", "custom_icon_path", "icon_color", "open_position"};
    // mediaId is the one exception to the naming scheme: it must be 5, the scene's id, or the
    // hotspot would join no scene and there would be nothing to inspect.
    std::string hotspot = "<hotspot>";
    for (const char* m : members)
        hotspot += std::string("<") + m + ">" + (std::string(m) == "mediaId" ? "5" : m) + "</" + m + ">";
    hotspot += "</hotspot>";
    TempFolder folder;
    auto tree = read(folder, story_xml("<sceneCount>1</sceneCount><hotspotCount>1</hotspotCount>", scene_element(5),
                                       hotspot));
    ASSERT_TRUE(tree);
    ScenesManager session;
    session.Initialize_Scenes("/s", metadata("/s", tree));
    ASSERT_EQ(session.scenes.size(), 1u);
    ASSERT_EQ(session.scenes[0]->hotspots.size(), 1u);
    const Hotspot& h = *session.scenes[0]->hotspots[0];
    // Pairs a field with the element it is filled from. Some names differ: popup_bg_color comes
    // from body_color, close_btn_bg_color from x_color. popup_text and downloadURL each feed more
    // than one field. The path fields show plain "downloadURL" because a bare name is passed on
    // unchanged. The elements row, description, streamURL, targetPortId and border have no entry
    // here.
    const std::pair<const story_text*, const char*> expected[] = {
        {&h.hotspot_id, "id"}, {&h.media_id, "5"}, {&h.title, "title"}, {&h.title_bg_color, "title_bg"},
        {&h.title_bg_alpha, "title_bg_alpha"}, {&h.additional_data, "additional_data"},
        {&h.title_color, "title_color"}, {&h.type, "type"}, {&h.type_description, "typeDesc"},
        {&h.target_media_id, "targetMediaId"}, {&h.icone_scale_multiplier, "icon_scale"},
        {&h.auto_open, "auto_open"}, {&h.looping, "looping"}, {&h.polygon, "polygon"},
        {&h.polygon_rgba, "polygon_rgba"}, {&h.is_dynamic, "is_dynamic"}, {&h.icon_url, "downloadURL"},
        {&h.transition_image, "transition_image"}, {&h.x, "x"}, {&h.y, "y"}, {&h.z, "z"},
        {&h.audio_clip_path, "downloadURL"}, {&h.next_sphere_media_AT, "popup_text"}, {&h.popup, "popup"},
        {&h.popup_text, "popup_text"}, {&h.download_url, "downloadURL"}, {&h.fade_in_start, "fade_in_start"},
        {&h.fade_in_duration, "fade_in_duration"}, {&h.fade_out_start, "fade_out_start"},
        {&h.fade_out_duration, "fade_out_duration"}, {&h.x_position, "x_position"}, {&h.required, "required"},
        {&h.popup_bg_color, "body_color"}, {&h.close_btn_bg_color, "x_color"}, {&h.hotspot_style, "hotspot_style"},
        {&h.pause_other_media, "pause_other_media"}, {&h.custom_icon_path, "custom_icon_path"},
        {&h.body_bg, "body_bg"}, {&h.body_bg_alpha, "body_bg_alpha"}, {&h.title_size, "title_size"},
        {&h.icon_color, "icon_color"}, {&h.open_position, "open_position"}, {&h.title_font, "title_font"},
    };
    // Guards the table itself: a row dropped by accident would otherwise just check less.
    EXPECT_EQ(std::size(expected), 43u);
    for (const auto& [field, value] : expected) EXPECT_EQ(*field, value) << value;
    EXPECT_EQ(h.hotspot_type, Hotspot_Type::NONE);  // "type" is no kind code
}

// One pair of counts with the result expected from it. The hotspot ids are compared only when at
// least one scene was built.
struct CountCase {
    const char* name;
    int scene_count;
    int hotspot_count;
    size_t scenes_built;
    std::vector<std::string> first_scene_hotspots;
};

TEST(ScenesManagerStory, CountsAreFollowedButNeverPastTheLists) {
    // Three scenes (1, 2, 3) and four hotspots, a..c on scene 1 and d on scene 2.
    const std::string scenes = scene_element(1) + scene_element(2) + scene_element(3);
    // Scene 1's hotspot c is listed after scene 2's d. A count of 2 therefore keeps a and b and
    // cuts c, while a count of 4 shows that document order holds within a scene.
    const std::string hotspots =
        hotspot_element("a", "1") + hotspot_element("b", "1") + hotspot_element("d", "2") + hotspot_element("c", "1");
    // Each count is held between zero and the length of its list: 40 scenes become the 3 listed,
    // -1 becomes none. The two counts act separately, so with -1 hotspots the three scenes are
    // still built, just empty.
    const CountCase cases[] = {
        {"all", 3, 4, 3, {"a", "b", "c"}},
        {"fewer scenes", 2, 4, 2, {"a", "b", "c"}},
        {"fewer hotspots", 3, 2, 3, {"a", "b"}},
        {"more scenes than listed", 40, 4, 3, {"a", "b", "c"}},
        {"more hotspots than listed", 3, 1000, 3, {"a", "b", "c"}},
        {"both at the int limit", 2147483647, 2147483647, 3, {"a", "b", "c"}},
        {"no scenes", 0, 4, 0, {}},
        {"negative counts", -1, -5, 0, {}},
        {"negative hotspot count", 3, -1, 3, {}},
    };
    TempFolder folder;
    for (const CountCase& c : cases) {
        auto tree = read(folder, story_xml("<sceneCount>" + std::to_string(c.scene_count) + "</sceneCount><hotspotCount>" +
                                               std::to_string(c.hotspot_count) + "</hotspotCount>",
                                           scenes, hotspots));
        ASSERT_TRUE(tree);
        // A new session for each case, so no result can come from the scenes of the case before.
        ScenesManager session;
        session.Initialize_Scenes("/s", metadata("/s", tree));
        ASSERT_EQ(session.scenes.size(), c.scenes_built) << c.name;
        if (!session.scenes.empty()) {
            EXPECT_EQ(hotspot_ids(*session.scenes[0]), c.first_scene_hotspots) << c.name;
        }
    }
}

TEST(ScenesManagerStory, HotspotsJoinScenesByExactIdText) {
    // A scene's id is a number turned back into text for the join, so 7 matches "7" but not "07",
    // " 7" or "+7", and 0 does not match "-0". Hotspots that match no scene, or have no mediaId,
    // are left out without an error.
    const std::string scenes = scene_element(7) + scene_element(-3) + scene_element(7) + scene_element(0);
    const std::string hotspots = hotspot_element("plain", "7") + hotspot_element("zero", "07") +
                                 hotspot_element("blank", " 7") + hotspot_element("plus", "+7") +
                                 hotspot_element("negative", "-3") + hotspot_element("orphan", "8") +
                                 hotspot_element("minus zero", "-0") + hotspot_element("nul", "0") +
                                 "<hotspot><id>no scene</id></hotspot>";
    TempFolder folder;
    auto tree = read(folder, story_xml("<sceneCount>4</sceneCount><hotspotCount>9</hotspotCount>", scenes, hotspots));
    ASSERT_TRUE(tree);
    ScenesManager session;
    session.Initialize_Scenes("/s", metadata("/s", tree));
    ASSERT_EQ(session.scenes.size(), 4u);
    EXPECT_EQ(session.scenes[1]->name, "-3");
    EXPECT_EQ(hotspot_ids(*session.scenes[0]), (std::vector<std::string>{"plain"}));
    EXPECT_EQ(hotspot_ids(*session.scenes[1]), (std::vector<std::string>{"negative"}));
    // A duplicate id carries the same hotspots, and lookups find the first.
    EXPECT_EQ(hotspot_ids(*session.scenes[2]), (std::vector<std::string>{"plain"}));
    // Only the hotspot that says "0" lands here, which shows that a missing mediaId is not read as
    // id 0.
    EXPECT_EQ(hotspot_ids(*session.scenes[3]), (std::vector<std::string>{"nul"}));
    EXPECT_EQ(session.Extract_Scene_Index_By_ID(7), 0);
    EXPECT_EQ(session.Extract_Scene_Index_By_ID(-3), 1);
}

// Every scene of a repeated id takes that id's hotspots. A small document can
// repeat one id often and name it from many hotspots: the scenes share the
// records, and the joins stop at a bound instead of filling memory.
TEST(ScenesManagerStory, ScenesOfOneIdShareTheirHotspotsUpToABound) {
    // The first 99 scenes take 99 * 10001 = 990,099 joins, which fits the bound; the hundredth
    // would bring the total to 1,000,100, which does not. A change to the bound that moves it out
    // of this gap needs new numbers here.
    constexpr int kScenes = 100, kHotspots = 10001;  // 1,000,100 joins asked for
    std::string scenes, hotspots;
    for (int i = 0; i < kScenes; ++i) scenes += scene_element(1);
    for (int h = 0; h < kHotspots; ++h) hotspots += "<hotspot><mediaId>1</mediaId></hotspot>";
    TempFolder folder;
    auto tree = read(folder, story_xml("<sceneCount>" + std::to_string(kScenes) + "</sceneCount><hotspotCount>" +
                                           std::to_string(kHotspots) + "</hotspotCount>",
                                       scenes, hotspots));
    ASSERT_TRUE(tree);
    base::LogCapture log;
    ScenesManager session;
    session.Initialize_Scenes("/s", metadata("/s", tree));
    ASSERT_EQ(session.scenes.size(), static_cast<size_t>(kScenes));
    // A scene gets its whole list or nothing; the bound does not cut a list in the middle.
    for (int i = 0; i < kScenes - 1; ++i) ASSERT_EQ(session.scenes[i]->hotspots.size(), static_cast<size_t>(kHotspots));
    // Compares pointers, so two equal but separate records would fail. Scene 98 is the last one
    // that still got hotspots.
    EXPECT_EQ(session.scenes[0]->hotspots[5], session.scenes[98]->hotspots[5]);  // one record, shared
    EXPECT_TRUE(session.scenes[kScenes - 1]->hotspots.empty());
    EXPECT_TRUE(log.contains("scene 1 and later ones get none"));
}

// A large story's hotspots are made on several threads: each scene still
// gets exactly its own hotspots in document order, each made from its own
// record (its media paths included).
TEST(ScenesManagerStory, ALargeStoryGivesEverySceneItsOwnHotspotsInOrder) {
    constexpr int kScenes = 7, kHotspots = 12000;
    std::string scenes, hotspots;
    for (int i = 0; i < kScenes; ++i) scenes += scene_element(i);
    scenes += scene_element(3);  // a repeated id shares the first one's hotspots
    // Hotspot h belongs to scene h % 7 and carries its number in both id and address. A record
    // that ends up in the wrong place, or gets another record's path, can thus be recognised.
    for (int h = 0; h < kHotspots; ++h)
        hotspots += "<hotspot><id>h" + std::to_string(h) + "</id><mediaId>" + std::to_string(h % kScenes) +
                    "</mediaId><downloadURL>https://x/storage/i" + std::to_string(h) + ".png</downloadURL></hotspot>";
    TempFolder folder;
    auto tree = read(folder, story_xml("<sceneCount>" + std::to_string(kScenes + 1) + "</sceneCount><hotspotCount>" +
                                           std::to_string(kHotspots) + "</hotspotCount>",
                                       scenes, hotspots));
    ASSERT_TRUE(tree);
    ScenesManager session;
    session.Initialize_Scenes("/s", metadata("/s", tree));
    ASSERT_EQ(session.scenes.size(), static_cast<size_t>(kScenes + 1));
    for (int i = 0; i < kScenes; ++i) {
        const Scene& scene = *session.scenes[static_cast<size_t>(i)];
        std::vector<std::string> expected;
        // Scene 2, for example, must hold h2, h9, h16 and so on, in that order. 12000 is not a
        // multiple of 7, so scenes 0 and 1 get 1715 hotspots and the others 1714.
        for (int h = i; h < kHotspots; h += kScenes) expected.push_back("h" + std::to_string(h));
        ASSERT_EQ(hotspot_ids(scene), expected) << "scene " << i;
        // Every 97th hotspot is enough to sample the paths; the ids were compared in full above.
        // Dropping the "h" from h13 gives the 13 of i13.png.
        for (size_t k = 0; k < scene.hotspots.size(); k += 97) {
            const Hotspot& hotspot = *scene.hotspots[k];
            EXPECT_EQ(hotspot.icon_url, "/s/media/Media/i" + hotspot.hotspot_id->substr(1) + ".png") << *hotspot.hotspot_id;
        }
    }
    // Compares the shared pointers in order, so the repeated scene must hold the same records, not
    // just equal ids.
    EXPECT_EQ(session.scenes[kScenes]->hotspots, session.scenes[3]->hotspots);
}

TEST(ScenesManagerStory, SceneMediaNames) {
    TempFolder folder;
    auto tree = read(folder, story_xml("<sceneCount>4</sceneCount>",
                                       "<scene><id>1</id><downloadURL>https://x/storage/a.jpg</downloadURL></scene>"
                                       "<scene><id>2</id><downloadURL>b.mp4</downloadURL></scene>"
                                       "<scene><id>3</id></scene>"
                                       "<scene><id>4</id><downloadURL>https://x/</downloadURL></scene>",
                                       ""));
    ASSERT_TRUE(tree);
    ScenesManager session;
    session.Initialize_Scenes("/s", metadata("/s", tree));
    ASSERT_EQ(session.scenes.size(), 4u);
    EXPECT_EQ(session.scenes[0]->media_name, "a.jpg");
    EXPECT_EQ(session.scenes[1]->media_name, "b.mp4");
    EXPECT_FALSE(session.scenes[2]->media_name.has_value());
    // An address that ends in a slash gives an empty name, while a missing address gives none at
    // all. Code that tests for a name must tell the two apart.
    EXPECT_EQ(session.scenes[3]->media_name, "");
}

TEST(ScenesManagerStory, SceneLookupMissLeavesTheIndex) {
    TempFolder folder;
    auto tree = read(folder, story_xml("<sceneCount>2</sceneCount>", scene_element(4) + scene_element(5), ""));
    ScenesManager session;
    session.Initialize_Scenes("/s", metadata("/s", tree));
    EXPECT_EQ(session.Extract_Scene_Index_By_ID(5), 1);
    EXPECT_EQ(session.Extract_Scene_Index_By_ID(6), ScenesManager::kNoScene);
    // Pins the value of the constant as well, so changing kNoScene fails here even though the line
    // above would still pass.
    EXPECT_EQ(session.Extract_Scene_Index_By_ID(6), 999);
    // The hit on id 5 leaves the index at 1, and the misses after it do not overwrite it with 999.
    EXPECT_EQ(session.current_scene_index, 1);
    EXPECT_EQ(session.Extract_Icon_Url(0), std::nullopt);  // no hotspot 0
    EXPECT_EQ(session.Extract_Audio_Path(-1), std::nullopt);
}

TEST(ScenesManagerStory, ANewStoryKeepsNothingOfThePreviousOne) {
    TempFolder folder;
    // Opening on the third of three scenes leaves index 2 behind, which would lie past the end of
    // the two-scene story that follows.
    auto first = read(folder, story_xml("<sceneCount>3</sceneCount><startingMedia>3</startingMedia>",
                                        scene_element(1) + scene_element(2) + scene_element(3), ""));
    auto second = read(folder, story_xml("<sceneCount>2</sceneCount><startingMedia>99</startingMedia>",
                                         scene_element(10) + scene_element(11), ""));
    ASSERT_TRUE(first && second);
    ScenesManager session;
    session.Initialize_Scenes("/stories/one", metadata("/stories/one", first));
    EXPECT_EQ(session.current_scene_index, 2);
    // What playing the first story leaves behind.
    session.jump_time_for_next_scene = 12.5f;
    session.nav_always_opened = true;

    // startingMedia names no scene of the second story: it opens on its first.
    session.Initialize_Scenes("/stories/two", metadata("/stories/two", second));
    ASSERT_EQ(session.scenes.size(), 2u);
    EXPECT_EQ(session.scenes[0]->id, 10);
    // A starting scene that is not found ends as 0, neither the 999 of a failed lookup nor the 2
    // of the story before.
    EXPECT_EQ(session.current_scene_index, 0);
    EXPECT_EQ(session.jump_time_for_next_scene, 0.0f);
    EXPECT_FALSE(session.nav_always_opened);
    EXPECT_EQ(session.scene_export, second);

    // A story whose document was unreadable: nothing of the second remains.
    base::LogCapture log;
    // Set again so that the reset is also shown on the path where there is no document to build
    // from.
    session.jump_time_for_next_scene = 3;
    session.Initialize_Scenes("/stories/three", metadata("/stories/three", nullptr));
    EXPECT_EQ(session.story_path, "/stories/three");
    EXPECT_TRUE(session.scenes.empty());
    EXPECT_FALSE(session.scene_export);
    EXPECT_FALSE(session.current_story);
    EXPECT_FALSE(session.current_story_previewing_media_list);
    // The index is 0 even though there are no scenes, so check that scenes is not empty before
    // using it.
    EXPECT_EQ(session.current_scene_index, 0);
    EXPECT_EQ(session.jump_time_for_next_scene, 0.0f);
    EXPECT_TRUE(log.contains("/stories/three"));
    // Missing metadata is accepted too, and leaves an empty session just like a missing tree.
    session.Initialize_Scenes("/stories/four", nullptr);
    EXPECT_TRUE(session.scenes.empty());
}

TEST(ScenesManagerStory, GetAllScenesAppendsForTheStoryUpdate) {
    TempFolder folder;
    auto tree = read(folder, story_xml("<sceneCount>1</sceneCount><hotspotCount>1</hotspotCount>", scene_element(1),
                                       hotspot_element("h", "1")));
    auto updated = read(folder, story_xml("<sceneCount>1</sceneCount>", scene_element(2), ""));
    ScenesManager session;
    session.Initialize_Scenes("/s", metadata("/s", tree));
    // Unlike Initialize_Scenes, this call does not clear first: the updated document's scenes go
    // behind those already there. It moves current_story to the new document but leaves
    // scene_export on the old one, so the two can belong to different trees.
    session.Get_All_Scenes(updated);
    ASSERT_EQ(session.scenes.size(), 2u);
    EXPECT_EQ(session.scenes[1]->id, 2);
    EXPECT_EQ(session.current_story, updated->_story);
    EXPECT_EQ(session.scene_export, tree);  // the update leaves it as it was
    // A null tree clears current_story and adds nothing; the scenes built so far stay.
    session.Get_All_Scenes(nullptr);
    EXPECT_FALSE(session.current_story);
    EXPECT_EQ(session.scenes.size(), 2u);
}

// ---- The component on the engine ----

// Stands in for the player driver: the one component of the player scene
// that answers "Open_Navigation".
class FakePlayerDriver : public engine::Component {
public:
    // The engine finds the method by the text registered here, so it must stay the name that the
    // session sends, whatever the C++ method is called.
    static void register_methods(engine::MethodTable& table) {
        table.add("Open_Navigation", &FakePlayerDriver::Open_Navigation);
    }
    const engine::MethodTable& methods() const override { return engine::methods_of<FakePlayerDriver>(); }
    // Stores the time of the call, so tests can check both how often navigation opened and how
    // long after the load.
    void Open_Navigation() { opened_at.push_back(world().time()); }

    // Static because each load of scene 1 makes a new driver, and the record has to outlive them.
    // It also outlives a test, so SetUp clears it.
    static inline std::vector<float> opened_at;
};

class ScenesManagerComponent : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlayerDriver::opened_at.clear();
        // Each lobby load creates another ScenesManager, which is how the tests get a duplicate.
        // The player scene creates none and relies on the one that was kept.
        world.register_scene(0, [](engine::World& w) { w.create_object("ScenesManager").add_component<ScenesManager>(); });
        world.register_scene(1, [](engine::World& w) { w.create_object("Player").add_component<FakePlayerDriver>(); });
        ASSERT_TRUE(world.load_scene_now(0).ok());
    }

    // Queues the load and runs the frame at whose end it happens, so callers see the new scene's
    // objects on return.
    void load(int scene) {
        ASSERT_TRUE(world.load_scene(scene).ok());
        world.run_frame(kFrame);
    }

    static constexpr float kFrame = 0.05f;
    engine::World world;
};

TEST_F(ScenesManagerComponent, FirstInstanceWinsAndSurvivesLoads) {
    engine::Weak<ScenesManager> first = ScenesManager::ins;  // a handle: a successor could reuse the address
    ASSERT_TRUE(first);
    first->last_opened_guid = "kept";
    load(1);
    load(0);  // the lobby again brings a second ScenesManager, which removes itself
    // One more frame gives the duplicate time to be gone before the components are counted.
    world.run_frame(kFrame);
    EXPECT_EQ(ScenesManager::ins.get(), first.get());
    EXPECT_EQ(ScenesManager::ins->last_opened_guid, "kept");
    EXPECT_EQ(world.find_components<ScenesManager>().size(), 1u);
}

TEST_F(ScenesManagerComponent, LobbyLoadLeavesTheStory) {
    ScenesManager::ins->in_story = true;
    load(1);
    EXPECT_TRUE(ScenesManager::ins->in_story);
    load(0);
    EXPECT_FALSE(ScenesManager::ins->in_story);
}

TEST_F(ScenesManagerComponent, AlwaysOpenNavigationOpensOnceHalfASecondAfterThePlayerLoads) {
    ScenesManager::ins->nav_always_opened = true;
    // Taken before the frame that carries out the load, so the measured delay includes that frame.
    // The upper limit of 0.5 s plus three frames, 0.65 s, leaves room for it.
    const float loaded_at = world.time();
    load(1);
    // Runs well past the half second, so a second opening from the same load would be counted too.
    world.run_for(2.0f, kFrame);
    ASSERT_EQ(FakePlayerDriver::opened_at.size(), 1u);
    EXPECT_GE(FakePlayerDriver::opened_at[0] - loaded_at, 0.5f);
    EXPECT_LT(FakePlayerDriver::opened_at[0] - loaded_at, 0.5f + 3 * kFrame);

    // Each later load of the player opens it again, once.
    load(1);
    world.run_for(2.0f, kFrame);
    EXPECT_EQ(FakePlayerDriver::opened_at.size(), 2u);
}

TEST_F(ScenesManagerComponent, NavigationStaysClosedWithoutTheFlag) {
    load(1);
    world.run_for(2.0f, kFrame);
    EXPECT_TRUE(FakePlayerDriver::opened_at.empty());
}

TEST_F(ScenesManagerComponent, ADuplicateFromTheLobbyDoesNotOpenTwice) {
    load(1);
    load(0);  // a duplicate is made here and must not run its handler
    // The flag was still off during the first player load, so the one opening expected below
    // belongs to the load that follows.
    ScenesManager::ins->nav_always_opened = true;
    load(1);
    world.run_for(2.0f, kFrame);
    EXPECT_EQ(FakePlayerDriver::opened_at.size(), 1u);
}

TEST_F(ScenesManagerComponent, DisabledSessionHearsNoLoads) {
    ScenesManager::ins->in_story = true;
    ScenesManager::ins->set_enabled(false);
    // With the session enabled this load would clear in_story, as LobbyLoadLeavesTheStory shows.
    // It also creates a second session, so the check shows that the disabled one still holds ins.
    load(0);
    EXPECT_TRUE(ScenesManager::ins->in_story);
}

TEST_F(ScenesManagerComponent, OpenNavigationWithoutAPlayerIsReported) {
    base::LogCapture log;
    // Called directly in the lobby, where no object answers to the name; the call must return and
    // leave a log entry.
    ScenesManager::ins->Open_Navigation();
    EXPECT_TRUE(log.contains("no player driver"));
}

// The session's hotspots hold the document's texts, not copies of them, and
// a value repeated through the document is one text; the texts outlive the
// tree and the session that made them.
TEST(ScenesManagerStory, HotspotsShareTheDocumentsTexts) {
    TempFolder folder;
    auto tree = read(folder, story_xml("<sceneCount>1</sceneCount><hotspotCount>2</hotspotCount>", scene_element(5),
                                       "<hotspot><id>1</id><mediaId>5</mediaId><title>Quay</title><x>0</x></hotspot>"
                                       "<hotspot><id>2</id><mediaId>5</mediaId><title>Boat</title><x>0</x></hotspot>"));
    ASSERT_TRUE(tree);
    ScenesManager session;
    session.Initialize_Scenes("/data/Zarn360Data/Users/guid", metadata("/data/Zarn360Data/Users/guid", tree));
    ASSERT_EQ(session.scenes.size(), 1u);
    ASSERT_EQ(session.scenes[0]->hotspots.size(), 2u);
    const Hotspot& first = *session.scenes[0]->hotspots[0];
    const Hotspot& second = *session.scenes[0]->hotspots[1];
    const auto& records = tree->_story->_hotspotList->hotspot_list;
    // Equal text would not be proof, since a copy is equal too; shares_with asks whether both hold
    // the same stored text. The "5" and the "0" occur in both hotspots and must be stored once.
    EXPECT_TRUE(first.title.shares_with(records[0]->title));
    EXPECT_TRUE(first.media_id.shares_with(second.media_id));
    EXPECT_TRUE(first.x.shares_with(second.x));
    EXPECT_EQ(second.title, "Boat");

    story_text kept = first.title;
    std::shared_ptr<Hotspot> hotspot = session.scenes[0]->hotspots[1];
    // The session also holds the tree, through scene_export, so it has to let go as well as the
    // local pointer before the tree can be freed. The records reference points into that tree and
    // must not be used after the reset.
    session.Initialize_Scenes("/elsewhere", nullptr);
    tree.reset();
    EXPECT_EQ(kept, "Quay");
    EXPECT_EQ(hotspot->title, "Boat");
    // Covers comparing a story_text with a std::optional and with nullopt, on a text whose
    // document is gone.
    EXPECT_EQ(hotspot->x, std::optional<std::string>("0"));
    EXPECT_NE(hotspot->x, std::nullopt);
}

}  // namespace
