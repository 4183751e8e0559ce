#pragma once
// Callback lists: the listener lists of widgets (a button's clicks, a scroll view's position).
//
// A list holds calls set in templates (persistent calls: a method of an object, by the name it
// is registered under as a message handler, with an optional fixed text argument) and
// listeners added at run time by native code and scripts. invoke() runs the persistent calls,
// then the listeners, each in the order added; an error escaping one is reported as an
// uncaught error and the rest still run. Listeners added or removed during invoke() take
// effect from the next invoke().
//
// In scene and template files a list is an array of persistent calls:
//   "onClick": [{"target": {"ref": "Panel/Close"}, "method": "Hide"},
//               {"target": {"ref": "", "component": "Shop"}, "method": "Open", "argument": "3"}]
// A target that is an object calls the method on each of its components that has it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace tavrin {

struct PersistentCall {
    Handle<Object> target;  // a scene object or one of its components
    std::string method;
    std::optional<std::string> argument;
    // Runs the call; false when the target is gone or has no such method.
    bool invoke() const;
};

namespace detail {
// Runs `call`, reporting anything it throws as an uncaught error.
void runGuarded(const std::function<void()>& call);
}  // namespace detail

template <class... Args>
class CallbackList {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for removeListener.
    std::uint64_t addListener(Listener listener) {
        listeners_.push_back({nextId_, std::move(listener)});
        return nextId_++;
    }
    void removeListener(std::uint64_t id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    // Removes the listeners `match` picks (scripts remove theirs by the function's identity).
    template <class Match>
    void removeListenersIf(Match match) {
        std::erase_if(listeners_, [&](const Entry& e) { return match(e.listener); });
    }
    // Removes every listener added at run time; the persistent calls stay.
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    void invoke(Args... args) const {
        for (const PersistentCall& call : persistentCalls)
            detail::runGuarded([&] { call.invoke(); });
        const std::vector<Entry> snapshot = listeners_;
        for (const Entry& e : snapshot)
            if (e.listener) detail::runGuarded([&] { e.listener(args...); });
    }

    std::vector<PersistentCall> persistentCalls;

private:
    struct Entry {
        std::uint64_t id;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    std::uint64_t nextId_ = 1;
};

using VoidCallbacks = CallbackList<>;
using Vector2Callbacks = CallbackList<Vector2>;
using StringCallbacks = CallbackList<std::string>;

template <>
struct FieldCodec<PersistentCall> {
    static constexpr FieldKind kind = FieldKind::Reference;
    static PersistentCall read(const nlohmann::json& j, const ReferenceMap& refs);
    static nlohmann::json write(const PersistentCall& call, const ReferenceMap& refs);
};

template <class... Args>
struct FieldCodec<CallbackList<Args...>> {
    static constexpr FieldKind kind = FieldKind::List;
    static CallbackList<Args...> read(const nlohmann::json& j, const ReferenceMap& refs) {
        CallbackList<Args...> list;
        list.persistentCalls = FieldCodec<std::vector<PersistentCall>>::read(j, refs);
        return list;
    }
    static nlohmann::json write(const CallbackList<Args...>& list, const ReferenceMap& refs) {
        return FieldCodec<std::vector<PersistentCall>>::write(list.persistentCalls, refs);
    }
};

}  // namespace tavrin
