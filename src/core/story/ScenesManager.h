// ScenesManager: the story session. One component made with the lobby scene
// that survives every later scene load (the first instance wins); it holds the
// story being previewed or played, its run-time scenes and the index of the
// scene to show, and values other components hand each other across loads.
// It reads no files: the catalogue hands it parsed documents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/story/Hotspot_Transition_Type.h"
#include "core/story/Scene.h"
#include "core/story/Story_MetaData.h"
#include "core/story/story_records.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/weak.h"

class ScenesManager : public engine::Component {
public:
    // The one live session (empty before the lobby made it).
    static engine::Weak<ScenesManager> ins;

    // What Extract_Scene_Index_By_ID answers for an id no scene has.
    static constexpr int kNoScene = 999;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<ScenesManager>(); }

    // ---- Fields (read and written directly by the other components) ----
    std::string story_path;  // folder of the current story
    std::shared_ptr<Export> scene_export;  // its record tree, shared with the catalogue; absent without one
    std::vector<std::shared_ptr<Scene>> scenes;  // in document order
    std::shared_ptr<story> current_story;  // the story record `scenes` was last built from
    int current_scene_index = 0;  // index into `scenes` of the scene to show
    bool in_story = false;  // true once the player set up a scene's media; false when the lobby loads
    std::shared_ptr<mediaList> current_story_previewing_media_list;  // absent without a story
    bool offline_logged_in = false;
    std::string last_opened_guid;
    bool cellular_already_presented = false;
    float jump_time_for_next_scene = 0;  // seconds into the next scene's video
    Hotspot_Transition_Type current_hotspot_transition_type = Hotspot_Transition_Type::NONE;
    int first_load = 0;  // 0 after the lobby loads, 1 after the player loads (the fader's)
    bool nav_always_opened = false;  // open the navigation after every player load

    // ---- Operations ----
    // Makes the story current: its scenes, its starting scene's index (0 when
    // startingMedia names no scene), its tree and media list. Nothing of the
    // previous story survives: the jump time is 0 and nav_always_opened false
    // until the new story's navigation sets it. An absent document leaves no
    // scenes, no tree and no media list.
    void Initialize_Scenes(const std::string& _story_path, const std::shared_ptr<Story_MetaData>& _story_metadata);
    // Appends the tree's scenes (callers empty `scenes` first) and makes its
    // story `current_story`. The counts the document states are followed up
    // to the lengths of its lists, never past them. Scenes that share an id
    // share the same Hotspot records.
    void Get_All_Scenes(const std::shared_ptr<Export>& _export);
    // Index of the first scene with that id, also stored in
    // current_scene_index; kNoScene (and nothing stored) when there is none.
    int Extract_Scene_Index_By_ID(int scene_id);
    // Local forms of the downloadURL of hotspot `h` of current_story's list
    // (see hotspot_media_paths.h); absent when there is no such hotspot.
    story_text Extract_Icon_Url(int h) const;
    story_text Extract_Audio_Path(int h) const;
    // Opens the player's navigation: runs "Open_Navigation" on the player
    // driver, the component of the loaded scenes that registers that name.
    void Open_Navigation();

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_scene_loaded(int scene_index) override;

private:
    std::shared_ptr<Hotspot> make_hotspot(int h) const;
};
