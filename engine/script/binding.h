#pragma once
// Publishing native classes in the script API table `tavrin`:
//
//   Class<Timer>(registry, "Timer")                            // or (vm, "Timer")
//       .staticFunction("SetTimeout", &Timer::SetTimeout, args("delay", "callback"));
//   Class<RectTransform, Transform>(vm, "RectTransform")       // base class second
//       .method("SetSize", &RectTransform::setSize, defaults(0.0f))
//       .property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta)
//       .field("name", &RectTransform::name);
//   Class<Extension>(vm, "Extension")
//       .extension("LuaPos", &Extension::LuaPos);  // Extension.LuaPos(rect, 1, 2), rect:LuaPos(1,
//       2)
//   enumeration<GameEvent>(vm, "GameEvent", {{"ClickStage", GameEvent::ClickStage}});
//
// Members: method (a member function, or a function taking the object first), staticFunction,
// extension (a class-level function that is also a method of its first parameter's class),
// field (a const member is read-only), property (getter, optional setter), writeOnlyProperty,
// staticField, staticProperty. Reading an unknown member gives nil; writing one is an error.
// Options, in any order: args(names...) and doc("one line") for the annotations,
// defaults(values...) for the last parameters. `Class::doc("...")` describes the class.
//
// Several bindings under one name form an overload set. A call goes to the binding whose
// parameter count fits and whose arguments convert best: exact types before conversions
// (integer to float, derived class to base class, nil to none, a default used); on a tie the
// one bound first. Methods of a base class are methods of its derived classes, and join the
// derived class's own overloads.
//
// An engine object (a tavrin::Object) reaches Lua as a userdata with a weak handle: methods on
// a destroyed one raise "attempt to use a destroyed <Class>", and the same object always gives
// the same userdata. Other classes are records: by pointer or reference they are borrowed
// (native code keeps them alive), by value they are copied into the userdata.
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/script/call.h"
#include "engine/script/vm.h"

namespace tavrin::script {

namespace detail {

template <class T>
struct IsDefaults : std::false_type {};
template <class... V>
struct IsDefaults<Defaults<V...>> : std::true_type {};

inline ParamNames pickNames() {
    return {};
}
template <class O, class... Rest>
ParamNames pickNames(const O& o, const Rest&... rest) {
    static_assert(std::is_same_v<O, ParamNames> || std::is_same_v<O, Doc> || IsDefaults<O>::value,
                  "binding options are args(...), doc(...) and defaults(...)");
    if constexpr (std::is_same_v<O, ParamNames>)
        return o;
    else
        return pickNames(rest...);
}
inline std::string pickDoc() {
    return {};
}
template <class O, class... Rest>
std::string pickDoc(const O& o, const Rest&... rest) {
    if constexpr (std::is_same_v<O, Doc>)
        return o.text;
    else
        return pickDoc(rest...);
}
inline Defaults<> pickDefaults() {
    return {};
}
template <class O, class... Rest>
auto pickDefaults(const O& o, const Rest&... rest) {
    if constexpr (IsDefaults<O>::value)
        return o;
    else
        return pickDefaults(rest...);
}

template <class... P>
struct FirstParam;
template <class First, class... Rest>
struct FirstParam<TypeList<First, Rest...>> {
    using type = First;
};
template <class... P>
struct LastParam;
template <class Only>
struct LastParam<TypeList<Only>> {
    using type = Only;
};
template <class First, class Second, class... Rest>
struct LastParam<TypeList<First, Second, Rest...>> : LastParam<TypeList<Second, Rest...>> {};

template <class S, class = void>
struct SetterValue {
    using type = void;
};
template <class S>
struct SetterValue<S, std::enable_if_t<!std::is_same_v<S, std::nullptr_t>>> {
    using type = typename LastParam<typename FnTraits<S>::Params>::type;
};

// A property of T (void: class-level): getter and setter, either may be absent (nullptr_t).
template <class G, class S>
struct PropertyData {
    G getter;
    S setter;
};

template <class T, class G, class S>
struct PropertyAccess {
    using Data = PropertyData<G, S>;

    static decltype(auto) read(Data& d, void* self) {
        if constexpr (std::is_void_v<T>)
            return std::invoke(d.getter);
        else
            return std::invoke(d.getter, *static_cast<T*>(self));
    }
    static int get(lua_State* L, void* self, void* data) {
        try {
            auto& d = *static_cast<Data*>(data);
            pushAs<decltype(read(d, self))>(L, read(d, self));
            return 1;
        } catch (const std::exception& e) {
            raiseNativeError(L, e);
        }
    }

    using Value = typename SetterValue<S>::type;
    static void set(lua_State* L, void* self, int idx, void* data) {
        auto& d = *static_cast<Data*>(data);
        auto value = Arg<Value>::get(L, idx);
        try {
            if constexpr (std::is_void_v<T>)
                std::invoke(d.setter, Arg<Value>::pass(value));
            else
                std::invoke(d.setter, *static_cast<T*>(self), Arg<Value>::pass(value));
        } catch (const std::exception& e) {
            raiseNativeError(L, e);
        }
    }

    static void describe(const Registry& r, Signature& s) {
        if constexpr (!std::is_same_v<G, std::nullptr_t>)
            s.results.push_back(Convert<std::remove_cvref_t<decltype(read(std::declval<Data&>(),
                                                                          nullptr))>>::luaType(r));
        else
            s.results.push_back(Arg<Value>::luaType(r));
    }
};

}  // namespace detail

template <class T, class Base = void>
class Class {
public:
    Class(Vm& vm, const std::string& name) : Class(vm.registry(), name) {}
    Class(Registry& registry, const std::string& name)
        : registry_(registry), cls_(registry_.ensure<T>()) {
        detail::ClassInfo* base = nullptr;
        void* (*toBase)(void*) = nullptr;
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
            base = &registry_.ensure<Base>();
            toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
        }
        registry_.declare(cls_, name, base, toBase);
    }

    // One line describing the class, for the annotations file.
    Class& doc(std::string text) {
        cls_.doc = std::move(text);
        return *this;
    }

    template <class F, class... Opts>
    Class& method(const std::string& name, F fn, const Opts&... opts) {
        using Self =
            std::conditional_t<std::is_void_v<typename detail::FnTraits<F>::Member>, void, T>;
        auto& o = detail::makeOverload<Self>(
            registry_, std::move(fn), detail::pickDefaults(opts...), detail::pickNames(opts...));
        o.doc = detail::pickDoc(opts...);
        registry_.addMethod(cls_, name, &o);
        return *this;
    }

    template <class F, class... Opts>
    Class& staticFunction(const std::string& name, F fn, const Opts&... opts) {
        static_assert(std::is_void_v<typename detail::FnTraits<F>::Member>,
                      "a class-level function is not a member function");
        auto& o = detail::makeOverload<void>(
            registry_, std::move(fn), detail::pickDefaults(opts...), detail::pickNames(opts...));
        o.doc = detail::pickDoc(opts...);
        registry_.addStatic(cls_, name, &o);
        return *this;
    }

    // A class-level function of this class that is also a method of the class of its first
    // parameter (a pointer or reference to a bound class).
    template <class F, class... Opts>
    Class& extension(const std::string& name, F fn, const Opts&... opts) {
        using First = typename detail::FirstParam<typename detail::FnTraits<F>::Params>::type;
        using Target = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<First>>>;
        static_assert(isRecord<Target>(), "an extension's first parameter is a bound class");
        auto& o = detail::makeOverload<void>(
            registry_, std::move(fn), detail::pickDefaults(opts...), detail::pickNames(opts...));
        o.doc = detail::pickDoc(opts...);
        registry_.addStatic(cls_, name, &o);
        registry_.addMethod(registry_.ensure<Target>(), name, &o);
        return *this;
    }

    // Read and written by copy; a const member is read-only.
    template <class M, class C>
    Class& field(const std::string& name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "a field of this class or of a base class");
        using V = std::remove_const_t<M>;
        auto getter = [member](const T& self) -> V { return self.*member; };
        if constexpr (std::is_const_v<M>)
            return addProperty<T>(name, getter, nullptr, false);
        else
            return addProperty<T>(
                name, getter, [member](T& self, V value) { self.*member = std::move(value); },
                false);
    }
    template <class G>
    Class& property(const std::string& name, G getter) {
        return addProperty<T>(name, std::move(getter), nullptr, false);
    }
    template <class G, class S>
    Class& property(const std::string& name, G getter, S setter) {
        return addProperty<T>(name, std::move(getter), std::move(setter), false);
    }
    template <class S>
    Class& writeOnlyProperty(const std::string& name, S setter) {
        return addProperty<T>(name, nullptr, std::move(setter), false);
    }

    template <class V>
    Class& staticField(const std::string& name, V* variable) {
        using W = std::remove_const_t<V>;
        auto getter = [variable]() -> W { return *variable; };
        if constexpr (std::is_const_v<V>)
            return addProperty<void>(name, getter, nullptr, true);
        else
            return addProperty<void>(
                name, getter, [variable](W value) { *variable = std::move(value); }, true);
    }
    template <class G>
    Class& staticProperty(const std::string& name, G getter) {
        return addProperty<void>(name, std::move(getter), nullptr, true);
    }
    template <class G, class S>
    Class& staticProperty(const std::string& name, G getter, S setter) {
        return addProperty<void>(name, std::move(getter), std::move(setter), true);
    }

private:
    template <class Owner, class G, class S>
    Class& addProperty(const std::string& name, G getter, S setter, bool classLevel) {
        using Access = detail::PropertyAccess<Owner, G, S>;
        auto* data = registry_.keep(typename Access::Data{std::move(getter), std::move(setter)});
        auto& a = registry_.newAccessor();
        if constexpr (!std::is_same_v<G, std::nullptr_t>) a.get = &Access::get;
        if constexpr (!std::is_same_v<S, std::nullptr_t>) a.set = &Access::set;
        a.data = data;
        a.owner = &cls_;
        a.describe = &Access::describe;
        registry_.addAccessor(cls_, name, &a, classLevel);
        return *this;
    }

    Registry& registry_;
    detail::ClassInfo& cls_;
};

// Publishes tavrin.<name> = {member = value, ...}; values of E convert as integers.
template <class E>
void enumeration(Registry& registry, const std::string& name,
                 std::initializer_list<std::pair<const char*, E>> values) {
    std::vector<std::pair<std::string, lua_Integer>> list;
    list.reserve(values.size());
    for (const auto& [member, value] : values)
        list.emplace_back(member, static_cast<lua_Integer>(value));
    registry.addEnum(name, detail::typeId<E>(), std::move(list));
}
template <class E>
void enumeration(Vm& vm, const std::string& name,
                 std::initializer_list<std::pair<const char*, E>> values) {
    enumeration(vm.registry(), name, values);
}

}  // namespace tavrin::script
