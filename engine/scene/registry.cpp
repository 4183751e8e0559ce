/*
 * Stores the component types and finds them by name or by C++ type, and holds the float-array
 * reader the vector and colour codecs share. TypeBuilder fills in an entry after insert() has
 * returned it.
 */
#include "engine/scene/registry.h"

#include "engine/base/type_name.h"
#include "engine/scene/world.h"

namespace tavrin {

const FieldInfo* ComponentType::field(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

std::vector<float> readFloats(const nlohmann::json& j, std::size_t count) {
    if (!j.is_array() || j.size() != count)
        throw SceneError("expected an array of " + std::to_string(count) + " numbers, got " +
                         j.dump());
    std::vector<float> out;
    out.reserve(count);
    for (const auto& v : j) {
        if (!v.is_number()) throw SceneError("expected a number, got " + v.dump());
        out.push_back(v.get<float>());
    }
    return out;
}

ComponentRegistry::ComponentRegistry() = default;

ComponentType& ComponentRegistry::insert(std::string name, std::type_index type) {
    // Tested before anything is stored, so a duplicate name leaves the registry unchanged.
    if (byName_.count(name)) throw std::logic_error("component type registered twice: " + name);
    auto entry = std::make_unique<ComponentType>();
    entry->name = std::move(name);
    entry->type = type;
    // The maps and TypeBuilder keep this address. It stays valid while types_ grows because the
    // vector moves only the owning pointers.
    ComponentType* raw = entry.get();
    types_.push_back(std::move(entry));
    byName_[raw->name] = raw;
    byType_[type] = raw;
    return *raw;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::string componentTypeName(std::type_index type) {
    if (World* w = World::currentOrNull())
        if (const ComponentType* t = w->registry().find(type)) return t->name;
    std::string name = demangle(type.name());
    // Drop namespaces and template arguments' qualifiers: "tavrin::Foo" -> "Foo".
    const auto angle = name.find('<');
    // The search starts at the '<', so a "::" inside the template arguments is not taken:
    // "tavrin::Foo<tavrin::Bar>" gives "Foo<tavrin::Bar>". Without a '<' the whole name is
    // searched.
    const auto colon = name.rfind("::", angle);
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

}  // namespace tavrin
