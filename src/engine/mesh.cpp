/*
 * Replaces mesh data whole and raises the revision with each accepted change. Vertices must be set
 * before the triangles that use them, because indices are checked against the current vertex
 * count.
 */
#include "engine/mesh.h"

#include <utility>

namespace engine {

namespace {
// Returned by reference for an out-of-range sub-mesh, so it must outlive the call.
const std::vector<std::uint32_t> kNoTriangles;
}

void Mesh::set_vertices(std::vector<Vec3> vertices) {
    vertices_ = std::move(vertices);
    ++revision_;
}

void Mesh::set_uv(std::vector<Vec2> uv) {
    uv_ = std::move(uv);
    ++revision_;
}

void Mesh::set_normals(std::vector<Vec3> normals) {
    normals_ = std::move(normals);
    ++revision_;
}

void Mesh::set_sub_mesh_count(int count) {
    sub_meshes_.resize(static_cast<std::size_t>(count < 1 ? 1 : count));
    ++revision_;
}

const std::vector<std::uint32_t>& Mesh::triangles(int sub_mesh) const {
    if (sub_mesh < 0 || sub_mesh >= sub_mesh_count()) return kNoTriangles;
    return sub_meshes_[static_cast<std::size_t>(sub_mesh)];
}

bool Mesh::set_triangles(int sub_mesh, std::vector<std::uint32_t> indices) {
    if (sub_mesh < 0 || sub_mesh >= sub_mesh_count() || indices.size() % 3 != 0) return false;
    // The whole list is checked before it is stored: with 4 vertices, index 3 passes and 4 is
    // refused.
    for (std::uint32_t index : indices)
        if (index >= vertices_.size()) return false;
    sub_meshes_[static_cast<std::size_t>(sub_mesh)] = std::move(indices);
    ++revision_;
    return true;
}

void Mesh::clear() {
    vertices_.clear();
    uv_.clear();
    normals_.clear();
    sub_meshes_.assign(1, {});
    ++revision_;
}

bool Mesh::has_triangles() const {
    for (const auto& sub : sub_meshes_)
        if (!sub.empty()) return true;
    return false;
}

}  // namespace engine
