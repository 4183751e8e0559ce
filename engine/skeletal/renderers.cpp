#include "engine/skeletal/renderers.h"

#include "engine/log/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace tavrin::skeletal {

SkeletonComponent::~SkeletonComponent() = default;

void SkeletonComponent::initialize() {
    if (state_) state_->clearListeners();
    skeleton_.reset();
    state_.reset();
    quads_.clear();
    if (!skeletonData) return;
    skeleton_ = std::make_unique<Skeleton>(skeletonData);
    state_ = std::make_shared<AnimationState>(skeletonData);
    const std::string where = gameObject().name() + ": skeleton " + skeletonData->address();
    if (!initialSkin.empty()) {
        if (auto skin = skeletonData->findSkin(initialSkin))
            skeleton_->setSkin(std::move(skin));
        else
            log::message(log::Kind::Warning, where + " has no skin named \"" + initialSkin + "\"");
    }
    skeleton_->setSlotsToSetupPose();
    if (!animationName.empty()) {
        if (skeletonData->findAnimation(animationName))
            state_->setAnimation(0, animationName, loop);
        else
            log::message(log::Kind::Warning,
                         where + " has no animation named \"" + animationName + "\"");
    }
    state_->apply(*skeleton_);
    skeleton_->updateWorldTransform();
}

void SkeletonComponent::awake() {
    initialize();
}

void SkeletonComponent::update() {
    if (!state_) return;
    const std::shared_ptr<AnimationState> running = state_;
    running->update(world().time().deltaTime * timeScale);
    // A listener may have destroyed this component or re-initialised it.
    if (running != state_ || destroyed()) return;
    state_->apply(*skeleton_);
    skeleton_->updateWorldTransform();
}

void SkeletonComponent::onDestroy() {
    if (state_) state_->clearListeners();
}

const std::vector<SkeletonQuad>& SkeletonComponent::quads() {
    quads_.clear();
    if (!skeleton_) return quads_;
    const Matrix4x4 toWorld = transform().localToWorldMatrix() *
                              Matrix4x4::trs({}, Quaternion::identity(), {scale, scale, 1});
    skeleton_->buildQuads(quads_, toWorld, color);
    return quads_;
}

namespace {
template <class T>
void addFields(TypeBuilder<T> type) {
    type.field("skeletonData",
               static_cast<std::shared_ptr<const SkeletonData> T::*>(&T::skeletonData))
        .field("initialSkin", static_cast<std::string T::*>(&T::initialSkin))
        .field("animationName", static_cast<std::string T::*>(&T::animationName))
        .field("loop", static_cast<bool T::*>(&T::loop))
        .field("timeScale", static_cast<float T::*>(&T::timeScale))
        .field("color", static_cast<Color T::*>(&T::color))
        .field("scale", static_cast<float T::*>(&T::scale));
}
}  // namespace

void registerSkeletalTypes(ComponentRegistry& registry) {
    addFields(registry.add<SkeletonRenderer>("SkeletonRenderer"));
    auto ui = registry.add<UISkeletonRenderer>("UISkeletonRenderer");
    addFields(ui);
    ui.field("raycastTarget", &UISkeletonRenderer::raycastTarget);
}

}  // namespace tavrin::skeletal

namespace tavrin {

std::shared_ptr<const skeletal::SkeletonData>
FieldCodec<std::shared_ptr<const skeletal::SkeletonData>>::read(const nlohmann::json& j,
                                                                const ReferenceMap&) {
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
    if (!data) return nullptr;
    return data->address();
}

}  // namespace tavrin
