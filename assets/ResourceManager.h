#pragma once
// The resource manager: loads templates, sprite atlases and audio clips by address through
// the content system, caches each per address, hands out template instances, keeps released
// instances in per-address pools under the "pool" object (inactive, outside every scene), and
// releases what nothing uses when a scene is left.
//
// Template requests go through one queue, served in order by one frame task: a request
// whose template is loaded is served at once (any number per frame), otherwise its load
// starts and the queue waits for it; a failed load is retried with the queue held at that
// request. Failures never reach callers: they are logged and the callbacks are not called.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/Asset.h"
#include "core/AudioManager.h"
#include "engine/loop/task.h"
#include "engine/scene/component.h"
#include "engine/script/patch.h"

namespace tavrin {
class GameObject;
}

// One queued request for a template instance.
struct GameObjectTask {
    std::string name;
    InstanceCallback onLoad;  // may be empty
    FinishCallback onFinish;  // may be empty
    bool result = false;      // served
};

class ResourceManager : public tavrin::Component, public AudioClips {
public:
    ResourceManager();

    // Creates the "pool" object, finds "Canvas" and starts serving the template queue.
    void Init();

    // Queues a request: `onFinish` once the template is loaded, then `onLoad` with an
    // instance. Either may be empty.
    void LoadGameObject(const std::string& res, InstanceCallback onLoad,
                        FinishCallback onFinish = {});
    void PackLoadGameObjectTask(const std::string& res, InstanceCallback onLoad,
                                FinishCallback onFinish = {});
    void LoadWithGameObject(const std::string& res, InstanceCallback onLoad);
    // Loads the template without taking an instance.
    void PreloadGameObject(const std::string& res, FinishCallback onComplete);
    // Loads the template if needed, blocking, and returns an instance; none when the
    // template cannot load.
    tavrin::Transform* GetGameObject(const std::string& res);

    bool hasGameObjectOnPool(const std::string& res);
    // Takes the earliest pooled instance out of the pool, as a root object of the active
    // scene; none when the pool is empty. The count is not touched.
    tavrin::GameObject* allocGameObject(const std::string& res);
    // Puts an instance into the pool of `res` (the caller vouches for the address).
    void ReleaseGameObject(const std::string& res, tavrin::Transform* obj);
    // Destroys the instance, if given, and counts one instance of `res` less.
    void DestroyGameObject(const std::string& res, tavrin::Transform* obj);

    // Loads the atlas and delivers the sprite `sp` (empty: none) to `OnLoad`, then calls
    // `onFinish`; at once when the atlas is cached.
    void LoadAtlas(const std::string& res, const std::string& sp, SpriteCallback OnLoad,
                   FinishCallback onFinish = {});
    // Loads the clip, blocking, and delivers it before returning (none when it failed).
    void getAudio(const std::string& res, AudioCallback onComplete) override;
    void loadAudio(const std::string& res, AudioCallback onComplete) override;

    // Releases every template without instances out and every atlas, empties the queue and
    // the pools, and unloads what nothing references. Clips stay.
    void ClearAll();
    // Releases every cached atlas whose address contains `regex` (plain text, case-sensitive).
    void Clean(const std::string& regex);
    // Clean, then unloads what nothing references and collects garbage.
    void CleanRes(const std::string& regex);

    // The loaded templates, atlases and clips the cache holds.
    std::size_t heldAssetCount() const;

    std::map<std::string, std::shared_ptr<AssetGameObject>> gameObjectDic;
    std::map<std::string, std::shared_ptr<AssetAtlas>> atlasDic;
    std::map<std::string, std::shared_ptr<AssetAudio>> audioDic;
    // Address -> its pool node, a child of `root` whose children are the pooled instances.
    std::map<std::string, tavrin::Handle<tavrin::GameObject>> rootList;
    tavrin::Handle<tavrin::GameObject> root;
    tavrin::Handle<tavrin::Transform> canvas;
    std::deque<std::shared_ptr<GameObjectTask>> loadTask;
    // Every address requested through GetGameObject, once each, in first-request order.
    static inline std::vector<std::string> all;
    // A full garbage collection of the scripts (the Lua host's GC), installed by the app's
    // assembly; none installed: nothing to collect.
    static inline std::function<void()> collectScriptGarbage;

private:
    // The frame task that serves `loadTask`.
    tavrin::Task LoadGameObjectQueue();
    // The frame tasks that load the atlas or clip whose entry `res` has.
    tavrin::Task LoadAtlasTask(const std::string& res);
    tavrin::Task LoadAudioTask(const std::string& res);

    tavrin::Task serveQueue();
    tavrin::Task loadAtlas(std::shared_ptr<AssetAtlas> entry);
    tavrin::Task loadClip(std::shared_ptr<AssetAudio> entry);
    // Serves a request whose template is loaded.
    void serveLoaded(AssetGameObject& entry, const GameObjectTask& task);
    // Dequeues `task` unless the queue was emptied meanwhile.
    void dequeue(const std::shared_ptr<GameObjectTask>& task);
    tavrin::GameObject& poolRoot();
    // Unloads assets nothing references, then a full garbage collection of the scripts.
    void unloadUnused();

    tavrin::TaskHandle queue_;

    static inline tavrin::script::PatchSlot kCtor{"ResourceManager", ".ctor"};
    static inline tavrin::script::PatchSlot kInit{"ResourceManager", "Init"};
    static inline tavrin::script::PatchSlot kLoadGameObject{"ResourceManager", "LoadGameObject"};
    static inline tavrin::script::PatchSlot kPackLoadGameObjectTask{"ResourceManager",
                                                                    "PackLoadGameObjectTask"};
    static inline tavrin::script::PatchSlot kLoadWithGameObject{"ResourceManager",
                                                                "LoadWithGameObject"};
    static inline tavrin::script::PatchSlot kPreloadGameObject{"ResourceManager",
                                                               "PreloadGameObject"};
    static inline tavrin::script::PatchSlot kGetGameObject{"ResourceManager", "GetGameObject"};
    static inline tavrin::script::PatchSlot kHasGameObjectOnPool{"ResourceManager",
                                                                 "hasGameObjectOnPool"};
    static inline tavrin::script::PatchSlot kAllocGameObject{"ResourceManager", "allocGameObject"};
    static inline tavrin::script::PatchSlot kReleaseGameObject{"ResourceManager",
                                                               "ReleaseGameObject"};
    static inline tavrin::script::PatchSlot kDestroyGameObject{"ResourceManager",
                                                               "DestroyGameObject"};
    static inline tavrin::script::PatchSlot kLoadAtlas{"ResourceManager", "LoadAtlas"};
    static inline tavrin::script::PatchSlot kGetAudio{"ResourceManager", "getAudio"};
    static inline tavrin::script::PatchSlot kLoadAudio{"ResourceManager", "loadAudio"};
    static inline tavrin::script::PatchSlot kClearAll{"ResourceManager", "ClearAll"};
    static inline tavrin::script::PatchSlot kClean{"ResourceManager", "Clean"};
    static inline tavrin::script::PatchSlot kCleanRes{"ResourceManager", "CleanRes"};
    static inline tavrin::script::PatchSlot kLoadGameObjectQueue{"ResourceManager",
                                                                 "LoadGameObjectQueue"};
    static inline tavrin::script::PatchSlot kLoadAtlasTask{"ResourceManager", "LoadAtlasTask"};
    static inline tavrin::script::PatchSlot kLoadAudioTask{"ResourceManager", "LoadAudioTask"};
};
