// The inside-out sphere the viewer sits in, and its two ways of texturing it:
// one 360-degree image as the main texture of `sphere_material`, or 8 bands of
// 16 tiles, each band a material on "Unlit/ZarnShader" (src/render draws it).
// The mesh is cut into the 8 bands at creation unless `use_single_image`.
// Textures made here are owned by the materials they are set on, so a loader
// run again, or the scene going, releases the earlier ones.
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "core/player/builtin_images.h"
#include "engine/component.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_renderer.h"
#include "engine/object.h"
#include "engine/vec.h"
#include "engine/weak.h"

namespace player {

inline constexpr int kBands = 8;
inline constexpr int kTilesPerBand = 16;
inline constexpr const char* kZarnShader = "Unlit/ZarnShader";
// Scene images up to 16384 x 8192 are shown at full size (the renderer splits
// what the GPU cannot hold in one texture); larger headers are refused before
// any pixel is allocated.
inline constexpr unsigned long long kMaxSceneImagePixels = 16384ULL * 8192ULL;

// Tile n shows at band b, position c with n = 112 - 16 b + c: tiles are
// numbered row by row from the band of the highest v (band 7) down to band 0.
constexpr int tile_number(int band, int position) { return 112 - 16 * band + position; }
constexpr int band_of_tile(int tile) { return 7 - tile / kTilesPerBand; }
constexpr int position_of_tile(int tile) { return tile % kTilesPerBand; }

}  // namespace player

class ZarnMeshSplitter : public engine::Component {
public:
    // One triangle of the source mesh while it is cut.
    struct Face {
        std::array<engine::Vec3, 3> Positions{};
        std::array<engine::Vec2, 3> TexCoords{};  // u x 16, v x 8
        std::array<int, 3> Index{};
        std::array<int, 3> Rows{};  // floor(v x 8), lowered to 7 when above it; negatives kept
    };

    static engine::Weak<ZarnMeshSplitter> ins;

    ZarnMeshSplitter() = default;
    // `builtin_images` serves Load_Lobby_Sphere_Images and ApplyMaterials.
    explicit ZarnMeshSplitter(player::BuiltinImages builtin_images) : builtin_images_(std::move(builtin_images)) {}

    // Set on the component in the scene; taken from the same object at
    // creation when not set.
    engine::Weak<engine::MeshRenderer> _meshRenderer;
    engine::Weak<engine::MeshFilter> _filter;  // taken from the same object at creation
    engine::MeshHandle _mesh;                  // _filter's mesh
    bool _meshSplitted = false;                // set once, when split() completes
    bool main_menu = false;                    // set in the scene; nothing here reads it
    // The hotspot creator's `hotspot_container`, activated once the sphere
    // shows; wired by the scene (absent: nothing to show).
    engine::Weak<engine::Object> hotspot_container;
    // The player driver's `sphere` object, activated by Enable_MeshRenderer;
    // absent in the lobby, and then skipped.
    engine::Weak<engine::Object> player_sphere;
    bool use_single_image = false;            // true: one image, the mesh is not cut
    engine::MaterialHandle sphere_material;   // the single image's material

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    void split();
    void Load_Image(const std::string& img_path);
    // Starts decoding a scene image on a thread of its own, so the wait before
    // a scene shows overlaps its decode; Load_Image of the same path takes the
    // result (waiting for it when it is not done), of another path drops it.
    void Decode_Image_Ahead(const std::string& img_path);
    void Load_Images(const std::string& folder_path);
    void Load_Lobby_Sphere_Images();
    void Clear_Materials();
    void ApplyMaterials();
    void Enable_MeshRenderer();

protected:
    void awake() override;

private:
    // Band b's slot gets a fresh band material with `_step` = b (returned
    // also when there is no renderer to hold it).
    engine::MaterialHandle new_band_material(int band);
    void tile_from_builtin(bool log_missing);
    void show_sphere();

    player::BuiltinImages builtin_images_;

    struct DecodedImage {
        engine::TextureHandle texture;
        std::string reason;
    };
    std::string ahead_path_;
    std::future<DecodedImage> ahead_;
    // With a renderer on this thread the decode ahead goes to the GPU in
    // bands while the scene waits, instead of into ahead_.
    std::shared_ptr<player::BandedImageLoad> ahead_bands_;
};
