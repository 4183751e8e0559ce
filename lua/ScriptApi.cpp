/*
 * Makes the native side visible to Lua by describing enumerations, records and classes to the
 * binding layer, one subsystem at a time. publishScriptApi is the way in: it runs the local
 * publish functions between those that other modules supply, all on the Vm it is given. The quoted
 * strings are the names scripts use and are independent of the C++ identifiers beside them.
 * Changing a string therefore breaks scripts at run time, while renaming a C++ member shows up
 * here as a build error.
 */
#include "lua/ScriptApi.h"

#include <string>
#include <utility>
#include <vector>

#include "app/AppScriptApi.h"
#include "app/SingleTon.h"
#include "assets/AssetsScriptApi.h"
#include "core/AudioManager.h"
#include "core/EventManager.h"
#include "core/GameEvent.h"
#include "core/LogManager.h"
#include "core/Timer.h"
#include "engine/script/binding.h"
#include "engine/script/scene_api.h"
#include "engine/ui/script_api.h"
#include "lua/LuaManager.h"
#include "online/OnlineScriptApi.h"

namespace {

using namespace tavrin::script;

// Event names and numbers are taken from the kGameEventNames table instead of being listed here,
// so an entry added to that table reaches the scripts without an edit to this function.
void publishEvents(Vm& vm) {
    std::vector<std::pair<std::string, lua_Integer>> names;
    names.reserve(kGameEventNames.size());
    for (const auto& [name, value] : kGameEventNames)
        names.emplace_back(std::string(name), static_cast<lua_Integer>(value));
    // The list is built at run time, so it goes straight to the registry with the type id of
    // GameEvent, where the fixed sets below use the enumeration helper. Names are copied into
    // owned strings first because the whole vector is moved away here.
    vm.registry().addEnum("GameEvent", detail::typeId<GameEvent>(), std::move(names));

    enumeration<Loading>(vm, "Loading",
                         {{"CheckingVersion", Loading::CheckingVersion},
                          {"CheckingLua", Loading::CheckingLua},
                          {"CheckingUpdate", Loading::CheckingUpdate},
                          {"LoadingBundle", Loading::LoadingBundle},
                          {"LoadingScene", Loading::LoadingScene}});
    Class<LoadingData>(vm, "LoadingData")
        .field("state", &LoadingData::state)
        .field("progress", &LoadingData::progress);

    // Only para has a default, an EventPayload built with no arguments, so a script can send an
    // event by its identifier alone. Subscribing and unsubscribing take both the event and the
    // action.
    Class<EventManager>(vm, "EventManager")
        .staticFunction("on", &EventManager::on, args("evt", "action"))
        .staticFunction("off", &EventManager::off, args("evt", "action"))
        .staticFunction("offAll", &EventManager::offAll, args("evt"))
        .staticFunction("sendEvent", &EventManager::sendEvent, args("evt", "para"),
                        defaults(EventPayload()))
        .staticFunction("luaEvent", &EventManager::luaEvent, args("evt", "para"),
                        defaults(EventPayload()));
}

void publishTimer(Vm& vm) {
    Class<TimerComponent>(vm, "TimerComponent")
        .field("tag", &TimerComponent::tag)
        .field("tm", &TimerComponent::tm)
        .field("life", &TimerComponent::life)
        .field("count", &TimerComponent::count)
        .field("func", &TimerComponent::func);
    // Leaving out the count in SetInterval passes times = 1: SetInterval(0.5, f) reaches the
    // native function as (0.5, f, 1).
    Class<Timer>(vm, "Timer")
        .staticFunction("SetTimeout", &Timer::SetTimeout, args("delay", "func"))
        .staticFunction("SetInterval", &Timer::SetInterval, args("interval", "func", "times"),
                        defaults(std::int32_t{1}))
        .staticFunction("GetTimer", &Timer::GetTimer, args("tag"))
        .staticFunction("ClearTimer", &Timer::ClearTimer, args("tag"))
        .staticFunction("ClearTimers", &Timer::ClearTimers);
}

void publishLog(Vm& vm) {
    enumeration<LogLevel>(
        vm, "LogLevel",
        {{"Log", LogLevel::Log}, {"Warning", LogLevel::Warning}, {"Error", LogLevel::Error}});
    // The level is bound as the static variable itself, beside the functions, so scripts and
    // native code work with the same value.
    Class<LogManager, tavrin::Component>(vm, "LogManager")
        .staticFunction("Log", &LogManager::Log, args("msg"))
        .staticFunction("Warn", &LogManager::Warn, args("msg"))
        .staticFunction("Error", &LogManager::Error, args("msg"))
        .staticFunction("LuaLog", &LogManager::LuaLog, args("msg"))
        .staticFunction("LuaWarn", &LogManager::LuaWarn, args("msg"))
        .staticFunction("LuaError", &LogManager::LuaError, args("msg"))
        .staticFunction("Init", &LogManager::Init, args("level"))
        .staticFunction("writeToFile", &LogManager::writeToFile, args("level", "msg"))
        .staticFunction("onException", &LogManager::onException, args("msg"))
        .staticField("level", &LogManager::level);
}

void publishAudio(Vm& vm) {
    enumeration<AudioType>(vm, "AudioType",
                           {{"Sound", AudioType::Sound}, {"Music", AudioType::Music}});
    // Instance is given as a function, so the singleton is looked up when a script asks for it and
    // not while the API is being published.
    Class<AudioManager, tavrin::Component>(vm, "AudioManager")
        .staticProperty("Instance", [] { return SingleTon<AudioManager>::Instance(); })
        .method("Init", &AudioManager::Init)
        .method("playSound", &AudioManager::playSound, args("name", "volume"))
        .method("playMusic", &AudioManager::playMusic, args("name", "volume"))
        .method("stopMusic", &AudioManager::stopMusic)
        .method("stopAllSound", &AudioManager::stopAllSound);
}

void publishLuaHost(Vm& vm) {
    Class<LuaManager, tavrin::Component>(vm, "LuaManager")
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

}  // namespace

// Engine scene and UI types go first, then the groups above, then the app, online and assets
// modules. A new subsystem needs its own call here, because nothing discovers publish functions by
// itself.
void publishScriptApi(Vm& vm) {
    publishSceneApi(vm);
    publishUiApi(vm);
    publishEvents(vm);
    publishTimer(vm);
    publishLog(vm);
    publishAudio(vm);
    publishLuaHost(vm);
    publishAppApi(vm);
    publishOnlineApi(vm);
    publishAssetsApi(vm);
}
