#pragma once
// The component type registry: each component type registers its name, a factory, its
// named fields and its message handlers once. The same description serves JSON scene and
// template loading, cloning, host-to-app messages and the script binding.
//
// Field values in JSON: bool, numbers, strings, enums as integers, vectors and colours as
// arrays ([x, y], [x, y, z], [x, y, z, w], [r, g, b, a]), lists as arrays, and references to
// objects of the same file as {"ref": "path/of/child"} ("" is the file's root object), to a
// component of one as {"ref": "path", "component": "Type"}; null for none.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/game_object.h"

namespace tavrin {

// Resolves and writes references while a file is read or written.
class ReferenceMap {
public:
    virtual ~ReferenceMap() = default;
    virtual Object* resolve(const nlohmann::json& ref) const = 0;
    virtual nlohmann::json write(const Object* target) const = 0;
};

enum class FieldKind { Bool, Int, Float, String, Enum, Vector, Color, Reference, List };

struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::function<void(Component&, const nlohmann::json&, const ReferenceMap&)> read;
    std::function<nlohmann::json(const Component&, const ReferenceMap&)> write;
};

using MessageHandler = std::function<void(Component&, const std::optional<std::string>&)>;

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::uint8_t hookMask = hooks::kAll;
    std::vector<FieldInfo> fields;
    std::map<std::string, MessageHandler, std::less<>> messages;
    const FieldInfo* field(std::string_view fieldName) const;
};

class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a field type reads from and writes to JSON: `kind`, `read(json, refs)` and
// `write(value, refs)`. The engine's own value types have codecs; a module with a field type
// of its own specializes this (render does for sprites).
template <class T, class = void>
struct FieldCodec;

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    // A member of T or of one of its base classes.
    template <class V, class C>
    TypeBuilder& field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>, "a field of this type or of a base class");
        type_.fields.push_back(
            {std::move(name), FieldCodec<V>::kind,
             [member](Component& c, const nlohmann::json& j, const ReferenceMap& refs) {
                 static_cast<T&>(c).*member = FieldCodec<V>::read(j, refs);
             },
             [member](const Component& c, const ReferenceMap& refs) {
                 return FieldCodec<V>::write(static_cast<const T&>(c).*member, refs);
             }});
        return *this;
    }
    // A handler for host-to-app messages: a member taking a string, or taking nothing.
    TypeBuilder& message(std::string name, void (T::*handler)(const std::string&)) {
        type_.messages[std::move(name)] = [handler](Component& c,
                                                    const std::optional<std::string>& arg) {
            (static_cast<T&>(c).*handler)(arg.value_or(std::string()));
        };
        return *this;
    }
    TypeBuilder& message(std::string name, void (T::*handler)()) {
        type_.messages[std::move(name)] = [handler](Component& c,
                                                    const std::optional<std::string>&) {
            (static_cast<T&>(c).*handler)();
        };
        return *this;
    }

private:
    ComponentType& type_;
};

class ComponentRegistry {
public:
    ComponentRegistry();  // registers the engine's own component types

    template <class T>
    TypeBuilder<T> add(std::string name) {
        ComponentType& type = insert(std::move(name), typeid(T));
        type.create = [] { return std::make_unique<T>(); };
        type.hookMask = hookMaskOf<T>();
        return TypeBuilder<T>(type);
    }
    // A type that lists its own fields (`T::describeFields`), the one list scenes and scripts
    // both read.
    template <class T>
    TypeBuilder<T> addDescribed(std::string name) {
        TypeBuilder<T> type = add<T>(std::move(name));
        T::describeFields(type);
        return type;
    }
    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(std::type_index type) const;
    const ComponentType* typeOf(const Component& component) const {
        return find(std::type_index(typeid(component)));
    }
    const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

private:
    ComponentType& insert(std::string name, std::type_index type);
    std::vector<std::unique_ptr<ComponentType>> types_;
    std::map<std::string, ComponentType*, std::less<>> byName_;
    std::map<std::type_index, ComponentType*> byType_;
};

// The name of a component type: its registered name, or its C++ name without namespaces.
std::string componentTypeName(std::type_index type);
template <class T>
std::string componentTypeName() {
    return componentTypeName(std::type_index(typeid(T)));
}

}  // namespace tavrin

#include "engine/scene/internal/field_codecs.h"
