// Cutting the sphere into bands and texturing it from one image, tile files
// or the built-in tiles.
#include "core/player/ZarnMeshSplitter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/text.h"
#include "core/shell/Notify.h"
#include "engine/method_table.h"
#include "engine/singleton.h"
#include "platform/files/file_system.h"
#include "platform/image/texture.h"

// Cuts a sphere mesh into eight sub-meshes by texture row and fills one material slot per band, or
// puts a single picture on sphere_material instead. On creation, awake claims ins, finds the
// renderer and mesh, and runs split unless a single image is used. Load_Images needs that cut to
// have completed, while the built-in tiles and Clear_Materials do not check it. The band loaders
// get their materials from new_band_material, which places them in the renderer before the tiles
// are set. The file loaders report failures through Notify and the log.
engine::Weak<ZarnMeshSplitter> ZarnMeshSplitter::ins;

namespace {

std::string clip_texture_name(int position) { return "_ClipTexture" + base::format_int(position); }

// Bands a decode made ahead may have waiting for their upload (2 MB each):
// about what it decodes between two frames at 60 Hz.
constexpr int kAheadBands = 8;

void report_missing_tile(const std::string& path) {
    base::log_debug("Sphere tile missing or undecodable: " + path);
    if (Notify* notify = Notify::ins.get())
        notify->Pop_Up_Error("14", Notification_Type::ERROR, 0.0f);
    else
        base::log_debug("WARNING: Notify instance is missing, error display failed!");
}

}  // namespace

void ZarnMeshSplitter::register_methods(engine::MethodTable& table) {
    table.add("split", &ZarnMeshSplitter::split);
    table.add("Load_Lobby_Sphere_Images", &ZarnMeshSplitter::Load_Lobby_Sphere_Images);
    table.add("Clear_Materials", &ZarnMeshSplitter::Clear_Materials);
    table.add("ApplyMaterials", &ZarnMeshSplitter::ApplyMaterials);
    table.add("Enable_MeshRenderer", &ZarnMeshSplitter::Enable_MeshRenderer);
}

const engine::MethodTable& ZarnMeshSplitter::methods() const { return engine::methods_of<ZarnMeshSplitter>(); }

void ZarnMeshSplitter::awake() {
    // A duplicate stops here, before it looks up or cuts a mesh.
    if (!engine::claim_first(ins, *this)) return;
    if (!_meshRenderer) _meshRenderer = object().get_component<engine::MeshRenderer>();
    _filter = object().get_component<engine::MeshFilter>();
    _mesh = _filter ? _filter->mesh : nullptr;
    if (!use_single_image) split();
}

// Sorts the triangles into rows by the v of their corners, then rebuilds the mesh with one
// sub-mesh per row. Vertices keep their order, so the old indices stay valid. A face with corners
// in two rows goes into both: v of 0.30, 0.30 and 0.40 scale to 2.4, 2.4 and 3.2, giving bands 2
// and 3.
void ZarnMeshSplitter::split() {
    // A second cut would read band 0 alone as the whole sphere and drop the other seven.
    if (_meshSplitted) return;
    // Leaves _meshSplitted false, so split can be called again once there is a mesh, and
    // Load_Images does nothing until then.
    if (!_mesh || !_mesh->has_vertices() || !_mesh->has_triangles()) return;
    const std::vector<std::uint32_t> triangles = _mesh->triangles(0);
    std::vector<engine::Vec3> vertices = _mesh->vertices();
    std::vector<engine::Vec2> uv = _mesh->uv();

    std::array<std::vector<Face>, player::kBands> rows;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        Face face;
        bool complete = true;
        for (int k = 0; k < 3; ++k) {
            std::uint32_t index = triangles[i + static_cast<std::size_t>(k)];
            // A vertex without texture coordinates has no row: the face is not placed.
            if (index >= vertices.size() || index >= uv.size()) {
                complete = false;
                break;
            }
            face.Index[k] = static_cast<int>(index);
            face.Positions[k] = vertices[index];
            face.TexCoords[k] = {uv[index].x * 16.0f, uv[index].y * 8.0f};
            // Floor, not a plain cast: v = -0.01 scales to -0.08 and must become row -1, which is
            // skipped below, where truncation would put it in band 0.
            int row = static_cast<int>(std::floor(face.TexCoords[k].y));
            // The top edge, v = 1, scales to exactly 8 and belongs to the last band, 7.
            face.Rows[k] = std::min(row, player::kBands - 1);
        }
        if (!complete) continue;
        for (int k = 0; k < 3; ++k) {
            int row = face.Rows[k];
            bool seen = false;
            for (int j = 0; j < k; ++j) seen = seen || face.Rows[j] == row;
            // Corners sharing a row add the face once; otherwise the band would draw it twice.
            if (seen || row < 0 || row >= player::kBands) continue;
            rows[static_cast<std::size_t>(row)].push_back(face);
        }
    }

    // The triangles, vertices and coordinates were read out above, because the mesh is emptied
    // here and refilled from them.
    _mesh->clear();
    _mesh->set_vertices(std::move(vertices));
    _mesh->set_uv(std::move(uv));
    _mesh->set_sub_mesh_count(player::kBands);
    for (int b = 0; b < player::kBands; ++b) {
        std::vector<std::uint32_t> indices;
        indices.reserve(rows[static_cast<std::size_t>(b)].size() * 3);
        for (const Face& face : rows[static_cast<std::size_t>(b)])
            for (int index : face.Index) indices.push_back(static_cast<std::uint32_t>(index));
        _mesh->set_triangles(b, std::move(indices));
    }
    if (engine::MeshFilter* filter = _filter.get()) filter->mesh = _mesh;
    // Slot b belongs to sub-mesh b. Slots added here hold no material until a loader or
    // Clear_Materials fills them.
    if (engine::MeshRenderer* renderer = _meshRenderer.get()) renderer->materials.resize(player::kBands);
    _meshSplitted = true;
}

void ZarnMeshSplitter::Load_Image(const std::string& img_path) {
    // A file that exists but does not decode is reported like a missing one:
    // showing the sphere over no texture would report a failure as success.
    std::string reason;
    engine::TextureHandle texture;
    std::future<DecodedImage> ahead = std::move(ahead_);
    const bool decoded_ahead = ahead.valid() && ahead_path_ == img_path;
    ahead_path_.clear();
    std::shared_ptr<player::BandedImageLoad> ahead_bands = std::move(ahead_bands_);
    if (ahead_bands && ahead_bands->path() != img_path) ahead_bands.reset();  // stopped, its worker waited for
    engine::RowUploader* uploader = engine::row_uploader();
    if (platform::file_exists(img_path)) {
        if (ahead_bands && uploader) {
            texture = ahead_bands->finish(*uploader, &reason);
        } else if (decoded_ahead) {
            DecodedImage image = ahead.get();
            texture = std::move(image.texture);
            reason = std::move(image.reason);
        } else if (uploader && sphere_material) {
            // Decoded on a worker while this thread puts the finished bands on
            // the GPU: the upload hides behind the decode.
            texture =
                player::load_rgb_texture_file_uploading(img_path, player::kMaxSceneImagePixels, *uploader, &reason);
        } else {
            texture = player::load_rgb_texture_file(img_path, player::kMaxSceneImagePixels, &reason);
        }
        if (!texture) base::log_debug("360 IMAGE COULD NOT BE DECODED: " + reason);
    } else {
        base::log_debug("360 IMAGE DOESEN'T EXIST");
    }
    if (!texture) {
        if (Notify* notify = Notify::ins.get()) notify->Pop_Up_Error("14", Notification_Type::ERROR, 0.0f);
        return;
    }
    if (!sphere_material) {
        base::log_warning("ZarnMeshSplitter: no sphere_material set; the scene image is not shown");
        return;
    }
    // Only the GPU needs the panorama once it is drawn.
    texture->free_pixels_after_upload = true;
    sphere_material->set_main_texture(std::move(texture));
    show_sphere();
    // The start-up benchmark times the first frame presented after this line.
    base::log_debug("scene image shown: " + img_path);
}

void ZarnMeshSplitter::Decode_Image_Ahead(const std::string& img_path) {
    // An earlier decode still running is waited for and dropped.
    ahead_ = {};
    ahead_bands_.reset();
    ahead_path_ = img_path;
    if (engine::RowUploader* uploader = engine::row_uploader(); uploader && sphere_material) {
        // Bands wait a frame or so for the renderer: room for a few of them
        // keeps the decode going between frames.
        ahead_bands_ = player::BandedImageLoad::start(img_path, player::kMaxSceneImagePixels, kAheadBands);
        if (ahead_bands_) {
            uploader->feed_each_frame(ahead_bands_);
            return;
        }
    }
    ahead_ = std::async(std::launch::async, [img_path] {
        // Within the set-up delay a stall for huge pages costs no waiting,
        // and they make the upload after it faster.
        DecodedImage image;
        image.texture =
            player::load_rgb_texture_file(img_path, player::kMaxSceneImagePixels, &image.reason, /*ahead=*/true);
        return image;
    });
}

// The file name is appended directly, so folder_path must end with a separator. Band 2, position 5
// reads tile 112 - 32 + 5 = 85, that is high_85.jpg. Each band's material is replaced before its
// tiles are read, and the sphere is shown even when some are missing.
void ZarnMeshSplitter::Load_Images(const std::string& folder_path) {
    if (!_meshSplitted || folder_path.empty()) return;
    for (int b = 0; b < player::kBands; ++b) {
        engine::MaterialHandle material = new_band_material(b);
        for (int c = 0; c < player::kTilesPerBand; ++c) {
            std::string path = folder_path + "high_" + base::format_int(player::tile_number(b, c)) + ".jpg";
            engine::TextureHandle texture;
            if (platform::file_exists(path)) {
                std::string reason;
                texture = player::load_rgb_texture_file(path, platform::kDefaultMaxPixels, &reason);
                if (!texture) base::log_debug("Could not decode " + path + ": " + reason);
            }
            if (!texture) {
                report_missing_tile(path);
                // Stopping here also limits the error pop-ups to one per band.
                break;  // the rest of this band stays empty
            }
            texture->filter = engine::FilterMode::Trilinear;
            material->set_texture(clip_texture_name(c), std::move(texture));
        }
    }
    show_sphere();
}

void ZarnMeshSplitter::Load_Lobby_Sphere_Images() { tile_from_builtin(true); }

void ZarnMeshSplitter::ApplyMaterials() { tile_from_builtin(false); }

// Unlike Load_Images, a missing tile leaves only its own position empty, raises no pop-up, and the
// sphere's visibility is not touched.
void ZarnMeshSplitter::tile_from_builtin(bool log_missing) {
    for (int b = 0; b < player::kBands; ++b) {
        engine::MaterialHandle material = new_band_material(b);
        for (int c = 0; c < player::kTilesPerBand; ++c) {
            std::string name = "MainMenuBG/high_" + base::format_int(player::tile_number(b, c));
            engine::TextureHandle texture = builtin_images_.load(name);
            if (!texture) {
                if (log_missing) base::log_error("Could not load " + name);
                continue;
            }
            texture->filter = engine::FilterMode::Trilinear;
            material->set_texture(clip_texture_name(c), std::move(texture));
        }
    }
}

// Fresh materials carry no tiles; the replaced ones free their textures once nothing else holds
// them.
void ZarnMeshSplitter::Clear_Materials() {
    for (int b = 0; b < player::kBands; ++b) new_band_material(b);
}

// Activates the player's sphere object but leaves the hotspot container alone, the reverse of
// show_sphere.
void ZarnMeshSplitter::Enable_MeshRenderer() {
    if (engine::MeshRenderer* renderer = _meshRenderer.get()) renderer->set_enabled(true);
    if (engine::Object* sphere = player_sphere.get()) sphere->set_active(true);
}

// The slot and the caller share one material, so tiles set on the returned handle reach the
// renderer without another assignment.
engine::MaterialHandle ZarnMeshSplitter::new_band_material(int band) {
    auto material = std::make_shared<engine::Material>(player::kZarnShader);
    material->set_int("_step", band);
    if (engine::MeshRenderer* renderer = _meshRenderer.get()) {
        // The mesh may not have been cut yet, so the slots are not guaranteed to exist.
        if (renderer->materials.size() < static_cast<std::size_t>(player::kBands))
            renderer->materials.resize(player::kBands);
        renderer->materials[static_cast<std::size_t>(band)] = material;
    }
    return material;
}

void ZarnMeshSplitter::show_sphere() {
    if (engine::MeshRenderer* renderer = _meshRenderer.get()) renderer->set_enabled(true);
    if (engine::Object* container = hotspot_container.get()) container->set_active(true);
}
