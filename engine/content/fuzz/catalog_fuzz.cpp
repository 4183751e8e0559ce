// Fuzz target of the content catalog reader: any bytes are either a catalog that holds what
// its reader promises and writes back to one that reads the same, or a CatalogError.
#include <string>

#include "engine/content/catalog.h"
#include "engine/testing/fuzz/fuzz.h"

namespace tavrin::fuzz::catalog {

bool fuzzOne(const std::uint8_t* data, std::size_t size) {
    content::Catalog read;
    try {
        read = content::parseCatalog(asText(data, size), "main");
    } catch (const content::CatalogError&) {
        return false;
    }
    require(read.id == "main", "a catalog of another id was accepted");
    for (const auto& [name, bundle] : read.bundles) {
        // Bundle names become file names in the cache.
        require(content::isSafeName(name) && content::isSafeName(bundle.fileName()),
                "bundle name \"" + name + "\" is not a safe file name");
        for (const std::string& dependency : bundle.dependencies)
            require(read.bundles.count(dependency) == 1, "a missing bundle dependency passed");
    }
    for (const auto& [address, asset] : read.assets)
        require(read.bundles.count(asset.bundle) == 1, "asset " + address + " has no bundle");

    const std::string written = content::writeCatalog(read);
    content::Catalog again;
    try {
        again = content::parseCatalog(written, "main");
    } catch (const content::CatalogError& e) {
        throw Violation(std::string("a written catalog does not read back: ") + e.what());
    }
    require(content::writeCatalog(again) == written, "a catalog changes when written and read");
    return true;
}

}  // namespace tavrin::fuzz::catalog
