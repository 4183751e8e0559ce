/*
 * Builds and maintains the Lua tables through which scripts reach native classes, and writes the
 * annotation text that describes them. create() makes a class's tables, declare() publishes them
 * under a name and links the base class, and the add functions record overloads and accessors,
 * then rewrite the affected tables, down through derived classes for instance members. At run time
 * the Lua callbacks find the native records through light userdata, so those records must keep
 * their addresses while the VM can call them.
 */
#include "engine/script/registry.h"

#include <cctype>
#include <climits>
#include <stdexcept>

#include "engine/script/convert.h"

namespace tavrin::script {
namespace detail {

// Ids count up from 0 across the process, which lets create() use them as indexes into byId_.
int nextTypeId() {
    static int next = 0;
    return next++;
}

namespace {

// Name of a Lua value's type for messages: the class name for native objects.
const char* typeNameAt(lua_State* L, int idx) {
    if (const UserdataHeader* h = userdataAt(L, idx)) return h->cls->displayName();
    return luaL_typename(L, idx);
}

const char* classNameAt(lua_State* L, int idx) {
    const UserdataHeader* h = userdataAt(L, idx);
    return h ? h->cls->displayName() : luaL_typename(L, idx);
}

// Picks the overload with the lowest penalty; a negative penalty means that the arguments do not
// fit. The comparison is strict, so a tie goes to the earlier candidate: with penalties 2, 0 and 0
// the second one is called.
int dispatch(lua_State* L) {
    const auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    // The count takes in the object of a colon call: obj:move(5) gives 2.
    const int n = lua_gettop(L);
    const Overload* best = nullptr;
    int bestPenalty = INT_MAX;
    for (const Overload* o : set->candidates) {
        if (n < o->minArgs || n > o->maxArgs) continue;
        const int penalty = o->penalty(L, n);
        if (penalty >= 0 && penalty < bestPenalty) {
            best = o;
            bestPenalty = penalty;
        }
    }
    if (best) return best->invoke(L, best->data);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // The arguments are read by positive index, because the buffer may leave values of its own on
    // top of the stack.
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addstring(&b, ", ");
        luaL_addstring(&b, typeNameAt(L, i));
    }
    luaL_pushresult(&b);
    return luaL_error(L, "no overload of '%s' takes (%s)", set->name.c_str(), lua_tostring(L, -1));
}

// __index of instances with fields or properties: upvalues (methods, accessors).
int index(lua_State* L) {
    lua_pushvalue(L, 2);
    // Raw access keeps metamethods out of the lookup. Methods are tried first, so a method hides
    // an accessor of the same name.
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    // The accessor table holds only light userdata, so any other type means an unknown key, which
    // reads as nil like a missing field of a plain Lua table.
    if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TLIGHTUSERDATA) {
        lua_pushnil(L);
        return 1;
    }
    const auto* a = static_cast<const Accessor*>(lua_touserdata(L, -1));
    if (!a->get)
        return luaL_error(L, "property '%s' of %s is write-only", lua_tostring(L, 2),
                          classNameAt(L, 1));
    // The object is checked against the class that owns the accessor, not its own class, since an
    // inherited accessor also sits in the tables of derived classes.
    return a->get(L, checkInstanceSlow(L, 1, *a->owner), a->data);
}

// __newindex of instances: upvalue (accessors).
int newIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    // Methods are not looked up here, so assigning to a method name fails as an unknown field. The
    // key may be of any type at this point, hence luaL_tolstring; once an accessor is found, the
    // key is known to be a string.
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA)
        return luaL_error(L, "%s has no field '%s'", classNameAt(L, 1),
                          luaL_tolstring(L, 2, nullptr));
    const auto* a = static_cast<const Accessor*>(lua_touserdata(L, -1));
    if (!a->set)
        return luaL_error(L, "property '%s' of %s is read-only", lua_tostring(L, 2),
                          classNameAt(L, 1));
    a->set(L, checkInstanceSlow(L, 1, *a->owner), 3, a->data);
    return 0;
}

// __index / __newindex of class tables: upvalues (class-level accessors, ClassInfo).
int staticIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) {
        lua_pushnil(L);
        return 1;
    }
    const auto* a = static_cast<const Accessor*>(lua_touserdata(L, -1));
    if (!a->get) {
        const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
        return luaL_error(L, "property '%s' of %s is write-only", lua_tostring(L, 2),
                          cls->displayName());
    }
    // A class-level accessor has no object, so its getter receives null.
    return a->get(L, nullptr, a->data);
}

// An unknown key is an error instead of a new field, so a misspelt property name in a script does
// not pass unnoticed.
int staticNewIndex(lua_State* L) {
    const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA)
        return luaL_error(L, "%s has no class-level field '%s'", cls->displayName(),
                          luaL_tolstring(L, 2, nullptr));
    const auto* a = static_cast<const Accessor*>(lua_touserdata(L, -1));
    if (!a->set)
        return luaL_error(L, "property '%s' of %s is read-only", lua_tostring(L, 2),
                          cls->displayName());
    a->set(L, nullptr, 3, a->data);
    return 0;
}

// Releases what the userdata owns, according to its storage. Each branch also leaves the header in
// a state that owns nothing, so a second run on the same userdata does no harm. Borrowed userdata
// owns nothing and is left as it is.
int collect(lua_State* L) {
    UserdataHeader* h = userdataAt(L, 1);
    if (!h) return 0;
    if (h->storage == Storage::Object) {
        // The handle was built inside memory that Lua owns, so its destructor has to be called by
        // hand; Lua frees the memory itself.
        reinterpret_cast<ObjectUserdata*>(h)->handle.~Handle();
        h->storage = Storage::Borrowed;
        h->typed = nullptr;
    } else if (h->storage == Storage::Shared) {
        reinterpret_cast<SharedUserdata*>(h)->owner.~shared_ptr();
        h->storage = Storage::Borrowed;
        h->typed = nullptr;
    } else if (h->storage == Storage::Value && h->typed) {
        // typed is cleared before the value is destroyed, so code reached from the destructor no
        // longer finds a value here.
        void* value = std::exchange(h->typed, nullptr);
        if (h->cls->destroyValue) h->cls->destroyValue(value);
    }
    return 0;
}

int toString(lua_State* L) {
    const UserdataHeader* h = userdataAt(L, 1);
    if (!h) return luaL_error(L, "not a native object");
    // A userdata can outlive its native object, so the pointer is looked up again on every call.
    if (void* p = livePointer(h))
        lua_pushfstring(L, "%s: %p", h->cls->displayName(), p);
    else
        lua_pushfstring(L, "%s (destroyed)", h->cls->displayName());
    return 1;
}

// Pops the top value and keeps it in the Lua registry; a caller that still needs the value pushes
// a copy first.
int newRef(lua_State* L) {
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace
}  // namespace detail

using detail::ClassInfo;
using detail::Overload;

Registry::Registry(lua_State* L, int tavrinTable) : L_(L), tavrinTable_(tavrinTable) {
    root_ = &ensure<Object>();
}

Registry::~Registry() = default;

// Gives null for records as well as for types not yet created, because create() enters only object
// classes in byType_.
ClassInfo* Registry::findDynamic(const std::type_info& type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// Makes the tables of a class that has no name yet; scripts cannot find it in the tavrin table
// until declare() runs. The Lua stack ends as it began.
ClassInfo& Registry::create(int typeId, const std::type_info& type, const Natives& natives) {
    auto info = std::make_unique<ClassInfo>();
    // The ClassInfo lives on the heap, so this reference, and the pointers to it given to Lua
    // below, stay valid when classes_ grows.
    ClassInfo& c = *info;
    c.typeId = typeId;
    c.isObject = natives.isObject;
    c.fromObject = natives.fromObject;
    c.destroyValue = natives.destroyValue;

    lua_State* L = L_;
    // The deepest point below holds five values: the class table, its accessor table, the
    // metatable and two upvalues.
    luaL_checkstack(L, 6, nullptr);
    lua_newtable(L);
    c.methodTable = detail::newRef(L);
    lua_newtable(L);
    c.accessorTable = detail::newRef(L);

    lua_createtable(L, 0, 5);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.methodTable);
    // Without accessors Lua reads the method table directly. refreshIndex() replaces this entry
    // once the class or a base has an accessor.
    lua_setfield(L, -2, "__index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.accessorTable);
    // The closure captures the table, not its contents, so accessors added later are found without
    // a new closure.
    lua_pushcclosure(L, detail::newIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, detail::collect);
    // Lua marks a userdata for finalisation only if __gc is already there when the metatable is
    // attached, so it is set before any instance exists.
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, detail::toString);
    lua_setfield(L, -2, "__tostring");
    lua_pushboolean(L, 0);  // getmetatable(obj) gives false: scripts cannot reach __gc
    lua_setfield(L, -2, "__metatable");
    c.metatable = detail::newRef(L);

    lua_newtable(L);  // class table
    lua_newtable(L);  // class-level accessors
    // newRef() pops this copy; the original stays on the stack for the two closures that follow.
    lua_pushvalue(L, -1);
    c.staticAccessorTable = detail::newRef(L);
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, -2);
    lua_pushlightuserdata(L, &c);
    lua_pushcclosure(L, detail::staticIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -2);
    lua_pushlightuserdata(L, &c);
    lua_pushcclosure(L, detail::staticNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    // The stack is class table, accessor table, metatable, so -3 is the class table.
    lua_setmetatable(L, -3);
    lua_pop(L, 1);
    c.classTable = detail::newRef(L);

    // Ids are shared by the whole process, so a registry may meet them out of order. If id 5 comes
    // first, the vector grows to six entries and the first five stay null.
    if (static_cast<int>(byId_.size()) <= typeId) byId_.resize(typeId + 1, nullptr);
    byId_[typeId] = &c;
    if (c.isObject) byType_.emplace(type, &c);
    classes_.push_back(std::move(info));
    return c;
}

// May be called again for the same class, for example to supply a base that was not known the
// first time. Repeating the same name or base changes nothing; a different one throws.
void Registry::declare(ClassInfo& cls, const std::string& name, ClassInfo* base,
                       void* (*toBase)(void*)) {
    if (!cls.name.empty() && cls.name != name)
        throw std::logic_error("class " + cls.name + " cannot also be published as " + name);
    if (base && cls.base && cls.base != base)
        throw std::logic_error("class " + name + " was declared with another base class");
    if (cls.name.empty()) {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, tavrinTable_);
        // Classes and enums share the tavrin table, so this also catches a clash with an enum.
        if (lua_getfield(L_, -1, name.c_str()) != LUA_TNIL) {
            lua_pop(L_, 2);
            throw std::logic_error("tavrin." + name + " is already taken");
        }
        lua_pop(L_, 1);
        lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.classTable);
        lua_setfield(L_, -2, name.c_str());
        lua_pop(L_, 1);
        lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.metatable);
        lua_pushstring(L_, name.c_str());
        lua_setfield(L_, -2, "__name");  // error messages name the class
        lua_pop(L_, 1);
        cls.name = name;
        declared_.push_back(&cls);
    }
    if (base && !cls.base) {
        // Walks up from the new base looking for cls itself. If B derives from A, declaring A with
        // base B visits B, then A, and throws; a loop would keep the walks over base and derived
        // from ending.
        for (const ClassInfo* c = base; c; c = c->base)
            if (c == &cls) throw std::logic_error("class " + name + " cannot derive from itself");
        cls.base = base;
        cls.toBase = toBase;
        base->derived.push_back(&cls);
        // The base may already have members, and cls may have derived classes that now inherit
        // them as well.
        republishAll(cls);
    }
}

// Pushes one value: nil for no overloads, the overload's own function for one, or dispatch() for
// several. A single overload thus avoids the cost of choosing.
void Registry::pushCallable(ClassInfo& cls, const std::string& key,
                            const std::vector<const Overload*>& overloads) {
    if (overloads.empty()) return lua_pushnil(L_);
    if (overloads.size() == 1) {
        lua_pushlightuserdata(L_, overloads[0]->data);
        lua_pushcclosure(L_, overloads[0]->direct, 1);
        return;
    }
    // The key's first character is ':' for methods and '.' for class-level functions, which keeps
    // two sets of the same name apart. It is dropped for error messages: ":move" is reported as
    // "move".
    auto& set = cls.sets[key];
    if (!set) {
        set = std::make_unique<detail::OverloadSet>();
        set->name = key.substr(1);
    }
    // An existing set is updated in place, so a dispatching function that a script saved earlier
    // sees the new candidates too.
    set->candidates = overloads;
    lua_pushlightuserdata(L_, set.get());
    lua_pushcclosure(L_, detail::dispatch, 1);
}

void Registry::publishMethod(ClassInfo& cls, const std::string& name) {
    std::vector<const Overload*> all;
    // Own overloads come before inherited ones, and dispatch() gives ties to the earlier
    // candidate, so a derived class wins over its base for equally good matches. A base overload
    // with other parameters stays callable.
    for (const ClassInfo* c = &cls; c; c = c->base)
        if (auto it = c->methods.find(name); it != c->methods.end())
            all.insert(all.end(), it->second.begin(), it->second.end());
    lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.methodTable);
    pushCallable(cls, ":" + name, all);
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
    // Each derived class has a flat method table with inherited entries copied in, so a change
    // here must be carried down.
    for (ClassInfo* d : cls.derived) publishMethod(*d, name);
}

void Registry::publishAccessor(ClassInfo& cls, const std::string& name) {
    const detail::Accessor* found = nullptr;
    // Unlike methods, accessors do not add up: the search stops at the nearest class that has the
    // name, and that one hides the rest.
    for (const ClassInfo* c = &cls; c && !found; c = c->base)
        if (auto it = c->accessors.find(name); it != c->accessors.end()) found = it->second;
    lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.accessorTable);
    if (found)
        lua_pushlightuserdata(L_, const_cast<detail::Accessor*>(found));
    else
        lua_pushnil(L_);
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
    for (ClassInfo* d : cls.derived) publishAccessor(*d, name);
}

// Methods alone live in a table that Lua indexes directly (the fast path); with fields or
// properties anywhere in the class chain, a function looks at methods, then accessors.
void Registry::refreshIndex(ClassInfo& cls) {
    bool accessors = false;
    for (const ClassInfo* c = &cls; c; c = c->base) accessors = accessors || !c->accessors.empty();
    lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.metatable);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.methodTable);
    if (accessors) {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.accessorTable);
        // The order of the upvalues matters: index() expects methods first and accessors second.
        lua_pushcclosure(L_, detail::index, 2);
    }
    lua_setfield(L_, -2, "__index");
    lua_pop(L_, 1);
    // An accessor added to a base also moves its derived classes from the plain table to the
    // function.
    for (ClassInfo* d : cls.derived) refreshIndex(*d);
}

void Registry::republishAll(ClassInfo& cls) {
    // Only names from the bases need publishing, as the class's own names already are. A name
    // found in two bases is published twice with the same result, since each publish function
    // walks the whole chain.
    for (const ClassInfo* c = cls.base; c; c = c->base) {
        for (const auto& [name, overloads] : c->methods) publishMethod(cls, name);
        for (const auto& [name, accessor] : c->accessors) publishAccessor(cls, name);
    }
    refreshIndex(cls);
}

void Registry::addMethod(ClassInfo& cls, const std::string& name, const Overload* o) {
    cls.methods[name].push_back(o);
    publishMethod(cls, name);
}

// Class-level functions stay with their class: nothing is copied to derived classes.
void Registry::addStatic(ClassInfo& cls, const std::string& name, const Overload* o) {
    auto& list = cls.statics[name];
    list.push_back(o);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.classTable);
    lua_pushstring(L_, name.c_str());
    pushCallable(cls, "." + name, list);
    // A raw write is needed because the class table's __newindex is staticNewIndex(), which would
    // reject a name that has no accessor.
    lua_rawset(L_, -3);
    lua_pop(L_, 1);
}

void Registry::addAccessor(ClassInfo& cls, const std::string& name, const detail::Accessor* a,
                           bool classLevel) {
    if (classLevel) {
        cls.staticAccessors[name] = a;
        // Only this table changes; the closures made in create() already hold it.
        lua_rawgeti(L_, LUA_REGISTRYINDEX, cls.staticAccessorTable);
        lua_pushlightuserdata(L_, const_cast<detail::Accessor*>(a));
        lua_setfield(L_, -2, name.c_str());
        lua_pop(L_, 1);
        return;
    }
    cls.accessors[name] = a;
    publishAccessor(cls, name);
    // The first accessor of a class requires the switch from the plain method table to index().
    refreshIndex(cls);
}

// An enum becomes a plain table of integers in the tavrin table; its name and values are also kept
// for luaTypeOf() and the annotations.
void Registry::addEnum(const std::string& name, int typeId,
                       std::vector<std::pair<std::string, lua_Integer>> values) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, tavrinTable_);
    if (lua_getfield(L_, -1, name.c_str()) != LUA_TNIL) {
        lua_pop(L_, 2);
        throw std::logic_error("tavrin." + name + " is already taken");
    }
    lua_pop(L_, 1);
    lua_createtable(L_, 0, static_cast<int>(values.size()));
    for (const auto& [member, value] : values) {
        lua_pushinteger(L_, value);
        lua_setfield(L_, -2, member.c_str());
    }
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
    enums_.push_back({name, typeId, std::move(values)});
}

// Each overload is allocated separately, because Lua closures and overload lists keep its address
// while overloads_ grows.
detail::Overload& Registry::newOverload() {
    overloads_.push_back(std::make_unique<Overload>());
    return *overloads_.back();
}

detail::Accessor& Registry::newAccessor() {
    accessors_.push_back(std::make_unique<detail::Accessor>());
    return *accessors_.back();
}

// A class that was created but not declared has no name to show, so it ends at the fallback unless
// an enum has the same id.
std::string Registry::luaTypeOf(int typeId, const char* fallback) const {
    if (const ClassInfo* c = find(typeId); c && !c->name.empty()) return "tavrin." + c->name;
    for (const Enum& e : enums_)
        if (e.typeId == typeId) return "tavrin." + e.name;
    return fallback;
}

// ---- annotations ----

namespace {

// Tells whether a name can be written bare in Lua source. "end" and "2d" cannot: one is a keyword,
// the other starts with a digit.
bool isIdentifier(const std::string& s) {
    static const char* const keywords[] = {"and",   "break", "do",       "else", "elseif", "end",
                                           "false", "for",   "function", "goto", "if",     "in",
                                           "local", "nil",   "not",      "or",   "repeat", "return",
                                           "then",  "true",  "until",    "while"};
    // The cast matters: a negative char passed to isdigit is undefined behaviour.
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
    for (const char* k : keywords)
        if (s == k) return false;
    return true;
}

std::string luaString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        // Quotes and backslashes get a backslash in front, so a"b is written as "a\"b".
        if (ch == '"' || ch == '\\') out += '\\';
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out += ch;
    }
    return out + "\"";
}

// `owner.name` or `owner["name"]`.
std::string member(const std::string& owner, const std::string& name) {
    return isIdentifier(name) ? owner + "." + name : owner + "[" + luaString(name) + "]";
}

// "---text\n", kept to one line; nothing for an empty text.
std::string docLine(const std::string& text) {
    if (text.empty()) return {};
    std::string line = "---";
    for (char ch : text) line += ch == '\n' || ch == '\r' ? ' ' : ch;
    return line + "\n";
}

struct Described {
    std::vector<std::string> names;
    detail::Signature signature;
};

// Parameter names and types of an overload, without the object when `asMethod`.
Described describe(const Registry& r, const Overload& o, bool asMethod) {
    Described d;
    o.describe(r, d.signature);
    std::vector<std::string> names = o.paramNames;
    // Names are matched to types by position, so a list of another length is dropped whole. The
    // count is taken before the object is removed below, so a free function's list must name the
    // object as well.
    if (names.size() != d.signature.params.size()) names.clear();
    // A free function published as a method has the object as its first parameter, which the colon
    // form leaves implicit. Member functions are left alone.
    if (asMethod && !o.memberFunction && !d.signature.params.empty()) {
        d.signature.params.erase(d.signature.params.begin());
        if (!names.empty()) names.erase(names.begin());
    }
    for (std::size_t i = 0; i < d.signature.params.size(); ++i) {
        std::string name = i < names.size() ? names[i] : "";
        // Names that Lua cannot use are replaced by position: "x" and "end" become x and a2.
        // "self" is replaced too, since the colon form already declares it.
        d.names.push_back(isIdentifier(name) && name != "self" ? name
                                                               : "a" + std::to_string(i + 1));
    }
    return d;
}

// Writes one function stub for a whole overload list, which must not be empty. The first overload
// supplies the parameters, results and signature; the others become ---@overload lines. Only the
// first doc text found is used.
void annotateFunction(std::string& out, const Registry& r, const std::string& owner,
                      const std::string& selfType, const std::string& name,
                      const std::vector<const Overload*>& overloads, bool asMethod) {
    for (const Overload* o : overloads) {
        if (o->doc.empty()) continue;
        out += docLine(o->doc);
        break;
    }
    for (std::size_t k = 0; k < overloads.size(); ++k) {
        Described d = describe(r, *overloads[k], asMethod);
        if (k == 0) {
            for (std::size_t i = 0; i < d.names.size(); ++i)
                out += "---@param " + d.names[i] + " " + d.signature.params[i] + "\n";
            for (const std::string& result : d.signature.results)
                out += "---@return " + result + "\n";
            continue;
        }
        std::string fun = "fun(";
        // A fun type has no colon form, so the object is written out, as in fun(self: tavrin.Unit,
        // a1: number).
        if (asMethod) fun += "self: " + selfType + (d.names.empty() ? "" : ", ");
        for (std::size_t i = 0; i < d.names.size(); ++i)
            fun += (i ? ", " : "") + d.names[i] + ": " + d.signature.params[i];
        fun += ")";
        for (std::size_t i = 0; i < d.signature.results.size(); ++i)
            fun += (i ? ", " : ": ") + d.signature.results[i];
        out += "---@overload " + fun + "\n";
    }
    Described first = describe(r, *overloads[0], asMethod);
    std::string params;
    for (std::size_t i = 0; i < first.names.size(); ++i) params += (i ? ", " : "") + first.names[i];
    // A name that is not an identifier cannot follow "function", so the last form assigns to an
    // index instead, as in owner["end"] = function(self) end.
    if (asMethod && isIdentifier(name))
        out += "function " + owner + ":" + name + "(" + params + ") end\n\n";
    else if (isIdentifier(name))
        out += "function " + owner + "." + name + "(" + params + ") end\n\n";
    else
        out += member(owner, name) + " = function(" + std::string(asMethod ? "self" : "") +
               (asMethod && !params.empty() ? ", " : "") + params + ") end\n\n";
}

}  // namespace

void Registry::annotateClass(std::string& out, const ClassInfo& cls) const {
    const std::string owner = "tavrin." + cls.name;
    out += docLine(cls.doc);
    out += "---@class " + owner;
    // A base that was never given a name is left out, since scripts have nothing to call it by.
    if (cls.base && !cls.base->name.empty()) out += " : tavrin." + cls.base->name;
    out += "\n";
    for (const auto* accessors : {&cls.accessors, &cls.staticAccessors}) {
        for (const auto& [name, a] : *accessors) {
            // Accessors whose names are not identifiers get no ---@field line.
            if (!isIdentifier(name)) continue;
            detail::Signature s;
            a->describe(*this, s);
            // The field's type is the first result of the accessor's signature, or "any" when it
            // lists none.
            out += "---@field " + name + " " + (s.results.empty() ? "any" : s.results[0]) + "\n";
        }
    }
    out += owner + " = {}\n\n";
    for (const auto& [name, overloads] : cls.statics)
        annotateFunction(out, *this, owner, owner, name, overloads, false);
    // A method also defined by a base class lists the inherited overloads too, as calls see them.
    for (const auto& [name, own] : cls.methods) {
        // Copied because the inherited overloads are appended; the order matches publishMethod(),
        // so the class's own first overload gives the main signature.
        std::vector<const Overload*> overloads = own;
        for (const ClassInfo* c = cls.base; c; c = c->base)
            if (auto it = c->methods.find(name); it != c->methods.end())
                overloads.insert(overloads.end(), it->second.begin(), it->second.end());
        annotateFunction(out, *this, owner, owner, name, overloads, true);
    }
}

std::string Registry::luaAnnotations() const {
    std::string out =
        "---@meta\n"
        "-- The script API of the Tavrin core: native classes in the table `tavrin`.\n\n"
        "---@class tavrin\n"
        "tavrin = {}\n\n"
        "---True for nil and for a native object that has been destroyed.\n"
        "---@param value any\n"
        "---@return boolean\n"
        "function tavrin.isNull(value) end\n\n"
        "---Installs (or, with nil, removes) a patch replacing a native operation.\n"
        "---@param className string\n"
        "---@param operation string\n"
        "---@param patch function?\n"
        "function tavrin.hotfix(className, operation, patch) end\n\n";
    // Classes appear in the order in which they were declared; those without a name are not in
    // declared_ and are left out.
    for (const ClassInfo* cls : declared_) annotateClass(out, *cls);
    for (const Enum& e : enums_) {
        // member() covers an enum name that is not an identifier by writing it in brackets.
        out += "---@enum tavrin." + e.name + "\n" + member("tavrin", e.name) + " = {\n";
        for (const auto& [name, value] : e.values)
            out += "    " + (isIdentifier(name) ? name : "[" + luaString(name) + "]") + " = " +
                   std::to_string(value) + ",\n";
        out += "}\n\n";
    }
    return out;
}

}  // namespace tavrin::script
