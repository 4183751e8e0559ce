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
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/math.h"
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

// ---- value codecs ----
template <class T, class = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static bool read(const nlohmann::json& j, const ReferenceMap&) { return j.get<bool>(); }
    static nlohmann::json write(bool v, const ReferenceMap&) { return v; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr FieldKind kind = std::is_integral_v<T> ? FieldKind::Int : FieldKind::Float;
    static T read(const nlohmann::json& j, const ReferenceMap&) {
        if (!j.is_number()) throw SceneError("expected a number, got " + j.dump());
        if (std::is_integral_v<T> && j.is_number_float() &&
            !(j.get<double>() > std::numeric_limits<T>::min() - 1.0 &&
              j.get<double>() < std::numeric_limits<T>::max() + 1.0))
            throw SceneError("number out of range: " + j.dump());
        return j.get<T>();
    }
    static nlohmann::json write(T v, const ReferenceMap&) { return v; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr FieldKind kind = FieldKind::Enum;
    static T read(const nlohmann::json& j, const ReferenceMap&) {
        if (!j.is_number_integer()) throw SceneError("expected an integer, got " + j.dump());
        return static_cast<T>(j.get<std::int64_t>());
    }
    static nlohmann::json write(T v, const ReferenceMap&) { return static_cast<std::int64_t>(v); }
};
template <>
struct FieldCodec<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
    static std::string read(const nlohmann::json& j, const ReferenceMap&) {
        return j.get<std::string>();
    }
    static nlohmann::json write(const std::string& v, const ReferenceMap&) { return v; }
};

std::vector<float> readFloats(const nlohmann::json& j, std::size_t count);

template <>
struct FieldCodec<Vector2> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static Vector2 read(const nlohmann::json& j, const ReferenceMap&) {
        auto f = readFloats(j, 2);
        return {f[0], f[1]};
    }
    static nlohmann::json write(Vector2 v, const ReferenceMap&) { return {v.x, v.y}; }
};
template <>
struct FieldCodec<Vector3> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static Vector3 read(const nlohmann::json& j, const ReferenceMap&) {
        auto f = readFloats(j, 3);
        return {f[0], f[1], f[2]};
    }
    static nlohmann::json write(Vector3 v, const ReferenceMap&) { return {v.x, v.y, v.z}; }
};
template <>
struct FieldCodec<Vector4> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static Vector4 read(const nlohmann::json& j, const ReferenceMap&) {
        auto f = readFloats(j, 4);
        return {f[0], f[1], f[2], f[3]};
    }
    static nlohmann::json write(Vector4 v, const ReferenceMap&) { return {v.x, v.y, v.z, v.w}; }
};
template <>
struct FieldCodec<Color> {
    static constexpr FieldKind kind = FieldKind::Color;
    static Color read(const nlohmann::json& j, const ReferenceMap&) {
        auto f = readFloats(j, 4);
        return {f[0], f[1], f[2], f[3]};
    }
    static nlohmann::json write(Color v, const ReferenceMap&) { return {v.r, v.g, v.b, v.a}; }
};
template <class T>
struct FieldCodec<Handle<T>> {
    static constexpr FieldKind kind = FieldKind::Reference;
    static Handle<T> read(const nlohmann::json& j, const ReferenceMap& refs) {
        if (j.is_null()) return {};
        Object* target = refs.resolve(j);
        auto* typed = dynamic_cast<T*>(target);
        if (target && !typed) throw SceneError("reference " + j.dump() + " has the wrong type");
        return Handle<T>(typed);
    }
    static nlohmann::json write(const Handle<T>& v, const ReferenceMap& refs) {
        return refs.write(v.get());
    }
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr FieldKind kind = FieldKind::List;
    static std::vector<T> read(const nlohmann::json& j, const ReferenceMap& refs) {
        if (!j.is_array()) throw SceneError("expected an array, got " + j.dump());
        std::vector<T> out;
        out.reserve(j.size());
        for (const auto& item : j) out.push_back(FieldCodec<T>::read(item, refs));
        return out;
    }
    static nlohmann::json write(const std::vector<T>& v, const ReferenceMap& refs) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : v) out.push_back(FieldCodec<T>::write(item, refs));
        return out;
    }
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    template <class V>
    TypeBuilder& field(std::string name, V T::*member) {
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
