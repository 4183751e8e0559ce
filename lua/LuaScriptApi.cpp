#include "lua/LuaScriptApi.h"

#include <string>
#include <vector>

#include "app/SingleTon.h"
#include "engine/script/binding.h"
#include "lua/HotFixList.h"
#include "lua/LuaManager.h"

using namespace tavrin::script;

namespace {

template <std::size_t N>
std::vector<std::string> names(const std::array<std::string_view, N>& list) {
    return {list.begin(), list.end()};
}

}  // namespace

void registerLuaScriptApi(Registry& registry) {
    Class<LuaManager, tavrin::Component>(registry, "LuaManager")
        .doc("The Lua host: the VM, the pack loader and the scripts' entry points")
        .staticProperty("Instance", [] { return SingleTon<LuaManager>::Instance(); })
        .staticField("rootPath", &LuaManager::rootPath)
        .field("luaPath", &LuaManager::luaPath)
        .field("tickFunc", &LuaManager::tickFunc)
        .field("fixedFunc", &LuaManager::fixedFunc)
        .field("loadSceneFunc", &LuaManager::loadSceneFunc)
        .method("Preload", &LuaManager::Preload, doc("Runs the module Preload"))
        .method("Init", &LuaManager::Init,
                doc("Publishes the managers, runs the module index and fetches the entry points"))
        .method("CustomLoader", &LuaManager::CustomLoader, args("filepath"),
                doc("A module's source from the stored pack, or nil"))
        .method("LoadString", &LuaManager::LoadString, args("filepath"),
                doc("A module's source text; an error when the pack lacks it"))
        .method("onEvent", &LuaManager::onEvent, args("evt", "param"),
                doc("Hands an event of the native bus to the scripts' EventManager"))
        .method("loadLuaScene", &LuaManager::loadLuaScene, args("sceneName"),
                doc("Calls the script global loadScene"))
        .method("GC", &LuaManager::GC, doc("A full garbage collection of the VM"));

    Class<HotFixList>(registry, "HotFixList")
        .doc("The binding configuration, by class and type name")
        .staticProperty("list", [] { return names(HotFixList::list); })
        .staticProperty("luaCallList", [] { return names(HotFixList::luaCallList); })
        .staticProperty("csharpCallList", [] { return names(HotFixList::csharpCallList); })
        .staticProperty("reflectionUseList", [] { return names(HotFixList::reflectionUseList); });
}
