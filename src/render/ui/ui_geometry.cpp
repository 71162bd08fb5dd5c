/*
 * Works out the visible part of a filled image and cuts polygons to a mask rect. Straight fills
 * are a single quad, while radial fills are a fan of triangles whose rim runs from the start ray,
 * over the corners swept past, to the end ray. Clipping takes the polygon through one pass per
 * mask edge, each working on the result of the one before.
 */
#include "render/ui/ui_geometry.h"

#include <algorithm>
#include <cmath>

namespace render {
namespace {

constexpr float kPi = 3.14159265358979f;
// Serves as a tolerance for lengths, direction components and angles in degrees alike.
constexpr float kEpsilon = 1e-6f;

float wrap_degrees(float degrees) {
    // fmod keeps the sign of its input, so -90 stays -90 and needs the 360 added to become 270.
    float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0.0f ? wrapped + 360.0f : wrapped;
}

// Where the ray from `centre` (inside or on the rect) at `degrees` leaves it.
engine::Vec2 boundary_point(engine::Rect r, engine::Vec2 centre, float degrees) {
    const float radians = degrees * kPi / 180.0f;
    const engine::Vec2 d{std::cos(radians), std::sin(radians)};
    float t = 1e30f;
    // Keeps the nearest of the sides the ray heads towards. The tolerance matters when the centre
    // lies on a side: the cosine of 90 degrees comes out tiny but not zero, and without it the
    // distance would be 0 and the point would collapse onto the centre.
    if (d.x > kEpsilon) t = std::min(t, (r.x + r.width - centre.x) / d.x);
    if (d.x < -kEpsilon) t = std::min(t, (r.x - centre.x) / d.x);
    if (d.y > kEpsilon) t = std::min(t, (r.y + r.height - centre.y) / d.y);
    if (d.y < -kEpsilon) t = std::min(t, (r.y - centre.y) / d.y);
    return centre + d * std::max(t, 0.0f);
}

// The fan about `centre` sweeping `sweep` degrees from `start`, clockwise
// when `direction` is -1, bounded by the rect.
std::vector<ConvexPolygon> radial(engine::Rect r, engine::Vec2 centre, float start, float sweep, float direction) {
    struct Corner {
        // Degrees from the start ray, measured in the direction of the sweep.
        float offset;
        engine::Vec2 point;
    };
    std::vector<Corner> corners;
    const engine::Vec2 points[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    for (const engine::Vec2& p : points) {
        const engine::Vec2 d = p - centre;
        // A quarter fill has its centre on a corner, which then has no direction of its own.
        if (d.magnitude() < kEpsilon) continue;
        const float angle = std::atan2(d.y, d.x) * 180.0f / kPi;
        // Clockwise from 90, a corner at 45 degrees has offset -1 x (45 - 90) = 45.
        const float offset = wrap_degrees(direction * (angle - start));
        // Corners on the start or end ray are left out, since the rim gets those points anyway and
        // a repeat would add a triangle without area.
        if (offset > kEpsilon && offset < sweep - kEpsilon) corners.push_back({offset, p});
    }
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.offset < b.offset; });
    std::vector<engine::Vec2> rim;
    rim.push_back(boundary_point(r, centre, start));
    for (const Corner& c : corners) rim.push_back(c.point);
    // A clockwise Radial360 at amount 0.25 on a square sweeps 90 degrees from the top: the rim is
    // top middle, upper-right corner, right middle, which makes two triangles.
    rim.push_back(boundary_point(r, centre, start + direction * sweep));
    std::vector<ConvexPolygon> pieces;
    // Separate triangles, because the filled shape as a whole may not be convex, as when a
    // full-circle fill passes the half, and clipping and drawing expect convex pieces.
    for (std::size_t i = 0; i + 1 < rim.size(); ++i) {
        // Counter-clockwise winding for every piece, whichever way the fill runs.
        if (direction < 0.0f)
            pieces.push_back({centre, rim[i + 1], rim[i]});
        else
            pieces.push_back({centre, rim[i], rim[i + 1]});
    }
    return pieces;
}

}  // namespace

std::vector<ConvexPolygon> fill_shape(engine::FillMethod method, bool clockwise, float amount, engine::Rect r) {
    // The negated comparisons also turn NaN away.
    if (!(amount > 0.0f) || !(r.width > 0.0f) || !(r.height > 0.0f)) return {};
    amount = std::min(amount, 1.0f);
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    // Handled before the radial methods, where a full circle's start and end rays would coincide.
    if (amount >= 1.0f) return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    const float direction = clockwise ? -1.0f : 1.0f;
    switch (method) {
        case engine::FillMethod::Horizontal: {
            const float x = x0 + r.width * amount;
            return {{{x0, y0}, {x, y0}, {x, y1}, {x0, y1}}};
        }
        case engine::FillMethod::Vertical: {
            const float y = y0 + r.height * amount;
            return {{{x0, y0}, {x1, y0}, {x1, y}, {x0, y}}};
        }
        case engine::FillMethod::Radial90:
            // The start angle changes with the direction so that both ways sweep the same quarter,
            // the one inside the rect.
            return radial(r, {x0, y0}, clockwise ? 90.0f : 0.0f, 90.0f * amount, direction);
        case engine::FillMethod::Radial180:
            return radial(r, {(x0 + x1) / 2.0f, y0}, clockwise ? 180.0f : 0.0f, 180.0f * amount, direction);
        case engine::FillMethod::Radial360:
            return radial(r, {(x0 + x1) / 2.0f, (y0 + y1) / 2.0f}, 90.0f, 360.0f * amount, direction);
    }
    return {};
}

void clip_polygon(std::vector<ClipPoint>& polygon, engine::Rect clip) {
    // One pass per edge of the clip rect (Sutherland-Hodgman); the inside
    // test is "signed distance >= 0".
    auto pass = [&polygon](auto distance) {
        if (polygon.empty()) return;
        std::vector<ClipPoint> out;
        out.reserve(polygon.size() + 2);
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const ClipPoint& a = polygon[i];
            // The index wraps round, so the closing edge from the last point to the first is cut
            // too.
            const ClipPoint& b = polygon[(i + 1) % polygon.size()];
            const float da = distance(a.position);
            const float db = distance(b.position);
            if (da >= 0.0f) out.push_back(a);
            if ((da >= 0.0f) != (db >= 0.0f)) {
                // The two distances lie on different sides, so their difference is not zero. With
                // da 3 and db -1, the cut is at t = 0.75.
                const float t = da / (da - db);
                out.push_back({a.position + (b.position - a.position) * t, a.uv + (b.uv - a.uv) * t});
            }
        }
        // Fewer than three points enclose nothing; emptying the polygon makes the remaining passes
        // return at once.
        polygon = out.size() >= 3 ? std::move(out) : std::vector<ClipPoint>{};
    };
    pass([&](engine::Vec3 p) { return p.x - clip.x; });
    pass([&](engine::Vec3 p) { return clip.x + clip.width - p.x; });
    pass([&](engine::Vec3 p) { return p.y - clip.y; });
    pass([&](engine::Vec3 p) { return clip.y + clip.height - p.y; });
}

engine::Rect intersect(engine::Rect a, engine::Rect b) {
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width);
    const float y1 = std::min(a.y + a.height, b.y + b.height);
    // Spans 0 to 10 and 20 to 30 give x0 20 and x1 10; the negative width is raised to 0.
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

}  // namespace render
