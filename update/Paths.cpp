/*
 * Builds local paths under the storage data root, creating folders on the way so that files can be
 * written there at once.
 */
#include "update/Paths.h"

#include <filesystem>

#include "engine/storage/storage.h"

namespace {
std::string ensureFolder(std::string path) {
    // An existing folder is fine; a failure to create one throws.
    std::filesystem::create_directories(path);
    return path;
}
}  // namespace

std::string UpdatePaths::root() {
    return ensureFolder(tavrin::storage::dataRoot() + "/oxbin/Metadata");
}

std::string UpdatePaths::storedPack() {
    return root() + "/game.dat";
}

std::string UpdatePaths::storedMeta() {
    return root() + "/game.meta";
}

std::string UpdatePaths::downloadedPack() {
    return root() + "/Lua.pack";
}

std::string UpdatePaths::DataRoot() {
    return ensureFolder(tavrin::storage::dataRoot() + "/Configs/");
}
