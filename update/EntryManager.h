#pragma once
// The update pipeline: before the game proper starts it syncs the script pack, runs the
// scripts' preload, checks the published app version and updates the content catalogs and
// bundles, then calls its completion callback; when the scripts raise GameInit it loads the
// main scene and raises LoadComplete.
#include <functional>
#include <string>

#include "core/GameEvent.h"
#include "core/Listener.h"
#include "engine/loop/task.h"
#include "engine/scene/component.h"
#include "engine/script/patch.h"

class EntryManager : public tavrin::Component {
public:
    EntryManager();

    // Stores the completion callback and the update prompt, then StartLoad.
    void Async(std::function<void()> onComplete, tavrin::Handle<tavrin::Component> uiUpdateTips);
    void StartLoad();
    tavrin::Task Load();
    tavrin::Task checkVersion();
    tavrin::Task AsyncLua();
    tavrin::Task AsyncBundle();
    void BeforeAsyncBundle();
    // Stores a pack and its MD5 text as one step (see PackStore): a stored meta never
    // describes another pack than the stored one.
    void unZipLua(const std::string& datas, const std::string& md5);
    void SendEvent(Loading state, int progress);
    void loadMain(const EventPayload& data);
    void LoadMainScene();
    std::string getRemotePath();
    std::string getRemotePathWithVersion();

    static std::string root();
    static std::string DataRoot();
    static std::string ExtRoot();

    // The address of the main scene.
    static inline const std::string kMainScene = "Main.lumo";

    // How far start-up got: the pipeline ends completed, or early for one of five reasons.
    // PreloadFailed: an error escaped the scripts' preload; BringUpFailed: an error escaped
    // the completion callback (the managers' bring-up, which runs the scripts' "index").
    enum class Outcome {
        Running,
        Completed,
        ScriptSyncFailed,
        PreloadFailed,
        UpdateRequired,
        VersionCheckFailed,
        BringUpFailed,
    };
    Outcome outcome() const { return outcome_; }
    // The completion callback still to be called (empty once called).
    const std::function<void()>& completionCallback() const { return events; }

private:
    // PackUtil::prepare on the stored pack; a pack that cannot be read ends the sync.
    void openStoredPack();
    // Downloads "Lua.pack" from `folder` (resuming a kept part), checks it against `remote`,
    // its signature when the settings hold a key, and its index, and only then stores it;
    // any failure clears luaOk and leaves the stored pack as it was.
    tavrin::Task downloadPack(std::string folder, std::string remote);
    // Moves the checked download in as the stored pack, through unZipLua when a script
    // replaced that.
    void storeDownloadedPack(const std::string& file, const std::string& md5);

    LoadingData data;
    std::function<void()> events;
    bool luaOk = true;
    bool needVersionUpdate = false;
    tavrin::Handle<tavrin::Component> uiUpdateTips;
    std::function<void()> onMainSceneLoaded;
    Outcome outcome_ = Outcome::Running;

    static inline tavrin::script::PatchSlot kCtor{"EntryManager", ".ctor"};
    static inline tavrin::script::PatchSlot kAsync{"EntryManager", "Async"};
    static inline tavrin::script::PatchSlot kStartLoad{"EntryManager", "StartLoad"};
    static inline tavrin::script::PatchSlot kLoad{"EntryManager", "Load"};
    static inline tavrin::script::PatchSlot kCheckVersion{"EntryManager", "checkVersion"};
    static inline tavrin::script::PatchSlot kAsyncLua{"EntryManager", "AsyncLua"};
    static inline tavrin::script::PatchSlot kAsyncBundle{"EntryManager", "AsyncBundle"};
    static inline tavrin::script::PatchSlot kBeforeAsyncBundle{"EntryManager", "BeforeAsyncBundle"};
    static inline tavrin::script::PatchSlot kUnZipLua{"EntryManager", "unZipLua"};
    static inline tavrin::script::PatchSlot kSendEvent{"EntryManager", "SendEvent"};
    static inline tavrin::script::PatchSlot kLoadMain{"EntryManager", "loadMain"};
    static inline tavrin::script::PatchSlot kLoadMainScene{"EntryManager", "LoadMainScene"};
    static inline tavrin::script::PatchSlot kGetRemotePath{"EntryManager", "getRemotePath"};
    static inline tavrin::script::PatchSlot kGetRemotePathWithVersion{"EntryManager",
                                                                      "getRemotePathWithVersion"};
    static inline tavrin::script::PatchSlot kRoot{"EntryManager", "get_root"};
    static inline tavrin::script::PatchSlot kDataRoot{"EntryManager", "get_DataRoot"};
    static inline tavrin::script::PatchSlot kExtRoot{"EntryManager", "get_ExtRoot"};
};
