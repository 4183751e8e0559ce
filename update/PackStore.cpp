/*
 * Keeps the stored script pack and its meta text in step on disk and decides by hashing whether
 * they belong together. New packs come in through replace. removeLeftovers deletes the downloaded
 * file, so it must run before a download begins, not between download and store.
 */
#include "update/PackStore.h"

#include <algorithm>
#include <cctype>

#include "engine/base/text.h"
#include "engine/storage/digest.h"
#include "engine/storage/storage.h"
#include "update/Paths.h"

namespace storage = tavrin::storage;

std::optional<std::string> PackStore::meta() {
    const std::string path = UpdatePaths::storedMeta();
    if (!storage::exists(path)) return std::nullopt;
    return std::string(tavrin::text::withoutBom(storage::readAll(path)));
}

bool PackStore::isDigest(const std::string& meta) {
    return meta.size() == 32 && std::all_of(meta.begin(), meta.end(),
                                            [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool PackStore::fileHasDigest(const std::string& path, const std::string& meta) {
    std::string lower = meta;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    try {
        return storage::fileDigestHex(storage::Digest::Md5, path) == lower;
    } catch (const storage::StorageError&) {
        return false;
    }
}

bool PackStore::packMatches(const std::string& meta) {
    // A meta that is not a digest passes without the pack being read, so even a missing pack
    // counts as matching then.
    return !isDigest(meta) || fileHasDigest(UpdatePaths::storedPack(), meta);
}

void PackStore::replace(const std::string& newPack, const std::string& meta) {
    // Moving the pack first would, after a kill, leave it under the old meta.
    storage::removeDurably(UpdatePaths::storedMeta());
    storage::moveAtomic(newPack, UpdatePaths::storedPack());
    storage::writeAtomic(UpdatePaths::storedMeta(), std::string(tavrin::text::kUtf8Bom) + meta);
}

void PackStore::removeLeftovers() {
    storage::removeWriteLeftovers(UpdatePaths::root());
    storage::removeDurably(UpdatePaths::downloadedPack());
}
