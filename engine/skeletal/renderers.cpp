/*
 * Runs a skeleton inside a component and turns its pose into textured quads for a scene camera or
 * a canvas. initialize() builds the skeleton and its animation state as a pair; update() then
 * advances the state, applies it and computes world transforms, and drawing only reads that
 * result. Both ways of drawing share one buildQuads(), which adds the scale. The last part
 * registers the component fields and converts a skeleton reference to and from its address.
 */
#include "engine/skeletal/renderers.h"

#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace tavrin::skeletal {

// ---- shared ----

template <class Base>
SkeletonAnimated<Base>::~SkeletonAnimated() = default;

template <class Base>
void SkeletonAnimated<Base>::initialize() {
    // The old state can outlive the reset below, held by an update() whose listener called this,
    // so its listeners are dropped first.
    if (state_) state_->clearListeners();
    skeleton_.reset();
    state_.reset();
    if (!skeletonData) return;
    skeleton_ = std::make_unique<Skeleton>(skeletonData);
    state_ = std::make_shared<AnimationState>(skeletonData);
    const std::string where = this->gameObject().name() + ": skeleton " + skeletonData->address();
    if (!initialSkin.empty()) {
        if (auto skin = skeletonData->findSkin(initialSkin))
            skeleton_->setSkin(std::move(skin));
        else
            log::message(log::Kind::Warning, where + " has no skin named \"" + initialSkin + "\"");
    }
    skeleton_->setSlotsToSetupPose();
    if (!animationName.empty()) playAnimation(0, animationName, loop);
    // No update has run yet, so this poses the initial animation at time 0, ready before the first
    // frame.
    state_->apply(*skeleton_);
    skeleton_->updateWorldTransform();
}

template <class Base>
bool SkeletonAnimated<Base>::playAnimation(int track, std::string_view name, bool loop) {
    // The name is looked up first because setAnimation throws for an unknown one; a track out of
    // range still throws from there.
    if (state_ && state_->data().findAnimation(name)) {
        state_->setAnimation(track, name, loop);
        return true;
    }
    const std::string what =
        state_ ? "skeleton " + state_->data().address() + " has no animation named \""
               : "no skeleton to play \"";
    log::message(log::Kind::Warning,
                 this->gameObject().name() + ": " + what + std::string(name) + "\"");
    return false;
}

template <class Base>
void SkeletonAnimated<Base>::awake() {
    // Code that used the renderer before it woke (dressing it, say) has initialised it.
    if (!skeleton_) initialize();
}

template <class Base>
void SkeletonAnimated<Base>::update() {
    if (!state_) return;
    // This copy keeps the state alive through its own update when a listener calls initialize(),
    // and shows afterwards whether state_ was replaced or reset.
    const std::shared_ptr<AnimationState> running = state_;
    running->update(this->world().time().deltaTime * timeScale);
    // A listener may have destroyed this component or re-initialised it.
    if (running != state_ || this->destroyed()) return;
    state_->apply(*skeleton_);
    skeleton_->updateWorldTransform();
}

template <class Base>
void SkeletonAnimated<Base>::onDestroy() {
    if (state_) state_->clearListeners();
}

template <class Base>
void SkeletonAnimated<Base>::buildQuads(std::vector<SkeletonQuad>& out, const Matrix4x4& toWorld,
                                        Color tint) const {
    // Cleared before the check, so a renderer without a skeleton yields no quads rather than those
    // of an earlier call.
    out.clear();
    if (!skeleton_) return;
    // The scale acts before toWorld: at 0.01, a point 250 skeleton units from the origin lies 2.5
    // object units from it.
    skeleton_->buildQuads(
        out, toWorld * Matrix4x4::trs({}, Quaternion::identity(), {scale, scale, 1}), tint);
}

// The template bodies are visible only here, so each base needs its instantiation here, matching
// the extern declarations in the header.
template class SkeletonAnimated<Component>;
template class SkeletonAnimated<Graphic>;

// ---- scene ----

SkeletonRenderer::~SkeletonRenderer() {
    removeDrawSource(*this);
}

const std::vector<SkeletonQuad>& SkeletonRenderer::quads() {
    // Rebuilt on every call into the buffer that collect() also fills, so the returned reference
    // shows new contents after either runs.
    buildQuads(quads_, transform().localToWorldMatrix(), color);
    return quads_;
}

void SkeletonRenderer::collect(const Camera& camera, DrawList& list) {
    if (!camera.drawsLayer(gameObject().layer())) return;
    const Matrix4x4 toWorld = transform().localToWorldMatrix();
    buildQuads(quads_, toWorld, color);
    DrawState state;
    state.sortingLayer = sortingLayer;
    state.sortingOrder = sortingOrder;
    // One depth for the whole skeleton, so its quads keep their draw order among themselves.
    const Vector3 origin{toWorld.m[3][0], toWorld.m[3][1], toWorld.m[3][2]};
    // The sign is flipped, so an origin at camera-space z of -10 gets depth 10.
    state.depth = -camera.worldToCameraMatrix().multiplyPoint(origin).z;
    for (const SkeletonQuad& quad : quads_) {
        state.texture = quad.texture;
        const Color32 tint = Color32::from(quad.color);
        Vertex corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = {quad.positions[i], quad.uvs[i], tint};
        list.addQuad(state, corners);
    }
}

void SkeletonRenderer::onEnable() {
    addDrawSource(world(), *this);
}

void SkeletonRenderer::onDisable() {
    removeDrawSource(*this);
}

// ---- UI ----

const std::vector<SkeletonQuad>& UISkeletonRenderer::quads() {
    buildQuads(quads_, transform().localToWorldMatrix(), color);
    return quads_;
}

void UISkeletonRenderer::draw(DrawList& list, const DrawState& state, const Matrix4x4& toWorld,
                              Color tint) const {
    static std::vector<SkeletonQuad> quads;  // reused: graphics draw every frame (one thread)
    buildQuads(quads, toWorld, tint);
    // Only the texture changes per quad; the rest of the canvas's state is passed on as given.
    DrawState own = state;
    for (const SkeletonQuad& quad : quads) {
        own.texture = quad.texture;
        const Color32 colour = Color32::from(quad.color);
        Vertex corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = {quad.positions[i], quad.uvs[i], colour};
        list.addQuad(own, corners);
    }
}

// ---- registration ----

namespace {
template <class T>
TypeBuilder<T> addSharedFields(TypeBuilder<T> type) {
    // A pointer to an inherited member has the base class's type, so the casts turn each into a
    // member pointer of T.
    type.field("skeletonData",
               static_cast<std::shared_ptr<const SkeletonData> T::*>(&T::skeletonData))
        .field("initialSkin", static_cast<std::string T::*>(&T::initialSkin))
        .field("animationName", static_cast<std::string T::*>(&T::animationName))
        .field("loop", static_cast<bool T::*>(&T::loop))
        .field("timeScale", static_cast<float T::*>(&T::timeScale))
        .field("scale", static_cast<float T::*>(&T::scale))
        .field("color", static_cast<Color T::*>(&T::color));
    return type;
}
}  // namespace

void registerSkeletalTypes(ComponentRegistry& registry) {
    addSharedFields(registry.add<SkeletonRenderer>("SkeletonRenderer"))
        .field("sortingLayer", &SkeletonRenderer::sortingLayer)
        .field("sortingOrder", &SkeletonRenderer::sortingOrder);
    addSharedFields(registry.add<UISkeletonRenderer>("UISkeletonRenderer"))
        .field("raycastTarget", static_cast<bool UISkeletonRenderer::*>(&Graphic::raycastTarget));
}

}  // namespace tavrin::skeletal

namespace tavrin {

std::shared_ptr<const skeletal::SkeletonData>
FieldCodec<std::shared_ptr<const skeletal::SkeletonData>>::read(const nlohmann::json& j,
                                                                const ReferenceMap&) {
    // Null means no skeleton and gives no warning; a value of another type throws, while an
    // unknown address only warns and reads as null.
    if (j.is_null()) return nullptr;
    if (!j.is_string()) throw SceneError("a skeleton is named by its address, not " + j.dump());
    auto data = skeletal::SkeletonData::findLive(j.get<std::string>());
    if (!data)
        log::message(log::Kind::Warning,
                     "no skeleton data is loaded under the address " + j.get<std::string>());
    return data;
}

nlohmann::json FieldCodec<std::shared_ptr<const skeletal::SkeletonData>>::write(
    const std::shared_ptr<const skeletal::SkeletonData>& data, const ReferenceMap&) {
    // Written as JSON null, which read() turns back into an empty pointer.
    if (!data) return nullptr;
    return data->address();
}

}  // namespace tavrin
