#pragma once
// The Lua host: owns the process's one Lua VM, loads modules from the stored script pack,
// runs the start-up modules "Preload" and "index", and hands the scripts every frame tick,
// fixed-step tick, event of the native bus and scene start through the script globals `tick`,
// `fixed`, `EventManager` and `loadScene`, which it fetches once, at `Init`.
//
// A Lua error in a script entry point reaches the native caller as a TracedError carrying
// the Lua traceback (the loop's containment reports it as one Exception); the next frame,
// step or event calls the script again.
//
// The host names no subsystem built on it: the app's assembly gives it the script API, the
// managers to publish and the stored pack, and the event bus reaches it as an IEvent.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/component.h"
#include "engine/script/patch.h"
#include "engine/script/vm.h"
#include "lua/IEvent.h"
#include "lua/ScriptPack.h"

class LuaManager : public tavrin::Component, public IEvent {
public:
    // Creates the VM, publishes the script API and adds the pack loader to `require`.
    LuaManager();
    ~LuaManager() override;

    // Logs "加载Preload.Lua" and runs "require('Preload')".
    void Preload();
    // Logs "Lua Manager init", publishes the managers in package.loaded, runs
    // "require('index')" and fetches the script entry points.
    void Init();
    // The source of a module from the stored pack: the first prefix of `luaPath` whose
    // prefix + name (dots as "/") + ".lua" is in the pack; none when no prefix has it.
    std::optional<std::string> CustomLoader(std::string& filepath);
    // The module's source text; a module that is not in the pack is an error.
    std::string LoadString(const std::string& filepath);
    // EventManager:onEvent(evt, param) in the scripts, once `Init` has fetched it.
    void onEvent(std::int32_t evt, const tavrin::script::Payload& param) override;
    void loadLuaScene(const std::string& sceneName);
    void GC();
    // Development only: runs the pack's current source of a module that has been required (one
    // that has not is left to load when first required),
    // in place of the running one. A module table stays the table the game holds: its
    // functions are replaced (their references to the new table made to the old one) and
    // fields it did not have are added, while the fields it has keep their values; a module that
    // defines `__reload(old, new)` does this itself (the old table stays loaded). A module that
    // fails to load or run leaves the previous one running: false, with the error (file and line)
    // written to the console.
    bool reloadModule(const std::string& moduleName);
    // The module a pack entry holds ("Assets/Scripts/Lua/ui/shop.lua" is "ui.shop"): the
    // entry under the first prefix of `luaPath` it starts with; none for other entries.
    std::optional<std::string> moduleName(const std::string& entry) const;

    // Per frame: VM housekeeping, then tick(dt). Per fixed step: fixed(dt).
    void update() override;
    void fixedUpdate() override;
    void onDestroy() override;

    // Combined in front of every prefix when the component is created (set to "" then).
    static inline std::string rootPath;

    // Installed by the app's assembly before the first host is made: what every new VM
    // publishes (each subsystem's script API), the managers `Init` puts in package.loaded
    // (in this order), and the pack the loader reads modules from.
    static inline std::function<void(tavrin::script::Registry&)> scriptApi;
    static inline std::vector<std::pair<std::string, std::function<tavrin::Component*()>>> managers;
    static inline const ScriptPack* pack = nullptr;

    std::unique_ptr<tavrin::script::Vm> luaEnv;
    std::vector<std::string> luaPath;
    std::function<void(float)> tickFunc;
    std::function<void(float)> fixedFunc;
    std::function<void(const std::string&)> loadSceneFunc;
    std::unique_ptr<IEvent> luaEventMgr;

private:
    // The reloading routine, made in the VM on first use.
    std::function<std::string(const std::string&, const std::string&)> reloader_;

    static inline tavrin::script::PatchSlot kCtor{"LuaManager", ".ctor"};
    static inline tavrin::script::PatchSlot kPreload{"LuaManager", "Preload"};
    static inline tavrin::script::PatchSlot kInit{"LuaManager", "Init"};
    static inline tavrin::script::PatchSlot kCustomLoader{"LuaManager", "CustomLoader"};
    static inline tavrin::script::PatchSlot kLoadString{"LuaManager", "LoadString"};
    static inline tavrin::script::PatchSlot kUpdate{"LuaManager", "Update"};
    static inline tavrin::script::PatchSlot kFixedUpdate{"LuaManager", "FixedUpdate"};
    static inline tavrin::script::PatchSlot kOnEvent{"LuaManager", "onEvent"};
    static inline tavrin::script::PatchSlot kLoadLuaScene{"LuaManager", "loadLuaScene"};
    static inline tavrin::script::PatchSlot kGC{"LuaManager", "GC"};
    static inline tavrin::script::PatchSlot kReloadModule{"LuaManager", "reloadModule"};
    static inline tavrin::script::PatchSlot kOnDestroy{"LuaManager", "OnDestroy"};
};
