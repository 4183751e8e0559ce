#include "core/EventManager.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

using ListenerList = std::vector<Listener>;
using Registry = std::unordered_map<GameEvent, ListenerList>;

struct Bus {
    Registry dic;
    int dispatching = 0;  // dispatches under way, nested ones included
    // What `off` and `offAll` took out while a dispatch ran: a listener that is running or a
    // list that is being walked may be among them, so they live until the outermost dispatch
    // ends. (Map nodes never move, so a walked list keeps its place while its node is held.)
    std::vector<Listener> removedListeners;
    std::vector<Registry::node_type> removedLists;
};

Bus& bus() {
    static Bus b;
    return b;
}

class DispatchScope {
public:
    explicit DispatchScope(Bus& b) : bus_(b) { ++bus_.dispatching; }
    ~DispatchScope() {
        if (--bus_.dispatching > 0) return;
        bus_.removedListeners.clear();
        bus_.removedLists.clear();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    Bus& bus_;
};

}  // namespace

EventManager::EventManager() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void EventManager::on(GameEvent evt, Listener action) {
    if (auto* p = kOn.patch()) [[unlikely]]
        return p->call(evt, action);
    if (!action) throw std::invalid_argument("EventManager.on: the listener is empty");
    bus().dic[evt].push_back(std::move(action));
}

void EventManager::off(GameEvent evt, const Listener& action) {
    if (auto* p = kOff.patch()) [[unlikely]]
        return p->call(evt, action);
    Bus& b = bus();
    auto it = b.dic.find(evt);
    if (it == b.dic.end()) return;
    ListenerList& list = it->second;
    for (auto at = list.begin(); at != list.end(); ++at) {
        if (*at == action) {
            if (b.dispatching > 0) b.removedListeners.push_back(std::move(*at));
            list.erase(at);
            return;
        }
    }
}

void EventManager::offAll(GameEvent evt) {
    if (auto* p = kOffAll.patch()) [[unlikely]]
        return p->call(evt);
    Bus& b = bus();
    Registry::node_type node = b.dic.extract(evt);
    if (node && b.dispatching > 0) b.removedLists.push_back(std::move(node));
}

void EventManager::sendEvent(GameEvent evt, const EventPayload& para) {
    if (auto* p = kSendEvent.patch()) [[unlikely]]
        return p->call(evt, para);
    Bus& b = bus();
    if (auto it = b.dic.find(evt); it != b.dic.end()) {
        const ListenerList& list = it->second;
        const DispatchScope scope(b);
        // The list may grow (and move its elements) while a listener runs: each step reads the
        // element afresh, and a listener reads nothing of its element once it is running.
        for (std::size_t i = 0; i < list.size(); ++i) list[i](para);
    }
    if (!scripts) return;
    if (IEvent* forward = scripts()) forward->onEvent(static_cast<std::int32_t>(evt), para);
}

void EventManager::luaEvent(std::int32_t evt, const EventPayload& para) {
    if (auto* p = kLuaEvent.patch()) [[unlikely]]
        return p->call(evt, para);
    sendEvent(static_cast<GameEvent>(evt), para);
}
