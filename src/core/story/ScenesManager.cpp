// The story session: scene building, scene lookup, media paths and the
// scene-loaded handler.
#include "core/story/ScenesManager.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/text.h"
#include "core/story/hotspot_media_paths.h"
#include "engine/object.h"
#include "engine/singleton.h"
#include "engine/world.h"

engine::Weak<ScenesManager> ScenesManager::ins;

namespace {

constexpr int kLobbyScene = 0;
constexpr int kPlayerScene = 1;
constexpr float kOpenNavigationDelaySeconds = 0.5f;

// A story joins each hotspot to its one scene: a few tens of thousands of
// joins at most. Scenes that repeat an id each take that id's hotspots, so a
// small hostile document (a thousand scenes of one id, twenty thousand
// hotspots naming it) would ask for tens of millions; past this many joins,
// later scenes get no hotspots.
constexpr size_t kMaxHotspotJoins = 1'000'000;

// How many entries of a list the document's count lets us take: never more
// than the list holds, none for a negative count.
size_t bounded_count(int32_t stated, size_t listed, const char* what) {
    if (stated <= 0) return 0;
    const size_t wanted = static_cast<size_t>(stated);
    if (wanted > listed) {
        base::log_warning(std::string("story document states ") + what + " " + std::to_string(stated) +
                          " but lists " + std::to_string(listed) + "; taking the " + std::to_string(listed) +
                          " listed");
        return listed;
    }
    return wanted;
}

}  // namespace

void ScenesManager::register_methods(engine::MethodTable& table) {
    table.add("Open_Navigation", &ScenesManager::Open_Navigation);
}

void ScenesManager::awake() {
    if (!engine::claim_first(ins, *this)) return;  // the lobby entered again: this one is gone
    object().keep_across_loads();
}

void ScenesManager::on_enable() { subscribe_scene_loaded(); }

void ScenesManager::on_disable() { unsubscribe_scene_loaded(); }

void ScenesManager::on_scene_loaded(int scene_index) {
    if (scene_index == kLobbyScene) {
        in_story = false;
    } else if (scene_index == kPlayerScene && nav_always_opened) {
        invoke("Open_Navigation", kOpenNavigationDelaySeconds);
    }
}

void ScenesManager::Open_Navigation() {
    for (engine::Component* component : world().find_components<engine::Component>()) {
        if (component == this || dynamic_cast<ScenesManager*>(component)) continue;
        if (component->methods().has("Open_Navigation")) {
            component->call_method("Open_Navigation");
            return;
        }
    }
    base::log_warning("Open_Navigation: no player driver in the loaded scenes");
}

void ScenesManager::Initialize_Scenes(const std::string& _story_path,
                                      const std::shared_ptr<Story_MetaData>& _story_metadata) {
    scenes.clear();
    story_path = _story_path;
    // Values that belong to the previous story go with it; otherwise the new
    // story would open on its scene index or video time, or keep its tree.
    current_scene_index = 0;
    jump_time_for_next_scene = 0;
    nav_always_opened = false;
    scene_export.reset();
    current_story.reset();
    current_story_previewing_media_list.reset();

    std::shared_ptr<Export> tree = _story_metadata ? _story_metadata->xml : nullptr;
    if (!tree || !tree->_story) {
        base::log_warning("Initialize_Scenes: the story in \"" + _story_path + "\" has no readable document");
        return;
    }
    Get_All_Scenes(tree);
    Extract_Scene_Index_By_ID(tree->_story->startingMedia);
    scene_export = tree;
    current_story_previewing_media_list = tree->_story->_mediaList;
}

void ScenesManager::Get_All_Scenes(const std::shared_ptr<Export>& _export) {
    current_story = _export ? _export->_story : nullptr;
    if (!current_story) return;
    const story& s = *current_story;
    static const std::vector<std::shared_ptr<::scene>> kNoScenes;
    static const std::vector<std::shared_ptr<::hotspot>> kNoHotspots;
    const auto& scene_records = s._sceneList ? s._sceneList->scene_List : kNoScenes;
    const auto& hotspot_records = s._hotspotList ? s._hotspotList->hotspot_list : kNoHotspots;
    const size_t scene_count = bounded_count(s.sceneCount, scene_records.size(), "sceneCount");
    const size_t hotspot_count = bounded_count(s.hotspotCount, hotspot_records.size(), "hotspotCount");

    // Every scene takes, in list order, the hotspots among the first
    // hotspot_count whose mediaId is exactly its id's text. One pass groups
    // them by that text instead of a walk of the whole list per scene; the
    // records of a group are made once, so scenes of one id share them.
    struct Group {
        std::vector<int> indices;
        const Scene* first = nullptr;  // the first scene that took them, once made
        std::vector<std::shared_ptr<Hotspot>> made;
    };
    std::unordered_map<std::string_view, Group> hotspots_by_scene;
    for (size_t h = 0; h < hotspot_count; ++h) {
        const auto& record = hotspot_records[h];
        if (record && record->mediaId) hotspots_by_scene[*record->mediaId].indices.push_back(static_cast<int>(h));
    }
    // The scenes first, with which of them take their group (the join bound
    // decides that in scene order); then the groups' hotspots are made and
    // handed to their scenes. One thread makes them all: the hotspots share
    // their repeated texts, and a second thread fighting over those texts'
    // reference counts cost more CPU than the whole build and saved no time.
    size_t joins_left = kMaxHotspotJoins;
    bool joins_exhausted = false;
    std::vector<std::pair<Scene*, Group*>> takers;
    std::vector<Group*> to_make;
    scenes.reserve(scenes.size() + scene_count);
    for (size_t i = 0; i < scene_count; ++i) {
        const auto& record = scene_records[i];
        if (!record) continue;
        story_text media_name;
        if (record->downloadURL) media_name = std::string(base::after_last(*record->downloadURL, '/'));
        auto built = std::make_shared<Scene>(base::format_int(record->id), record->row, record->id, record->title,
                                             record->type, std::move(media_name));
        if (auto found = hotspots_by_scene.find(built->name); found != hotspots_by_scene.end()) {
            Group& group = found->second;
            if (!joins_exhausted && group.indices.size() > joins_left) {
                base::log_warning("story document joins more than " + std::to_string(kMaxHotspotJoins) +
                                  " hotspots to its scenes; scene " + built->name + " and later ones get none");
                joins_exhausted = true;
            }
            if (!joins_exhausted) {
                if (!group.first) {
                    group.first = built.get();
                    to_make.push_back(&group);
                }
                takers.emplace_back(built.get(), &group);
                joins_left -= group.indices.size();
            }
        }
        scenes.push_back(std::move(built));
    }
    for (Group* group : to_make) {
        group->made.reserve(group->indices.size());
        for (int h : group->indices) group->made.push_back(make_hotspot(h));
    }
    for (auto& [scene, group] : takers) {
        if (scene == group->first)
            scene->hotspots = std::move(group->made);
        else
            scene->hotspots = group->first->hotspots;
    }
}

std::shared_ptr<Hotspot> ScenesManager::make_hotspot(int h) const {
    const hotspot& r = *current_story->_hotspotList->hotspot_list[static_cast<size_t>(h)];
    // Extract_Icon_Url(h) and Extract_Audio_Path(h), computed together.
    story_paths::LocalMediaPaths paths = story_paths::local_media_paths(story_path, r.downloadURL);
    return std::make_shared<Hotspot>(
        r.id, r.mediaId, r.title, r.title_bg, r.title_bg_alpha, r.additional_data, r.title_color, r.type, r.typeDesc,
        r.targetMediaId, r.icon_scale, r.auto_open, r.looping, r.polygon, r.polygon_rgba, r.is_dynamic,
        std::move(paths.icon), r.transition_image, r.x, r.y, r.z, std::move(paths.audio), r.popup_text, r.popup,
        r.popup_text, r.downloadURL, r.fade_in_start, r.fade_in_duration, r.fade_out_start, r.fade_out_duration,
        r.x_position, r.required, r.body_color, r.x_color, r.hotspot_style, r.pause_other_media, r.custom_icon_path,
        r.body_bg, r.body_bg_alpha, r.title_size, r.icon_color, r.open_position, r.title_font);
}

int ScenesManager::Extract_Scene_Index_By_ID(int scene_id) {
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i] && scenes[i]->id == scene_id) {
            current_scene_index = static_cast<int>(i);
            return current_scene_index;
        }
    }
    return kNoScene;
}

namespace {

const hotspot* hotspot_record(const std::shared_ptr<story>& current_story, int h) {
    if (!current_story || !current_story->_hotspotList || h < 0) return nullptr;
    const auto& list = current_story->_hotspotList->hotspot_list;
    return static_cast<size_t>(h) < list.size() ? list[static_cast<size_t>(h)].get() : nullptr;
}

}  // namespace

story_text ScenesManager::Extract_Icon_Url(int h) const {
    const hotspot* record = hotspot_record(current_story, h);
    return record ? story_paths::local_icon_path(story_path, record->downloadURL) : std::nullopt;
}

story_text ScenesManager::Extract_Audio_Path(int h) const {
    const hotspot* record = hotspot_record(current_story, h);
    return record ? story_paths::local_audio_path(story_path, record->downloadURL) : std::nullopt;
}
