/*
 * Loads templates, atlases and clips by address, caches them and serves the callers waiting for
 * them. Template requests go into `loadTask`, which a single coroutine, `serveQueue`, works off in
 * order; an atlas or a clip gets a frame task of its own at its first request, and later requests
 * join its entry. `GetGameObject` and `getAudio` wait on the spot instead, sharing a load already
 * in flight. An entry's `state` decides whether a request is answered at once, joins a load or
 * starts one, so it has to change together with the handle. Methods with a patch slot hand the
 * whole call to the patch when one is set.
 */
#include "assets/ResourceManager.h"

#include <algorithm>

#include "assets/PoolManager.h"
#include "core/LogManager.h"
#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"

using tavrin::GameObject;
using tavrin::Transform;
using tavrin::content::ContentSystem;
using tavrin::content::Status;

namespace {

// Both tests are needed: a load may finish well and still have its handle released, by `ClearAll`
// for instance, before the waiting task resumes.
bool succeeded(const tavrin::content::Operation& handle) {
    return handle.status() == Status::Succeeded && handle.isValid();
}

// The cache entry of `res`, made from `args` when the address has none yet.
template <class Entry, class... Args>
std::shared_ptr<Entry>& cacheEntry(std::map<std::string, std::shared_ptr<Entry>>& dic,
                                   const std::string& res, Args&... args) {
    // Indexing inserts a null pointer for a new address, which the next test fills. The returned
    // reference points into the map and holds until that entry is erased, so callers that wait or
    // run callbacks take a copy of the pointer.
    std::shared_ptr<Entry>& entry = dic[res];
    if (!entry) {
        entry = std::make_shared<Entry>(args...);
        entry->res = res;
    }
    return entry;
}

}  // namespace

ResourceManager::ResourceManager() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void ResourceManager::Init() {
    if (auto* p = kInit.patch()) [[unlikely]]
        return p->call(this);
    LogManager::Log("Resource Manager init");
    // Creates the pool object now rather than at the first release.
    poolRoot();
    if (GameObject* found = world().find("Canvas")) canvas = &found->transform();
    // Calling `Init` again must not start a second server on the same queue, so a new one starts
    // only when the earlier task is done.
    if (queue_.isDone()) queue_ = tavrin::startTask(*this, LoadGameObjectQueue());
}

GameObject& ResourceManager::poolRoot() {
    // The handle yields null once the object is gone, and then a new pool object is made.
    if (GameObject* existing = root.get()) return *existing;
    GameObject& pool = world().createObject("pool");
    world().dontDestroyOnLoad(pool);
    pool.setActive(false);
    root = &pool;
    return pool;
}

void ResourceManager::LoadGameObject(const std::string& res, InstanceCallback onLoad,
                                     FinishCallback onFinish) {
    if (auto* p = kLoadGameObject.patch()) [[unlikely]]
        return p->call(this, res, onLoad, onFinish);
    PackLoadGameObjectTask(res, std::move(onLoad), std::move(onFinish));
}

void ResourceManager::PackLoadGameObjectTask(const std::string& res, InstanceCallback onLoad,
                                             FinishCallback onFinish) {
    if (auto* p = kPackLoadGameObjectTask.patch()) [[unlikely]]
        return p->call(this, res, onLoad, onFinish);
    // The record may be a recycled one with old contents, so its fields are set afresh here.
    std::shared_ptr<GameObjectTask> task = PoolManager<GameObjectTask>::alloc();
    task->name = res;
    task->onLoad = std::move(onLoad);
    task->onFinish = std::move(onFinish);
    task->result = false;
    loadTask.push_back(std::move(task));
}

void ResourceManager::LoadWithGameObject(const std::string& res, InstanceCallback onLoad) {
    if (auto* p = kLoadWithGameObject.patch()) [[unlikely]]
        return p->call(this, res, onLoad);
    LogManager::Log("加载" + res);
    LoadGameObject(res, std::move(onLoad), {});
}

void ResourceManager::PreloadGameObject(const std::string& res, FinishCallback onComplete) {
    if (auto* p = kPreloadGameObject.patch()) [[unlikely]]
        return p->call(this, res, onComplete);
    // With no instance callback the queue loads the template and calls `onComplete` but creates
    // nothing, so the entry's `reference` stays as it is.
    LoadGameObject(res, {}, std::move(onComplete));
}

// Blocks until the template is there and returns null if it cannot be loaded. The caller owes a
// `DestroyGameObject` for an instance it gets, since `alloc` has counted it.
Transform* ResourceManager::GetGameObject(const std::string& res) {
    if (auto* p = kGetGameObject.patch()) [[unlikely]]
        return p->call<Transform*>(this, res);
    // Each address is noted once, in the order first asked for, even if its load then fails.
    if (std::find(all.begin(), all.end(), res) == all.end()) all.push_back(res);
    std::shared_ptr<AssetGameObject>& entry = cacheEntry(gameObjectDic, res, *this);
    if (entry->state == LoadingState::Loaded) return entry->alloc();
    if (entry->state == LoadingState::Loading && entry->handle) {
        // The queue is loading it; the queue serves its own callbacks when it resumes.
        entry->handle->waitForCompletion();
        return succeeded(*entry->handle) ? entry->alloc() : nullptr;
    }
    // A copy, so the entry outlives the wait even if its place in the map is erased.
    const std::shared_ptr<AssetGameObject> loading = entry;
    auto handle = ContentSystem::current().loadTemplate(res);
    loading->handle = handle;
    handle->waitForCompletion();
    if (!succeeded(*handle)) {
        // Back to `None` with the handle released, so a later request starts a fresh load.
        ContentSystem::current().release(handle);
        loading->state = LoadingState::None;
        LogManager::Log("加载" + res + "失败");
        return nullptr;
    }
    loading->state = LoadingState::Loaded;
    return loading->alloc();
}

bool ResourceManager::hasGameObjectOnPool(const std::string& res) {
    if (auto* p = kHasGameObjectOnPool.patch()) [[unlikely]]
        return p->call<bool>(this, res);
    const auto node = rootList.find(res);
    return node != rootList.end() && node->second && node->second->transform().childCount() > 0;
}

GameObject* ResourceManager::allocGameObject(const std::string& res) {
    if (auto* p = kAllocGameObject.patch()) [[unlikely]]
        return p->call<GameObject*>(this, res);
    const auto node = rootList.find(res);
    // The node may be absent, or its object destroyed while the handle stayed in the map; both
    // count as an empty pool.
    if (node == rootList.end() || !node->second || node->second->transform().childCount() == 0)
        return nullptr;
    // The first child is the one released earliest, as `ReleaseGameObject` adds at the end: after
    // releasing A and then B, A comes out first.
    GameObject& instance = node->second->transform().child(0)->gameObject();
    // Out of the pool (which survives scene loads) to a root object of the active scene.
    instance.transform().setParent(nullptr, false);
    world().moveToScene(instance, world().activeScene());
    return &instance;
}

void ResourceManager::ReleaseGameObject(const std::string& res, Transform* obj) {
    if (auto* p = kReleaseGameObject.patch()) [[unlikely]]
        return p->call(this, res, obj);
    if (!obj) return;
    tavrin::log::console("release" + obj->gameObject().name());
    tavrin::Handle<GameObject>& node = rootList[res];
    // True for an address released for the first time, and again when its node has been destroyed
    // since.
    if (!node) {
        GameObject& created = world().createObject(res);
        created.transform().setParent(&poolRoot().transform(), false);
        node = &created;
    }
    obj->setParent(&node->transform(), false);
    obj->setAsLastSibling();
}

void ResourceManager::DestroyGameObject(const std::string& res, Transform* obj) {
    if (auto* p = kDestroyGameObject.patch()) [[unlikely]]
        return p->call(this, res, obj);
    if (obj) {
        tavrin::log::console("销毁" + obj->gameObject().name());
        obj->gameObject().destroy();
    }
    // The count goes down even when `obj` is null, so call this once for each instance handed out.
    const auto found = gameObjectDic.find(res);
    if (found == gameObjectDic.end()) return;
    // The count stops at zero: `AssetGameObject::destroy` refuses any value other than 0, so a
    // count of -1 would keep the template from being released.
    if (found->second->reference > 0)
        --found->second->reference;
    else
        LogManager::Warn("please check, reference is zero already");
}

void ResourceManager::LoadAtlas(const std::string& res, const std::string& sp,
                                SpriteCallback OnLoad, FinishCallback onFinish) {
    if (auto* p = kLoadAtlas.patch()) [[unlikely]]
        return p->call(this, res, sp, OnLoad, onFinish);
    // Without both a sprite name and a callback there is no sprite to deliver, and only `onFinish`
    // is served.
    const bool wantsSprite = !sp.empty() && OnLoad;
    std::shared_ptr<AssetAtlas>& entry = cacheEntry(atlasDic, res);
    if (entry->state == LoadingState::Loaded) {
        // Called directly, before `LoadAtlas` returns, so an error in the callback reaches the
        // caller here.
        if (wantsSprite) OnLoad(entry->getSprite(sp));
        if (onFinish) onFinish();
        return;
    }
    const bool start = entry->state == LoadingState::None;
    // Set before the task starts, so a second request for the same atlas joins this load. The
    // callbacks are stored before the start as well, to be in place however soon the load ends.
    if (start) entry->state = LoadingState::Loading;
    if (wantsSprite) entry->addSpriteCallback(sp, std::move(OnLoad));
    if (onFinish) entry->onFinish.push_back(std::move(onFinish));
    if (start) tavrin::startTask(*this, LoadAtlasTask(res));
}

tavrin::Task ResourceManager::LoadAtlasTask(const std::string& res) {
    if (auto* p = kLoadAtlasTask.patch()) [[unlikely]]
        return p->call<tavrin::Task>(this, res);
    // Needs the entry `LoadAtlas` has just made; `at` throws for an unknown address.
    return loadAtlas(atlasDic.at(res));
}

// Takes the pointer by value: the coroutine keeps its own copy across the wait, whereas a
// reference could dangle once the caller has returned or the map entry is erased.
tavrin::Task ResourceManager::loadAtlas(std::shared_ptr<AssetAtlas> entry) {
    tavrin::log::console("加载图集" + entry->res);
    auto handle = ContentSystem::current().loadAtlas(entry->res);
    entry->handle = handle;
    co_await handle;
    if (succeeded(*handle))
        entry->loaded(handle);
    else
        LogManager::Log("加载" + entry->res + "失败");
}

void ResourceManager::loadAudio(const std::string& res, AudioCallback onComplete) {
    if (auto* p = kLoadAudio.patch()) [[unlikely]]
        return p->call(this, res, onComplete);
    // A copy rather than a reference, so the entry stays alive while a callback below runs.
    const std::shared_ptr<AssetAudio> entry = cacheEntry(audioDic, res);
    switch (entry->state) {
        case LoadingState::Loading:
            if (onComplete) entry->onLoad.push_back(std::move(onComplete));
            return;
        case LoadingState::Loaded:
            if (onComplete) onComplete(entry->asset());
            return;
        case LoadingState::None:
            entry->state = LoadingState::Loading;
            if (onComplete) entry->onLoad.push_back(std::move(onComplete));
            tavrin::startTask(*this, LoadAudioTask(res));
            return;
    }
}

tavrin::Task ResourceManager::LoadAudioTask(const std::string& res) {
    if (auto* p = kLoadAudioTask.patch()) [[unlikely]]
        return p->call<tavrin::Task>(this, res);
    return loadClip(audioDic.at(res));
}

// Holds its own pointer to the entry for the same reason as `loadAtlas`.
tavrin::Task ResourceManager::loadClip(std::shared_ptr<AssetAudio> entry) {
    tavrin::log::console("加载音效" + entry->res);
    auto handle = ContentSystem::current().loadAudioClip(entry->res);
    entry->handle = handle;
    co_await handle;
    if (entry->state == LoadingState::Loaded) co_return;  // getAudio finished it meanwhile
    if (succeeded(*handle)) {
        entry->loaded(handle);
    } else {
        LogManager::Log("加载" + entry->res + "失败");
        entry->ClearCallBack();
    }
}

// Delivers the clip before returning. If the load fails, the callbacks are still called, with no
// clip.
void ResourceManager::getAudio(const std::string& res, AudioCallback onComplete) {
    if (auto* p = kGetAudio.patch()) [[unlikely]]
        return p->call(this, res, onComplete);
    const std::shared_ptr<AssetAudio> entry = cacheEntry(audioDic, res);
    if (entry->state == LoadingState::Loaded) {
        if (onComplete) onComplete(entry->asset());
        return;
    }
    // A load in flight (its frame task stored the handle at once) is waited for; else one
    // starts here.
    AssetAudio::Handle handle = entry->state == LoadingState::Loading ? entry->handle : nullptr;
    entry->state = LoadingState::Loading;
    // Joins the list behind the requests already waiting, so `loaded` answers those first and this
    // one last.
    if (onComplete) entry->onLoad.push_back(std::move(onComplete));
    if (!handle) handle = ContentSystem::current().loadAudioClip(res);
    handle->waitForCompletion();
    if (!succeeded(*handle)) LogManager::Log("加载" + res + "失败");
    // Marks the entry `Loaded`, which is how a `loadClip` still waiting on the same handle knows
    // not to serve it again.
    entry->loaded(handle);
}

std::size_t ResourceManager::heldAssetCount() const {
    // Only entries that hold an asset count; those still loading or released do not. With one
    // template loaded, one loading and one atlas loaded the result is 1 + 1 + 0 = 2.
    const auto loaded = [](const auto& dic) {
        return static_cast<std::size_t>(
            std::count_if(dic.begin(), dic.end(),
                          [](const auto& entry) { return entry.second->asset() != nullptr; }));
    };
    return loaded(gameObjectDic) + loaded(atlasDic) + loaded(audioDic);
}

// Templates with instances out keep their entries, and `audioDic` is not touched, so clips stay
// cached.
void ResourceManager::ClearAll() {
    if (auto* p = kClearAll.patch()) [[unlikely]]
        return p->call(this);
    // `erase` returns the following entry, which keeps the iteration valid while entries are
    // removed.
    for (auto entry = gameObjectDic.begin(); entry != gameObjectDic.end();)
        entry = entry->second->destroy() ? gameObjectDic.erase(entry) : std::next(entry);
    for (const auto& [res, entry] : atlasDic) entry->destroy();
    atlasDic.clear();
    // Dropped requests never get their callbacks. The queue's coroutine keeps running and finds
    // the list empty, or finds later requests.
    loadTask.clear();
    for (const auto& [res, node] : rootList)
        if (GameObject* live = node.get()) live->destroy();
    rootList.clear();
    unloadUnused();
    tavrin::log::console("清除资源");
}

void ResourceManager::Clean(const std::string& regex) {
    if (auto* p = kClean.patch()) [[unlikely]]
        return p->call(this, regex);
    std::vector<std::string> matched;
    // Despite the parameter's name this is a plain substring search: "ui/" matches both "ui/main"
    // and "old/ui/icons", and pattern characters stand for themselves.
    for (const auto& [res, entry] : atlasDic)
        if (res.find(regex) != std::string::npos) matched.push_back(res);
    // The matches are gathered first, so no entry is erased while the map is being walked.
    for (const std::string& res : matched) atlasDic.at(res)->destroy();
    for (const std::string& res : matched) {
        tavrin::log::console("清除资源" + res);
        atlasDic.erase(res);
    }
}

void ResourceManager::CleanRes(const std::string& regex) {
    if (auto* p = kCleanRes.patch()) [[unlikely]]
        return p->call(this, regex);
    Clean(regex);
    unloadUnused();
}

// Content goes first, then the script garbage, if a collector has been connected.
void ResourceManager::unloadUnused() {
    if (auto* content = ContentSystem::currentOrNull()) content->unloadUnusedAssets();
    // The scripts' references to native objects are the garbage this process collects.
    if (collectScriptGarbage) collectScriptGarbage();
}

tavrin::Task ResourceManager::LoadGameObjectQueue() {
    if (auto* p = kLoadGameObjectQueue.patch()) [[unlikely]]
        return p->call<tavrin::Task>(this);
    return serveQueue();
}

void ResourceManager::dequeue(const std::shared_ptr<GameObjectTask>& task) {
    // A callback may have emptied the queue and added a new request. If it calls `ClearAll` and
    // then asks for "b", the front is now the task for "b", and popping without this test would
    // lose it.
    if (!loadTask.empty() && loadTask.front() == task) loadTask.pop_front();
}

// Keeps the order of `AssetGameObject::loaded` for a template already there: `onFinish` first,
// then the instance.
void ResourceManager::serveLoaded(AssetGameObject& entry, const GameObjectTask& task) {
    if (task.onFinish) runCallback(task.onFinish);
    if (!task.onLoad) return;
    runCallback([&] {
        // Has to precede `alloc`, which removes the instance from the pool.
        const bool pooled = hasGameObjectOnPool(task.name);
        if (Transform* instance = entry.alloc()) task.onLoad(instance, pooled);
    });
}

// Loads one template at a time. The task being served stays at the front until it is done, and the
// loop gives up control only while the queue is empty or a load is awaited.
tavrin::Task ResourceManager::serveQueue() {
    for (;;) {
        if (loadTask.empty()) {
            co_await tavrin::nextFrame();
            continue;
        }
        const std::shared_ptr<GameObjectTask> task = loadTask.front();
        LogManager::Log(task->name);
        const auto found = gameObjectDic.find(task->name);
        if (found != gameObjectDic.end() && found->second->state == LoadingState::Loaded) {
            // Own copies of the entry and the task keep both alive if a callback clears the cache
            // or the queue.
            const std::shared_ptr<AssetGameObject> entry = found->second;
            serveLoaded(*entry, *task);
            task->result = true;
            dequeue(task);
            continue;
        }
        const std::shared_ptr<AssetGameObject> entry = cacheEntry(gameObjectDic, task->name, *this);
        entry->state = LoadingState::Loading;
        // Copied, not moved, so the task still has its callbacks if it has to be served again.
        if (task->onLoad) entry->onLoad.push_back(task->onLoad);
        if (task->onFinish) entry->onFinish.push_back(task->onFinish);
        auto handle = ContentSystem::current().loadTemplate(task->name);
        entry->handle = handle;
        co_await handle;
        if (!handle->isValid()) {
            // Released meanwhile (ClearAll), which also emptied the queue.
            LogManager::Log(task->name + "任务中途结束");
            continue;
        }
        if (handle->status() == Status::Succeeded) {
            task->result = true;
            // Serves the callbacks before the task leaves the queue; requests they add line up
            // behind it.
            entry->loaded(handle);
            dequeue(task);
            continue;
        }
        ContentSystem::current().release(handle);
        entry->state = LoadingState::None;
        // The task is still at the front and the next pass adds its callbacks again; left in the
        // entry, they would run twice.
        entry->ClearCallBack();
        LogManager::Log("加载" + task->name + "失败");
    }
}
