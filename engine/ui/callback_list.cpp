/*
 * Runs one template-set call by looking its method name up in the message table of the component's
 * registered type. invoke() lets exceptions through; CallbackList::invoke() wraps each call in
 * runGuarded(), which hands them to the log.
 */
#include "engine/ui/callback_list.h"

#include "engine/log/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace tavrin {

void detail::runGuarded(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        log::uncaught(std::current_exception());
    }
}

bool PersistentCall::invoke() const {
    Object* target = this->target.get();
    if (!target) return false;
    const auto callOn = [&](Component& c) {
        const ComponentType* type = c.world().registry().typeOf(c);
        if (!type || !c.isActiveAndEnabled()) return false;
        const auto it = type->messages.find(method);
        if (it == type->messages.end()) return false;
        it->second(c, argument);
        return true;
    };
    if (auto* component = dynamic_cast<Component*>(target)) return callOn(*component);
    auto* object = dynamic_cast<GameObject*>(target);
    if (!object) return false;
    bool called = false;
    // By handle: a call may destroy the object's components.
    std::vector<Handle<Component>> components;
    for (const auto& c : object->components()) components.emplace_back(c.get());
    // callOn stands left of || so that each component still alive gets the call; with called
    // first, the loop would stop calling after one success.
    for (const Handle<Component>& c : components)
        if (Component* live = c.get()) called = callOn(*live) || called;
    return called;
}

}  // namespace tavrin
