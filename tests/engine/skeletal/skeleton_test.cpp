#include <gtest/gtest.h>

#include "engine/skeletal/skeleton.h"
#include "tests/engine/skeletal/skeletal_fixture.h"

namespace tavrin::skeletal {
namespace {

void expectFrame(const Bone& bone, float a, float b, float c, float d, float x, float y) {
    SCOPED_TRACE(bone.data().name);
    EXPECT_NEAR(bone.a, a, 1e-5);
    EXPECT_NEAR(bone.b, b, 1e-5);
    EXPECT_NEAR(bone.c, c, 1e-5);
    EXPECT_NEAR(bone.d, d, 1e-5);
    EXPECT_NEAR(bone.worldX, x, 1e-4);
    EXPECT_NEAR(bone.worldY, y, 1e-4);
}

TEST(Skeleton, WorldTransformsOfAChainMatchHandComputedFrames) {
    Skeleton skeleton(test::chainData());
    const auto& bones = skeleton.bones();
    // root: at (10, 20), turned 90 degrees, scaled 2 along its own x: x axis (0, 2), y axis
    // (-1, 0).
    expectFrame(bones[0], 0, -1, 2, 0, 10, 20);
    // upper: 5 along the root's x axis, turned back by 90: x axis (1, 0), y axis (0, 2) (the
    // root's stretch now lies along upper's y).
    expectFrame(bones[1], 1, 0, 0, 2, 10, 30);
    // lower: (3, 4) in upper's frame, turned 30 degrees: x axis (cos 30, 2 sin 30), y axis
    // (-sin 30, 2 cos 30).
    const float cos30 = std::sqrt(3.0f) / 2;
    expectFrame(bones[2], cos30, -0.5f, 1, 2 * cos30, 13, 38);
    const Vector2 tip = bones[2].localToWorld({8, 0});
    EXPECT_NEAR(tip.x, 13 + 8 * cos30, 1e-4);
    EXPECT_NEAR(tip.y, 46, 1e-4);

    // A changed pose takes effect at the next update, parents before children.
    skeleton.findBone("upper")->pose.rotation = 0;
    skeleton.updateWorldTransform();
    expectFrame(bones[1], 0, -1, 2, 0, 10, 30);
    EXPECT_NEAR(bones[2].worldX, 10 - 4 * 1 - 3 * 0, 1e-4);  // (3, 4) through (0, 2), (-1, 0)
    EXPECT_NEAR(bones[2].worldY, 30 + 3 * 2, 1e-4);
    // Its x axis (-sin 30, 2 cos 30): the root's stretch skews it from 120 degrees.
    EXPECT_NEAR(bones[2].worldRotation(), 106.1021f, 1e-3);
}

const RegionAttachment* shown(const Skeleton& skeleton, int slot) {
    return skeleton.slots()[slot].attachment();
}
std::string shownName(const Skeleton& skeleton, int slot) {
    const RegionAttachment* a = shown(skeleton, slot);
    return a ? a->name : "(none)";
}

TEST(Skeleton, WorkingSkinsCombineParts) {
    auto data = test::chainData();
    Skeleton skeleton(data);
    // Without a skin only the default skin shows.
    EXPECT_EQ(shownName(skeleton, 0), "shadow");
    EXPECT_EQ(shownName(skeleton, 1), "(none)");
    EXPECT_EQ(shownName(skeleton, 2), "head_default");

    // A working skin from parts of two skins: the body of A, the head of B.
    auto mine = std::make_shared<Skin>("myskin");
    auto a = data->findSkin("A");
    auto b = data->findSkin("B");
    for (const auto& entry : a->entries())
        if (entry.attachment->name == "Body_A")
            mine->setAttachment(entry.slot, entry.placeholder, entry.attachment);
    for (const auto& entry : b->entries())
        if (entry.attachment->name == "Head_B")
            mine->setAttachment(entry.slot, entry.placeholder, entry.attachment);
    skeleton.setSkin(mine);
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ(shownName(skeleton, 0), "shadow");  // the working skin lacks it: default's
    EXPECT_EQ(shownName(skeleton, 1), "Body_A");
    EXPECT_EQ(shownName(skeleton, 2), "Head_B");

    // Changing one part: the head goes, the default head shows again; the body stays.
    mine->removeAttachment(2, "head");
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ(shownName(skeleton, 1), "Body_A");
    EXPECT_EQ(shownName(skeleton, 2), "head_default");
    mine->clear();
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ(shownName(skeleton, 1), "(none)");

    // A data skin by name swaps what every slot shows at once.
    skeleton.setSkin("B");
    EXPECT_EQ(shownName(skeleton, 1), "Body_B");
    EXPECT_EQ(shownName(skeleton, 2), "Head_B");
    EXPECT_THROW(skeleton.setSkin("C"), SkeletalError);
    EXPECT_EQ(shownName(skeleton, 2), "Head_B");

    // Slots show placeholders by name; an unknown name shows nothing, an unknown slot throws.
    skeleton.setAttachment("head", "hat");
    EXPECT_EQ(shownName(skeleton, 2), "(none)");
    EXPECT_EQ(skeleton.slots()[2].attachmentName(), "hat");
    skeleton.setAttachment("head", "head");
    EXPECT_EQ(shownName(skeleton, 2), "Head_B");
    EXPECT_THROW(skeleton.setAttachment("tail", "head"), SkeletalError);
}

TEST(Skeleton, QuadsFollowTheBonesInDrawOrder) {
    Skeleton skeleton(test::chainData());
    skeleton.setSkin("A");
    skeleton.findBone("root")->pose = {};  // plain frames: root at the origin, unturned
    skeleton.findBone("upper")->pose = {0, 10};
    skeleton.findBone("lower")->pose = {0, 5, 90};
    skeleton.updateWorldTransform();
    skeleton.slots()[1].color = {1, 0.5f, 0.25f, 0.5f};

    std::vector<SkeletonQuad> quads;
    // Into a target that doubles everything and moves it by (100, 0, 5).
    const Matrix4x4 toTarget = Matrix4x4::trs({100, 0, 5}, Quaternion::identity(), {2, 2, 1});
    skeleton.buildQuads(quads, toTarget, {1, 1, 1, 0.5f});
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].slot, 0);
    EXPECT_EQ(quads[1].slot, 1);
    // The shadow (8x4) centred on the root.
    EXPECT_EQ(quads[0].positions[0], (Vector3{100 - 8, -4, 5}));
    EXPECT_EQ(quads[0].positions[2], (Vector3{100 + 8, 4, 5}));
    EXPECT_EQ(quads[0].uvs[0], (Vector2{0, 0.5f}));
    // Body A (4x8, 2 up the bone) on upper at (0, 10): from (-2, 8) to (2, 16), doubled.
    EXPECT_EQ(quads[1].positions[0], (Vector3{96, 16, 5}));
    EXPECT_EQ(quads[1].positions[2], (Vector3{104, 32, 5}));
    EXPECT_EQ(quads[1].color, (Color{1, 0.5f, 0.25f, 0.25f}));  // slot times tint
    EXPECT_EQ(quads[1].texture, skeleton.slots()[1].attachment()->texture());
    // Head A (4x4) on lower, turned 90 degrees at (0, 15): its bottom-left corner (-2, -2)
    // lands at (2, 13).
    EXPECT_NEAR(quads[2].positions[0].x, 100 + 4, 1e-4);
    EXPECT_NEAR(quads[2].positions[0].y, 26, 1e-4);

    // Draw order decides the sequence; an empty slot draws nothing.
    skeleton.drawOrder() = {2, 0, 1};
    skeleton.setAttachment(1, "");
    skeleton.buildQuads(quads, Matrix4x4{}, Color::white());
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].slot, 2);
    EXPECT_EQ(quads[1].slot, 0);
}

}  // namespace
}  // namespace tavrin::skeletal
