/*
 * Runs the game's scripts in one Lua VM whose modules come out of the script pack. The constructor
 * prepares the VM, Preload and Init run the start-up modules, and from then on the frame,
 * fixed-step, event and scene calls are passed to Lua functions fetched by Init; before that they
 * reach no script. CustomLoader is the one place that reads the pack, so `require`, LoadString and
 * reloadModule agree on where a module lies. An operation with a patch slot looks there first, and
 * a patch it finds takes the place of the native body, except in the constructor, where it runs
 * after it.
 */
#include "lua/LuaManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/Subsystems.h"
#include "engine/log/log.h"
#include "engine/scene/world.h"

namespace {

// (name, source) -> "" once the module runs in place of the old one, else the error.
constexpr const char* kReloader = R"lua(
return function(name, source)
    if package.loaded[name] == nil then return "" end
    local chunk, err = load(source, "@" .. name, "t")
    if not chunk then return err end
    local ok, result = xpcall(chunk, debug.traceback, name)
    if not ok then return tostring(result) end
    if result == nil then result = true end
    local old = package.loaded[name]
    if type(old) ~= "table" or type(result) ~= "table" then
        package.loaded[name] = result
        return ""
    end
    if type(result.__reload) == "function" then
        ok, err = xpcall(result.__reload, debug.traceback, old, result)
        return ok and "" or tostring(err)
    end
    -- The new functions reach their module through an upvalue (local M): point it at the
    -- table the game holds.
    for _, v in pairs(result) do
        if type(v) == "function" then
            local i = 1
            while true do
                local upName, value = debug.getupvalue(v, i)
                if upName == nil then break end
                if value == result then debug.setupvalue(v, i, old) end
                i = i + 1
            end
        end
    end
    for k, v in pairs(result) do
        if type(v) == "function" or old[k] == nil then old[k] = v end
    end
    return ""
end
)lua";

}  // namespace

LuaManager::LuaManager() : luaEnv(std::make_unique<tavrin::script::Vm>()) {
    rootPath = "";
    // The order is the search order: a module under the first folder hides one of the same name
    // under the second. rootPath is joined in here once, so changing it later leaves these
    // prefixes as they are.
    luaPath = {rootPath + "Assets/Framework/Lua/", rootPath + "Assets/Scripts/Lua/"};
    luaEnv->setModuleFolders(luaPath);
    // Calling an empty std::function throws, so a host made before the API is installed starts
    // without it.
    if (scriptApi) scriptApi(luaEnv->registry());
    // Captures `this`, so the searcher is tied to this object. Going through the method lets a
    // patch of CustomLoader act on `require` too. The copy is needed because CustomLoader takes a
    // modifiable reference.
    luaEnv->addSearcher([this](const std::string& moduleName) {
        std::string filepath = moduleName;
        return CustomLoader(filepath);
    });
    // No return value and no early exit: the patch adds to the finished construction.
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

// Members die in reverse order of declaration, so the Lua functions and the event table are
// released before luaEnv. Keep luaEnv declared ahead of them.
LuaManager::~LuaManager() = default;

void LuaManager::Preload() {
    if (auto* p = kPreload.patch()) [[unlikely]]
        return p->call(this);
    Subsystems::current().log("加载Preload.Lua");
    // `require` remembers a loaded module, so a second Preload does not run its body again.
    luaEnv->run("require('Preload')", "chunk");
}

void LuaManager::Init() {
    if (auto* p = kInit.patch()) [[unlikely]]
        return p->call(this);
    Subsystems::current().log("Lua Manager init");
    // Must precede index: it lets index, and whatever index requires, get a manager with
    // `require(name)`.
    for (const auto& [name, instance] : managers) luaEnv->setLoaded(name, instance());
    luaEnv->run("require('index')", "chunk");
    // Read only after index has run, since that is when the globals exist. The values are kept, so
    // a script that assigns a new `tick` later is not noticed until Init runs again.
    tickFunc = luaEnv->global<std::function<void(float)>>("tick");
    fixedFunc = luaEnv->global<std::function<void(float)>>("fixed");
    loadSceneFunc = luaEnv->global<std::function<void(const std::string&)>>("loadScene");
    auto eventManager = luaEnv->global<tavrin::script::LuaTable>("EventManager");
    luaEventMgr = eventManager ? std::make_unique<LuaTableEvent>(std::move(eventManager)) : nullptr;
}

std::optional<std::string> LuaManager::CustomLoader(std::string& filepath) {
    if (auto* p = kCustomLoader.patch()) [[unlikely]]
        return p->call<std::optional<std::string>>(this, filepath);
    std::string name = filepath;
    // Every dot becomes a slash: "ui.shop" looks for "ui/shop.lua", but "ui.shop.lua" would look
    // for "ui/shop/lua.lua". Pass names without the extension.
    std::replace(name.begin(), name.end(), '.', '/');
    for (const std::string& prefix : luaPath) {
        const std::string entry = prefix + name + ".lua";
        if (pack && pack->ContainFile(entry)) return pack->read(entry);
    }
    return std::nullopt;
}

std::string LuaManager::LoadString(const std::string& filepath) {
    if (auto* p = kLoadString.patch()) [[unlikely]]
        return p->call<std::string>(this, filepath);
    // A copy, so that the error below can still quote the name as the caller gave it.
    std::string name = filepath;
    std::optional<std::string> source = CustomLoader(name);
    // Tests presence, not length: an empty module file is returned as empty text.
    if (!source) throw std::runtime_error("no module '" + filepath + "' in the script pack");
    return std::move(*source);
}

void LuaManager::update() {
    if (auto* p = kUpdate.patch()) [[unlikely]]
        return p->call(this);
    // Housekeeping comes first and does not depend on tickFunc, so it also runs in frames before
    // Init.
    if (luaEnv) luaEnv->tick();
    if (tickFunc) tickFunc(world().time().deltaTime);
}

void LuaManager::fixedUpdate() {
    if (auto* p = kFixedUpdate.patch()) [[unlikely]]
        return p->call(this);
    if (fixedFunc) fixedFunc(world().time().deltaTime);
}

void LuaManager::onEvent(std::int32_t evt, const tavrin::script::Payload& param) {
    if (auto* p = kOnEvent.patch()) [[unlikely]]
        return p->call(this, evt, param);
    // Events that arrive before Init, or when the scripts have no EventManager, are dropped and
    // not queued.
    if (luaEventMgr) luaEventMgr->onEvent(evt, param);
}

void LuaManager::loadLuaScene(const std::string& sceneName) {
    if (auto* p = kLoadLuaScene.patch()) [[unlikely]]
        return p->call(this, sceneName);
    if (loadSceneFunc) loadSceneFunc(sceneName);
}

void LuaManager::GC() {
    if (auto* p = kGC.patch()) [[unlikely]]
        return p->call(this);
    luaEnv->collectGarbage();
}

// True means no error, which includes a module never required: the reloader then returns ""
// without running anything.
bool LuaManager::reloadModule(const std::string& moduleName) {
    if (auto* p = kReloadModule.patch()) [[unlikely]]
        return p->call<bool>(this, moduleName);
    std::string name = moduleName;
    const std::optional<std::string> source = CustomLoader(name);
    if (!source) {
        tavrin::log::console("reload " + moduleName + ": not in the script pack");
        return false;
    }
    // Running kReloader only yields the function it returns; keeping that function avoids
    // compiling the text at each reload.
    if (!reloader_)
        reloader_ = luaEnv->run<std::function<std::string(const std::string&, const std::string&)>>(
            kReloader, "reloader");
    // The name is the key in package.loaded, so it must be spelled as in `require`. "ui/shop"
    // finds the same pack entry as "ui.shop", yet counts as not loaded if the scripts required the
    // dotted form.
    const std::string error = reloader_(moduleName, *source);
    if (error.empty()) return true;
    tavrin::log::console("reload " + moduleName + " failed: " + error);
    return false;
}

std::optional<std::string> LuaManager::moduleName(const std::string& entry) const {
    constexpr std::string_view kExtension = ".lua";
    if (!entry.ends_with(kExtension)) return std::nullopt;
    for (const std::string& prefix : luaPath) {
        // The size test demands at least one character between prefix and extension, which also
        // keeps the subtraction below from wrapping. With a 19-character prefix,
        // "Assets/Scripts/Lua/ui/shop.lua" has 30 characters, and 30 - 19 - 4 leaves the 7 of
        // "ui/shop".
        if (!entry.starts_with(prefix) || entry.size() <= prefix.size() + kExtension.size())
            continue;
        std::string name =
            entry.substr(prefix.size(), entry.size() - prefix.size() - kExtension.size());
        // Reverses CustomLoader's mapping, provided no folder or file name itself holds a dot.
        std::replace(name.begin(), name.end(), '/', '.');
        return name;
    }
    return std::nullopt;
}

// Without a patch nothing happens here; the VM lives on until the destructor.
void LuaManager::onDestroy() {
    if (auto* p = kOnDestroy.patch()) [[unlikely]]
        p->call(this);
}
