#include "lua/LuaScriptApi.h"

#include "app/SingleTon.h"
#include "engine/script/binding.h"
#include "lua/LuaManager.h"

using namespace tavrin::script;

void registerLuaScriptApi(Registry& registry) {
    Class<LuaManager, tavrin::Component>(registry, "LuaManager")
        .method("Preload", &LuaManager::Preload)
        .method("Init", &LuaManager::Init)
        .method("CustomLoader", &LuaManager::CustomLoader, args("filepath"))
        .method("LoadString", &LuaManager::LoadString, args("filepath"))
        .method("onEvent", &LuaManager::onEvent, args("evt", "param"))
        .method("loadLuaScene", &LuaManager::loadLuaScene, args("sceneName"))
        .method("GC", &LuaManager::GC)
        .staticField("rootPath", &LuaManager::rootPath)
        .staticProperty("Instance", [] { return SingleTon<LuaManager>::Instance(); });
}
