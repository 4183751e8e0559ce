#pragma once
// The cache entries of the resource manager: one per address and kind, holding the content
// system's handle of the load, the callbacks waiting for it and, per kind, what the kind
// needs (instance count and instance callbacks, sprite cache, clip callbacks).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/content/content.h"
#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace tavrin {
struct Sprite;
class SpriteAtlas;
class Texture;
class Transform;
namespace audio {
class AudioClip;
}
}  // namespace tavrin

class ResourceManager;

enum class LoadingState : std::int32_t { None = 0, Loading = 1, Loaded = 2 };

using FinishCallback = std::function<void()>;
// An instance's transform and whether it came from the pool.
using InstanceCallback = std::function<void(tavrin::Transform*, bool)>;
using SpriteCallback = std::function<void(std::shared_ptr<tavrin::Sprite>)>;
using AudioCallback = std::function<void(std::shared_ptr<tavrin::audio::AudioClip>)>;

// Runs a callback served from a frame task: an error escaping it is reported as uncaught,
// and the caller goes on serving the others.
template <class F>
void runCallback(F&& callback) {
    try {
        callback();
    } catch (...) {
        tavrin::log::uncaught(std::current_exception());
    }
}

template <class T>
class Asset {
public:
    using Handle = std::shared_ptr<tavrin::content::AsyncOperation<std::shared_ptr<T>>>;

    virtual ~Asset() = default;

    LoadingState state = LoadingState::None;
    std::string res;
    std::vector<FinishCallback> onFinish;
    Handle handle;

    bool handleValid() const { return handle && handle->isValid(); }
    // The loaded asset; none before the load succeeded and after release.
    std::shared_ptr<T> asset() const { return handle ? handle->result() : nullptr; }

    virtual void loaded(Handle loadedHandle) {
        handle = std::move(loadedHandle);
        state = LoadingState::Loaded;
    }
    virtual void ClearCallBack() { onFinish.clear(); }
    // Drops the callbacks, waits for a load in flight and releases the handle; false when
    // there is no valid handle to release.
    virtual bool destroy() {
        if (!handleValid()) return false;
        ClearCallBack();
        if (state == LoadingState::Loading) handle->waitForCompletion();
        if (auto* content = tavrin::content::ContentSystem::currentOrNull())
            content->release(handle);
        return true;
    }

protected:
    // Calls and drops the waiting no-argument callbacks, in registration order.
    void finish() {
        const std::vector<FinishCallback> waiting = std::exchange(onFinish, {});
        for (const FinishCallback& callback : waiting) runCallback(callback);
    }
};

class AssetGameObject : public Asset<const tavrin::content::TemplateAsset> {
public:
    explicit AssetGameObject(ResourceManager& owner) : owner_(&owner) {}

    // Instances handed out and not yet given back through DestroyGameObject.
    std::int32_t reference = 0;
    std::vector<InstanceCallback> onLoad;

    // Stores the handle, then serves the waiting callbacks: every onFinish, then each onLoad
    // with an instance of its own.
    void loaded(Handle loadedHandle) override;
    void ClearCallBack() override;
    // False while instances are out. Otherwise unloads the sprites the template shows and
    // releases it.
    bool destroy() override;

    // Hands out a pooled instance, or a new one of the template, and counts it. None when
    // no template is loaded; an error instantiating it is thrown, with nothing counted.
    tavrin::Transform* alloc();

private:
    ResourceManager* owner_;
};

class AssetAtlas : public Asset<tavrin::SpriteAtlas> {
public:
    // Sprite name -> the callbacks waiting for that sprite, in first-registration order.
    std::vector<std::pair<std::string, std::vector<SpriteCallback>>> dic;
    // Sprite name -> the sprite fetched from the atlas; each name is fetched once.
    std::unordered_map<std::string, std::shared_ptr<tavrin::Sprite>> cacheDic;
    // The distinct textures of the atlas's sprites.
    std::vector<std::shared_ptr<tavrin::Texture>> list;

    // Stores the handle, gathers the textures, delivers each waiting sprite, then onFinish.
    void loaded(Handle loadedHandle) override;
    void ClearCallBack() override;
    // Unloads the textures from memory and releases the atlas; always true.
    bool destroy() override;

    void addSpriteCallback(const std::string& name, SpriteCallback callback);
    // The sprite of that name (cached), or none when the atlas lacks it.
    std::shared_ptr<tavrin::Sprite> getSprite(const std::string& name);
};

class AssetAudio : public Asset<tavrin::audio::AudioClip> {
public:
    std::vector<AudioCallback> onLoad;

    // Stores the handle, then calls each waiting callback once with the clip.
    void loaded(Handle loadedHandle) override;
    void ClearCallBack() override;
};
