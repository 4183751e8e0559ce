/*
 * Serves the callbacks waiting on a cache entry once its load ends, and gives up what the entry
 * holds when it is destroyed. The per-kind `loaded` overrides store the handle through the base
 * first, because `asset()`, which they then read, goes through that handle. Callbacks run through
 * `runCallback`, so one that throws does not stop the rest.
 */
#include "assets/Asset.h"

#include <algorithm>

#include "app/Utils.h"
#include "assets/ResourceManager.h"
#include "engine/audio/audio.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"

using tavrin::Transform;

void AssetGameObject::loaded(Handle loadedHandle) {
    Asset::loaded(std::move(loadedHandle));
    finish();
    // Each callback leaves the list before it runs, so one that adds a request or clears the list
    // cannot disturb the loop; requests added meanwhile are served too.
    while (!onLoad.empty()) {
        const InstanceCallback callback = std::move(onLoad.front());
        onLoad.erase(onLoad.begin());
        runCallback([&] {
            // Asked before `alloc`, which may take the last pooled instance out.
            const bool pooled = owner_->hasGameObjectOnPool(res);
            if (Transform* instance = alloc()) callback(instance, pooled);
        });
    }
}

void AssetGameObject::ClearCallBack() {
    Asset::ClearCallBack();
    onLoad.clear();
}

bool AssetGameObject::destroy() {
    if (reference != 0) return false;
    // The sprites are collected while the handle is still held; after the release `asset()` yields
    // none.
    if (handleValid())
        if (const auto loadedTemplate = asset())
            tavrin::Utils::UnloadSprites(tavrin::Utils::CollectSprites(*loadedTemplate));
    Asset::destroy();
    onLoad.clear();
    return true;
}

Transform* AssetGameObject::alloc() {
    if (tavrin::GameObject* pooled = owner_->allocGameObject(res)) {
        ++reference;
        return &pooled->transform();
    }
    const auto loadedTemplate = asset();
    if (!loadedTemplate) return nullptr;
    Transform& instance = owner_->world().instantiate(*loadedTemplate->data).transform();
    // Counted last, so an instantiation that throws leaves `reference` as it was.
    ++reference;
    return &instance;
}

void AssetAtlas::loaded(Handle loadedHandle) {
    Asset::loaded(std::move(loadedHandle));
    if (const auto atlas = asset())
        for (const auto& texture : atlas->textures())
            if (std::find(list.begin(), list.end(), texture) == list.end()) list.push_back(texture);
    // Taken out first, since a callback may register further sprites in `dic`.
    const auto waiting = std::exchange(dic, {});
    for (const auto& [name, callbacks] : waiting) {
        const std::shared_ptr<tavrin::Sprite> sprite = getSprite(name);
        for (const SpriteCallback& callback : callbacks) runCallback([&] { callback(sprite); });
    }
    finish();
}

void AssetAtlas::ClearCallBack() {
    Asset::ClearCallBack();
    dic.clear();
}

bool AssetAtlas::destroy() {
    for (const auto& texture : list) texture->unload();
    Asset::destroy();
    dic.clear();
    return true;
}

void AssetAtlas::addSpriteCallback(const std::string& name, SpriteCallback callback) {
    auto waiting =
        std::find_if(dic.begin(), dic.end(), [&](const auto& item) { return item.first == name; });
    // Requests for a, b, a give two items: a with two callbacks, then b with one.
    if (waiting == dic.end()) waiting = dic.insert(dic.end(), {name, {}});
    waiting->second.push_back(std::move(callback));
}

std::shared_ptr<tavrin::Sprite> AssetAtlas::getSprite(const std::string& name) {
    if (auto cached = cacheDic.find(name); cached != cacheDic.end()) return cached->second;
    const auto atlas = asset();
    if (!atlas) return nullptr;
    auto sprite = atlas->getSprite(name);
    // A missing sprite is not cached, so it is looked up again next time.
    if (sprite) cacheDic.emplace(name, sprite);
    return sprite;
}

void AssetAudio::loaded(Handle loadedHandle) {
    Asset::loaded(std::move(loadedHandle));
    const auto clip = asset();
    const auto waiting = std::exchange(onLoad, {});
    for (const AudioCallback& callback : waiting) runCallback([&] { callback(clip); });
}

void AssetAudio::ClearCallBack() {
    Asset::ClearCallBack();
    onLoad.clear();
}
