// The plain geometry under the UI builder: the filled part of an image's rect
// for each fill method, as convex pieces, and clipping of a convex polygon to
// a mask rect with its texture coordinates. No widgets, no canvases.
#pragma once

#include <vector>

#include "engine/resources.h"
#include "engine/vec.h"
#include "engine/widgets.h"

namespace render {

using ConvexPolygon = std::vector<engine::Vec2>;

// The part of `rect` an image with this fill shows, as convex polygons in
// the rect's own coordinates (see UiBuilder for where each method starts).
// Amount 0 (or a degenerate rect) gives nothing; amount 1 the whole rect as
// one quad, corners counter-clockwise from the lower-left.
std::vector<ConvexPolygon> fill_shape(engine::FillMethod method, bool clockwise, float amount, engine::Rect rect);

struct ClipPoint {
    engine::Vec3 position;  // x, y are clipped; z follows along
    engine::Vec2 uv;
};

// Cuts a convex polygon to the axis-aligned rect (x, y), interpolating z and
// uv on the cut edges. Nothing left gives an empty polygon.
void clip_polygon(std::vector<ClipPoint>& polygon, engine::Rect clip);

// The overlap of two rects (width or height 0 when they do not overlap).
engine::Rect intersect(engine::Rect a, engine::Rect b);

}  // namespace render
