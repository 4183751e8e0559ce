#pragma once
// Publishes the UI widgets, their callback lists and the tweens to scripts (after the scene
// types of engine/script/scene_script_api.h): tavrin.Button, tavrin.ScrollRect, tavrin.Tween.Move,
// tavrin.Ease, ...
#include <functional>
#include <stdexcept>

#include "engine/scene/component.h"
#include "engine/script/ref.h"
#include "engine/script/registry.h"
#include "engine/ui/callback_list.h"

namespace tavrin::script {

void registerUiScriptApi(Registry& registry);

// A component's callback list as scripts hold it: it checks that its component still lives,
// so a script that keeps `button.onClick` after the button is gone gets an error instead of
// reaching freed memory. Removing listeners from it then does nothing: they went with it, and
// a script's clean-up need not know whether the scene has already gone.
template <class... Args>
struct ListenerList {
    Handle<Component> owner;
    CallbackList<Args...>* list = nullptr;

    CallbackList<Args...>& get() const {
        if (!owner)
            throw std::runtime_error("attempt to use the callbacks of a destroyed component");
        return *list;
    }
    void add(std::function<void(Args...)> f) {
        if (f) get().addListener(std::move(f));
    }
    // Lua functions are removed by identity; a native function cannot be told apart.
    void remove(std::function<void(Args...)> f) {
        const void* identity = luaIdentity(f);
        if (!identity || !owner) return;
        list->removeListenersIf([identity](const std::function<void(Args...)>& l) {
            return luaIdentity(l) == identity;
        });
    }
    void removeAll() {
        if (owner) list->removeAllListeners();
    }
    void invoke(Args... args) { get().invoke(args...); }
    int count() const { return static_cast<int>(get().listenerCount()); }
};

// A component's callback list member as a script property: `.property("onClick",
// listOf(&Button::onClick))`. Lists of no argument, a Vector2, a float or a string are
// published here.
template <class C, class... Args>
auto listOf(CallbackList<Args...> C::*member) {
    return [member](C& c) { return ListenerList<Args...>{&c, &(c.*member)}; };
}

}  // namespace tavrin::script
