#include <gtest/gtest.h>

#include "engine/skeletal/skeleton_data.h"

namespace tavrin::skeletal {
namespace {

TEST(Curve, EasesProgressBetweenKeys) {
    const Curve linear{};
    const Curve stepped{Curve::Type::Stepped};
    const Curve cubic{Curve::Type::Bezier, 1.0f / 3, 0, 2.0f / 3, 0};  // y = p^3 exactly
    const Curve easeIn{Curve::Type::Bezier, 0.42f, 0, 1, 1};
    const Curve overshoot{Curve::Type::Bezier, 0.3f, 1.6f, 0.7f, 1.6f};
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
        {"overshoot passes 1", overshoot, 0.5f, 1.325f},
        {"ends", easeIn, 1, 1},
        {"starts", easeIn, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve.apply(c.progress), c.eased, 2e-5);
    }
}

TEST(CurveTimeline, HoldsOutsideItsKeysAndEasesBetween) {
    CurveTimeline<float> timeline;
    timeline.times = {1, 2, 4};
    timeline.values = {10, 20, 0};
    timeline.curves = {Curve{}, Curve{Curve::Type::Stepped}, Curve{}};
    struct Case {
        float time, value;
    };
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
    ASSERT_EQ(skin.entries().size(), 3u);
    EXPECT_EQ(skin.entries()[0].attachment, other);
    EXPECT_EQ(skin.entries()[1].placeholder, "body");
    EXPECT_EQ(skin.attachment(1, "head"), head);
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
