// HotspotsCreator: one per player scene. Builds the current scene's hotspots
// from the story session (clone the template, Inject_Data, the kind's set-up),
// owns the built objects, the default icons, the render-texture pool of video
// hotspots, the static logo and the lists through which an opened hotspot
// pauses and later resumes the scene's other media.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/world.h"
#include "hotspots/Generic_Hotspot.h"
#include "hotspots/hotspot_registries.h"
#include "hotspots/hotspot_services.h"

class HotspotsCreator : public engine::Component {
public:
    static engine::Weak<HotspotsCreator> ins;

    static constexpr int kDefaultIconCount = 12;
    // The default icon index of a kind (TRANSITION 0 ... FINISH 11); -1 for
    // the kinds without one.
    static int default_icon_index(Hotspot_Type type);

    // ---- Set in the scene (before its objects wake) ----
    engine::Template generic_hotspot;                        // the hotspot template
    std::vector<engine::SpriteHandle> default_icon_sprites;  // 12, by index
    engine::Weak<engine::Object> reticle_canvas;
    engine::Weak<engine::Object> windows_indicator_canvas;  // the desktop indicator canvas, when there is one
    std::vector<engine::TextureHandle> video_rendering_textures;
    std::string static_logo_path;
    std::shared_ptr<Hotspot_Material> static_logo_material;
    engine::Weak<engine::Object> static_logo_vr, static_logo_panorama;
    hotspots::HotspotServices services;  // hooks left empty take the defaults at wake
    bool build_on_awake = true;          // tests build by hand

    // ---- State ----
    std::vector<engine::Weak<engine::Object>> hotspots;          // built objects, record order
    std::vector<engine::Weak<Generic_Hotspot>> pausable_media;   // may repeat a hotspot
    std::vector<engine::Weak<Generic_Hotspot>> media_to_resume;  // each once
    hotspots::HotspotRegistries registries;

    // Builds the hotspots of the scene at that index of ScenesManager::scenes;
    // an index outside the list builds none.
    void Initialize_Hotspots(int current_scene_id);
    // The index Initialize_Hotspots uses when the scene is built: the current
    // scene in a story, else the starting scene; -1 when there is none.
    int scene_index_to_build() const;
    void Setup_Static_Logo();
    engine::TextureHandle Fetch_Rendering_Texture();
    void Return_Rendering_Texture(engine::TextureHandle texture);
    void Pause_Other_Media(bool from_autoplay, Generic_Hotspot* hs_to_ignore);
    void Resume_Other_Media();
    void Destroy_Hotspots();
    void add_media_to_resume(Generic_Hotspot& hotspot);

protected:
    void awake() override;

private:
    // Builds one record; false (with everything it made undone) on failure.
    bool build_one(const Hotspot& record);
    void forget(Generic_Hotspot& hotspot);
};
