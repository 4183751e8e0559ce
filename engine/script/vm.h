#pragma once
// The Lua 5.4 virtual machine with the standard libraries and the script API table `tavrin`:
//   tavrin.<Class>                    the published native classes (binding.h)
//   tavrin.isNull(v)                  true for nil and for a destroyed native object
//   tavrin.hotfix(class, op, fn|nil)  installs or removes a patch (patch.h)
//
// Every call into Lua runs protected: a Lua error reaches native code as ScriptError with the
// Lua message and a traceback. Chunks and modules are loaded as source text only.
//
// `require` looks in package.preload, then in the searchers added here, then for a file in
// the module folders (package.path, empty until setModuleFolders); native modules are never
// loaded (no C searchers, no package.cpath).
#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/script/internal/state.h"
#include "engine/script/ref.h"

namespace tavrin::script {

class Vm {
public:
    Vm();
    // Closes the VM and removes every patch it installed.
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    lua_State* state() const { return L_; }
    Registry& registry() { return *state_->registry; }

    // Runs Lua source under `chunkName` (as in error messages: "chunk" shows as
    // [string "chunk"], "@name" as name) and returns its first result as R.
    template <class R = void>
    R run(std::string_view source, const std::string& chunkName = "chunk") {
        detail::ResultSlot<R> result;
        detail::protectedCall(L_, [&](lua_State* L) {
            loadChunk(L, source, chunkName);
            lua_call(L, 0, std::is_void_v<R> ? 0 : 1);
            result.read(L, "bad result");
        });
        return result.take();
    }

    // A module searcher for `require`, tried after the preload table and before the file
    // searchers (searchers added later come after earlier ones). It returns the module's
    // source, or none to let the next searcher try; the chunk is named "@" + module name.
    void addSearcher(Searcher searcher);
    // The folders (each ending in "/") where `require` looks for "<folder><name>.lua", dots of
    // the name as "/", after every other searcher.
    void setModuleFolders(const std::vector<std::string>& folders);

    template <class T>
    T global(const std::string& name) {
        detail::ResultSlot<T> result;
        const std::string what = "global '" + name + "'";
        detail::protectedCall(L_, [&](lua_State* L) {
            lua_getglobal(L, name.c_str());
            result.read(L, what.c_str());
        });
        return result.take();
    }
    // Sets a global; an lvalue reference to a bound object is passed by reference.
    template <class V>
    void setGlobal(const std::string& name, V&& value) {
        detail::protectedCall(L_, [&](lua_State* L) {
            pushAs<V>(L, std::forward<V>(value));
            lua_setglobal(L, name.c_str());
        });
    }
    // package.loaded[module] = value, so that require(module) returns it.
    template <class V>
    void setLoaded(const std::string& module, V&& value) {
        detail::protectedCall(L_, [&](lua_State* L) {
            luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
            pushAs<V>(L, std::forward<V>(value));
            lua_setfield(L, -2, module.c_str());
        });
    }

    // A full garbage collection.
    void collectGarbage();
    // The memory the VM uses, in kilobytes (what collectgarbage("count") gives the scripts).
    double memoryKilobytes() const;
    // Per-frame housekeeping: releases the references and patches that native code dropped
    // since the last tick.
    void tick();

private:
    static void loadChunk(lua_State* L, std::string_view source, const std::string& chunkName);

    std::shared_ptr<detail::VmState> state_;
    lua_State* L_ = nullptr;
};

}  // namespace tavrin::script
