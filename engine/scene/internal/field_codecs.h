/*
 * Converts component field values to and from JSON, with one FieldCodec specialization per kind of
 * type, picked at compile time by TypeBuilder::field. A read either returns a complete value or
 * throws, as SceneError or as the JSON library's own exception; the member is assigned only
 * afterwards, so a failed read leaves it as it was. The reference codec turns to the ReferenceMap
 * to find or name objects, and the list codec passes the map on to its elements; the other codecs
 * ignore it.
 */
#pragma once
// The field codecs of the engine's own value types: bools, numbers, enums, strings, vectors,
// colours, references and lists. Only registry.h includes this, after declaring FieldCodec.
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/registry.h"

namespace tavrin {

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
        // For an integer field, get() cuts a fractional number toward zero, which is undefined in
        // C++ when the result does not fit, so the range is tested first. The open bounds keep
        // fractions at the edge: for a 32-bit int, 2147483647.5 passes and becomes 2147483647,
        // while 2147483648.0 throws.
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
        // A number such as 2.0 is refused here, unlike in an integer field. The integer is cast as
        // it is, whether or not an enumerator has that value.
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

// Throws unless `j` is an array of exactly `count` numbers, so the codecs below can index the
// result without testing its size.
std::vector<float> readFloats(const nlohmann::json& j, std::size_t count);

template <>
struct FieldCodec<Vector2> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static Vector2 read(const nlohmann::json& j, const ReferenceMap&) {
        auto f = readFloats(j, 2);
        return {f[0], f[1]};
    }
    // Braced floats become a JSON array; the library makes an object only of pairs that start with
    // a string.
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
    // Alpha has no default: [1, 0, 0] throws.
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
        // A null target, such as an external object destroyed since, is not a type error and gives
        // an empty handle.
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
        // Each element goes through its own codec, so lists of lists and of references work; one
        // bad element fails the whole list.
        for (const auto& item : j) out.push_back(FieldCodec<T>::read(item, refs));
        return out;
    }
    static nlohmann::json write(const std::vector<T>& v, const ReferenceMap& refs) {
        // Made an array explicitly so that an empty vector is written as [] and not as null.
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : v) out.push_back(FieldCodec<T>::write(item, refs));
        return out;
    }
};

}  // namespace tavrin
