#pragma once
// The components that play a skeleton: SkeletonRenderer in a scene and UISkeletonRenderer, a
// UI graphic inside a canvas. Each owns a skeleton instance and its animation state; every
// frame it advances the state by the frame time times `timeScale`, poses the skeleton and
// computes its world transforms, so both animate whether or not anything draws them.
//
// Drawing goes through the renderer: the scene renderer is a draw source that gives each camera
// drawing its layer one quad per attachment shown, in draw order, at its sorting layer and
// order; the UI renderer draws in its canvas's hierarchy order, tinted by its colour and the
// canvas groups' alpha. quads() gives the same quads in world space for code that reads them.
//
// In scene and template files the skeleton field is written as its address,
// "skeletonData": "characters/Customer", resolved against the live skeleton data when the
// file is read (SkeletonData::findLive); the data must be loaded first.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/draw.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/skeletal/animation_state.h"
#include "engine/skeletal/skeleton.h"
#include "engine/ui/canvas.h"

namespace tavrin::skeletal {

// What both renderers share, over the component they are (a plain component or a UI graphic).
template <class Base>
class SkeletonAnimated : public Base {
public:
    ~SkeletonAnimated() override;

    // Fields, read at initialisation.
    std::shared_ptr<const SkeletonData> skeletonData;
    std::string initialSkin;    // a skin of the data; empty: the default skin only
    std::string animationName;  // played on track 0 from the start; empty: none
    bool loop = true;
    // Fields that act every frame.
    float timeScale = 1;
    float scale;  // object units per skeleton unit

    // Builds the skeleton and its state from `skeletonData` (dropping the old ones and their
    // listeners): the initial skin, the setup pose, the initial animation. Runs on awake unless
    // it ran before; call it again after changing the data. An unknown skin or animation is
    // logged as a warning and left out.
    void initialize();
    // Plays the animation on the track (see AnimationState::setAnimation) when the data has
    // it; otherwise, or before initialisation with data, logs a warning and changes nothing.
    // An unknown track throws as setAnimation does.
    bool playAnimation(int track, std::string_view name, bool loop);
    // Both nullptr until initialised with data.
    Skeleton* skeleton() { return skeleton_.get(); }
    AnimationState* state() { return state_.get(); }

    void awake() override;
    void update() override;
    void onDestroy() override;

protected:
    explicit SkeletonAnimated(float defaultScale) : scale(defaultScale) {}
    // The quads shown, placed by `toWorld` (the object's space to the world), tinted.
    void buildQuads(std::vector<SkeletonQuad>& out, const Matrix4x4& toWorld, Color tint) const;

private:
    std::unique_ptr<Skeleton> skeleton_;
    std::shared_ptr<AnimationState> state_;  // shared so a listener may re-initialise
};

extern template class SkeletonAnimated<Component>;
extern template class SkeletonAnimated<Graphic>;

// In a scene: 100 skeleton units (pixels) to a world unit unless `scale` says otherwise.
class SkeletonRenderer final : public SkeletonAnimated<Component>, public DrawSource {
public:
    SkeletonRenderer() : SkeletonAnimated(0.01f) {}
    ~SkeletonRenderer() override;

    Color color = Color::white();  // tints every slot; its alpha fades the whole skeleton
    int sortingLayer = 0;
    int sortingOrder = 0;

    // The attachments shown, in draw order, in world space.
    const std::vector<SkeletonQuad>& quads();

    void collect(const Camera& camera, DrawList& list) override;
    void onEnable() override;
    void onDisable() override;

private:
    std::vector<SkeletonQuad> quads_;
};

// In the UI: one skeleton unit to a UI unit unless `scale` says otherwise; the skeleton's
// origin sits at the rectangle's pivot. It catches no pointer events unless `raycastTarget`
// is set.
class UISkeletonRenderer final : public SkeletonAnimated<Graphic> {
public:
    UISkeletonRenderer() : SkeletonAnimated(1.0f) { raycastTarget = false; }

    float alpha() const { return color.a; }
    void setAlpha(float alpha) { color.a = alpha; }

    // The attachments shown, in draw order, in world space, tinted by `color` alone.
    const std::vector<SkeletonQuad>& quads();

    void draw(DrawList& list, const DrawState& state, const Matrix4x4& toWorld,
              Color color) const override;

private:
    std::vector<SkeletonQuad> quads_;
};

// Registers SkeletonRenderer and UISkeletonRenderer with their fields "skeletonData",
// "initialSkin", "animationName", "loop", "timeScale", "scale" and "color", and
// "sortingLayer" and "sortingOrder" (scene) or "raycastTarget" (UI).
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
