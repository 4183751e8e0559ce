/*
 * Checks Transform on small hierarchies: the range in which Euler angles read back, how a parent's
 * position, rotation and scale combine with a child's, and how siblings are ordered and found by
 * path. The objects live in a Harness's world, and parents are attached with setParent, whose
 * second argument decides whether the world placement or the local values are kept.
 */
#include <gtest/gtest.h>

#include "engine/testing/harness.h"

using namespace tavrin;

namespace {
// Rotations bring rounding errors, so the components are compared with a tolerance instead of
// exactly.
void expectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, EulerAnglesReadBackInRange) {
    // Each pair is the angles written and the angles expected back, moved by full turns into 0 to
    // 360: -90 + 360 = 270 and 450 - 360 = 90.
    const Vector3 cases[][2] = {
        {{0, 0, -90}, {0, 0, 270}}, {{0, 0, 450}, {0, 0, 90}},    {{30, 0, 0}, {30, 0, 0}},
        {{-30, 0, 0}, {330, 0, 0}}, {{10, 20, 30}, {10, 20, 30}}, {{0, -45, 0}, {0, 315, 0}},
        {{0, 0, 360}, {0, 0, 0}},   {{45, 90, 0}, {45, 90, 0}},
    };
    test::Harness h;
    Transform& t = h.world().createObject().transform();
    for (const auto& [set, expected] : cases) {
        t.setLocalEulerAngles(set);
        const Vector3 got = t.localEulerAngles();
        expectNear(got, expected);
        // The tolerance above would accept -0.0005 for 0, so the ends of the range are checked
        // without it.
        EXPECT_GE(got.x, 0);
        EXPECT_LT(got.z, 360);
    }
}

TEST(Transform, HierarchyPositionsScaleAndInverse) {
    test::Harness h;
    Transform& parent = h.world().createObject("P").transform();
    Transform& child = h.world().createObject("C").transform();
    parent.setLocalPosition({10, 0, 0});
    parent.setLocalEulerAngles({0, 0, 90});
    parent.setLocalScale({2, 2, 2});
    child.setParent(&parent, false);
    // Scale applies first, then rotation, then position: (1, 0, 0) becomes (2, 0, 0), turns into
    // (0, 2, 0) and ends at (10, 2, 0).
    child.setLocalPosition({1, 0, 0});
    child.setLocalScale({0.5f, 3, 1});

    // Rotating +90 degrees about z turns +x into +y.
    expectNear(child.position(), {10, 2, 0});
    // Scales multiply along the chain: 2 * 0.5 = 1, 2 * 3 = 6 and 2 * 1 = 2.
    expectNear(child.lossyScale(), {1, 6, 2});
    expectNear(parent.inverseTransformPoint(child.position()), {1, 0, 0});
    expectNear(child.transformPoint({0, 0, 0}), child.position());

    // Re-parenting with world position kept leaves the world placement unchanged.
    child.setParent(nullptr, true);
    expectNear(child.position(), {10, 2, 0});
    // Without a parent the local values are the world values, so the local scale takes over the
    // former product and the angle becomes the parent's 90.
    expectNear(child.localScale(), {1, 6, 2});
    EXPECT_NEAR(child.localEulerAngles().z, 90, 1e-3);

    // A transform that is its own parent would make the hierarchy a loop, so the call throws.
    EXPECT_THROW(parent.setParent(&parent), std::logic_error);
}

TEST(Transform, SiblingIndexAndFind) {
    test::Harness h;
    Transform& root = h.world().createObject("Root").transform();
    Transform* kids[3];
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        kids[i] = &h.world().createObject(names[i]).transform();
        kids[i]->setParent(&root);
    }
    Transform& deep = h.world().createObject("Deep").transform();
    deep.setParent(kids[1]);
    // The path is relative to the transform asked and leaves out its own name, while the world's
    // search below starts with the name of the root.
    EXPECT_EQ(root.find("B/Deep"), &deep);
    EXPECT_EQ(root.find("B/Nope"), nullptr);
    // The order goes from A, B, C to C, A, B, so A moves from index 0 to 1.
    kids[2]->setAsFirstSibling();
    EXPECT_EQ(root.child(0), kids[2]);
    EXPECT_EQ(kids[0]->siblingIndex(), 1);
    EXPECT_EQ(h.world().find("Root/B/Deep"), &deep.gameObject());
}
