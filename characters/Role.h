#pragma once
// Dressable characters: a role wraps one skeleton renderer among its object's children and
// dresses it from named attachments through a working skin of its own. `Role` plays a UI
// skeleton, `AnimationRole` a scene skeleton.
//
// Every attachment of every skin of the skeleton data is known by its attachment name; `set`
// wears exactly the names given, `replacePart` swaps one numbered part. Attachments go into the
// working skin under their placeholder name, which is what slots and animation keys ask for,
// so a skin whose attachment names differ from its placeholders still dresses the character.
//
// A role initialises itself on first use when `Init` was not called; without a renderer every
// operation does nothing (a warning says so once).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/skeletal/renderers.h"

template <class Renderer>
class DressableRole : public tavrin::Component {
public:
    using SkinEntry = tavrin::skeletal::Skin::Entry;

    tavrin::Handle<Renderer> sk;  // found by Init
    // Every attachment of every skin of the data, by attachment name; later skins win.
    std::map<std::string, SkinEntry, std::less<>> attachDic;
    std::shared_ptr<tavrin::skeletal::Skin> useSkin =
        std::make_shared<tavrin::skeletal::Skin>("myskin");
    // For each part number, the names last put on through replacePart.
    std::map<int, std::vector<std::string>> mypart;
    std::string animation;  // last started on track 0; empty for none
    // Attachment lists set on the character's template for the scripts; the role never reads
    // them.
    std::vector<std::string> part1, part2, part3, part4, part5, part6, part7, part8;

    // Finds the renderer (inactive children included) and adds every skin entry of its data to
    // attachDic, without clearing it first.
    void Init();
    // The working skin becomes exactly the known attachments among `names`.
    void set(const std::vector<std::string>& names);
    // Takes off what part `part` wore through replacePart and puts `names` on.
    void replacePart(int part, const std::vector<std::string>& names);
    // Empties the working skin; nothing changes on screen until the next set or replacePart.
    void setPure();
    // Starts the animation on track 0 unless it is the one last started there. An animation
    // the skeleton lacks is a warning.
    void Play(const std::string& name, bool loop);
    // Shows or hides the role; the next Play starts whatever it is given.
    void use(bool visible);
    // The renderer's playback time scale.
    void speed(float scale);
    // 1 keeps the x scale positive, any other value mirrors the role.
    void face(int facing);

protected:
    // Whether the role shows and hides by scaling instead of deactivating its object.
    virtual bool hidesByScale() const { return false; }
    // Runs at the end of Init, the renderer found (or not).
    virtual void onInit() {}
    // The renderer's skeleton, initialising the role first when needed; nullptr without one.
    tavrin::skeletal::Skeleton* skeleton();
    // The working skin becomes the skeleton's skin, and every slot returns to the setup pose.
    void wearWorkingSkin();

    bool initialised_ = false;

private:
    bool mirrored_ = false;  // the facing last set, kept while hidden by scale
    bool warnedMissing_ = false;
};

extern template class DressableRole<tavrin::skeletal::UISkeletonRenderer>;
extern template class DressableRole<tavrin::skeletal::SkeletonRenderer>;

// A character drawn inside the UI.
class Role final : public DressableRole<tavrin::skeletal::UISkeletonRenderer> {
public:
    bool onlyUseScale = false;  // hide by scaling to zero instead of deactivating

    template <class Fields>
    static void describeFields(Fields& fields);

protected:
    bool hidesByScale() const override { return onlyUseScale; }
};

// A character drawn in a scene.
class AnimationRole final : public DressableRole<tavrin::skeletal::SkeletonRenderer> {
public:
    std::shared_ptr<const tavrin::skeletal::SkeletonData> data;  // sk's data, kept by Init

    // Wears one of the data's own skins instead of the working skin; an unknown name is a
    // warning and the skin stays as it is.
    void SetSkin(const std::string& name);

    template <class Fields>
    static void describeFields(Fields& fields);

protected:
    void onInit() override;
};

namespace characters_detail {
// A member of a base class as a member of `Self`, for field lists keyed by the concrete type.
template <class Self, class V, class B>
constexpr V Self::*own(V B::*member) {
    return static_cast<V Self::*>(member);
}

template <class Self, class Fields>
void describePartFields(Fields& fields) {
    fields.field("part1", own<Self>(&Self::part1))
        .field("part2", own<Self>(&Self::part2))
        .field("part3", own<Self>(&Self::part3))
        .field("part4", own<Self>(&Self::part4))
        .field("part5", own<Self>(&Self::part5))
        .field("part6", own<Self>(&Self::part6))
        .field("part7", own<Self>(&Self::part7))
        .field("part8", own<Self>(&Self::part8));
}
}  // namespace characters_detail

// The fields templates set and scripts read and write.
template <class Fields>
void Role::describeFields(Fields& fields) {
    characters_detail::describePartFields<Role>(fields);
    fields.field("onlyUseScale", &Role::onlyUseScale);
}

template <class Fields>
void AnimationRole::describeFields(Fields& fields) {
    characters_detail::describePartFields<AnimationRole>(fields);
}
