#include "core/EventManager.h"

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "app/SingleTon.h"
#include "lua/LuaManager.h"

namespace {

using ListenerList = std::vector<Listener>;

// GameEvent -> its listeners. A list is shared so that a dispatch keeps walking it after
// `offAll` has taken it out of the registry.
std::unordered_map<GameEvent, std::shared_ptr<ListenerList>>& registry() {
    static std::unordered_map<GameEvent, std::shared_ptr<ListenerList>> dic;
    return dic;
}

}  // namespace

EventManager::EventManager() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void EventManager::on(GameEvent evt, Listener action) {
    if (auto* p = kOn.patch()) [[unlikely]]
        return p->call(evt, action);
    if (!action) throw std::invalid_argument("EventManager.on: the listener is empty");
    auto& list = registry()[evt];
    if (!list) list = std::make_shared<ListenerList>();
    list->push_back(std::move(action));
}

void EventManager::off(GameEvent evt, const Listener& action) {
    if (auto* p = kOff.patch()) [[unlikely]]
        return p->call(evt, action);
    auto it = registry().find(evt);
    if (it == registry().end()) return;
    ListenerList& list = *it->second;
    for (auto at = list.begin(); at != list.end(); ++at) {
        if (*at == action) {
            list.erase(at);
            return;
        }
    }
}

void EventManager::offAll(GameEvent evt) {
    if (auto* p = kOffAll.patch()) [[unlikely]]
        return p->call(evt);
    registry().erase(evt);
}

void EventManager::sendEvent(GameEvent evt, const EventPayload& para) {
    if (auto* p = kSendEvent.patch()) [[unlikely]]
        return p->call(evt, para);
    auto& dic = registry();
    if (auto it = dic.find(evt); it != dic.end()) {
        const std::shared_ptr<ListenerList> list = it->second;
        for (std::size_t i = 0; i < list->size(); ++i) {
            // A copy: the listener may remove itself, or grow the list, while it runs.
            const Listener listener = (*list)[i];
            listener(para);
        }
    }
    SingleTon<LuaManager>::Instance()->onEvent(evt, para);
}

void EventManager::luaEvent(std::int32_t evt, const EventPayload& para) {
    if (auto* p = kLuaEvent.patch()) [[unlikely]]
        return p->call(evt, para);
    sendEvent(static_cast<GameEvent>(evt), para);
}
