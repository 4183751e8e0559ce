/*
 * Checks the preview lines a WayEditor component derives from the points under its node. Each test
 * builds a small tree, adds it to a scene through a helper and compares the returned segments,
 * which come as one line per pair of neighbouring points followed by two arrowhead strokes.
 */
#include "house/WayEditor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/house/LayoutFixture.h"

using namespace layouttest;
using nlohmann::json;
using tavrin::Vector3;

namespace {

std::vector<WayEditor::Line> preview(LayoutScene& s, json children) {
    json way = node("Way", std::move(children));
    way["components"] = {{{"type", "WayEditor"}}};
    return s.add(way).getComponent<WayEditor>()->previewLines();
}

void expectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_EQ(a.z, 0);
}

TEST(WayEditor, DrawsEachSegmentWithAnArrowheadAtItsEnd) {
    LayoutScene s;
    // From the door (entry) along the points; depth is dropped.
    json door = point("door", -1, 0);
    door["transform"]["position"][2] = 4;
    const auto lines =
        preview(s, {node("入口", {door}), node("点", {point("a", 1, 0), point("b", 1, 5)})});
    // Three points make two segments of three lines each, so indexes 0 and 3 are the segments and
    // the rest are strokes.
    ASSERT_EQ(lines.size(), 6u);
    expectNear(lines[0].from, {-1, 0});
    expectNear(lines[0].to, {1, 0});
    // A 2-unit segment: strokes of 0.3 (0.2 x 2 = 0.4, within [0.3, 0.6]) turned 30 degrees.
    const float c = std::cos(0.5235988f), sn = std::sin(0.5235988f);
    expectNear(lines[1].from, {1, 0});
    // Pointing right, the strokes run back from (1, 0) to about (0.654, -0.2) and (0.654, 0.2).
    expectNear(lines[1].to, {1 - 0.4f * c, -0.4f * sn});
    expectNear(lines[2].to, {1 - 0.4f * c, 0.4f * sn});
    // A 5-unit segment: the stroke stops at 0.6.
    expectNear(lines[3].from, {1, 0});
    expectNear(lines[3].to, {1, 5});
    // 0.2 x 5 = 1 is capped to 0.6, which puts the ends at about (1.3, 4.48) and (0.7, 4.48).
    expectNear(lines[4].to, {1 + 0.6f * sn, 5 - 0.6f * c});
    expectNear(lines[5].to, {1 - 0.6f * sn, 5 - 0.6f * c});
}

TEST(WayEditor, DrawsNothingForFewerThanTwoPointsAndNoHeadForAPointTwice) {
    LayoutScene s;
    EXPECT_TRUE(preview(s, json::array()).empty());
    EXPECT_TRUE(preview(s, {node("点", {point("a", 1, 0)})}).empty());
    EXPECT_TRUE(preview(s, {node("入口", {point("door", 1, 0)}), node("点")}).empty());
    // Two points in one place still give the line, but no direction to turn strokes from.
    const auto still = preview(s, {node("点", {point("a", 1, 0), point("b", 1, 0)})});
    ASSERT_EQ(still.size(), 1u);
    // A short segment still gets strokes of the shortest length.
    const auto shortOne = preview(s, {node("点", {point("a", 0, 0), point("b", 0.5f, 0)})});
    ASSERT_EQ(shortOne.size(), 3u);
    // 0.2 x 0.5 = 0.1 is raised to the minimum of 0.3.
    EXPECT_NEAR((shortOne[1].to - shortOne[1].from).magnitude(), 0.3f, 1e-5f);
}

}  // namespace
