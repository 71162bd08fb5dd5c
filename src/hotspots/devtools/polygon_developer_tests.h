// A developer aid beside the polygon builder, which does not use it: the
// ear-clipping triangulation of a simple 2D outline, tried by hand on an
// outline before a polygon hotspot is authored with it.
#pragma once

#include <vector>

#include "engine/vec.h"

class Triangulator_Kesh {
public:
    explicit Triangulator_Kesh(std::vector<engine::Vec2> points) : vertecies(std::move(points)) {}

    // Indices into `vertecies`, three per triangle, in reverse order of
    // finding; fewer than three points give none. An outline that is not
    // simple gives the triangles found before the tries ran out.
    std::vector<int> Triangulate() const;

    std::vector<engine::Vec2> vertecies;

private:
    float Area() const;  // signed: above 0 when counter-clockwise
    bool Snip(int u, int v, int w, int n, const std::vector<int>& V) const;
    static bool InsideTriangle(engine::Vec2 A, engine::Vec2 B, engine::Vec2 C, engine::Vec2 P);
};
