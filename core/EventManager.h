#pragma once
// The process-wide event bus shared by native code and the scripts. Raising an event calls
// the listeners of its identifier synchronously, in registration order, then hands the event
// to the scripts' side (`scripts`: the Lua host, which passes it to the scripts' event
// manager). No queue, no deferral.
//
// The walk goes over the live list by position, re-reading its length at every step, so
// changes made by listeners take effect at once: a listener appended during the dispatch runs
// in it; removing the current listener (or one before it) skips the one after it once;
// `offAll` detaches the list, which the running dispatch still walks to its end. The bus
// catches nothing: an error in a listener ends the dispatch and reaches the raiser.
#include <cstdint>
#include <functional>

#include "core/GameEvent.h"
#include "core/Listener.h"
#include "engine/script/patch.h"
#include "lua/IEvent.h"

class EventManager {
public:
    EventManager();

    // Appends `action` to the list of `evt` (duplicates allowed). An empty listener is refused
    // with an error, since calling it would end every later dispatch of the event.
    static void on(GameEvent evt, Listener action);
    // Removes the first listener of `evt` that equals `action`, if any.
    static void off(GameEvent evt, const Listener& action);
    // Removes the list of `evt` from the registry, if it has one.
    static void offAll(GameEvent evt);
    static void sendEvent(GameEvent evt, const EventPayload& para = {});
    // The scripts' entry: any integer, taken as a GameEvent.
    static void luaEvent(std::int32_t evt, const EventPayload& para = {});

    // Where every event goes after its native listeners: the Lua host, which the app's
    // assembly installs. Asked for at each event, so the first event creates the host. None
    // installed (or none given): the event stays native.
    static inline std::function<IEvent*()> scripts;

private:
    static inline tavrin::script::PatchSlot kCtor{"EventManager", ".ctor"};
    static inline tavrin::script::PatchSlot kOn{"EventManager", "on"};
    static inline tavrin::script::PatchSlot kOff{"EventManager", "off"};
    static inline tavrin::script::PatchSlot kOffAll{"EventManager", "offAll"};
    static inline tavrin::script::PatchSlot kSendEvent{"EventManager", "sendEvent"};
    static inline tavrin::script::PatchSlot kLuaEvent{"EventManager", "luaEvent"};
};
