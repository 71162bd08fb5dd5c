// Fill shapes (which parts of the rect each method covers at an amount) and
// mask clipping with texture coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/ui/ui_geometry.h"

namespace render_test {
namespace {

using engine::FillMethod;
using engine::Vec2;

bool inside(const render::ConvexPolygon& polygon, Vec2 p) {
    // Counter-clockwise pieces: inside is left of every edge.
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0.0f) return false;
    }
    return true;
}

bool covered(const std::vector<render::ConvexPolygon>& pieces, Vec2 p) {
    for (const auto& piece : pieces)
        if (inside(piece, p)) return true;
    return false;
}

float area(const std::vector<render::ConvexPolygon>& pieces) {
    float sum = 0.0f;
    for (const auto& piece : pieces)
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const Vec2 a = piece[i], b = piece[(i + 1) % piece.size()];
            sum += (a.x * b.y - b.x * a.y) / 2.0f;
        }
    return sum;
}

// Quadrant probes of a 100 x 100 rect at the origin, as "TL TR BL BR" flags.
std::string quadrants(const std::vector<render::ConvexPolygon>& pieces) {
    std::string out;
    out += covered(pieces, {25, 75}) ? "TL " : "-- ";
    out += covered(pieces, {75, 75}) ? "TR " : "-- ";
    out += covered(pieces, {25, 25}) ? "BL " : "-- ";
    out += covered(pieces, {75, 25}) ? "BR" : "--";
    return out;
}

TEST(FillShape, CoversTheQuadrantsOfEachMethodAndAmount) {
    struct Case {
        FillMethod method;
        bool clockwise;
        float amount;
        const char* quadrants;
    };
    const Case cases[] = {
        {FillMethod::Radial360, true, 0.0f, "-- -- -- --"},
        {FillMethod::Radial360, true, 0.5f, "-- TR -- BR"},   // from the top, clockwise: the right half
        {FillMethod::Radial360, false, 0.5f, "TL -- BL --"},  // counter-clockwise: the left half
        {FillMethod::Radial360, true, 0.25f, "-- TR -- --"},
        {FillMethod::Radial360, true, 0.75f, "-- TR BL BR"},
        {FillMethod::Radial360, true, 1.0f, "TL TR BL BR"},
        {FillMethod::Radial180, true, 0.5f, "TL -- BL --"},   // about the bottom centre, from the left
        {FillMethod::Radial180, false, 0.5f, "-- TR -- BR"},
        // About the lower-left corner (probes off the diagonal, which is the 50 % edge).
        {FillMethod::Radial90, true, 0.4f, "TL -- -- --"},  // from the left edge's top end
        {FillMethod::Radial90, false, 0.4f, "-- -- -- BR"},  // from the bottom edge's right end
        {FillMethod::Radial90, true, 0.6f, "TL TR BL --"},
        {FillMethod::Horizontal, true, 0.5f, "TL -- BL --"},
        {FillMethod::Vertical, true, 0.5f, "-- -- BL BR"},
        {FillMethod::Horizontal, true, 0.0f, "-- -- -- --"},
        {FillMethod::Vertical, true, 1.0f, "TL TR BL BR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.method)) + (c.clockwise ? " cw " : " ccw ") +
                     std::to_string(c.amount));
        EXPECT_EQ(quadrants(render::fill_shape(c.method, c.clockwise, c.amount, {0, 0, 100, 100})), c.quadrants);
    }
}

TEST(FillShape, RadialAreaFollowsTheAmountAtEighthTurnsAndPiecesWindCounterClockwise) {
    // On a square, each eighth of a turn about the centre covers an eighth of it.
    for (float amount : {0.125f, 0.25f, 0.5f, 0.625f, 0.875f}) {
        for (bool clockwise : {true, false}) {
            SCOPED_TRACE(amount);
            const auto pieces = render::fill_shape(FillMethod::Radial360, clockwise, amount, {-50, -50, 100, 100});
            EXPECT_NEAR(area(pieces), amount * 10000.0f, 1.0f);
            for (const auto& piece : pieces) EXPECT_GE(area({piece}), 0.0f);
        }
    }
    EXPECT_NEAR(area(render::fill_shape(FillMethod::Radial90, true, 0.5f, {0, 0, 100, 100})), 5000.0f, 1.0f);
    EXPECT_NEAR(area(render::fill_shape(FillMethod::Radial180, true, 0.25f, {0, 0, 200, 100})), 5000.0f, 1.0f);
    // A degenerate rect or an amount that is not a number draws nothing.
    EXPECT_TRUE(render::fill_shape(FillMethod::Radial360, true, 0.5f, {0, 0, 0, 100}).empty());
    EXPECT_TRUE(render::fill_shape(FillMethod::Radial360, true, std::nanf(""), {0, 0, 100, 100}).empty());
}

TEST(ClipPolygon, CutsToTheMaskAndCarriesTextureCoordinates) {
    // A 100 x 100 quad with uv 0..1 cut to its middle 50 x 50.
    std::vector<render::ClipPoint> quad = {
        {{0, 0, 1}, {0, 0}}, {{100, 0, 1}, {1, 0}}, {{100, 100, 1}, {1, 1}}, {{0, 100, 1}, {0, 1}}};
    render::clip_polygon(quad, {25, 25, 50, 50});
    ASSERT_EQ(quad.size(), 4u);
    for (const auto& p : quad) {
        EXPECT_GE(p.position.x, 25.0f - 1e-3f);
        EXPECT_LE(p.position.x, 75.0f + 1e-3f);
        EXPECT_GE(p.position.y, 25.0f - 1e-3f);
        EXPECT_LE(p.position.y, 75.0f + 1e-3f);
        EXPECT_NEAR(p.uv.x, p.position.x / 100.0f, 1e-4f);
        EXPECT_NEAR(p.uv.y, p.position.y / 100.0f, 1e-4f);
        EXPECT_FLOAT_EQ(p.position.z, 1.0f);
    }
    // A triangle cut by one edge becomes a quad; one outside the mask vanishes.
    std::vector<render::ClipPoint> triangle = {{{0, 0, 0}, {0, 0}}, {{100, 0, 0}, {1, 0}}, {{0, 100, 0}, {0, 1}}};
    render::clip_polygon(triangle, {0, 0, 50, 200});
    EXPECT_EQ(triangle.size(), 4u);
    std::vector<render::ClipPoint> outside = {{{200, 0, 0}, {0, 0}}, {{300, 0, 0}, {1, 0}}, {{200, 100, 0}, {0, 1}}};
    render::clip_polygon(outside, {0, 0, 100, 100});
    EXPECT_TRUE(outside.empty());
    const engine::Rect overlap = render::intersect({0, 0, 100, 100}, {50, 80, 100, 100});
    EXPECT_FLOAT_EQ(overlap.x, 50.0f);
    EXPECT_FLOAT_EQ(overlap.height, 20.0f);
    EXPECT_FLOAT_EQ(render::intersect({0, 0, 10, 10}, {20, 20, 5, 5}).width, 0.0f);
}

}  // namespace
}  // namespace render_test
