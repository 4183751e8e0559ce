/*
 * Covers what happens before anything reaches the graphics device: rounding colours to bytes,
 * gathering triangles in a DrawList, and registering the sources a world draws from. A DrawList
 * appends geometry to shared vertex and index arrays, and its items record their ranges until
 * reset() empties it.
 */
#include "engine/render/draw.h"

#include <gtest/gtest.h>

#include "engine/render/internal/draw_sources.h"
#include "engine/render/render.h"
#include "engine/testing/harness.h"

namespace tavrin {
namespace {

TEST(Color32, RoundsAndClampsEachChannel) {
    // 0.5 * 255 is 127.5 and rounds up to 128, 0.2 * 255 is 51, and values outside 0 to 1 are
    // clamped first.
    EXPECT_EQ(Color32::from({0, 0.5f, 1, 1}), (Color32{0, 128, 255, 255}));
    EXPECT_EQ(Color32::from({-1, 2, 0.2f, 0.0f}), (Color32{0, 255, 51, 0}));
}

TEST(DrawList, KeepsItemsInOrderWithTheirOwnRanges) {
    DrawList list;
    list.reset(nullptr);
    const Vertex tri[3] = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    const std::uint16_t triIndices[3] = {0, 1, 2};
    DrawState front;
    front.sortingOrder = 3;
    list.add(front, tri, triIndices);
    const Vertex quad[4] = {{{0, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}, {{1, 0, 0}}};
    list.addQuad({}, quad);

    ASSERT_EQ(list.items().size(), 2u);
    // The triangle took three vertices and three indices, so the quad's ranges both start at 3.
    const auto& second = list.items()[1];
    EXPECT_EQ(second.firstVertex, 3u);
    EXPECT_EQ(second.vertexCount, 4u);
    EXPECT_EQ(second.firstIndex, 3u);
    EXPECT_EQ(second.indexCount, 6u);
    EXPECT_EQ(second.sequence, 1u);
    EXPECT_EQ(list.items()[0].state.sortingOrder, 3);
    // Quad indices stay relative to the quad's own first vertex.
    EXPECT_EQ(std::vector<std::uint16_t>(list.indices().begin() + 3, list.indices().end()),
              (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}));

    list.reset(nullptr);
    EXPECT_TRUE(list.items().empty());
    EXPECT_TRUE(list.vertices().empty());
}

TEST(DrawList, RejectsBrokenTriangles) {
    DrawList list;
    const Vertex tri[3] = {};
    // Index 3 lies past the three vertices, and the four indices below do not divide into
    // triangles.
    const std::uint16_t pastTheEnd[3] = {0, 1, 3};
    const std::uint16_t notTriangles[4] = {0, 1, 2, 0};
    EXPECT_THROW(list.add({}, tri, pastTheEnd), RenderError);
    EXPECT_THROW(list.add({}, tri, notTriangles), RenderError);
    // The checks come before any copying, so a refused add leaves no stray vertices behind.
    EXPECT_TRUE(list.items().empty());
    EXPECT_TRUE(list.vertices().empty());
}

struct CountingSource : DrawSource {
    void collect(const Camera&, DrawList&) override {}
};

TEST(DrawSources, BelongToTheirWorldUntilRemoved) {
    test::Harness a;
    test::Harness b;
    CountingSource first, second;
    addDrawSource(a.world(), first);
    // Adding the same source twice keeps one entry.
    addDrawSource(a.world(), first);
    addDrawSource(b.world(), second);
    EXPECT_EQ(internal::drawSourcesOf(a.world()), std::vector<DrawSource*>{&first});
    EXPECT_EQ(internal::drawSourcesOf(b.world()), std::vector<DrawSource*>{&second});
    // Removal needs no world. It must happen before a source goes out of scope, because the
    // world's list holds its address.
    removeDrawSource(first);
    removeDrawSource(second);
    EXPECT_TRUE(internal::drawSourcesOf(a.world()).empty());
    EXPECT_TRUE(internal::drawSourcesOf(b.world()).empty());
}

}  // namespace
}  // namespace tavrin
