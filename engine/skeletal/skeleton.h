#pragma once
// A skeleton instance: the posable bones, the slots with what they show, the draw order and
// the skin of one character, over shared SkeletonData; and the quads it draws.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/skeletal/skeleton_data.h"

namespace tavrin::skeletal {

class Bone {
public:
    explicit Bone(const BoneData& data) : pose(data.setup), data_(&data), parent_(data.parent) {}
    const BoneData& data() const { return *data_; }
    int parent() const { return parent_; }

    BonePose pose;  // local, in the parent's frame

    // The bone's frame in skeleton space after Skeleton::updateWorldTransform: the x axis is
    // (a, c), the y axis (b, d), the origin (worldX, worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    Vector2 localToWorld(Vector2 local) const {
        return {a * local.x + b * local.y + worldX, c * local.x + d * local.y + worldY};
    }
    // Direction of the bone's x axis in skeleton space, degrees.
    float worldRotation() const;

private:
    const BoneData* data_;
    int parent_;
};

class Slot {
public:
    explicit Slot(const SlotData& data) : color(data.color), data_(&data) {}
    const SlotData& data() const { return *data_; }

    Color color;

    // The placeholder name shown, empty for none, and the attachment found for it (nullptr
    // when neither the skin nor the default skin has one under that name).
    const std::string& attachmentName() const { return attachmentName_; }
    const RegionAttachment* attachment() const { return attachment_.get(); }

private:
    friend class Skeleton;
    const SlotData* data_;
    std::string attachmentName_;
    std::shared_ptr<const RegionAttachment> attachment_;
};

// One drawn attachment: corners in the order bottom-left, top-left, top-right, bottom-right.
struct SkeletonQuad {
    int slot = 0;
    const Texture* texture = nullptr;
    Vector3 positions[4];
    Vector2 uvs[4];
    Color color;
};

class Skeleton {
public:
    // In the setup pose, wearing no skin but the default one, world transforms computed.
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *data_; }

    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    // Slot indices, back to front.
    std::vector<int>& drawOrder() { return drawOrder_; }
    const std::vector<int>& drawOrder() const { return drawOrder_; }
    Bone* findBone(std::string_view name);
    Slot* findSlot(std::string_view name);

    // The skin worn (nullptr for none: only the default skin's attachments show). Setting a
    // skin shows, in every slot, the new skin's attachment for the placeholder the slot shows.
    // A skin changed after it was set takes effect where slots look again (setAttachment,
    // setSlotsToSetupPose).
    const std::shared_ptr<const Skin>& skin() const { return skin_; }
    void setSkin(std::shared_ptr<const Skin> skin);
    // One of the data's skins. Throws SkeletalError when it has none of that name.
    void setSkin(std::string_view name);

    // The attachment under (slot, placeholder): the skin's, else the default skin's.
    std::shared_ptr<const RegionAttachment> attachment(int slot,
                                                       std::string_view placeholder) const;
    // Shows the attachment found for `placeholder` in the slot; an empty name shows nothing.
    void setAttachment(int slot, std::string_view placeholder);
    // The same by slot name. Throws SkeletalError when there is no such slot.
    void setAttachment(std::string_view slot, std::string_view placeholder);

    // Setup colours, setup attachments (looked up through the skin) and setup draw order.
    void setSlotsToSetupPose();

    // Computes every bone's world frame from the local poses, parents first.
    void updateWorldTransform();

    // The quads of the slots showing an attachment, in draw order, with their corners taken
    // through `toTarget` (skeleton space to the target's space) and their colours the slot's
    // times `tint`.
    void buildQuads(std::vector<SkeletonQuad>& out, const Matrix4x4& toTarget, Color tint) const;

private:
    std::shared_ptr<const SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<int> drawOrder_;
    std::shared_ptr<const Skin> skin_;
};

}  // namespace tavrin::skeletal
