/*
 * Describes the event bus, the timers, the log and the audio manager to the script registry. Each
 * helper hands over its enums and classes as script names, member pointers, argument names and doc
 * texts, and registerCoreScriptApi runs the four helpers in turn. The bound pointers are the
 * native functions themselves, so a script's call goes through the same checks and patch slots as
 * a native one. The script names are separate strings: renaming a C++ member does not rename what
 * the scripts see.
 */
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

// GameEvent comes from the shared name table, so a new event needs no change here. The Loading
// stages are listed by hand, so a new stage has to be added here as well as to its enum.
void registerEvents(Registry& registry) {
    // The table holds string views and scoped enumerators, while the registry takes owned strings
    // and Lua integers, hence this converted copy: the entry for ShowPopup becomes the pair
    // "ShowPopup" and 1.
    std::vector<std::pair<std::string, lua_Integer>> names;
    names.reserve(kGameEventNames.size());
    for (const auto& [name, value] : kGameEventNames)
        names.emplace_back(std::string(name), static_cast<lua_Integer>(value));
    // Registered under the type id of GameEvent, the parameter type of on, off, offAll and
    // sendEvent; luaEvent takes a plain 32-bit integer instead.
    registry.addEnum("GameEvent", detail::typeId<GameEvent>(), std::move(names));

    enumeration<Loading>(registry, "Loading",
                         {{"CheckingVersion", Loading::CheckingVersion},
                          {"CheckingLua", Loading::CheckingLua},
                          {"CheckingUpdate", Loading::CheckingUpdate},
                          {"LoadingBundle", Loading::LoadingBundle},
                          {"LoadingScene", Loading::LoadingScene}});
    Class<LoadingData>(registry, "LoadingData")
        .doc("The progress record of every Loading event")
        .field("state", &LoadingData::state)
        .field("progress", &LoadingData::progress);

    // Default arguments are not part of a C++ function pointer, so defaults() has to restate the
    // empty payload that the header gives sendEvent and luaEvent. A script that wants to use off
    // must pass a listener that compares equal to the one it gave to on.
    Class<EventManager>(registry, "EventManager")
        .doc("The event bus shared by native code and the scripts")
        .staticFunction("on", &EventManager::on, args("evt", "action"),
                        doc("Adds a listener of the event"))
        .staticFunction("off", &EventManager::off, args("evt", "action"),
                        doc("Removes the first listener equal to action"))
        .staticFunction("offAll", &EventManager::offAll, args("evt"),
                        doc("Removes every listener of the event"))
        .staticFunction("sendEvent", &EventManager::sendEvent, args("evt", "para"),
                        defaults(EventPayload()),
                        doc("Calls the event's listeners in order, then the scripts' EventManager"))
        .staticFunction("luaEvent", &EventManager::luaEvent, args("evt", "para"),
                        defaults(EventPayload()), doc("sendEvent with any integer as the event"));
}

void registerTimer(Registry& registry) {
    // A script gets a tag from SetTimeout or SetInterval, and GetTimer turns that tag into one of
    // these entries.
    Class<TimerComponent>(registry, "TimerComponent")
        .doc("One scheduled timer; the live entry while it is scheduled")
        .field("tag", &TimerComponent::tag)
        .field("tm", &TimerComponent::tm)
        .field("life", &TimerComponent::life)
        .field("count", &TimerComponent::count)
        .field("func", &TimerComponent::func);
    // With `times` left out, SetInterval gets 1 and so calls func a single time; a timer that is
    // to repeat needs the count spelled out.
    Class<Timer>(registry, "Timer")
        .doc("Delayed and repeating callbacks in frame time")
        .staticFunction("SetTimeout", &Timer::SetTimeout, args("delay", "func"),
                        doc("Calls func once after delay seconds; returns the timer's tag"))
        .staticFunction("SetInterval", &Timer::SetInterval, args("interval", "func", "times"),
                        defaults(std::int32_t{1}),
                        doc("Calls func every interval seconds, times times (0 or less: for ever)"))
        .staticFunction("GetTimer", &Timer::GetTimer, args("tag"),
                        doc("The scheduled timer with this tag, or nil"))
        .staticFunction("ClearTimer", &Timer::ClearTimer, args("tag"),
                        doc("Removes the timer with this tag"))
        .staticFunction("ClearTimers", &Timer::ClearTimers, doc("Removes every timer"));
}

void registerLog(Registry& registry) {
    enumeration<LogLevel>(
        registry, "LogLevel",
        {{"Log", LogLevel::Log}, {"Warning", LogLevel::Warning}, {"Error", LogLevel::Error}});
    // Each level has two entry points, one for native code and one for the scripts. The level is
    // named Warning, but its functions are Warn and LuaWarn.
    Class<LogManager, tavrin::Component>(registry, "LogManager")
        .doc("The app's levelled log file, log.txt")
        .staticFunction("Log", &LogManager::Log, args("msg"), doc("A Log line (native code)"))
        .staticFunction("Warn", &LogManager::Warn, args("msg"), doc("A Warning line (native code)"))
        .staticFunction("Error", &LogManager::Error, args("msg"),
                        doc("An Error line (native code)"))
        .staticFunction("LuaLog", &LogManager::LuaLog, args("msg"), doc("A Log line (scripts)"))
        .staticFunction("LuaWarn", &LogManager::LuaWarn, args("msg"),
                        doc("A Warning line (scripts)"))
        .staticFunction("LuaError", &LogManager::LuaError, args("msg"),
                        doc("An Error line (scripts)"))
        .staticFunction("Init", &LogManager::Init, args("level"),
                        doc("Sets the lowest level written"))
        .staticFunction("writeToFile", &LogManager::writeToFile, args("level", "msg"),
                        doc("Appends a line at level, whatever the lowest level is"))
        .staticFunction("onException", &LogManager::onException, args("msg"),
                        doc("Sends an uncaught error's text as an error report"))
        .staticField("level", &LogManager::level);
}

void registerAudio(Registry& registry) {
    enumeration<AudioType>(registry, "AudioType",
                           {{"Sound", AudioType::Sound}, {"Music", AudioType::Music}});
    // The lambda puts off SingleTon's Instance() until it is called, so describing the class does
    // not itself ask for the manager. Scripts have to see that Init has run before playMusic,
    // because a clip that arrives while there is no music source is dropped.
    Class<AudioManager, tavrin::Component>(registry, "AudioManager")
        .doc("Music and sounds by address")
        .staticProperty("Instance", [] { return SingleTon<AudioManager>::Instance(); })
        .method("Init", &AudioManager::Init, doc("Creates the music source"))
        .method("playSound", &AudioManager::playSound, args("name", "volume"),
                doc("Plays a clip once on an idle sound source"))
        .method("playMusic", &AudioManager::playMusic, args("name", "volume"),
                doc("Plays a clip as the looping music once it has loaded"))
        .method("stopMusic", &AudioManager::stopMusic, doc("Stops the music"))
        .method("stopAllSound", &AudioManager::stopAllSound, doc("Stops every playing sound"));
}

}  // namespace

// The unqualified Registry works outside the unnamed namespace too, since the using-directive in
// there also reaches the enclosing file scope; the signature therefore matches the one in the
// header.
void registerCoreScriptApi(Registry& registry) {
    registerEvents(registry);
    registerTimer(registry);
    registerLog(registry);
    registerAudio(registry);
}
