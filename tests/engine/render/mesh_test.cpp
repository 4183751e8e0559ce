/*
 * Checks the quad builders by the geometry they append and, on a graphics device, by the pixels
 * they give. The geometric tests build meshes on the CPU and read back areas, centroids, edges and
 * texture coordinates. The drawn tests go through the fixture's world and renderer to a golden
 * image comparison: sliced images enter as mesh components, filled ones through an overlay draw
 * source.
 */
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/render.h"
#include "tests/engine/render/render_fixture.h"

namespace tavrin {
namespace {

struct Shape {
    float area = 0;
    Vector2 centroid;
};

// Takes every three indices as a triangle, adds up the areas and averages the triangle centres
// weighted by area. Absolute areas make winding irrelevant, but overlapping triangles count twice,
// so a fill that covers a spot twice shows up as too much area.
Shape shapeOf(const Mesh& mesh) {
    Shape s;
    Vector2 weighted;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vector3 a = mesh.vertices[mesh.indices[i]].position;
        const Vector3 b = mesh.vertices[mesh.indices[i + 1]].position;
        const Vector3 c = mesh.vertices[mesh.indices[i + 2]].position;
        // Half the cross product of two edges: corners (0, 0), (4, 0), (4, 2) give |4 * 2 - 4 * 0|
        // / 2 = 4.
        const float area = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        s.area += area;
        weighted = weighted + Vector2{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3} * area;
    }
    if (s.area > 0) s.centroid = weighted / s.area;
    return s;
}

TEST(FilledQuad, RevealsItsAmountFromItsOriginInItsDirection) {
    using M = Fill::Method;
    struct Case {
        const char* name;
        Fill fill;
        float area;       // of the unit square
        Vector2 towards;  // sign of the centroid's offset from the middle
    };
    // The origin number depends on the method: 0 is the left for horizontal, the bottom for
    // vertical, radial 180 and radial 360, and the bottom-left corner for radial 90. Centroid
    // signs tell directions apart where areas agree, as with the two quarters from the bottom.
    const Case cases[] = {
        {"horizontal from the left", {M::Horizontal, 0, 0.3f}, 0.3f, {-1, 0}},
        {"horizontal from the right", {M::Horizontal, 1, 0.3f}, 0.3f, {1, 0}},
        {"vertical from the bottom", {M::Vertical, 0, 0.3f}, 0.3f, {0, -1}},
        {"vertical from the top", {M::Vertical, 1, 0.3f}, 0.3f, {0, 1}},
        {"radial 360 from the bottom, clockwise", {M::Radial360, 0, 0.25f, true}, 0.25f, {-1, -1}},
        {"radial 360 from the bottom, anticlockwise",
         {M::Radial360, 0, 0.25f, false},
         0.25f,
         {1, -1}},
        {"radial 360 from the top, clockwise", {M::Radial360, 2, 0.25f, true}, 0.25f, {1, 1}},
        {"radial 360 from the right, half", {M::Radial360, 1, 0.5f, true}, 0.5f, {0, -1}},
        {"radial 360, three quarters", {M::Radial360, 0, 0.75f, true}, 0.75f, {-1, 1}},
        {"radial 90 about the bottom-left, clockwise", {M::Radial90, 0, 0.5f, true}, 0.5f, {-1, 1}},
        {"radial 90 about the bottom-left, anticlockwise",
         {M::Radial90, 0, 0.5f, false},
         0.5f,
         {1, -1}},
        {"radial 90 about the top-right", {M::Radial90, 2, 0.5f, true}, 0.5f, {1, -1}},
        {"radial 180 about the bottom, clockwise", {M::Radial180, 0, 0.5f, true}, 0.5f, {-1, 0}},
        {"radial 180 about the left, anticlockwise", {M::Radial180, 1, 0.5f, false}, 0.5f, {0, -1}},
        {"nothing", {M::Radial360, 0, 0}, 0, {0, 0}},
        {"more than all", {M::Radial180, 3, 1.5f}, 1, {0, 0}},
    };
    // A 4 x 2 rectangle at (1, 1): radial fills turn in its own proportions.
    const Rect rect{1, 1, 4, 2};
    const Rect uv{0.5f, 0, 0.25f, 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        addFilledQuad(mesh, rect, uv, {}, c.fill);
        const Shape shape = shapeOf(mesh);
        // The rectangle covers 8 square units. A horizontal 0.3 from the left spans x 1 to 2.2:
        // area 2.4, centroid x 1.6, so 1.4 left of the middle at (3, 2). An amount of 1.5 must
        // still give 8.
        EXPECT_NEAR(shape.area, c.area * 8, 1e-3f);
        // An empty fill has no centroid, so only its area is checked.
        if (shape.area == 0) continue;
        const Vector2 offset = shape.centroid - Vector2{3, 2};
        // Offsets within a thousandth count as zero, so rounding cannot give a centred shape a
        // direction.
        EXPECT_EQ(std::abs(offset.x) < 1e-3f ? 0.0f : std::copysign(1.0f, offset.x), c.towards.x);
        EXPECT_EQ(std::abs(offset.y) < 1e-3f ? 0.0f : std::copysign(1.0f, offset.y), c.towards.y);
        for (const Vertex& v : mesh.vertices) {
            // Inside the rectangle, and showing the matching part of the uv rectangle.
            EXPECT_GE(v.position.x, 1 - 1e-4f);
            EXPECT_LE(v.position.x, 5 + 1e-4f);
            // Position maps linearly onto the uv rectangle: x = 1 gives 0.5 and x = 5 gives 0.75.
            // Otherwise the whole picture could be squeezed into the filled part.
            EXPECT_NEAR(v.uv.x, 0.5f + (v.position.x - 1) / 4 * 0.25f, 1e-5f);
            EXPECT_NEAR(v.uv.y, (v.position.y - 1) / 2 * 0.5f, 1e-5f);
        }
    }
}

TEST(SlicedQuad, KeepsCornersAndStretchesTheRest) {
    auto sprite = test::spriteOf(test::solidTexture(64, 64, {}), 100, {16, 0, 32, 32});
    sprite->border = {8, 4, 8, 12};  // left, bottom, right, top, in pixels
    struct Case {
        const char* name;
        Rect rect;
        float unitsPerPixel;
        bool fillCenter;
        std::size_t quads;
        std::vector<float> xs, ys;  // the distinct column and row edges
    };
    // Borders are multiplied by unitsPerPixel and measured inward: the top border of 12 puts a row
    // edge at 50 - 12 = 38, or at 50 - 6 = 44 at half scale. At width 8 the side borders want 16,
    // so each halves to 4, while the rows keep theirs; two columns by three rows make 6 quads.
    const Case cases[] = {
        {"roomy", {0, 0, 100, 50}, 1, true, 9, {0, 8, 92, 100}, {0, 4, 38, 50}},
        {"scaled borders", {0, 0, 100, 50}, 0.5f, true, 9, {0, 4, 96, 100}, {0, 2, 44, 50}},
        {"without its centre", {0, 0, 100, 50}, 1, false, 8, {0, 8, 92, 100}, {0, 4, 38, 50}},
        // Narrower than its borders: they shrink in proportion and the middle column goes.
        {"too narrow", {0, 0, 8, 50}, 1, true, 6, {0, 4, 8}, {0, 4, 38, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        addSlicedQuad(mesh, *sprite, c.rect, {}, c.unitsPerPixel, c.fillCenter);
        EXPECT_EQ(mesh.indices.size(), c.quads * 6);
        std::vector<float> xs, ys;
        for (const Vertex& v : mesh.vertices) {
            // Compares floats exactly: neighbouring quads must share the very same edge value, or
            // a near duplicate would lengthen the list.
            if (std::find(xs.begin(), xs.end(), v.position.x) == xs.end())
                xs.push_back(v.position.x);
            if (std::find(ys.begin(), ys.end(), v.position.y) == ys.end())
                ys.push_back(v.position.y);
        }
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(ys, c.ys);
    }
    // The corners show the sprite's own corner pixels: the bottom-left one ends 8 pixels in.
    Mesh mesh;
    addSlicedQuad(mesh, *sprite, {0, 0, 100, 50}, {}, 1);
    // The sprite begins 16 pixels into its texture, so its left edge is not at uv 0; the left
    // border of 8 then ends at 24.
    EXPECT_FLOAT_EQ(mesh.vertices[0].uv.x, 16.0f / 64);
    EXPECT_FLOAT_EQ(mesh.vertices[2].uv.x, 24.0f / 64);
    EXPECT_FLOAT_EQ(mesh.vertices[2].uv.y, 4.0f / 64);
}

TEST(Mesh, RefusesMoreVerticesThanItsIndicesReach) {
    Mesh mesh;
    // 16384 quads of 4 vertices use up indices 0 to 65535. One more must throw before it adds
    // vertices, so the count below stays at 65536.
    for (int i = 0; i < 16384; ++i) mesh.addQuad({0, 0, 1, 1}, {0, 0, 1, 1}, {});
    EXPECT_THROW(mesh.addQuad({0, 0, 1, 1}, {0, 0, 1, 1}, {}), RenderError);
    EXPECT_EQ(mesh.vertices.size(), 65536u);
    EXPECT_EQ(*std::max_element(mesh.indices.begin(), mesh.indices.end()), 65535u);
}

// ---- drawn ----

using MeshDrawingTest = test::DrawingTest;

TEST_F(MeshDrawingTest, SlicedImages) {
    makeCamera();
    auto frame = test::spriteOf(test::textures::frame(), 16);
    frame->border = {8, 8, 8, 8};
    // Hides the fixture's draw(), hence this->draw() below. At 1/16 unit per pixel a border of 8
    // pixels covers 0.5 units, which is 8 pixels on screen.
    auto draw = [&](Rect rect) {
        auto mesh = std::make_shared<Mesh>();
        addSlicedQuad(*mesh, *frame, rect, {255, 255, 255, 255}, 1.0f / 16);
        auto& renderer = harness_.world().createObject("Sliced").addComponent<MeshRenderer>();
        renderer.mesh = mesh;
        renderer.texture = frame->texture;
    };
    draw({-2.5f, 0, 5, 2});        // wide: corners stay 8 pixels
    draw({-2.5f, -2.5f, 2, 2});    // its own size
    draw({0.5f, -2.5f, 0.5f, 2});  // narrower than its borders
    test::expectMatchesGolden(*this->draw(), "sliced_image");
}

TEST_F(MeshDrawingTest, FilledImagesAtThreeTenths) {
    // Drawn as a screen overlay, in pixels.
    struct Filled : DrawSource {
        std::shared_ptr<Texture> texture = test::textures::frame();
        void collect(const Camera&, DrawList&) override {}
        void collectOverlay(DrawList& list) override {
            const Fill fills[] = {{Fill::Method::Radial360, 2, 0.3f, true},
                                  {Fill::Method::Horizontal, 0, 0.3f},
                                  {Fill::Method::Vertical, 0, 0.3f},
                                  {Fill::Method::Radial90, 0, 0.3f, false}};
            for (int i = 0; i < 4; ++i) {
                Mesh mesh;
                // A two by two grid: the second column starts at 8 + 44 = 52 and ends at 88,
                // leaving the same margin of 8 on the 96-pixel screen.
                const Rect rect{static_cast<float>(8 + (i % 2) * 44),
                                static_cast<float>(8 + (i / 2) * 44), 36, 36};
                addFilledQuad(mesh, rect, {0, 0, 1, 1}, {255, 255, 255, 255}, fills[i]);
                DrawState state;
                state.texture = texture.get();
                list.add(state, mesh, Matrix4x4{});
            }
        }
    } filled;
    makeCamera();
    addDrawSource(harness_.world(), filled);
    auto image = draw();
    // The source is a local, while the world belongs to the fixture and outlives it, so it is
    // taken out before the test returns.
    removeDrawSource(filled);
    EXPECT_EQ(renderer_.stats().drawCalls, 1);  // four images of one texture
    test::expectMatchesGolden(*image, "filled_image");
}

}  // namespace
}  // namespace tavrin
