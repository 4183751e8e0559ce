#pragma once
// The content catalog: which bundle holds each address, and each bundle's hash, size and
// dependencies. Stored as JSON:
//
//   {"format": 1, "id": "main",
//    "bundles": {"ui": {"hash": "<sha-256 hex>", "size": 1234, "dependencies": ["common"]}},
//    "assets": {"Main.lumo": {"type": "scene", "bundle": "scenes", "dependencies": ["ui/icons"]},
//               "ui/icons": {"type": "atlas", "bundle": "ui"}}}
//
// An asset's dependencies are the atlases whose sprites it names (templates, scenes and
// skeletons) and the skeletons its renderers play (templates and scenes). A
// bundle's file is
// "<name>_<first 16 hex digits of its hash>.bundle" beside the catalog; the catalog's own
// hash (of its bytes) is published beside it in "catalog_<id>.hash".
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/content.h"

namespace tavrin::content {

class CatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BundleInfo {
    std::string name;
    std::string hash;
    std::uint64_t size = 0;
    std::vector<std::string> dependencies;  // bundle names
    std::string fileName() const;
};

struct AssetInfo {
    AssetType type = AssetType::Template;
    std::string bundle;
    std::vector<std::string> dependencies;  // atlas addresses
};

struct Catalog {
    std::string id;
    std::string hash;  // of the catalog's bytes; empty for a catalog not loaded from any
    std::map<std::string, BundleInfo> bundles;
    std::map<std::string, AssetInfo> assets;

    ResourceLocator locator() const;
};

// Reads and checks a catalog: names that become file names are safe, hashes are SHA-256
// hex, every bundle and dependency named exists, asset dependencies are atlases, and the
// id is `expectedId`. Throws CatalogError.
Catalog parseCatalog(std::string_view bytes, std::string_view expectedId);
std::string writeCatalog(const Catalog& catalog);

std::string catalogFileName(std::string_view id);
std::string catalogHashFileName(std::string_view id);

// Letters, digits, '_', '-' and '.', not starting with '.'; at most 100 characters. Bundle
// names and catalog ids are used in file names and URLs, so nothing else is allowed.
bool isSafeName(std::string_view name);

std::string_view typeName(AssetType type);

}  // namespace tavrin::content
