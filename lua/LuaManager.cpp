#include "lua/LuaManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/Subsystems.h"
#include "engine/scene/world.h"

LuaManager::LuaManager() : luaEnv(std::make_unique<tavrin::script::Vm>()) {
    rootPath = "";
    luaPath = {rootPath + "Assets/Framework/Lua/", rootPath + "Assets/Scripts/Lua/"};
    luaEnv->setModuleFolders(luaPath);
    if (scriptApi) scriptApi(luaEnv->registry());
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
    Subsystems::current().log("加载Preload.Lua");
    luaEnv->run("require('Preload')", "chunk");
}

void LuaManager::Init() {
    if (auto* p = kInit.patch()) [[unlikely]]
        return p->call(this);
    Subsystems::current().log("Lua Manager init");
    for (const auto& [name, instance] : managers) luaEnv->setLoaded(name, instance());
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
        if (pack && pack->ContainFile(entry)) return pack->read(entry);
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

void LuaManager::onEvent(std::int32_t evt, const tavrin::script::Payload& param) {
    if (auto* p = kOnEvent.patch()) [[unlikely]]
        return p->call(this, evt, param);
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

void LuaManager::onDestroy() {
    if (auto* p = kOnDestroy.patch()) [[unlikely]]
        p->call(this);
}
