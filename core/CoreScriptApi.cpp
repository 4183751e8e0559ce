#include "core/CoreScriptApi.h"

#include <string>
#include <utility>
#include <vector>

#include "app/SingleTon.h"
#include "core/AudioManager.h"
#include "core/EventManager.h"
#include "core/GameEvent.h"
#include "core/LogManager.h"
#include "core/Timer.h"
#include "engine/script/binding.h"

namespace {

using namespace tavrin::script;

void publishEvents(Registry& registry) {
    std::vector<std::pair<std::string, lua_Integer>> names;
    names.reserve(kGameEventNames.size());
    for (const auto& [name, value] : kGameEventNames)
        names.emplace_back(std::string(name), static_cast<lua_Integer>(value));
    registry.addEnum("GameEvent", detail::typeId<GameEvent>(), std::move(names));

    enumeration<Loading>(registry, "Loading",
                         {{"CheckingVersion", Loading::CheckingVersion},
                          {"CheckingLua", Loading::CheckingLua},
                          {"CheckingUpdate", Loading::CheckingUpdate},
                          {"LoadingBundle", Loading::LoadingBundle},
                          {"LoadingScene", Loading::LoadingScene}});
    Class<LoadingData>(registry, "LoadingData")
        .field("state", &LoadingData::state)
        .field("progress", &LoadingData::progress);

    Class<EventManager>(registry, "EventManager")
        .staticFunction("on", &EventManager::on, args("evt", "action"))
        .staticFunction("off", &EventManager::off, args("evt", "action"))
        .staticFunction("offAll", &EventManager::offAll, args("evt"))
        .staticFunction("sendEvent", &EventManager::sendEvent, args("evt", "para"),
                        defaults(EventPayload()))
        .staticFunction("luaEvent", &EventManager::luaEvent, args("evt", "para"),
                        defaults(EventPayload()));
}

void publishTimer(Registry& registry) {
    Class<TimerComponent>(registry, "TimerComponent")
        .field("tag", &TimerComponent::tag)
        .field("tm", &TimerComponent::tm)
        .field("life", &TimerComponent::life)
        .field("count", &TimerComponent::count)
        .field("func", &TimerComponent::func);
    Class<Timer>(registry, "Timer")
        .staticFunction("SetTimeout", &Timer::SetTimeout, args("delay", "func"))
        .staticFunction("SetInterval", &Timer::SetInterval, args("interval", "func", "times"),
                        defaults(std::int32_t{1}))
        .staticFunction("GetTimer", &Timer::GetTimer, args("tag"))
        .staticFunction("ClearTimer", &Timer::ClearTimer, args("tag"))
        .staticFunction("ClearTimers", &Timer::ClearTimers);
}

void publishLog(Registry& registry) {
    enumeration<LogLevel>(
        registry, "LogLevel",
        {{"Log", LogLevel::Log}, {"Warning", LogLevel::Warning}, {"Error", LogLevel::Error}});
    Class<LogManager, tavrin::Component>(registry, "LogManager")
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

void publishAudio(Registry& registry) {
    enumeration<AudioType>(registry, "AudioType",
                           {{"Sound", AudioType::Sound}, {"Music", AudioType::Music}});
    Class<AudioManager, tavrin::Component>(registry, "AudioManager")
        .staticProperty("Instance", [] { return SingleTon<AudioManager>::Instance(); })
        .method("Init", &AudioManager::Init)
        .method("playSound", &AudioManager::playSound, args("name", "volume"))
        .method("playMusic", &AudioManager::playMusic, args("name", "volume"))
        .method("stopMusic", &AudioManager::stopMusic)
        .method("stopAllSound", &AudioManager::stopAllSound);
}

}  // namespace

void registerCoreScriptApi(Registry& registry) {
    publishEvents(registry);
    publishTimer(registry);
    publishLog(registry);
    publishAudio(registry);
}
