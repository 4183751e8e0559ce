#pragma once
// The components that play a skeleton: SkeletonRenderer in a scene and UISkeletonRenderer, a
// UI graphic inside a canvas. Each owns a skeleton instance and its animation state; every
// frame it advances the state by the frame time times `timeScale`, poses the skeleton and
// computes its world transforms, so both animate without anything drawing them. quads() gives
// what it shows in world space (scene units, or UI units for the UI graphic).
//
// In scene and template files the skeleton field is written as its address,
// "skeletonData": "characters/Customer", resolved against the live skeleton data when the
// file is read (SkeletonData::findLive); the data must be loaded first.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/skeletal/animation_state.h"
#include "engine/skeletal/skeleton.h"

namespace tavrin::skeletal {

class SkeletonComponent : public Component {
public:
    ~SkeletonComponent() override;

    // Fields, read at initialisation.
    std::shared_ptr<const SkeletonData> skeletonData;
    std::string initialSkin;    // a skin of the data; empty: the default skin only
    std::string animationName;  // played on track 0 from the start; empty: none
    bool loop = true;
    // Fields that act every frame.
    float timeScale = 1;
    Color color = Color::white();  // tints every slot; its alpha fades the whole skeleton
    float scale;                   // object units per skeleton unit

    // Builds the skeleton and its state from `skeletonData` (dropping the old ones and their
    // listeners): the initial skin, the setup pose, the initial animation. Runs on awake; call
    // it again after changing the data. An unknown skin or animation is logged as a warning
    // and left out.
    void initialize();
    // Both nullptr until initialised with data.
    Skeleton* skeleton() { return skeleton_.get(); }
    AnimationState* state() { return state_.get(); }

    // The attachments shown, in draw order, in world space of the object's transform.
    const std::vector<SkeletonQuad>& quads();

    void awake() override;
    void update() override;
    void onDestroy() override;

protected:
    explicit SkeletonComponent(float defaultScale) : scale(defaultScale) {}

private:
    std::unique_ptr<Skeleton> skeleton_;
    std::shared_ptr<AnimationState> state_;  // shared so a listener may re-initialise
    std::vector<SkeletonQuad> quads_;
};

// In a scene: 100 skeleton units (pixels) to a world unit unless `scale` says otherwise.
class SkeletonRenderer final : public SkeletonComponent {
public:
    SkeletonRenderer() : SkeletonComponent(0.01f) {}
};

// In the UI: one skeleton unit to a UI unit unless `scale` says otherwise; its object is a UI
// rectangle, the skeleton's origin at the rectangle's pivot. It never catches pointer events
// unless `raycastTarget` is set.
class UISkeletonRenderer final : public SkeletonComponent {
public:
    UISkeletonRenderer() : SkeletonComponent(1.0f) {}

    bool raycastTarget = false;

    float alpha() const { return color.a; }
    void setAlpha(float alpha) { color.a = alpha; }
};

// Registers SkeletonRenderer and UISkeletonRenderer with their fields "skeletonData",
// "initialSkin", "animationName", "loop", "timeScale", "color", "scale" (and
// "raycastTarget").
void registerSkeletalTypes(ComponentRegistry& registry);

}  // namespace tavrin::skeletal

namespace tavrin {

// Skeleton data fields in scene and template files (see the top of this file). An address
// that no live data has reads as none, with a warning.
template <>
struct FieldCodec<std::shared_ptr<const skeletal::SkeletonData>> {
    static constexpr FieldKind kind = FieldKind::Reference;
    static std::shared_ptr<const skeletal::SkeletonData> read(const nlohmann::json& j,
                                                              const ReferenceMap&);
    static nlohmann::json write(const std::shared_ptr<const skeletal::SkeletonData>& data,
                                const ReferenceMap&);
};

}  // namespace tavrin
