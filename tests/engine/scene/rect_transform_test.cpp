/*
 * Feeds a table of anchors, pivots, positions and size deltas through RectTransform's setters and
 * compares the resulting rect, local position and offsets with values worked out by hand. Each row
 * is also run backwards: a second object gets the expected offsets and must arrive at the row's
 * size delta and anchored position, and a written local position must show up in the anchored
 * position. The last test covers sizing with the anchors kept and what a resized parent does to a
 * stretched child.
 */
#include <gtest/gtest.h>

#include "engine/testing/harness.h"

using namespace tavrin;

namespace {

// The five vectors after the name are inputs, the rest is expected output. Size is anchor span
// times parent size plus size delta, and the rect starts at minus pivot times size. In the last
// row the width is 0.5 * 400 + 10 = 210 and x is -0.25 * 210 = -52.5.
struct RectCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expectedRect;              // local, relative to the pivot
    // The anchored position is added to the point that lies at the pivot's fraction between the
    // anchors. In the last row that is 0.25 + 0.25 * 0.5 = 0.375 of the parent's width, so x is
    // 0.375 * 400 - 200 = -50.
    Vector2 expectedLocalPosition;  // in the parent's space
    // Distances of the rect's corners from their anchors: the minimum is anchored position minus
    // pivot times size delta, and the maximum adds the size delta to that. For the insets row, 5 -
    // 0.5 * -20 = 15 and 15 - 20 = -5.
    Vector2 expectedOffsetMin, expectedOffsetMax;
};

// Parent: 400 x 200 with its pivot in the centre, so its rect is (-200, -100, 400, 200).
const RectCase kCases[] = {
    {"point anchor centre",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {10, 20},
     {100, 50},
     {-50, -25, 100, 50},
     {10, 20},
     {-40, -5},
     {60, 45}},
    {"point anchor bottom-left, pivot 0",
     {0, 0},
     {0, 0},
     {0, 0},
     {5, 5},
     {30, 40},
     {0, 0, 30, 40},
     {-195, -95},
     {5, 5},
     {35, 45}},
    {"point anchor top-right, pivot 1",
     {1, 1},
     {1, 1},
     {1, 1},
     {-10, -10},
     {50, 20},
     {-50, -20, 50, 20},
     {190, 90},
     {-60, -30},
     {-10, -10}},
    {"full stretch, no offsets",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {0, 0},
     {-200, -100, 400, 200},
     {0, 0},
     {0, 0},
     {0, 0}},
    {"stretch with insets",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {5, 0},
     {-20, -40},
     {-190, -80, 380, 160},
     {5, 0},
     {15, 20},
     {-5, -20}},
    {"horizontal stretch, pivot left",
     {0, 1},
     {1, 1},
     {0, 1},
     {0, -10},
     {0, 60},
     {0, -60, 400, 60},
     {-200, 90},
     {0, -70},
     {0, -10}},
    {"half anchors, pivot 0.25",
     {0.25f, 0.5f},
     {0.75f, 0.5f},
     {0.25f, 0.5f},
     {0, 0},
     {10, 30},
     {-52.5f, -15, 210, 30},
     {-50, 0},
     {-2.5f, -15},
     {7.5f, 15}},
};

}  // namespace

TEST(RectTransform, LayoutMatchesHandComputedCases) {
    test::Harness h;
    auto& parent = h.world().createUiObject("Parent");
    RectTransform& pr = *parent.rectTransform();
    pr.setSizeDelta({400, 200});
    for (const RectCase& c : kCases) {
        SCOPED_TRACE(c.name);
        auto& child = h.world().createUiObject("Child");
        // Passing false keeps the local values instead of holding the world placement, so the row
        // starts from a new object's own layout.
        child.transform().setParent(&pr, false);
        RectTransform& r = *child.rectTransform();
        r.setAnchorMin(c.anchorMin);
        r.setAnchorMax(c.anchorMax);
        r.setPivot(c.pivot);
        r.setAnchoredPosition(c.anchoredPosition);
        r.setSizeDelta(c.sizeDelta);
        EXPECT_EQ(r.rect(), c.expectedRect);
        const Vector3 lp = r.localPosition();
        EXPECT_FLOAT_EQ(lp.x, c.expectedLocalPosition.x);
        EXPECT_FLOAT_EQ(lp.y, c.expectedLocalPosition.y);
        EXPECT_EQ(r.offsetMin(), c.expectedOffsetMin);
        EXPECT_EQ(r.offsetMax(), c.expectedOffsetMax);

        // Writing the offsets back reproduces size delta and anchored position.
        auto& twin = h.world().createUiObject("Twin");
        twin.transform().setParent(&pr, false);
        RectTransform& t = *twin.rectTransform();
        t.setAnchorMin(c.anchorMin);
        t.setAnchorMax(c.anchorMax);
        t.setPivot(c.pivot);
        // Anchors and pivot are in place before the offsets, since the way back depends on them.
        // For the insets row the width delta is -5 - 15 = -20 and the position is 15 + 0.5 * -20 =
        // 5.
        t.setOffsetMin(c.expectedOffsetMin);
        t.setOffsetMax(c.expectedOffsetMax);
        EXPECT_EQ(t.sizeDelta(), c.sizeDelta);
        EXPECT_EQ(t.anchoredPosition(), c.anchoredPosition);

        // Setting the local position moves the anchored position by the same amount.
        r.setLocalPosition({lp.x + 3, lp.y - 4, 7});
        // The anchors work in x and y, so the z of 7 comes through as it was written.
        EXPECT_EQ(r.anchoredPosition3D(),
                  (Vector3{c.anchoredPosition.x + 3, c.anchoredPosition.y - 4, 7}));
    }
}

TEST(RectTransform, SizeWithCurrentAnchorsAndParentResize) {
    test::Harness h;
    auto& parent = h.world().createUiObject("Parent");
    parent.rectTransform()->setSizeDelta({400, 200});
    auto& child = h.world().createUiObject("Child");
    child.transform().setParent(&parent.transform(), false);
    RectTransform& r = *child.rectTransform();
    r.setAnchorMin({0, 0});
    r.setAnchorMax({0.5f, 1});

    // The anchors span half of the width, 200, and the full height, 200. Reaching 150 on either
    // axis therefore takes a size delta of 150 - 200 = -50.
    r.setSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
    r.setSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 150);
    EXPECT_EQ(r.sizeDelta(), (Vector2{-50, -50}));
    EXPECT_EQ(r.rect().size(), (Vector2{150, 150}));

    // A stretched child follows its parent's size; its size delta stays.
    parent.rectTransform()->setSizeDelta({800, 400});
    // The spans are now 0.5 * 800 = 400 and 400, and the unchanged delta of -50 leaves 350 on both
    // axes.
    EXPECT_EQ(r.rect().size(), (Vector2{350, 350}));
    EXPECT_EQ(r.sizeDelta(), (Vector2{-50, -50}));
}
