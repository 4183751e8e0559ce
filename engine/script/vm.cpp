/*
 * Opens and closes a Lua state, carries errors between Lua and C++, serves `require` and keeps
 * registry references to Lua values for native code. A protected call goes through runProtected,
 * where messageHandler packs the message and traceback of a failing call and errorAt turns them
 * into a ScriptError. VmState is shared by the Vm and the reference cells, so a cell can outlive
 * the VM and learns of its end from a null L. Dropped cells only queue their reference; tick
 * releases it in Lua.
 */
#include "engine/script/vm.h"

#include "engine/script/patch.h"

namespace tavrin::script {
namespace detail {

VmState::~VmState() = default;

// Makes no Lua call, so a cell can be dropped while Lua is in the middle of something; the
// registry slot stays taken until tick releases it. With L null the registry has gone with the VM
// and nothing is queued.
RefCell::~RefCell() {
    if (vm && vm->L) vm->released.emplace_back(ref, functionKey);
}

// Runs at the point of the error, before lua_pcall unwinds the stack, so the traceback can still
// show the failing frames. An error value that is neither string nor number gives its __tostring
// text, or else a phrase such as "(error object is a table value)".
int messageHandler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            message = lua_tostring(L, -1);
        else
            message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    lua_createtable(L, 2, 0);
    lua_pushstring(L, message);
    lua_rawseti(L, -2, 1);
    luaL_traceback(L, L, nullptr, 1);
    lua_rawseti(L, -2, 2);
    return 1;
}

ScriptError errorAt(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    if (lua_istable(L, idx)) {
        lua_rawgeti(L, idx, 1);
        lua_rawgeti(L, idx, 2);
        const char* message = lua_tostring(L, -2);
        const char* traceback = lua_tostring(L, -1);
        ScriptError error(message ? message : "unknown Lua error", traceback ? traceback : "");
        lua_pop(L, 2);
        return error;
    }
    // Memory errors and errors in the handler itself come without a traceback.
    const char* message = lua_tostring(L, idx);
    return ScriptError(message ? message : "unknown Lua error");
}

namespace {

int isNull(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    const UserdataHeader* h = userdataAt(L, 1);
    lua_pushboolean(L, h && !livePointer(h));
    return 1;
}

int runSearcher(lua_State* L) {
    auto* searcher = static_cast<Searcher*>(lua_touserdata(L, lua_upvalueindex(1)));
    const std::string name = luaL_checkstring(L, 1);
    std::optional<std::string> source;
    try {
        source = (*searcher)(name);
    } catch (const std::exception& e) {
        luaL_error(L, "error loading module '%s': %s", name.c_str(), e.what());
    }
    if (!source) {
        lua_pushfstring(L, "no module '%s' in the script searcher", name.c_str());
        return 1;
    }
    const std::string chunkName = "@" + name;
    if (luaL_loadbufferx(L, source->data(), source->size(), chunkName.c_str(), "t") != LUA_OK)
        luaL_error(L, "error loading module '%s':\n\t%s", name.c_str(), lua_tostring(L, -1));
    lua_pushstring(L, chunkName.c_str());  // the loader's second argument
    return 2;
}

// The file searcher: package.searchpath over package.path, loading source text only.
int searchFolders(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_getfield(L, -1, LUA_LOADLIBNAME);
    const int package = lua_gettop(L);
    lua_getfield(L, package, "searchpath");
    lua_pushstring(L, name);
    if (lua_getfield(L, package, "path") != LUA_TSTRING)
        return luaL_error(L, "'package.path' must be a string");
    // With the path "scripts/?.lua" the name "ui.menu" is tried as "scripts/ui/menu.lua". Two
    // results are kept: the file name, or nil and a message, which is then on top for the return.
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2)) return 1;  // why not: the places tried
    const char* file = lua_tostring(L, -2);
    if (luaL_loadfilex(L, file, "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file,
                          lua_tostring(L, -1));
    lua_pushstring(L, file);  // the loader's second argument
    return 2;
}

int collectBox(lua_State* L) {
    auto* box = static_cast<char*>(lua_touserdata(L, 1));
    if (!box) return 0;
    // The box starts with its destroy function, and the object lies kBoxOffset bytes in. Taking
    // the pointer out first makes a second call do nothing, and a box that never got an object is
    // skipped the same way.
    auto& destroy = *reinterpret_cast<void (**)(void*)>(box);
    if (auto d = std::exchange(destroy, nullptr)) d(box + kBoxOffset);
    return 0;
}

}  // namespace

// Puts the stack back to its old height on every way out. `fn` gets `ctx` as light userdata; a
// native exception left in *nativeError is rethrown with its own type and takes precedence over
// the Lua error.
void runProtected(lua_State* L, lua_CFunction fn, void* ctx, std::exception_ptr* nativeError) {
    if (!lua_checkstack(L, 4)) throw ScriptError("Lua stack overflow");
    const int base = lua_gettop(L);
    lua_pushcfunction(L, messageHandler);
    lua_pushcfunction(L, fn);
    lua_pushlightuserdata(L, ctx);
    const int status = lua_pcall(L, 1, 0, base + 1);
    if (status == LUA_OK) {
        lua_settop(L, base);
        return;
    }
    if (*nativeError) {
        lua_settop(L, base);
        std::rethrow_exception(*nativeError);
    }
    ScriptError error = errorAt(L, -1);
    lua_settop(L, base);
    throw error;
}

void raiseNativeError(lua_State* L, const std::exception& e) {
    luaL_where(L, 1);
    lua_pushstring(L, e.what());
    lua_concat(L, 2);
    lua_error(L);
    std::terminate();  // lua_error does not return
}

void* newBox(lua_State* L, std::size_t size) {
    // The destroy pointer stays null until the caller has built its object, so a box collected
    // early runs no destructor on raw memory. The caller has to store the pointer afterwards, or
    // collectBox skips the object.
    auto* box = static_cast<char*>(lua_newuserdatauv(L, kBoxOffset + size, 0));
    *reinterpret_cast<void (**)(void*)>(box) = nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, stateOf(L).boxMetatable);
    lua_setmetatable(L, -2);
    return box + kBoxOffset;
}

}  // namespace detail

Vm::Vm() : state_(std::make_shared<detail::VmState>()) {
    L_ = luaL_newstate();
    if (!L_) throw ScriptError("cannot create the Lua VM");
    try {
        // The extra space points back to the VmState; Lua copies it into each new coroutine, so
        // the state can be found from any thread of this VM.
        state_->L = L_;
        *static_cast<detail::VmState**>(lua_getextraspace(L_)) = state_.get();
        // Errors outside any protected call (only memory errors at set-up can get there)
        // become exceptions instead of aborting the process.
        lua_atpanic(L_, [](lua_State* L) -> int {
            const char* message = lua_tostring(L, -1);
            throw ScriptError(message ? message : "unprotected Lua error");
        });
        luaL_openlibs(L_);
        // package.searchers: the preload searcher, then ours (addSearcher), then the file
        // searcher; the standard Lua and C searchers go.
        luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
        lua_getfield(L_, -1, LUA_LOADLIBNAME);
        lua_pushliteral(L_, "");
        lua_setfield(L_, -2, "path");
        lua_pushliteral(L_, "");
        lua_setfield(L_, -2, "cpath");
        lua_pushnil(L_);
        lua_setfield(L_, -2, "loadlib");
        lua_getfield(L_, -1, "searchers");
        // Slot 1, the preload searcher, stays. Slot 2 then takes the file searcher, which
        // addSearcher pushes further back.
        for (lua_Integer i = static_cast<lua_Integer>(lua_rawlen(L_, -1)); i >= 2; --i) {
            lua_pushnil(L_);
            lua_rawseti(L_, -2, i);
        }
        lua_pushcfunction(L_, detail::searchFolders);
        lua_rawseti(L_, -2, 2);
        lua_pop(L_, 3);

        lua_newtable(L_);
        lua_createtable(L_, 0, 1);
        lua_pushliteral(L_, "v");
        lua_setfield(L_, -2, "__mode");
        lua_setmetatable(L_, -2);
        state_->objectCache = luaL_ref(L_, LUA_REGISTRYINDEX);

        lua_createtable(L_, 0, 2);
        lua_pushcfunction(L_, detail::collectBox);
        lua_setfield(L_, -2, "__gc");
        // With false here, getmetatable gives scripts only false and setmetatable on a box fails,
        // so they cannot get at __gc that way.
        lua_pushboolean(L_, 0);
        lua_setfield(L_, -2, "__metatable");
        state_->boxMetatable = luaL_ref(L_, LUA_REGISTRYINDEX);

        lua_newtable(L_);
        lua_pushcfunction(L_, detail::isNull);
        lua_setfield(L_, -2, "isNull");
        lua_pushcfunction(L_, detail::hotfix);
        lua_setfield(L_, -2, "hotfix");
        lua_pushvalue(L_, -1);
        lua_setglobal(L_, "tavrin");
        const int tavrin = luaL_ref(L_, LUA_REGISTRYINDEX);
        state_->registry = std::make_unique<Registry>(L_, tavrin);
    } catch (...) {
        lua_close(L_);
        state_->L = nullptr;
        throw;
    }
}

// The order matters: patches go while Lua still works, and the searchers and the registry stay
// until lua_close has run the last finalizers. Cells dropped up to then still queue into
// `released`, which is cleared unused because closing has freed the registry.
Vm::~Vm() {
    detail::removePatches(*state_);
    state_->patches.clear();
    state_->retiredPatches.clear();
    lua_close(L_);
    state_->L = nullptr;
    state_->released.clear();
    state_->functions.clear();
    state_->searchers.clear();
    state_->registry.reset();
}

// Raises a Lua error instead of throwing, so it has to be called inside a protected call, as run
// does.
void Vm::loadChunk(lua_State* L, std::string_view source, const std::string& chunkName) {
    if (luaL_loadbufferx(L, source.data(), source.size(), chunkName.c_str(), "t") != LUA_OK)
        lua_error(L);
}

void Vm::addSearcher(Searcher searcher) {
    auto& searchers = state_->searchers;
    // Held by unique_ptr so that the address given to Lua stays the same when the vector grows.
    searchers.push_back(std::make_unique<Searcher>(std::move(searcher)));
    Searcher* added = searchers.back().get();
    // package.searchers[1] is the preload searcher; ours follow it in the order added.
    const auto position = static_cast<lua_Integer>(1 + searchers.size());
    detail::protectedCall(L_, [&](lua_State* L) {
        luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
        lua_getfield(L, -1, LUA_LOADLIBNAME);
        lua_getfield(L, -1, "searchers");
        const int list = lua_gettop(L);
        luaL_checktype(L, list, LUA_TTABLE);
        // With one searcher already added, position is 3: the file searcher moves from slot 3 to 4
        // and the new one takes 3. Going from the end keeps an entry from being overwritten before
        // it has moved.
        for (lua_Integer i = static_cast<lua_Integer>(lua_rawlen(L, list)); i >= position; --i) {
            lua_rawgeti(L, list, i);
            lua_rawseti(L, list, i + 1);
        }
        lua_pushlightuserdata(L, added);
        lua_pushcclosure(L, detail::runSearcher, 1);
        lua_rawseti(L, list, position);
    });
}

void Vm::setModuleFolders(const std::vector<std::string>& folders) {
    std::string path;
    // The folders "a/" and "b/" give "a/?.lua;b/?.lua". The path is replaced as a whole, so an
    // earlier list is forgotten.
    for (const std::string& folder : folders) path += (path.empty() ? "" : ";") + folder + "?.lua";
    detail::protectedCall(L_, [&](lua_State* L) {
        luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
        lua_getfield(L, -1, LUA_LOADLIBNAME);
        lua_pushlstring(L, path.data(), path.size());
        lua_setfield(L, -2, "path");
    });
}

void Vm::collectGarbage() {
    lua_gc(L_, LUA_GCCOLLECT);
}

double Vm::memoryKilobytes() const {
    return lua_gc(L_, LUA_GCCOUNT, 0) + lua_gc(L_, LUA_GCCOUNTB, 0) / 1024.0;
}

void Vm::tick() {
    detail::VmState& s = *state_;
    // Cleared first, so that any references these patches drop are queued in time for the loop
    // below.
    s.retiredPatches.clear();
    if (s.released.empty()) return;
    auto released = std::move(s.released);
    s.released.clear();
    for (const auto& [ref, functionKey] : released) {
        luaL_unref(L_, LUA_REGISTRYINDEX, ref);
        if (!functionKey) continue;
        auto it = s.functions.find(functionKey);
        // The entry may by now hold a new cell for the same function, made after the old one was
        // dropped, so it is erased only if still expired.
        if (it != s.functions.end() && it->second.expired()) s.functions.erase(it);
    }
}

// ---- references into Lua ----

LuaValue LuaValue::fromStack(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    lua_pushvalue(L, idx);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return LuaValue(
        std::make_shared<detail::RefCell>(detail::stateOf(L).shared_from_this(), ref, nullptr));
}

void LuaValue::push(lua_State* L) const {
    if (!cell_ || !cell_->vm->L) return lua_pushnil(L);
    if (&detail::stateOf(L) != cell_->vm.get()) luaL_error(L, "a Lua value of another VM");
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
}

lua_State* LuaValue::liveState() const {
    if (!cell_) throw ScriptError("attempt to use an empty Lua value");
    if (!cell_->vm->L) throw ScriptError("the Lua VM is closed");
    return cell_->vm->L;
}

LuaFunction LuaFunction::fromStack(lua_State* L, int idx) {
    detail::VmState& s = detail::stateOf(L);
    // Native holders of one Lua function share a cell, keyed by the function's address. The
    // address cannot be reused while the reference is held, and the map has only weak pointers, so
    // an expired entry is filled again here.
    const void* key = lua_topointer(L, idx);
    auto& cached = s.functions[key];
    if (auto cell = cached.lock()) return LuaFunction(std::move(cell));
    lua_pushvalue(L, idx);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    auto cell = std::make_shared<detail::RefCell>(s.shared_from_this(), ref, key);
    cached = cell;
    return LuaFunction(std::move(cell));
}

LuaTable LuaTable::fromStack(lua_State* L, int idx) {
    lua_pushvalue(L, idx);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return LuaTable(
        std::make_shared<detail::RefCell>(detail::stateOf(L).shared_from_this(), ref, nullptr));
}

}  // namespace tavrin::script
