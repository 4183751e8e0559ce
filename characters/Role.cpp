/*
 * Dresses a skeleton in two steps: set and replacePart edit the working skin, then wearWorkingSkin
 * puts it on the skeleton. Both turn names into slots and attachments through attachDic, which
 * Init fills. Methods that need the skeleton get it from skeleton(), which initialises the role on
 * first use and may return null.
 */
#include "characters/Role.h"

#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace skeletal = tavrin::skeletal;
using tavrin::Vector3;

template <class Renderer>
void DressableRole<Renderer>::Init() {
    // Set first, so that an onInit that calls skeleton() does not start Init again.
    initialised_ = true;
    sk = gameObject().template getComponentInChildren<Renderer>(true);
    Renderer* renderer = sk.get();
    // A renderer that has data but no skeleton yet is initialised now, so that skeleton() has one
    // to return.
    if (renderer && !renderer->skeleton() && renderer->skeletonData) renderer->initialize();
    if (renderer && renderer->skeletonData)
        for (const auto& skin : renderer->skeletonData->skins())
            for (const SkinEntry& entry : skin->entries())
                attachDic.insert_or_assign(entry.attachment->name, entry);
    // Takes over the facing the object was placed with: an x scale of -1 counts as mirrored.
    mirrored_ = transform().localScale().x < 0;
    onInit();
}

template <class Renderer>
skeletal::Skeleton* DressableRole<Renderer>::skeleton() {
    if (!initialised_) Init();
    Renderer* renderer = sk.get();
    skeletal::Skeleton* skeleton = renderer ? renderer->skeleton() : nullptr;
    // Warns once per role, so calls repeated every frame do not fill the log.
    if (!skeleton && !warnedMissing_) {
        warnedMissing_ = true;
        tavrin::log::message(tavrin::log::Kind::Warning,
                             gameObject().name() + ": the role has no skeleton to dress or play");
    }
    return skeleton;
}

template <class Renderer>
void DressableRole<Renderer>::wearWorkingSkin() {
    if (skeletal::Skeleton* target = skeleton()) {
        target->setSkin(useSkin);
        // Follows setSkin, so that the slots return to the setup pose with the new skin in place.
        target->setSlotsToSetupPose();
    }
}

template <class Renderer>
void DressableRole<Renderer>::set(const std::vector<std::string>& names) {
    if (!initialised_) Init();
    // mypart is not cleared, so a later replacePart still takes off what its part wore before this
    // call.
    useSkin->clear();
    for (const std::string& name : names) {
        auto found = attachDic.find(name);
        // Unknown names are skipped without a warning.
        if (found == attachDic.end()) continue;
        const SkinEntry& entry = found->second;
        useSkin->setAttachment(entry.slot, name, entry.attachment);
        // Slots and animation keys ask for the placeholder.
        useSkin->setAttachment(entry.slot, entry.placeholder, entry.attachment);
    }
    wearWorkingSkin();
}

template <class Renderer>
void DressableRole<Renderer>::replacePart(int part, const std::vector<std::string>& names) {
    if (!initialised_) Init();
    // The old names come off before the new ones go on. In the other order, a name in both lists,
    // or a new one sharing the old one's slot and placeholder, would be removed again right after
    // it was put on.
    if (auto worn = mypart.find(part); worn != mypart.end())
        for (const std::string& name : worn->second)
            if (auto found = attachDic.find(name); found != attachDic.end())
                useSkin->removeAttachment(found->second.slot, found->second.placeholder);
    // Stores the unknown names too; the lookups skip them both here and at the next swap.
    mypart[part] = names;
    for (const std::string& name : names)
        if (auto found = attachDic.find(name); found != attachDic.end())
            useSkin->setAttachment(found->second.slot, found->second.placeholder,
                                   found->second.attachment);
    wearWorkingSkin();
}

template <class Renderer>
void DressableRole<Renderer>::setPure() {
    useSkin->clear();
}

template <class Renderer>
void DressableRole<Renderer>::Play(const std::string& name, bool loop) {
    // The loop flag is not compared, so the same name with another flag does nothing. An empty
    // name also ends here while no animation is recorded.
    if (name == animation || !skeleton()) return;
    skeletal::AnimationState* state = sk->state();
    if (!state->data().findAnimation(name)) {
        tavrin::log::message(tavrin::log::Kind::Warning,
                             gameObject().name() + ": skeleton " + state->data().address() +
                                 " has no animation named \"" + name + "\"");
        return;
    }
    // Recorded only once the animation is known to exist, so a missing one leaves the earlier
    // record in place.
    animation = name;
    state->setAnimation(0, name, loop);
}

template <class Renderer>
void DressableRole<Renderer>::use(bool visible) {
    if (!initialised_) Init();
    animation.clear();
    if (hidesByScale()) {
        // Showing sets the scale to exactly 1 or -1 in x and 1 in y and z, replacing any other
        // size. The side comes from mirrored_, since a zero scale cannot hold it.
        transform().setLocalScale(visible ? Vector3{mirrored_ ? -1.0f : 1.0f, 1, 1}
                                          : Vector3{0, 0, 0});
        return;
    }
    if (Renderer* renderer = sk.get()) renderer->setEnabled(visible);
    gameObject().setActive(visible);
}

template <class Renderer>
void DressableRole<Renderer>::speed(float scale) {
    if (!initialised_) Init();
    if (Renderer* renderer = sk.get()) renderer->timeScale = scale;
}

template <class Renderer>
void DressableRole<Renderer>::face(int facing) {
    // Remembered apart from the scale: on a role hidden by scale, x stays 0 now and the facing
    // appears at the next use(true). On a visible role with x scale 2, face(0) gives -2 and
    // face(1) gives 2 again.
    mirrored_ = facing != 1;
    Vector3 scale = transform().localScale();
    scale.x = mirrored_ ? -std::fabs(scale.x) : std::fabs(scale.x);
    transform().setLocalScale(scale);
}

// The bodies above are compiled for these two renderers; another one needs its own line.
template class DressableRole<skeletal::UISkeletonRenderer>;
template class DressableRole<skeletal::SkeletonRenderer>;

void AnimationRole::onInit() {
    data = sk ? sk->skeletonData : nullptr;
}

// Bypasses the working skin and leaves it unchanged, so the next set or replacePart puts that one
// back on in place of the skin chosen here.
void AnimationRole::SetSkin(const std::string& name) {
    skeletal::Skeleton* target = skeleton();
    if (!target) return;
    auto skin = target->data().findSkin(name);
    if (!skin) {
        tavrin::log::message(tavrin::log::Kind::Warning, gameObject().name() + ": skeleton " +
                                                             target->data().address() +
                                                             " has no skin named \"" + name + "\"");
        return;
    }
    target->setSkin(std::move(skin));
    target->setSlotsToSetupPose();
}
