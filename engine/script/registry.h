#pragma once
// The binding registry of one VM: the native classes published in the global table `tavrin`,
// their functions (grouped into overload sets), their fields and properties, and the
// enumerations. `Class<T>` (binding.h) fills it; `luaAnnotations()` describes it for editors.
//
// Lua side of a class "Foo":
//   tavrin.Foo            class table: class-level functions; class-level fields and
//                         properties through its metatable
//   instances             userdata whose metatable finds methods in one flat table (own and
//                         inherited); fields and properties go through accessor records
#include <lua.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/object.h"

namespace tavrin::script {

class Registry;

namespace detail {

// A small sequential id per native type, so that per-VM class lookups are a vector index.
int nextTypeId();
template <class T>
int typeId() {
    static const int id = nextTypeId();
    return id;
}

struct ClassInfo;

// Lua type names of a binding's parameters and results, for the annotations file.
struct Signature {
    std::vector<std::string> params;
    std::vector<std::string> results;
};
using DescribeFn = void (*)(const Registry&, Signature&);

// One native function as Lua sees it.
struct Overload {
    int minArgs = 0, maxArgs = 0;    // Lua arguments, the object of a method included
    lua_CFunction direct = nullptr;  // the function alone, upvalue 1 = data
    int (*invoke)(lua_State*, void* data) = nullptr;
    int (*penalty)(lua_State*, int nargs) = nullptr;  // how well the arguments fit; -1: not
    void* data = nullptr;
    DescribeFn describe = nullptr;
    std::vector<std::string> paramNames;
    std::string doc;              // one line for the annotations file, or empty
    bool memberFunction = false;  // the object is passed apart from the parameters
};

// Several overloads under one name: the call goes to the best fit (see binding.h).
struct OverloadSet {
    std::string name;
    std::vector<const Overload*> candidates;
};

// A field or property. Missing `get` is a write-only property, missing `set` a read-only one.
struct Accessor {
    int (*get)(lua_State*, void* self, void* data) = nullptr;  // pushes one value
    void (*set)(lua_State*, void* self, int valueIndex, void* data) = nullptr;
    void* data = nullptr;
    const ClassInfo* owner = nullptr;  // `self` is converted to this class's native type
    DescribeFn describe = nullptr;     // results[0] is the value's type
};

struct ClassInfo {
    int typeId = 0;
    std::string name;  // empty until declared with Class<T>
    std::string doc;   // one line for the annotations file, or empty
    ClassInfo* base = nullptr;
    std::vector<ClassInfo*> derived;
    bool isObject = false;                   // derives from tavrin::Object
    void* (*fromObject)(Object*) = nullptr;  // Object classes: Object* to this type
    void* (*toBase)(void*) = nullptr;        // this type's pointer to the base type's
    void (*destroyValue)(void*) = nullptr;   // destroys a copy held by a userdata

    std::map<std::string, std::vector<const Overload*>> methods, statics;  // own members
    std::map<std::string, const Accessor*> accessors, staticAccessors;
    std::map<std::string, std::unique_ptr<OverloadSet>> sets;  // by ":name" / ".name"

    // Lua tables, as references in the Lua registry.
    int metatable = LUA_NOREF, methodTable = LUA_NOREF, accessorTable = LUA_NOREF;
    int classTable = LUA_NOREF, staticAccessorTable = LUA_NOREF;

    const char* displayName() const { return name.empty() ? "native object" : name.c_str(); }
    bool isA(const ClassInfo* other) const {
        for (const ClassInfo* c = this; c; c = c->base)
            if (c == other) return true;
        return false;
    }
};

// ---- userdata of native objects ----

enum class Storage : std::uint8_t {
    Object,    // a tavrin::Object through a weak handle
    Borrowed,  // a record owned by native code
    Value,     // a record copied into the userdata
    Shared,    // a record owned with native code: the userdata holds a shared_ptr to it
};

// Not a canonical address, so no foreign userdata that starts with a pointer matches it.
inline constexpr std::uint64_t kUserdataMagic = 0x9d5bc3a17e42f0c6ull;

struct UserdataHeader {
    std::uint64_t magic;
    const ClassInfo* cls;
    void* typed;  // the native object as cls's type; null once released
    Storage storage;
};
struct ObjectUserdata {
    UserdataHeader header;
    Handle<Object> handle;
};
struct SharedUserdata {
    UserdataHeader header;
    std::shared_ptr<void> owner;
};
// Offset of the copy in a by-value userdata (Lua aligns userdata memory to 8 bytes).
inline constexpr std::size_t kValueOffset = (sizeof(UserdataHeader) + 7) & ~std::size_t{7};

// The header of one of our userdata at `idx`, or null for any other value.
inline UserdataHeader* userdataAt(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (!p || lua_rawlen(L, idx) < sizeof(UserdataHeader)) return nullptr;  // light: length 0
    auto* h = static_cast<UserdataHeader*>(p);
    return h->magic == kUserdataMagic ? h : nullptr;
}

// The object, or null when it was destroyed (or the copy released).
inline void* livePointer(const UserdataHeader* h) {
    if (h->storage == Storage::Object)
        return reinterpret_cast<const ObjectUserdata*>(h)->handle.get() ? h->typed : nullptr;
    return h->typed;
}

// `p` of class `from` as a pointer of its base class `to` (from->isA(to) must hold).
inline void* upcast(const ClassInfo* from, void* p, const ClassInfo* to) {
    for (; from != to; from = from->base) p = p ? from->toBase(p) : nullptr;
    return p;
}

}  // namespace detail

class Registry {
public:
    Registry(lua_State* L, int tavrinTable);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // A Lua definitions file of every declared class and enumeration.
    std::string luaAnnotations() const;

    // ---- used by the binding templates ----
    detail::ClassInfo* find(int typeId) const {
        return typeId < static_cast<int>(byId_.size()) ? byId_[typeId] : nullptr;
    }
    detail::ClassInfo* findDynamic(const std::type_info& type) const;
    template <class T>
    detail::ClassInfo& ensure();
    // Names the class (publishing tavrin[name]) and sets its base class.
    void declare(detail::ClassInfo& cls, const std::string& name, detail::ClassInfo* base,
                 void* (*toBase)(void*));
    void addMethod(detail::ClassInfo& cls, const std::string& name, const detail::Overload* o);
    void addStatic(detail::ClassInfo& cls, const std::string& name, const detail::Overload* o);
    void addAccessor(detail::ClassInfo& cls, const std::string& name, const detail::Accessor* a,
                     bool classLevel);
    void addEnum(const std::string& name, int typeId,
                 std::vector<std::pair<std::string, lua_Integer>> values);
    detail::Overload& newOverload();
    detail::Accessor& newAccessor();
    // Storage for binding data (function pointers, defaults) that lives as long as the VM.
    template <class D>
    D* keep(D value);
    // "tavrin.Name" of a declared class or enumeration, else `fallback`.
    std::string luaTypeOf(int typeId, const char* fallback = "userdata") const;
    // The class of tavrin::Object itself: every engine object converts to it.
    const detail::ClassInfo& objectRoot() const { return *root_; }

private:
    struct Natives {
        bool isObject;
        void* (*fromObject)(Object*);
        void (*destroyValue)(void*);
    };
    struct Holder {
        virtual ~Holder() = default;
    };
    template <class D>
    struct HolderOf : Holder {
        explicit HolderOf(D v) : value(std::move(v)) {}
        D value;
    };
    struct Enum {
        std::string name;
        int typeId;
        std::vector<std::pair<std::string, lua_Integer>> values;
    };

    detail::ClassInfo& create(int typeId, const std::type_info& type, const Natives& natives);
    void publishMethod(detail::ClassInfo& cls, const std::string& name);
    void publishAccessor(detail::ClassInfo& cls, const std::string& name);
    void republishAll(detail::ClassInfo& cls);
    void refreshIndex(detail::ClassInfo& cls);
    void pushCallable(detail::ClassInfo& cls, const std::string& key,
                      const std::vector<const detail::Overload*>& overloads);
    void annotateClass(std::string& out, const detail::ClassInfo& cls) const;

    lua_State* L_;
    int tavrinTable_;
    detail::ClassInfo* root_ = nullptr;
    std::vector<detail::ClassInfo*> byId_;
    std::vector<std::unique_ptr<detail::ClassInfo>> classes_;
    std::vector<detail::ClassInfo*> declared_;  // in declaration order
    std::unordered_map<std::type_index, detail::ClassInfo*> byType_;
    std::vector<std::unique_ptr<detail::Overload>> overloads_;
    std::vector<std::unique_ptr<detail::Accessor>> accessors_;
    std::vector<std::unique_ptr<Holder>> kept_;
    std::vector<Enum> enums_;
};

template <class T>
detail::ClassInfo& Registry::ensure() {
    if (auto* c = find(detail::typeId<T>())) return *c;
    Natives n{};
    n.isObject = std::is_base_of_v<Object, T>;
    if constexpr (std::is_base_of_v<Object, T>)
        n.fromObject = [](Object* o) -> void* { return static_cast<T*>(o); };
    if constexpr (std::is_destructible_v<T>)
        n.destroyValue = [](void* p) { static_cast<T*>(p)->~T(); };
    return create(detail::typeId<T>(), typeid(T), n);
}

template <class D>
D* Registry::keep(D value) {
    auto holder = std::make_unique<HolderOf<D>>(std::move(value));
    D* p = &holder->value;
    kept_.push_back(std::move(holder));
    return p;
}

}  // namespace tavrin::script
