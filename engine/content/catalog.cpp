/*
 * Reads a catalog from JSON into tables of bundles and assets, writes it back, and builds the
 * names of catalog and bundle files. Parsing fills the bundle table and checks the links within
 * it, then does the same for assets, because a link can be checked only once the table it points
 * into is complete. A broken rule throws CatalogError, so the caller gets a whole catalog or none.
 * Reading and writing share the type names and the format number, which keeps the two in step.
 */
#include "engine/content/catalog.h"

#include <nlohmann/json.hpp>

#include <set>

#include "engine/content/hash.h"

namespace tavrin::content {

using nlohmann::json;

namespace {

constexpr int kFormat = 1;
// parseType searches this list, so a type missing here cannot be read from a catalog even when
// typeName can write it.
constexpr AssetType kTypes[] = {AssetType::Template, AssetType::Scene, AssetType::Atlas,
                                AssetType::Audio, AssetType::Skeleton};

std::optional<AssetType> parseType(std::string_view name) {
    for (AssetType type : kTypes)
        if (typeName(type) == name) return type;
    return std::nullopt;
}

// The result refers into object, which must outlive it. The where text opens the error message, so
// callers pass the place being read.
const json& member(const json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) throw CatalogError(where + " has no \"" + key + "\"");
    return *it;
}

std::string stringMember(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_string()) throw CatalogError(where + ": \"" + key + "\" must be a string");
    return value.get<std::string>();
}

std::vector<std::string> stringList(const json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    // A missing key is an empty list, not an error; writeCatalog counts on this when it leaves out
    // an asset's empty dependencies.
    if (it == object.end()) return {};
    if (!it->is_array()) throw CatalogError(where + ": \"" + key + "\" must be a list");
    std::vector<std::string> out;
    for (const json& item : *it) {
        if (!item.is_string()) throw CatalogError(where + ": \"" + key + "\" must hold strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

const json& objectMember(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_object()) throw CatalogError(where + ": \"" + key + "\" must be an object");
    return value;
}

}  // namespace

std::string BundleInfo::fileName() const {
    // Part of the hash is in the name, so changed content gets a new file name: "ui" with a hash
    // starting 0123456789abcdef gives "ui_0123456789abcdef.bundle".
    return name + "_" + hash.substr(0, 16) + ".bundle";
}

ResourceLocator Catalog::locator() const {
    ResourceLocator out{id, {}};
    for (const auto& [address, asset] : assets) out.keys.push_back(address);
    return out;
}

std::string_view typeName(AssetType type) {
    switch (type) {
        case AssetType::Template:
            return "template";
        case AssetType::Scene:
            return "scene";
        case AssetType::Atlas:
            return "atlas";
        case AssetType::Audio:
            return "audio";
        case AssetType::Skeleton:
            return "skeleton";
    }
    // Reached only by a value outside the enum. It matches no entry of kTypes, so parseType would
    // not accept it back.
    return "unknown";
}

bool isSafeName(std::string_view name) {
    // Bundle names become folder and file names in the cache. Refusing a leading dot rules out "."
    // and "..", and the character list below leaves out slashes, so a name stays a single path
    // component.
    if (name.empty() || name.size() > 100 || name.front() == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

std::string catalogFileName(std::string_view id) {
    return "catalog_" + std::string(id) + ".json";
}

std::string catalogHashFileName(std::string_view id) {
    return "catalog_" + std::string(id) + ".hash";
}

Catalog parseCatalog(std::string_view bytes, std::string_view expectedId) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // tested next.
    const json root = json::parse(bytes, nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw CatalogError("catalog is not JSON");
    const std::string where = "catalog " + std::string(expectedId);
    const json& format = member(root, "format", where);
    // The type is tested before the value is taken, so 1.0 or "1" is refused as well as 2.
    if (!format.is_number_integer() || format.get<std::int64_t>() != kFormat)
        throw CatalogError(where + " has an unknown format");

    Catalog catalog;
    catalog.id = stringMember(root, "id", where);
    if (catalog.id != expectedId) throw CatalogError(where + " names itself " + catalog.id);
    // Taken over the exact bytes received, so even a change of whitespace gives another hash.
    catalog.hash = sha256Hex(bytes);

    for (const auto& [name, entry] : objectMember(root, "bundles", where).items()) {
        const std::string at = where + ", bundle " + name;
        if (!isSafeName(name)) throw CatalogError(where + ": bad bundle name \"" + name + "\"");
        if (!entry.is_object()) throw CatalogError(at + " must be an object");
        BundleInfo info;
        info.name = name;
        info.hash = stringMember(entry, "hash", at);
        if (!isSha256Hex(info.hash)) throw CatalogError(at + " has a bad hash");
        const json& size = member(entry, "size", at);
        // The parser stores just non-negative whole numbers as unsigned, so -1 and 5.0 are both
        // refused.
        if (!size.is_number_unsigned()) throw CatalogError(at + " has a bad size");
        info.size = size.get<std::uint64_t>();
        info.dependencies = stringList(entry, "dependencies", at);
        catalog.bundles.emplace(name, std::move(info));
    }
    // A separate pass, since a bundle may depend on one that comes later in the table.
    for (const auto& [name, info] : catalog.bundles)
        for (const std::string& dependency : info.dependencies)
            if (!catalog.bundles.count(dependency))
                throw CatalogError(where + ", bundle " + name + " needs a missing bundle " +
                                   dependency);

    for (const auto& [address, entry] : objectMember(root, "assets", where).items()) {
        const std::string at = where + ", asset " + address;
        if (address.empty()) throw CatalogError(where + " has an empty address");
        if (!entry.is_object()) throw CatalogError(at + " must be an object");
        AssetInfo info;
        const auto type = parseType(stringMember(entry, "type", at));
        if (!type) throw CatalogError(at + " has an unknown type");
        info.type = *type;
        info.bundle = stringMember(entry, "bundle", at);
        if (!catalog.bundles.count(info.bundle))
            throw CatalogError(at + " lies in a missing bundle " + info.bundle);
        info.dependencies = stringList(entry, "dependencies", at);
        catalog.assets.emplace(address, std::move(info));
    }
    // Templates and scenes may need atlases and skeletons, a skeleton may need atlases only, and
    // atlases and audio may need nothing.
    for (const auto& [address, info] : catalog.assets) {
        if (!info.dependencies.empty() && info.type != AssetType::Template &&
            info.type != AssetType::Scene && info.type != AssetType::Skeleton)
            throw CatalogError(where + ", asset " + address + " cannot have dependencies");
        for (const std::string& dependency : info.dependencies) {
            auto it = catalog.assets.find(dependency);
            // False for a skeleton that lists another skeleton; as the target is not an atlas
            // either, the test below throws. The comparison with end comes first in both places
            // because a missing address has no type to look at.
            const bool skeletonOfObjects =
                it != catalog.assets.end() && it->second.type == AssetType::Skeleton &&
                (info.type == AssetType::Template || info.type == AssetType::Scene);
            if (it == catalog.assets.end() ||
                (it->second.type != AssetType::Atlas && !skeletonOfObjects))
                throw CatalogError(where + ", asset " + address + " needs " + dependency +
                                   ", which is not an atlas or a skeleton of the catalog");
        }
    }
    return catalog;
}

std::string writeCatalog(const Catalog& catalog) {
    json bundles = json::object();
    for (const auto& [name, info] : catalog.bundles)
        bundles[name] = {
            {"hash", info.hash}, {"size", info.size}, {"dependencies", info.dependencies}};
    json assets = json::object();
    for (const auto& [address, info] : catalog.assets) {
        json entry = {{"type", typeName(info.type)}, {"bundle", info.bundle}};
        // Left out when empty, which stringList reads back as an empty list.
        if (!info.dependencies.empty()) entry["dependencies"] = info.dependencies;
        assets[address] = std::move(entry);
    }
    const json root = {
        {"format", kFormat}, {"id", catalog.id}, {"bundles", bundles}, {"assets", assets}};
    // The JSON library keeps object keys sorted, so equal catalogs give the same text, and with it
    // the same hash in parseCatalog, whatever order they were filled in.
    return root.dump(1) + "\n";
}

}  // namespace tavrin::content
