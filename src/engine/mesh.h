// Mesh: plain vertex data - positions, one texture-coordinate set, normals -
// and triangle lists per sub-mesh, each sub-mesh drawn with the material in
// the same slot of a MeshRenderer. No GPU state here: the renderer uploads a
// mesh again whenever `revision()` changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/vec.h"

namespace engine {

class Mesh {
public:
    std::string name;

    const std::vector<Vec3>& vertices() const { return vertices_; }
    void set_vertices(std::vector<Vec3> vertices);
    // Texture coordinate set 0, one per vertex; (0, 0) the lower-left of the texture.
    const std::vector<Vec2>& uv() const { return uv_; }
    void set_uv(std::vector<Vec2> uv);
    const std::vector<Vec3>& normals() const { return normals_; }
    void set_normals(std::vector<Vec3> normals);

    // Sub-meshes: 1 (empty) for a new or cleared mesh. Raising the count adds
    // empty sub-meshes; lowering it drops the last ones. Below 1 reads as 1.
    int sub_mesh_count() const { return static_cast<int>(sub_meshes_.size()); }
    void set_sub_mesh_count(int count);
    // Three indices a triangle; empty for a sub-mesh out of range.
    const std::vector<std::uint32_t>& triangles(int sub_mesh) const;
    // Refused (false, nothing changes) for a sub-mesh out of range, a count
    // that is not a multiple of 3 or an index past the vertices.
    bool set_triangles(int sub_mesh, std::vector<std::uint32_t> indices);

    // Empties the vertex data and leaves one empty sub-mesh.
    void clear();
    bool has_vertices() const { return !vertices_.empty(); }
    bool has_triangles() const;  // any sub-mesh holds a triangle

    // Raised by every change.
    std::uint64_t revision() const { return revision_; }

private:
    std::vector<Vec3> vertices_;
    std::vector<Vec2> uv_;
    std::vector<Vec3> normals_;
    std::vector<std::vector<std::uint32_t>> sub_meshes_ = std::vector<std::vector<std::uint32_t>>(1);
    std::uint64_t revision_ = 0;
};
using MeshHandle = std::shared_ptr<Mesh>;

}  // namespace engine
