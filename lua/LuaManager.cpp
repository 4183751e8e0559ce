#include "lua/LuaManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/SingleTon.h"
#include "assets/ResourceManager.h"
#include "assets/TransitionalManager.h"
#include "core/LogManager.h"
#include "engine/log/log.h"
#include "lua/ScriptApi.h"
#include "online/GameManager.h"
#include "update/PackUtil.h"
#include "update/Paths.h"

LuaManager::LuaManager() : luaEnv(std::make_unique<tavrin::script::Vm>()) {
    rootPath = "";
    luaPath = {rootPath + "Assets/Framework/Lua/", rootPath + "Assets/Scripts/Lua/"};
    publishScriptApi(*luaEnv);
    luaEnv->addSearcher([this](const std::string& moduleName) {
        std::string filepath = moduleName;
        return CustomLoader(filepath);
    });
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

LuaManager::~LuaManager() = default;

void LuaManager::Preload() {
    if (auto* p = kPreload.patch()) [[unlikely]]
        return p->call(this);
    LogManager::Log("加载Preload.Lua");
    luaEnv->run("require('Preload')", "chunk");
}

void LuaManager::Init() {
    if (auto* p = kInit.patch()) [[unlikely]]
        return p->call(this);
    LogManager::Log("Lua Manager init");
    // The managers that require(name) returns, in this order.
    luaEnv->setLoaded("ResourceManager", SingleTon<ResourceManager>::Instance());
    luaEnv->setLoaded("LogManager", SingleTon<LogManager>::Instance());
    luaEnv->setLoaded("GameManager", SingleTon<GameManager>::Instance());
    luaEnv->setLoaded("TransitionalManager", SingleTon<TransitionalManager>::Instance());
    luaEnv->run("require('index')", "chunk");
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
    std::replace(name.begin(), name.end(), '.', '/');
    for (const std::string& prefix : luaPath) {
        const std::string entry = prefix + name + ".lua";
        if (tavrin::PackUtil::ContainFile(entry))
            return tavrin::PackUtil::ReadEntry(UpdatePaths::storedPack(),
                                               tavrin::PackUtil::GetData(entry));
    }
    return std::nullopt;
}

std::string LuaManager::LoadString(const std::string& filepath) {
    if (auto* p = kLoadString.patch()) [[unlikely]]
        return p->call<std::string>(this, filepath);
    std::string name = filepath;
    std::optional<std::string> source = CustomLoader(name);
    if (!source) throw std::runtime_error("no module '" + filepath + "' in the script pack");
    return std::move(*source);
}

void LuaManager::update() {
    if (auto* p = kUpdate.patch()) [[unlikely]]
        return p->call(this);
    if (luaEnv) luaEnv->tick();
    if (tickFunc) tickFunc(world().time().deltaTime);
}

void LuaManager::fixedUpdate() {
    if (auto* p = kFixedUpdate.patch()) [[unlikely]]
        return p->call(this);
    if (fixedFunc) fixedFunc(world().time().deltaTime);
}

void LuaManager::onEvent(GameEvent evt, const EventPayload& param) {
    if (auto* p = kOnEvent.patch()) [[unlikely]]
        return p->call(this, evt, param);
    if (luaEventMgr) luaEventMgr->onEvent(static_cast<std::int32_t>(evt), param);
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

void LuaManager::onDestroy() {
    if (auto* p = kOnDestroy.patch()) [[unlikely]]
        p->call(this);
}
