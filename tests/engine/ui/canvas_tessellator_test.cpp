/*
 * Checks the geometry the tessellator produces by measuring it instead of drawing it. Shapes are
 * recorded in a CanvasCommandList and handed command by command to add(), which appends batches of
 * vertices and indices to the caller's vector. The tests then look at the summed triangle area,
 * the positions, the colours and the texture coordinates of those batches. Polygon triangulation
 * is also called directly, on plain point lists.
 */
#include "engine/render/canvas_tessellator.h"

#include <gtest/gtest.h>

#include "engine/render/canvas_command_list.h"
#include "engine/render/texture.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/system_fonts.h"

using namespace engine;

namespace {

// Adds half the absolute cross product of two edges per triangle, so winding does not matter:
// (0,0), (10,0), (10,10) gives 100 / 2 = 50. Overlapping triangles count twice and gaps are
// missing from the sum, so a wrong split tends to show as a wrong area. An empty index list gives
// 0.
float triangle_area(const std::vector<Vector2> &p, const std::vector<uint32_t> &idx) {
    float area = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        area += std::fabs((p[idx[i + 1]] - p[idx[i]]).cross(p[idx[i + 2]] - p[idx[i]])) * 0.5f;
    return area;
}

float batch_area(const CanvasBatch &b) {
    std::vector<Vector2> p;
    for (const auto &v : b.vertices) p.push_back(v.position);
    return triangle_area(p, b.indices);
}

}  // namespace

TEST(CanvasTessellator, ConcavePolygonsTriangulateToTheirArea) {
    struct Case {
        const char *name;
        std::vector<Vector2> points;
        float area;
    };
    // The two L shapes list the same outline in opposite directions, so both windings are covered;
    // their area is 10 * 4 + 4 * 6 = 64. The arrow has a notch: 50 for the outer triangle less 15
    // gives 35.
    for (const auto &c : std::vector<Case>{
             {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
             {"L shape", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 64},
             {"L reversed", {{0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}, {0, 0}}, 64},
             {"arrow", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, 35},
         }) {
        auto idx = CanvasTessellator::triangulate(c.points);
        // A simple polygon of n points splits into n - 2 triangles, so the six points of an L need
        // 4 triangles, or 12 indices.
        EXPECT_EQ(idx.size(), (c.points.size() - 2) * 3) << c.name;
        EXPECT_NEAR(triangle_area(c.points, idx), c.area, 0.01) << c.name;
    }
}

TEST(CanvasTessellator, ShapesCoverTheirAreaAndTakeTheItemTransform) {
    CanvasTessellator tessellator;
    struct Case {
        const char *name;
        CanvasCommandList list;
        float area;
        float tolerance;
    };
    std::vector<Case> cases(4);
    cases[0] = {"rect", {}, 200, 0.01f};
    cases[0].list.draw_rect(Rect2(0, 0, 20, 10), Color(1, 0, 0));
    // This equals the outer rectangle less the inner one, 22 * 12 - 18 * 8 = 120, so the corners
    // must be filled and counted once.
    cases[1] = {"outline", {}, 2 * 20 * 2 + 2 * 10 * 2, 0.01f};  // 2 wide, centred on the edges
    cases[1].list.draw_rect(Rect2(0, 0, 20, 10), Color(1, 0, 0), false, 2);
    cases[2] = {"circle", {}, 3.14159f * 100, 8.0f};  // a polygon of a few dozen sides
    cases[2].list.draw_circle(Vector2(0, 0), 10, Color(1, 1, 1));
    cases[3] = {"line", {}, 30 * 4, 0.01f};
    cases[3].list.draw_line(Vector2(0, 0), Vector2(30, 0), Color(1, 1, 1), 4);
    for (auto &c : cases) {
        std::vector<CanvasBatch> batches;
        tessellator.add(c.list.commands()[0], Transform2D(), Color(1, 1, 1, 1), batches);
        ASSERT_EQ(batches.size(), 1u) << c.name;
        EXPECT_NEAR(batch_area(batches[0]), c.area, c.tolerance) << c.name;
    }
    // The item transform moves and scales; modulate multiplies the colours.
    std::vector<CanvasBatch> batches;
    // Scaling by 2 on both axes multiplies the area by 4, from 200 to 800, and the corner at (0,
    // 0) lands on the offset (100, 50).
    tessellator.add(cases[0].list.commands()[0],
                    Transform2D::from(0, Vector2(2, 2), Vector2(100, 50)), Color(1, 1, 1, 0.5f),
                    batches);
    EXPECT_NEAR(batch_area(batches[0]), 800, 0.01);
    EXPECT_EQ(batches[0].vertices[0].position, Vector2(100, 50));
    EXPECT_FLOAT_EQ(batches[0].vertices[0].color.a, 0.5f);
}

TEST(CanvasTessellator, AntialiasedEdgesFadeToTransparent) {
    CanvasCommandList list;
    list.draw_circle(Vector2(0, 0), 10, Color(1, 1, 1), true, -1, true);
    std::vector<CanvasBatch> batches;
    CanvasTessellator().add(list.commands()[0], Transform2D(), Color(1, 1, 1, 1), batches);
    float max_radius_clear = 0, max_radius_solid = 0;
    for (const auto &v : batches[0].vertices) {
        float r = v.position.length();
        (v.color.a == 0 ? max_radius_clear : max_radius_solid) =
            std::max(v.color.a == 0 ? max_radius_clear : max_radius_solid, r);
    }
    // Vertices are sorted by whether their alpha is 0. The solid ones reach the full radius of 10
    // and the transparent ones lie 1 unit further out, so the fade is added outside the shape and
    // does not eat into it.
    EXPECT_NEAR(max_radius_solid, 10, 0.01);
    EXPECT_NEAR(max_radius_clear, 11, 0.05);
}

TEST(CanvasTessellator, TexturesMapTheSourceRegionAndTextUsesAtlasPages) {
    auto texture = Texture::from_rgba(4, 2, std::vector<uint8_t>(4 * 2 * 4, 255));
    ASSERT_TRUE(texture);
    CanvasCommandList list;
    // The source region starts at x = 2 in a texture 4 wide and 2 high. That gives u from 2 / 4 =
    // 0.5 to 1 and v from 0 to 1 / 2 = 0.5, read below from two opposite corners of the quad.
    list.draw_texture_rect(texture, Rect2(0, 0, 8, 8), Color(1, 1, 1), Rect2(2, 0, 2, 1));
    list.draw_string(SystemFonts::default_font(), Vector2(0, 20), "Hi", 16, Color(1, 1, 1));
    GlyphAtlas atlas;
    CanvasTessellator tessellator(&atlas);
    std::vector<CanvasBatch> batches;
    for (const auto &c : list.commands())
        tessellator.add(c, Transform2D(), Color(1, 1, 1), batches);
    // The image and the glyphs come from different textures, so the two commands cannot share a
    // batch.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].texture, texture);
    EXPECT_EQ(batches[0].vertices[0].uv, Vector2(0.5f, 0));
    EXPECT_EQ(batches[0].vertices[2].uv, Vector2(1, 0.5f));
    EXPECT_EQ(batches[1].atlas_page, 0);
    EXPECT_EQ(batches[1].vertices.size(), 8u);  // two glyph quads
    // Glyphs stand on the baseline: their tops are above y = 20, the H's bottom on it.
    EXPECT_LT(batches[1].vertices[0].position.y, 20);
    // Vertex 2 is the corner opposite vertex 0, here on the bottom edge of the H. One pixel of
    // slack covers the rounding of glyph boxes.
    EXPECT_NEAR(batches[1].vertices[2].position.y, 20, 1.0);
}
