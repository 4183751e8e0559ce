#pragma once
// Per-VM state shared by the VM, the binding templates and the native references into Lua.
// A pointer to it sits in the lua_State's extra space (coroutines inherit it).
#include <lua.hpp>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/script/error.h"
#include "engine/script/registry.h"

namespace tavrin::script {

class Patch;
using Searcher = std::function<std::optional<std::string>(const std::string& moduleName)>;

namespace detail {

struct RefCell;

struct VmState : std::enable_shared_from_this<VmState> {
    lua_State* L = nullptr;  // null once the VM is closed
    std::unique_ptr<Registry> registry;
    int objectCache = LUA_NOREF;   // weak values: instance id / record address -> userdata
    int boxMetatable = LUA_NOREF;  // userdata holding a native callable

    // References native code dropped, released at the next tick (never from a destructor).
    std::vector<std::pair<int, const void*>> released;
    // One shared reference per Lua function, so converting it twice gives the same callable.
    std::unordered_map<const void*, std::weak_ptr<RefCell>> functions;

    std::vector<std::unique_ptr<Searcher>> searchers;

    // Installed patches by (class, operation); replaced ones wait for the next tick.
    std::map<std::pair<std::string, std::string>, std::unique_ptr<Patch>> patches;
    std::vector<std::unique_ptr<Patch>> retiredPatches;

    ~VmState();
};

inline VmState& stateOf(lua_State* L) {
    return **static_cast<VmState**>(lua_getextraspace(L));
}
inline Registry& registryOf(lua_State* L) {
    return *stateOf(L).registry;
}

// A registry reference owned by native code.
struct RefCell {
    RefCell(std::shared_ptr<VmState> vm, int ref, const void* functionKey)
        : vm(std::move(vm)), ref(ref), functionKey(functionKey) {}
    ~RefCell();
    RefCell(const RefCell&) = delete;
    RefCell& operator=(const RefCell&) = delete;

    std::shared_ptr<VmState> vm;
    int ref;
    const void* functionKey;  // the Lua function's address for cached functions, else null
};

// Runs `fn(L)` (a lua_CFunction taking `ctx` as light userdata) in protected mode with a
// message handler. A Lua error becomes a ScriptError with traceback; a native exception
// recorded in `*nativeError` is rethrown as it was.
void runProtected(lua_State* L, lua_CFunction fn, void* ctx, std::exception_ptr* nativeError);

// Runs `body(L)` in protected mode: Lua errors inside become ScriptError, native exceptions
// pass through unchanged. The stack is restored afterwards.
template <class F>
void protectedCall(lua_State* L, F&& body) {
    struct Context {
        std::remove_reference_t<F>* body;
        std::exception_ptr error;
    };
    Context ctx{&body, nullptr};
    runProtected(
        L,
        [](lua_State* L) -> int {
            auto* c = static_cast<Context*>(lua_touserdata(L, 1));
            lua_remove(L, 1);
            try {
                (*c->body)(L);
            } catch (const std::exception&) {
                c->error = std::current_exception();
            }
            if (c->error) lua_error(L);  // unwinds to runProtected, which rethrows c->error
            return 0;
        },
        &ctx, &ctx.error);
}

}  // namespace detail
}  // namespace tavrin::script
