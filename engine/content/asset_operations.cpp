// The operations that load assets by address: templates, atlases, clips and scenes, with the
// activation of a loaded scene.
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/content/internal/core.h"
#include "engine/log/log.h"
#include "engine/render/render.h"
#include "engine/scene/registry.h"
#include "engine/scene/serialization.h"
#include "engine/scene/world.h"

namespace tavrin::content::detail {

namespace {

// A handle to one asset entry.
template <class Base>
class EntryOperation : public Base {
public:
    // A failed acquire only leaves its text in `error_`; the first advance turns it into a failed
    // operation.
    EntryOperation(std::shared_ptr<Core> core, std::string_view address, AssetType type)
        : Base(core) {
        entry_ = core->acquire(std::string(address), type, error_);
    }

protected:
    // Checks the entry; true once it has loaded (then `delivered` is called once).
    bool advanceEntry() {
        // Without this test a finished operation would be delivered again on a later step.
        if (this->isDone()) return false;
        if (!entry_) {
            this->fail(error_);
            return true;
        }
        switch (entry_->state) {
            case AssetEntry::State::Loading:
                this->setPercent(entry_->percent());
                return false;
            case AssetEntry::State::Failed:
                this->fail(entry_->error);
                return true;
            case AssetEntry::State::Loaded:
                // Handles to the same entry receive the same asset object, not copies.
                return delivered(entry_->asset);
        }
        return false;
    }
    // Returns whether the operation changed. An override must finish the operation or, as
    // SceneLoadOperation does, switch `advance` to another path, or it would be called again.
    virtual bool delivered(const std::shared_ptr<void>& asset) = 0;

    // Gives back the handle counted by acquire; clearing `entry_` keeps a second call from giving
    // it back twice. The core is held weakly and may be gone, in which case there is no count to
    // lower. An unfinished operation fails here, so it does not stay pending.
    void onRelease() override {
        auto core = this->core_.lock();
        if (entry_ && core) core->releaseEntry(*entry_);
        entry_.reset();
        this->result_ = {};
        if (!this->isDone()) this->fail("released before it finished");
    }

    std::shared_ptr<AssetEntry> entry_;
    std::string error_;
};

template <class T>
class AssetOperation final : public EntryOperation<AsyncOperation<std::shared_ptr<T>>> {
public:
    using EntryOperation<AsyncOperation<std::shared_ptr<T>>>::EntryOperation;

    bool advance() override { return this->advanceEntry(); }

private:
    bool delivered(const std::shared_ptr<void>& asset) override {
        // An unchecked cast: T has to be the type buildAsset creates for the requested AssetType.
        this->result_ = std::static_pointer_cast<T>(asset);
        this->succeed();
        return true;
    }
};

// Puts a loaded scene into the current world once activation is allowed. It waits at 0.9, and the
// first step taken with permission ends it, in success or failure.
class SceneActivationOperation final
    : public SceneActivation,
      public std::enable_shared_from_this<SceneActivationOperation> {
public:
    SceneActivationOperation(std::shared_ptr<Core> core, std::shared_ptr<const SceneData> scene,
                             std::weak_ptr<Operation> load)
        : SceneActivation(core), scene_(std::move(scene)), load_(std::move(load)) {
        setPercent(0.9f);
    }

    // Carried out by the frame update (or by waiting on this activation), never while some
    // other operation is waited for.
    bool advance() override {
        auto core = core_.lock();
        if (isDone() || !allow_ || !core) return false;
        World* world = World::currentOrNull();
        try {
            // The world and the component types are checked before the navigation mesh or the
            // world is touched, so an exception from either check leaves the current scene in
            // place.
            if (!world) throw SceneError("there is no world to show it in");
            checkComponentTypes(world->registry(), *scene_->data, true);
            // Called for scenes without a mesh too, with nullopt, so the receiver learns that the
            // previous scene's mesh no longer applies.
            if (core->settings.loadNavMesh)
                core->settings.loadNavMesh(scene_->navMesh
                                               ? std::optional<std::string_view>(*scene_->navMesh)
                                               : std::nullopt);
            // Points at the object the world returned by reference; the operation does not own it.
            result_ = &world->loadSceneSingle(scene_->name, *scene_->data);
        } catch (const std::exception& e) {
            const std::string error = "cannot activate scene " + scene_->name + ": " + e.what();
            log::message(log::Kind::Error, "content: " + error);
            fail(error);
            return true;
        }
        // Reached only after the world has taken the scene, so a failed activation leaves the
        // previous scene's handles alone. Weak pointers keep the core from prolonging the life of
        // either operation.
        core->sceneShown({load_, weak_from_this()});
        succeed();
        return true;
    }

private:
    std::shared_ptr<const SceneData> scene_;
    std::weak_ptr<Operation> load_;
};

class LoadedScene final : public SceneInstance {
public:
    LoadedScene(std::weak_ptr<Core> core, std::string address,
                std::shared_ptr<const SceneData> scene, std::weak_ptr<Operation> load)
        : core_(std::move(core)), scene_(std::move(scene)), load_(std::move(load)) {
        address_ = std::move(address);
        name_ = scene_->name;
    }

    // Repeated calls return the same activation, so a scene is queued at most once per instance.
    // Null means that the core is gone.
    std::shared_ptr<SceneActivation> activate() override {
        if (activation_) return activation_;
        auto core = core_.lock();
        if (!core) return nullptr;
        auto activation = std::make_shared<SceneActivationOperation>(core, scene_, load_);
        // Puts the activation in the core's list, so it can be stepped without the caller polling
        // it.
        core->activations.push_back(activation);
        activation_ = activation;
        return activation_;
    }

private:
    std::weak_ptr<Core> core_;
    std::shared_ptr<const SceneData> scene_;
    // Weak because the load holds this object as its result; a strong pointer back would close an
    // ownership cycle.
    std::weak_ptr<Operation> load_;
    std::shared_ptr<SceneActivation> activation_;
};

class SceneLoadOperation final : public EntryOperation<SceneLoad>,
                                 public std::enable_shared_from_this<SceneLoadOperation> {
public:
    SceneLoadOperation(std::shared_ptr<Core> core, std::string_view address, bool activateOnLoad)
        : EntryOperation(core, address, AssetType::Scene),
          address_(address),
          activateOnLoad_(activateOnLoad) {}

    bool advance() override {
        // Two phases: until `activation_` exists the asset entry is polled, and from then on the
        // load takes its outcome from the activation.
        if (!activation_) return advanceEntry();
        if (isDone() || !activation_->isDone()) return false;
        if (activation_->status() == Status::Succeeded)
            succeed();
        else
            fail(activation_->error());
        return true;
    }

protected:
    // Waiting for a load that activates on load carries out the activation too.
    bool advanceWhileWaited() override {
        // The activation is stepped first, so `advance` can see it finished and complete the load
        // in the same pass. A change in either one is reported.
        const bool activated = activation_ && Core::step(*activation_);
        return advance() | activated;
    }

private:
    bool delivered(const std::shared_ptr<void>& asset) override {
        auto scene = std::make_shared<LoadedScene>(
            core_, address_, std::static_pointer_cast<const SceneData>(asset), weak_from_this());
        result_ = scene;
        if (!activateOnLoad_) {
            // Done at 0.9, not 1: the remaining tenth belongs to the activation, which the caller
            // starts through the scene instance.
            succeed(0.9f);
            return true;
        }
        setPercent(0.9f);
        activation_ = scene->activate();
        if (!activation_) {
            fail("the content system has shut down");
            return true;
        }
        // Permission is given at once, but the scene is not shown inside this call; that happens
        // when the activation is next stepped.
        activation_->setAllowSceneActivation(true);
        return true;
    }

    std::string address_;
    bool activateOnLoad_;
    std::shared_ptr<SceneActivation> activation_;
};

}  // namespace

// The template argument and the AssetType must name the same kind of asset here and in the
// starters below. Templates and skeletons are handed out as const because handles share them.
std::shared_ptr<TemplateLoad> startTemplateLoad(Core& core, std::string_view address) {
    return core.start<AssetOperation<const TemplateAsset>>(address, AssetType::Template);
}

std::shared_ptr<AtlasLoad> startAtlasLoad(Core& core, std::string_view address) {
    return core.start<AssetOperation<SpriteAtlas>>(address, AssetType::Atlas);
}

std::shared_ptr<AudioLoad> startAudioLoad(Core& core, std::string_view address) {
    return core.start<AssetOperation<audio::AudioClip>>(address, AssetType::Audio);
}

std::shared_ptr<SkeletonLoad> startSkeletonLoad(Core& core, std::string_view address) {
    return core.start<AssetOperation<const skeletal::SkeletonData>>(address, AssetType::Skeleton);
}

std::shared_ptr<SceneLoad> startSceneLoad(Core& core, std::string_view address,
                                          bool activateOnLoad) {
    return core.start<SceneLoadOperation>(address, activateOnLoad);
}

}  // namespace tavrin::content::detail
