/*
 * Moves values between the Lua stack and native code: the check functions raise Lua errors, the
 * match functions only grade an argument as exact, converted or no match, and the push functions
 * build tables and userdata. Each userdata starts with a header giving its class, typed pointer
 * and storage kind, which later checks read before casting. Engine objects, borrowed records and
 * shared records go through one cache table, so pushing the same one again can return the existing
 * userdata; values kept inside their userdata bypass it.
 */
#include "engine/script/convert.h"

#include <cmath>

namespace tavrin::script::detail {

void typeError(lua_State* L, int idx, const char* expected) {
    luaL_typeerror(L, idx, expected);
    std::terminate();  // luaL_typeerror does not return
}

void argError(lua_State* L, int idx, const char* message) {
    luaL_argerror(L, idx, message);
    std::terminate();
}

// Separates two failures: 3.5 is a number without an integer form, while a table or "abc" is not a
// number at all.
void integerError(lua_State* L, int idx) {
    if (lua_isnumber(L, idx)) argError(L, idx, "number has no integer representation");
    typeError(L, idx, "integer");
}

// Accepts whatever Lua converts without loss, so 3.0 and "3" both give 3. Both bounds are
// inclusive: with min 0 and max 255, 255 passes and 300 raises the range error.
lua_Integer checkInteger(lua_State* L, int idx, lua_Integer min, lua_Integer max) {
    int isInteger = 0;
    const lua_Integer v = lua_tointegerx(L, idx, &isInteger);
    if (!isInteger) integerError(L, idx);
    if (v < min || v > max)
        argError(L, idx, lua_pushfstring(L, "integer %I out of range [%I, %I]", v, min, max));
    return v;
}

// Integer 3 is exact, 3.0 or "3" is converted, and 3.5 does not match, so an overload taking an
// integer loses to a better fit without raising an error.
int matchInteger(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TNUMBER && lua_isinteger(L, idx)) return kExact;
    int isInteger = 0;
    lua_tointegerx(L, idx, &isInteger);
    return isInteger ? kConverted : kNoMatch;
}

// A NaN fallback marks the field as required. The fallback covers only an absent field; one that
// is present but not numeric raises an error even when a fallback exists.
float numberField(lua_State* L, int idx, const char* name, float fallback) {
    lua_getfield(L, idx, name);
    int isNumber = 0;
    const lua_Number n = lua_tonumberx(L, -1, &isNumber);
    const bool absent = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (isNumber) return static_cast<float>(n);
    if (absent && !std::isnan(fallback)) return fallback;
    argError(L, idx, lua_pushfstring(L, "field '%s' must be a number", name));
}

// A required field that is not a number rules the table out; a missing optional one, or a present
// `extra`, only lowers the grade. With x and y required and z as extra, {x=1, y=2} is exact and
// {x=1, y=2, z=3} is converted.
int matchFields(lua_State* L, int idx, std::initializer_list<const char*> required,
                std::initializer_list<const char*> optional, const char* extra) {
    if (!lua_istable(L, idx)) return kNoMatch;
    idx = lua_absindex(L, idx);
    int result = kExact;
    for (const char* name : required) {
        const bool number = lua_getfield(L, idx, name) == LUA_TNUMBER;
        lua_pop(L, 1);
        if (!number) return kNoMatch;
    }
    for (const char* name : optional) {
        if (lua_getfield(L, idx, name) != LUA_TNUMBER) result = kConverted;
        lua_pop(L, 1);
    }
    if (extra) {
        if (lua_getfield(L, idx, extra) != LUA_TNIL) result = kConverted;
        lua_pop(L, 1);
    }
    return result;
}

void pushFields(lua_State* L, std::initializer_list<std::pair<const char*, float>> fields) {
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const auto& [name, value] : fields) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, name);
    }
}

// Expects the offending element on top of the stack, since its type name is read from there before
// the message is pushed.
void elementError(lua_State* L, int idx, lua_Integer index, const std::string& expected) {
    argError(L, idx,
             lua_pushfstring(L, "element [%I]: %s expected, got %s", index, expected.c_str(),
                             luaL_typename(L, -1)));
}

// ---- native objects ----

namespace {

void pushCache(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, stateOf(L).objectCache);
}

void setMetatable(lua_State* L, const ClassInfo& cls) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
    lua_setmetatable(L, -2);
}

// Every engine object is an Object, whatever base classes its binding declares.
bool isInstanceOf(const UserdataHeader* h, const ClassInfo& target, const ClassInfo& root) {
    return h->cls->isA(&target) || (&target == &root && h->storage == Storage::Object);
}

void* castInstance(const UserdataHeader* h, void* live, const ClassInfo& target,
                   const ClassInfo& root) {
    // The binding declares no path to the root class, so upcast has no chain to follow; the handle
    // supplies the Object pointer. isInstanceOf must have passed first, as it admits this case
    // only for Object storage, which makes the cast valid.
    if (&target == &root && !h->cls->isA(&root))
        return reinterpret_cast<const ObjectUserdata*>(h)->handle.get();
    return upcast(h->cls, live, &target);
}

}  // namespace

// Leaves exactly one value on the stack, nil for a destroyed object. `object` must not be null.
// The cache key is the instance id, not the address.
void pushObject(lua_State* L, Object* object, void* typed, const ClassInfo& cls) {
    if (object->destroyed()) return lua_pushnil(L);
    luaL_checkstack(L, 4, nullptr);
    pushCache(L);
    if (lua_rawgeti(L, -1, object->instanceId()) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    // The object's own class when it is bound, so that all its members are reachable.
    const ClassInfo* use = &cls;
    if (const ClassInfo* own = registryOf(L).findDynamic(typeid(*object)); own && own != use) {
        use = own;
        // The typed pointer has to agree with the class in the header, so it is recomputed for the
        // object's own class.
        typed = own->fromObject(object);
    }
    auto* ud = static_cast<ObjectUserdata*>(lua_newuserdatauv(L, sizeof(ObjectUserdata), 0));
    ud->header = {kUserdataMagic, use, typed, Storage::Object};
    // Lua hands out raw memory, so the handle is constructed in place, before the metatable is
    // attached.
    new (&ud->handle) Handle<Object>(object);
    setMetatable(L, *use);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, object->instanceId());
    lua_remove(L, -2);
}

void pushBorrowed(lua_State* L, void* record, const ClassInfo& cls) {
    luaL_checkstack(L, 4, nullptr);
    pushCache(L);
    lua_pushlightuserdata(L, record);
    if (lua_rawget(L, -2) == LUA_TUSERDATA) {
        const UserdataHeader* h = userdataAt(L, -1);
        // A struct and its first member can share an address, so a cache hit counts only if the
        // class agrees too. Otherwise a new userdata replaces the entry.
        if (h && h->cls == &cls && h->typed == record) {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    auto* h = static_cast<UserdataHeader*>(lua_newuserdatauv(L, sizeof(UserdataHeader), 0));
    *h = {kUserdataMagic, &cls, record, Storage::Borrowed};
    setMetatable(L, cls);
    lua_pushlightuserdata(L, record);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void pushShared(lua_State* L, std::shared_ptr<void> owner, void* record, const ClassInfo& cls) {
    luaL_checkstack(L, 4, nullptr);
    pushCache(L);
    lua_pushlightuserdata(L, record);
    if (lua_rawget(L, -2) == LUA_TUSERDATA) {
        const UserdataHeader* h = userdataAt(L, -1);
        // A borrowed userdata for the same record holds no owner, so it cannot be reused here. On
        // a hit the passed owner is simply released, because the cached userdata already has its
        // own.
        if (h && h->cls == &cls && h->typed == record && h->storage == Storage::Shared) {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    auto* ud = static_cast<SharedUserdata*>(lua_newuserdatauv(L, sizeof(SharedUserdata), 0));
    ud->header = {kUserdataMagic, &cls, record, Storage::Shared};
    new (&ud->owner) std::shared_ptr<void>(std::move(owner));
    setMetatable(L, cls);
    lua_pushlightuserdata(L, record);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

// Only shared storage qualifies, as other kinds have no owner to hand back. Nil gives an empty
// pointer and a null `typed`; otherwise `typed` is the record seen as the target class, while the
// returned pointer keeps it alive.
std::shared_ptr<void> sharedInstance(lua_State* L, int idx, const ClassInfo& target, void*& typed) {
    typed = nullptr;
    if (lua_isnoneornil(L, idx)) return nullptr;
    const UserdataHeader* h = userdataAt(L, idx);
    if (!h || h->storage != Storage::Shared || !h->cls->isA(&target))
        typeError(L, idx, target.displayName());
    typed = upcast(h->cls, h->typed, &target);
    return reinterpret_cast<const SharedUserdata*>(h)->owner;
}

// Leaves the userdata on the stack and returns the raw storage behind its header. The typed
// pointer stays null until adoptValue sets it.
void* newValueUserdata(lua_State* L, const ClassInfo& cls, std::size_t size) {
    auto* h = static_cast<UserdataHeader*>(lua_newuserdatauv(L, kValueOffset + size, 0));
    *h = {kUserdataMagic, &cls, nullptr, Storage::Value};
    setMetatable(L, cls);
    return reinterpret_cast<char*>(h) + kValueOffset;
}

void adoptValue(lua_State* L, int idx, void* storage) {
    userdataAt(L, idx)->typed = storage;
}

void* checkInstanceSlow(lua_State* L, int idx, const ClassInfo& target) {
    const ClassInfo& root = registryOf(L).objectRoot();
    const UserdataHeader* h = userdataAt(L, idx);
    // Type comes before liveness, so a destroyed object of the wrong class is reported as a type
    // error. The destroyed message names the object's own class, not the target.
    if (!h || !isInstanceOf(h, target, root)) typeError(L, idx, target.displayName());
    void* live = livePointer(h);
    if (!live) luaL_error(L, "attempt to use a destroyed %s", h->cls->displayName());
    return castInstance(h, live, target, root);
}

// Nil and a destroyed object both become a null pointer; only a value of the wrong type raises an
// error.
void* optInstance(lua_State* L, int idx, const ClassInfo& target) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    const ClassInfo& root = registryOf(L).objectRoot();
    const UserdataHeader* h = userdataAt(L, idx);
    if (!h || !isInstanceOf(h, target, root)) typeError(L, idx, target.displayName());
    void* live = livePointer(h);
    return live ? castInstance(h, live, target, root) : nullptr;
}

// Liveness is not examined, so a destroyed object still matches by class and can select an
// overload.
int matchInstance(lua_State* L, int idx, const ClassInfo& target, bool nilAllowed) {
    if (lua_isnoneornil(L, idx)) return nilAllowed ? kConverted : kNoMatch;
    const UserdataHeader* h = userdataAt(L, idx);
    if (!h) return kNoMatch;
    if (h->cls == &target) return kExact;
    return isInstanceOf(h, target, registryOf(L).objectRoot()) ? kConverted : kNoMatch;
}

}  // namespace tavrin::script::detail
