/*
 * Builds a sphere as a grid of (rings + 1) by (segments + 1) vertices, row by row from the bottom
 * pole, then joins neighbouring vertices into two triangles per cell. The finished arrays move
 * into a new mesh.
 */
#include "engine/mesh_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace engine {

MeshHandle make_uv_sphere(int segments, int rings, float radius) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    const float pi = std::numbers::pi_v<float>;
    std::vector<Vec3> vertices;
    std::vector<Vec2> uv;
    std::vector<Vec3> normals;
    for (int i = 0; i <= rings; ++i) {
        float v = static_cast<float>(i) / static_cast<float>(rings);
        float latitude = (v - 0.5f) * pi;
        for (int j = 0; j <= segments; ++j) {
            float u = static_cast<float>(j) / static_cast<float>(segments);
            float longitude = (u - 0.5f) * 2.0f * pi;
            Vec3 n{std::sin(longitude) * std::cos(latitude), std::sin(latitude), std::cos(longitude) * std::cos(latitude)};
            vertices.push_back(n * radius);
            normals.push_back(-n);  // the sphere is seen from inside
            uv.push_back({u, v});
        }
    }
    std::vector<std::uint32_t> indices;
    // A row holds segments + 1 vertices: with 4 segments, at(1, 2) is 1 * 5 + 2 = 7.
    const auto at = [segments](int i, int j) { return static_cast<std::uint32_t>(i * (segments + 1) + j); };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            // Both triangles run clockwise as seen from inside, matching the inward normals.
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
            indices.insert(indices.end(), {at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)});
        }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Sphere";
    // Vertices go in first because set_triangles refuses indices past the current vertex count.
    mesh->set_vertices(std::move(vertices));
    mesh->set_uv(std::move(uv));
    mesh->set_normals(std::move(normals));
    mesh->set_triangles(0, std::move(indices));
    return mesh;
}

}  // namespace engine
