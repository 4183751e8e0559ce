#pragma once
// Calls from Lua into native functions. For each binding the compiler generates one
// lua_CFunction that reads the arguments straight from the Lua stack, calls the function
// (a plain function pointer, member function pointer or callable object, stored as is) and
// pushes the result, then the final values of in/out and Out<> parameters, in order.
//
// Arguments left out or nil take the binding's defaults (the last parameters). A native
// exception thrown by the function becomes a Lua error with its message.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/script/convert.h"

namespace tavrin::script {

// Parameter names for the annotations file: args("rect", "x", "y").
struct ParamNames {
    std::vector<std::string> names;
};
template <class... S>
ParamNames args(S... names) {
    return {{std::string(names)...}};
}

// A one-line description for the annotations file: doc("Schedules a callback").
struct Doc {
    std::string text;
};
inline Doc doc(std::string text) {
    return {std::move(text)};
}

// Values of the last parameters when Lua leaves them out or passes nil: defaults(0, 1.5f).
template <class... V>
struct Defaults {
    std::tuple<V...> values;
};
template <class... V>
Defaults<std::decay_t<V>...> defaults(V&&... values) {
    return {{std::forward<V>(values)...}};
}

namespace detail {

template <class... T>
struct TypeList {};

template <class F>
struct LambdaTraits;
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) const> {
    using Result = R;
    using Params = TypeList<A...>;
    using Member = void;
};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...)> : LambdaTraits<R (C::*)(A...) const> {};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) const noexcept> : LambdaTraits<R (C::*)(A...) const> {};
template <class R, class C, class... A>
struct LambdaTraits<R (C::*)(A...) noexcept> : LambdaTraits<R (C::*)(A...) const> {};

// Result, parameters and (for member functions) the class of a callable.
template <class F, class = void>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Result = R;
    using Params = TypeList<A...>;
    using Member = void;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Result = R;
    using Params = TypeList<A...>;
    using Member = C;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};
template <class F>
struct FnTraits<F, std::void_t<decltype(&F::operator())>> : LambdaTraits<decltype(&F::operator())> {
};

template <class F, class... D>
struct FnData {
    F fn;
    std::tuple<D...> defaults;
};

// Raises a Lua error carrying a native exception's message (with the caller's position).
[[noreturn]] void raiseNativeError(lua_State* L, const std::exception& e);

// Self: the bound class whose member function is called on Lua argument 1, or void.
template <class Self, class Data, class R, class... P>
struct Invoker {
    static constexpr int kFirst = std::is_void_v<Self> ? 1 : 2;
    static constexpr std::size_t kCount = sizeof...(P);
    static constexpr std::size_t kDefaults = std::tuple_size_v<decltype(Data::defaults)>;
    static_assert(kDefaults <= kCount, "more defaults than parameters");
    static constexpr std::size_t kFirstDefault = kCount - kDefaults;

    // Lua stack index of each parameter (0 for those Lua does not pass).
    static constexpr std::array<int, kCount> kPos = [] {
        std::array<int, kCount> pos{};
        int next = kFirst;
        std::size_t i = 0;
        ((pos[i++] = Arg<P>::consumes ? next++ : 0), ...);
        return pos;
    }();
    static constexpr int kMaxArgs = kFirst - 1 + (Arg<P>::consumes + ... + 0);
    static constexpr int kMinArgs = [] {
        int n = kFirst - 1;
        std::size_t i = 0;
        ((n += (i++ < kFirstDefault) ? Arg<P>::consumes : 0), ...);
        return n;
    }();

    template <std::size_t I>
    using ParamAt = std::tuple_element_t<I, std::tuple<P...>>;

    template <std::size_t I>
    static typename Arg<ParamAt<I>>::Stored fetch(lua_State* L, Data& d) {
        using A = Arg<ParamAt<I>>;
        if constexpr (A::consumes == 0) {
            return A::get(L, 0);
        } else {
            if constexpr (I >= kFirstDefault) {
                if (lua_isnoneornil(L, kPos[I]))
                    return typename A::Stored(std::get<I - kFirstDefault>(d.defaults));
            }
            return A::get(L, kPos[I]);
        }
    }

    template <std::size_t... I>
    static int call(lua_State* L, Data& d, std::index_sequence<I...>) {
        // Lua guarantees LUA_MINSTACK slots to a C function; larger bindings ask for more so
        // that every parameter index (and the results) stays a valid stack index.
        if constexpr (kMaxArgs + 1 > LUA_MINSTACK)
            luaL_checkstack(L, kMaxArgs + 1 + static_cast<int>(kCount), "too many arguments");
        using SelfPtr = std::conditional_t<std::is_void_v<Self>, std::nullptr_t, Self*>;
        SelfPtr self{};
        if constexpr (!std::is_void_v<Self>) self = checkInstance<Self>(L, 1);
        std::tuple<typename Arg<P>::Stored...> values{fetch<I>(L, d)...};
        auto run = [&]() -> decltype(auto) {
            if constexpr (std::is_void_v<Self>)
                return std::invoke(d.fn, Arg<P>::pass(std::get<I>(values))...);
            else
                return std::invoke(d.fn, *self, Arg<P>::pass(std::get<I>(values))...);
        };
        int n = 0;
        if constexpr (std::is_void_v<R>) {
            run();
        } else {
            pushAs<R>(L, run());
            n = 1;
        }
        ((Arg<P>::pushBack(L, std::get<I>(values)), n += Arg<P>::results), ...);
        return n;
    }

    static int invoke(lua_State* L, void* data) {
        try {
            return call(L, *static_cast<Data*>(data), std::index_sequence_for<P...>{});
        } catch (const std::exception& e) {
            raiseNativeError(L, e);
        }
    }
    // The binding as a closure whose upvalue 1 is the data (light userdata).
    static int direct(lua_State* L) { return invoke(L, lua_touserdata(L, lua_upvalueindex(1))); }

    template <std::size_t I>
    static void matchOne(lua_State* L, int nargs, int& total, bool& fits) {
        using A = Arg<ParamAt<I>>;
        if constexpr (A::consumes != 0) {
            const int idx = kPos[I];
            int m;
            if (I >= kFirstDefault && (idx > nargs || lua_isnil(L, idx)))
                m = kConverted;
            else
                m = A::match(L, idx);
            if (m < 0)
                fits = false;
            else
                total += m;
        }
    }
    // Sum of the arguments' conversion costs, -1 when one does not convert.
    static int penalty(lua_State* L, int nargs) {
        int total = 0;
        bool fits = true;
        if constexpr (!std::is_void_v<Self>) {
            int m = matchInstance(L, 1, classFor<Self>(L), false);
            if (m < 0) return -1;
            total += m;
        }
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (matchOne<I>(L, nargs, total, fits), ...);
        }
        (std::index_sequence_for<P...>{});
        return fits ? total : -1;
    }

    static void describe(const Registry& r, Signature& s) {
        ((Arg<P>::consumes ? s.params.push_back(Arg<P>::luaType(r)) : void()), ...);
        if constexpr (!std::is_void_v<R>)
            s.results.push_back(Convert<std::remove_cvref_t<R>>::luaType(r));
        ((Arg<P>::results ? s.results.push_back(Arg<P>::luaType(r)) : void()), ...);
    }
};

template <class Self, class Data, class R, class Params>
struct InvokerFor;
template <class Self, class Data, class R, class... P>
struct InvokerFor<Self, Data, R, TypeList<P...>> {
    using type = Invoker<Self, Data, R, P...>;
};

// Fills an overload record for `fn`; Self: see Invoker.
template <class Self, class F, class... D>
Overload& makeOverload(Registry& registry, F fn, Defaults<D...> defs, ParamNames names) {
    using Traits = FnTraits<F>;
    using Data = FnData<F, D...>;
    using Inv =
        typename InvokerFor<Self, Data, typename Traits::Result, typename Traits::Params>::type;
    Data* data = registry.keep(Data{std::move(fn), std::move(defs.values)});
    Overload& o = registry.newOverload();
    o.minArgs = Inv::kMinArgs;
    o.maxArgs = Inv::kMaxArgs;
    o.direct = &Inv::direct;
    o.invoke = &Inv::invoke;
    o.penalty = &Inv::penalty;
    o.data = data;
    o.describe = &Inv::describe;
    o.paramNames = std::move(names.names);
    o.memberFunction = !std::is_void_v<Self>;
    return o;
}

}  // namespace detail
}  // namespace tavrin::script
