/*
 * Cuts a simple outline into triangles by clipping ears. Triangulate lists the corners
 * counter-clockwise, with Area telling which way the points run, then walks round that shrinking
 * list. Snip decides whether a corner can be cut off, and asks InsideTriangle whether another
 * remaining corner is in the way. The points themselves are never changed; only the list of
 * indices shrinks.
 */
#include "hotspots/devtools/polygon_developer_tests.h"

#include <algorithm>
#include <limits>

// Shoelace sum, with p one corner behind q, so the first step covers the closing edge from last to
// first. The unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and returns 1; reversed, it returns
// -1.
float Triangulator_Kesh::Area() const {
    const int n = static_cast<int>(vertecies.size());
    float sum = 0.0f;
    for (int p = n - 1, q = 0; q < n; p = q++)
        sum += vertecies[static_cast<size_t>(p)].x * vertecies[static_cast<size_t>(q)].y -
               vertecies[static_cast<size_t>(q)].x * vertecies[static_cast<size_t>(p)].y;
    return sum * 0.5f;
}

// P is inside when it lies on the left of, or on, all three edges. This holds only for a
// counter-clockwise A, B, C; a point exactly on an edge counts as inside.
bool Triangulator_Kesh::InsideTriangle(engine::Vec2 A, engine::Vec2 B, engine::Vec2 C, engine::Vec2 P) {
    const float ax = C.x - B.x, ay = C.y - B.y, bx = A.x - C.x, by = A.y - C.y, cx = B.x - A.x, cy = B.y - A.y;
    const float apx = P.x - A.x, apy = P.y - A.y, bpx = P.x - B.x, bpy = P.y - B.y, cpx = P.x - C.x, cpy = P.y - C.y;
    const float a_cross_bp = ax * bpy - ay * bpx;
    const float c_cross_ap = cx * apy - cy * apx;
    const float b_cross_cp = bx * cpy - by * cpx;
    return a_cross_bp >= 0.0f && b_cross_cp >= 0.0f && c_cross_ap >= 0.0f;
}

// u, v and w are positions in V, not vertex indices. The cut is refused for a reflex or nearly
// flat corner.
bool Triangulator_Kesh::Snip(int u, int v, int w, int n, const std::vector<int>& V) const {
    const engine::Vec2 A = vertecies[static_cast<size_t>(V[static_cast<size_t>(u)])];
    const engine::Vec2 B = vertecies[static_cast<size_t>(V[static_cast<size_t>(v)])];
    const engine::Vec2 C = vertecies[static_cast<size_t>(V[static_cast<size_t>(w)])];
    // The corner must turn the outline's way by more than the smallest float.
    if (std::numeric_limits<float>::epsilon() > (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x)) return false;
    for (int p = 0; p < n; ++p) {
        // Skipped by position, since a triangle's own corners would count as inside and block
        // every cut.
        if (p == u || p == v || p == w) continue;
        if (InsideTriangle(A, B, C, vertecies[static_cast<size_t>(V[static_cast<size_t>(p)])])) return false;
    }
    return true;
}

std::vector<int> Triangulator_Kesh::Triangulate() const {
    std::vector<int> indices;
    const int n = static_cast<int>(vertecies.size());
    if (n < 3) return indices;
    // The remaining corners, walked counter-clockwise.
    std::vector<int> V(static_cast<size_t>(n));
    if (Area() > 0.0f)
        for (int v = 0; v < n; ++v) V[static_cast<size_t>(v)] = v;
    else
        for (int v = 0; v < n; ++v) V[static_cast<size_t>(v)] = (n - 1) - v;
    int nv = n;
    int count = 2 * nv;
    // Starting at the last position makes the first try u = nv - 1, v = 0, w = 1. A square in
    // order 0, 1, 2, 3 thus gives 3,0,1 and then 1,2,3.
    for (int v = nv - 1; nv > 2;) {
        if (count-- <= 0) break;  // not a simple outline: keep what was found
        int u = v;
        if (nv <= u) u = 0;
        v = u + 1;
        if (nv <= v) v = 0;
        int w = v + 1;
        if (nv <= w) w = 0;
        if (!Snip(u, v, w, nv, V)) continue;
        indices.push_back(V[static_cast<size_t>(u)]);
        indices.push_back(V[static_cast<size_t>(v)]);
        indices.push_back(V[static_cast<size_t>(w)]);
        // After the erase, v is the position of the following corner, which becomes the next u;
        // the wrap check above covers a removed last corner.
        V.erase(V.begin() + v);
        --nv;
        // Each cut renews the allowance, so only two full rounds without a cut end the loop early.
        count = 2 * nv;
    }
    // Also turns each triangle clockwise: 3,0,1,1,2,3 becomes 3,2,1,1,0,3.
    std::reverse(indices.begin(), indices.end());
    return indices;
}
