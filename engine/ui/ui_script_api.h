#pragma once
// Publishes the UI widgets, their callback lists and the tweens to scripts (after the scene
// types of engine/script/scene_script_api.h): tavrin.Button, tavrin.ScrollRect, tavrin.Tween.Move,
// tavrin.Ease, ...
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/scene/component.h"
#include "engine/script/binding.h"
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

template <class M>
inline constexpr bool kIsCallbackList = false;
template <class... Args>
inline constexpr bool kIsCallbackList<CallbackList<Args...>> = true;

// The script side of the fields a component type describes once for the scene registry and
// the scripts (`template <class Fields> static void describeFields(Fields&)`): a callback
// list is published as its listener list (listOf), any other member as a field.
template <class T, class Base>
class ScriptFields {
public:
    explicit ScriptFields(Class<T, Base>& cls) : cls_(cls) {}
    template <class M, class C>
    ScriptFields& field(const std::string& name, M C::*member) {
        if constexpr (kIsCallbackList<M>)
            cls_.property(name, listOf(member));
        else
            cls_.field(name, member);
        return *this;
    }

private:
    Class<T, Base>& cls_;
};

// Publishes the fields T describes on `cls`, and returns it for the other members.
template <class T, class Base>
Class<T, Base>& withFields(Class<T, Base>& cls) {
    ScriptFields<T, Base> fields(cls);
    T::describeFields(fields);
    return cls;
}
template <class T, class Base>
Class<T, Base>& withFields(Class<T, Base>&& cls) {
    return withFields(cls);
}

}  // namespace tavrin::script
