/*
 * Tests the parts that skeleton data is made of, without files or a world: easing curves, keyed
 * timelines and skins. Curves are checked against hand-worked values and then, over a grid of
 * shapes, against a slow solver written here in double precision. The timeline test builds on
 * them, since each key's curve eases the span up to the next key. The skin test covers how entries
 * are keyed, replaced and removed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/skeletal/skeleton_data.h"

namespace tavrin::skeletal {
namespace {

TEST(Curve, EasesProgressBetweenKeys) {
    const Curve linear = Curve::linear();
    const Curve stepped = Curve::stepped();
    // With x control points at 1/3 and 2/3, x(t) is t itself, and with both y control points at 0
    // only t^3 is left: 0.25 gives 0.015625.
    const Curve cubic = Curve::bezier(1.0f / 3, 0, 2.0f / 3, 0);  // y = p^3 exactly
    const Curve easeIn = Curve::bezier(0.42f, 0, 1, 1);
    const Curve easeOut = Curve::bezier(0, 0, 0.58f, 1);
    // By symmetry p = 0.5 is at t = 0.5, where y = 0.375 * 1.6 * 2 + 0.125 = 1.325, so the result
    // must not be clamped to 1.
    const Curve overshoot = Curve::bezier(0.3f, 1.6f, 0.7f, 1.6f);
    // Here the slope of x is 3(1 - 2t)^2, which is 0 at t = 0.5, so a solver that divides by the
    // slope needs another way through.
    const Curve corner = Curve::bezier(1, 0, 0, 1);  // x stalls half way
    struct Case {
        const char* name;
        const Curve& curve;
        float progress, eased;
    };
    const Case cases[] = {
        {"linear", linear, 0.3f, 0.3f},
        {"stepped holds", stepped, 0.99f, 0},
        {"cubic at a quarter", cubic, 0.25f, 0.015625f},
        {"cubic at a half", cubic, 0.5f, 0.125f},
        // Reference values found by bisection in double precision.
        {"ease-in at a quarter", easeIn, 0.25f, 0.0934647f},
        {"ease-in at a half", easeIn, 0.5f, 0.3153568f},
        {"ease-in at 0.8", easeIn, 0.8f, 0.6916339f},
        {"ease-out near its start", easeOut, 0.02f, 0.0335240f},
        {"ease-out at 0.7", easeOut, 0.7f, 0.8704232f},
        {"overshoot passes 1", overshoot, 0.5f, 1.325f},
        {"stalling x at a half", corner, 0.5f, 0.5f},
        {"stalling x at 0.45", corner, 0.45f, 0.1768808f},
        {"ends", easeIn, 1, 1},
        {"starts", easeIn, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve.apply(c.progress), c.eased, 2e-5);
    }
}

// The Bézier through (x1, y1), (x2, y2) at progress p, found by bisection in double precision.
double referenceBezier(double x1, double y1, double x2, double y2, double p) {
    // The curve runs from 0 to 1, so the term of its first point drops out and that of its last is
    // t^3.
    auto at = [](double t, double a, double b) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Halving works because x never falls as t grows while x1 and x2 lie within 0 and 1. 60
    // halvings narrow the range to 2^-60.
    double low = 0, high = 1;
    // The conditional picks the bound to move: where x at the midpoint is below p, the answer lies
    // higher and low moves up, otherwise high moves down.
    for (int i = 0; i < 60; ++i)
        ((at((low + high) / 2, x1, x2) < p) ? low : high) = (low + high) / 2;
    return at((low + high) / 2, y1, y2);
}

TEST(Curve, BezierSolvesCloselyAcrossShapes) {
    // The values 0 and 1 matter most, as they make x flat at an end or, for x1 = 1 and x2 = 0, in
    // the middle.
    const float xs[] = {0, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1};
    const float ys[][2] = {{0, 1}, {0, 0}, {1, 1}, {-0.5f, 1.5f}, {1.6f, 1.6f}};
    for (float x1 : xs)
        for (float x2 : xs)
            for (const auto& y : ys) {
                const Curve curve = Curve::bezier(x1, y[0], x2, y[1]);
                // Only the largest error of the 201 samples is kept, so a bad shape is reported
                // once, with its control points.
                double worst = 0;
                for (int i = 0; i <= 200; ++i) {
                    const float p = i / 200.0f;
                    worst = std::max(
                        worst, std::fabs(curve.apply(p) - referenceBezier(x1, y[0], x2, y[1], p)));
                }
                EXPECT_LT(worst, 2e-5) << x1 << " " << y[0] << " " << x2 << " " << y[1];
            }
}

TEST(CurveTimeline, HoldsOutsideItsKeysAndEasesBetween) {
    CurveTimeline<float> timeline;
    timeline.keys = {
        {1, 10, Curve::linear(), 1}, {2, 20, Curve::stepped(), 0.5f}, {4, 0, Curve::linear(), 0}};
    struct Case {
        float time, value;
    };
    // At 1.5 the value is half way from 10 to 20. The key at 2 is stepped, so 20 still holds at
    // 3.9 and jumps to 0 at 4. Before the first key and after the last, the nearest key's value
    // holds.
    const Case cases[] = {{0, 10}, {1, 10}, {1.5f, 15}, {2, 20}, {3.9f, 20}, {4, 0}, {9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_FLOAT_EQ(timeline.sample(c.time), c.value);
    }
}

TEST(Skin, KeepsOneEntryPerSlotAndPlaceholderInFirstSetOrder) {
    auto head = std::make_shared<RegionAttachment>(RegionAttachment{"Head_1"});
    auto other = std::make_shared<RegionAttachment>(RegionAttachment{"Head_2"});
    auto body = std::make_shared<RegionAttachment>(RegionAttachment{"Body_1"});
    Skin skin("myskin");
    skin.setAttachment(2, "head", head);
    skin.setAttachment(1, "body", body);
    skin.setAttachment(2, "head", other);  // replaces in place
    skin.setAttachment(1, "head", head);   // another slot: another entry
    // Four calls leave three entries: (2, head), (1, body) and (1, head). The replacement keeps
    // the place of the first call.
    ASSERT_EQ(skin.entries().size(), 3u);
    EXPECT_EQ(skin.entries()[0].attachment, other);
    EXPECT_EQ(skin.entries()[1].placeholder, "body");
    EXPECT_EQ(skin.attachment(1, "head"), head);
    // Slot 2 has a head and slot 1 a body, so a lookup that matched just one half of the key would
    // find something here.
    EXPECT_EQ(skin.attachment(2, "body"), nullptr);

    skin.removeAttachment(2, "head");
    skin.removeAttachment(2, "head");  // twice is harmless
    EXPECT_EQ(skin.attachment(2, "head"), nullptr);
    EXPECT_EQ(skin.entries().size(), 2u);
    skin.clear();
    EXPECT_TRUE(skin.entries().empty());
}

}  // namespace
}  // namespace tavrin::skeletal
