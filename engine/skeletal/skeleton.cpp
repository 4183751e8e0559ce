/*
 * Poses one character over shared skeleton data and turns the result into quads. Bones and slots
 * are built in the data's order, so an index found in the data also addresses the instance. After
 * changing bone poses, callers must run updateWorldTransform before buildQuads, which reads the
 * world frames as they stand. Each slot keeps the placeholder name beside the attachment found for
 * it, so a change of skin can look the name up again.
 */
#include "engine/skeletal/skeleton.h"

#include <cmath>

namespace tavrin::skeletal {

float Bone::worldRotation() const {
    // Positive scale cancels out: a bone turned 90 degrees with scaleX 2 has a = 0 and c = 2,
    // which gives 90. A negative scaleX turns the result by 180 degrees.
    return std::atan2(c, a) * kRad2Deg;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    // Bones and slots point into the data, so data_ must be held as long as they are.
    bones_.reserve(data_->bones().size());
    for (const BoneData& bone : data_->bones()) bones_.emplace_back(bone);
    slots_.reserve(data_->slots().size());
    for (const SlotData& slot : data_->slots()) slots_.emplace_back(slot);
    setSlotsToSetupPose();
    updateWorldTransform();
}

Bone* Skeleton::findBone(std::string_view name) {
    const int index = data_->findBone(name);
    return index < 0 ? nullptr : &bones_[index];
}

Slot* Skeleton::findSlot(std::string_view name) {
    const int index = data_->findSlot(name);
    return index < 0 ? nullptr : &slots_[index];
}

void Skeleton::setSkin(std::shared_ptr<const Skin> skin) {
    skin_ = std::move(skin);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        // A name the new skin lacks leaves the attachment null but keeps the name, so a later skin
        // can fill the slot again.
        if (!slot.attachmentName_.empty())
            slot.attachment_ = attachment(static_cast<int>(i), slot.attachmentName_);
    }
}

void Skeleton::setSkin(std::string_view name) {
    auto skin = data_->findSkin(name);
    // Checked before anything changes, so a throw leaves the old skin on.
    if (!skin)
        throw SkeletalError("skeleton " + data_->address() + " has no skin named \"" +
                            std::string(name) + "\"");
    setSkin(std::move(skin));
}

std::shared_ptr<const RegionAttachment> Skeleton::attachment(int slot,
                                                             std::string_view placeholder) const {
    if (skin_)
        if (auto found = skin_->attachment(slot, placeholder)) return found;
    // When the worn skin is the default skin itself, a second search would find nothing new and is
    // skipped.
    if (const Skin* fallback = data_->defaultSkin(); fallback && fallback != skin_.get())
        return fallback->attachment(slot, placeholder);
    return nullptr;
}

void Skeleton::setAttachment(int slot, std::string_view placeholder) {
    // at() throws std::out_of_range for a bad index; a negative one converts to a huge value and
    // throws as well.
    Slot& target = slots_.at(slot);
    target.attachmentName_ = placeholder;
    target.attachment_ = placeholder.empty() ? nullptr : attachment(slot, placeholder);
}

void Skeleton::setAttachment(std::string_view slot, std::string_view placeholder) {
    const int index = data_->findSlot(slot);
    if (index < 0)
        throw SkeletalError("skeleton " + data_->address() + " has no slot named \"" +
                            std::string(slot) + "\"");
    setAttachment(index, placeholder);
}

void Skeleton::setSlotsToSetupPose() {
    drawOrder_.resize(slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        drawOrder_[i] = static_cast<int>(i);
        slots_[i].color = slots_[i].data().color;
        // Looks up through the skin worn now, so a new skin has to be set before this runs.
        setAttachment(static_cast<int>(i), slots_[i].data().attachment);
    }
}

void Skeleton::updateWorldTransform() {
    // Two passes: every bone's local frame first, which depends on nothing else, so the sines
    // and cosines of one bone overlap those of the next; then each frame composed with its
    // parent's, parents first, in place.
    for (Bone& bone : bones_) {
        const BonePose& p = bone.pose;
        const float radians = p.rotation * kDeg2Rad;
        const float cosine = std::cos(radians), sine = std::sin(radians);
        bone.a = cosine * p.scaleX;
        bone.b = -sine * p.scaleY;
        bone.c = sine * p.scaleX;
        bone.d = cosine * p.scaleY;
        bone.worldX = p.x;
        bone.worldY = p.y;
    }
    for (Bone& bone : bones_) {
        // A root's local frame is already its world frame. Composing in place needs each parent
        // earlier in bones_ than its children; a later one would still hold its local frame.
        if (bone.parent() < 0) continue;
        // The parent's frame in locals first: the stores below cannot alias it then.
        const Bone& parent = bones_[bone.parent()];
        const float pa = parent.a, pb = parent.b, pc = parent.c, pd = parent.d;
        const float px = parent.worldX, py = parent.worldY;
        const float la = bone.a, lb = bone.b, lc = bone.c, ld = bone.d;
        const float x = bone.worldX, y = bone.worldY;
        bone.a = pa * la + pb * lc;
        bone.b = pa * lb + pb * ld;
        bone.c = pc * la + pd * lc;
        bone.d = pc * lb + pd * ld;
        // With the parent at (10, 0) turned 90 degrees (pa = 0, pb = -1, pc = 1, pd = 0), a child
        // at local (5, 0) lands at (10, 5).
        bone.worldX = pa * x + pb * y + px;
        bone.worldY = pc * x + pd * y + py;
    }
}

void Skeleton::buildQuads(std::vector<SkeletonQuad>& out, const Matrix4x4& toTarget,
                          Color tint) const {
    out.clear();
    const auto& m = toTarget.m;  // column-major: m[column][row]; skeleton points have z = 0
    for (int index : drawOrder_) {
        const Slot& slot = slots_[index];
        const RegionAttachment* region = slot.attachment();
        if (!region) continue;
        const Bone& bone = bones_[slot.data().bone];
        SkeletonQuad& quad = out.emplace_back();
        // The slot's index, not the quad's place in out: empty slots are skipped, so the two can
        // differ.
        quad.slot = index;
        quad.texture = region->texture();
        for (int i = 0; i < 4; ++i) {
            const Vector2 p = bone.localToWorld(region->corners[i]);
            // There is no divide by w, so toTarget has to be affine.
            quad.positions[i] = {m[0][0] * p.x + m[1][0] * p.y + m[3][0],
                                 m[0][1] * p.x + m[1][1] * p.y + m[3][1],
                                 m[0][2] * p.x + m[1][2] * p.y + m[3][2]};
            quad.uvs[i] = region->uvs[i];
        }
        quad.color = {tint.r * slot.color.r, tint.g * slot.color.g, tint.b * slot.color.b,
                      tint.a * slot.color.a};
    }
}

}  // namespace tavrin::skeletal
