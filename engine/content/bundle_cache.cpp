// The cache folder of downloaded catalogs and bundles, its upkeep, and the hash check every
// bundle passes before it is used.
#include <algorithm>

#include "engine/content/hash.h"
#include "engine/content/internal/core.h"
#include "engine/log/log.h"
#include "engine/storage/storage.h"

namespace tavrin::content::detail {

namespace {

bool hasFile(const fs::path& path, std::uint64_t size) {
    std::error_code ec;
    // A file of another size counts as absent. The content is not hashed here; openBundle does
    // that before use. ec is read last because file_size may set it.
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == size && !ec;
}

// A file of the bundle folder: "<hash>.bundle", or a download of it under way or cut short
// ("<hash>.bundle.download", "<hash>.bundle.download.part").
struct CachedFile {
    fs::path path;
    std::string hash;
    std::uintmax_t size = 0;
    fs::file_time_type lastUse;
};

// A missing folder gives an empty list, as the iterator then starts out equal to end.
std::vector<CachedFile> cachedFiles(const fs::path& bundleFolder) {
    std::vector<CachedFile> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(bundleFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        // Kept apart from ec, which ends the walk: trouble with one file must not hide the files
        // after it.
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        const std::string name = it->path().filename().string();
        // Cuts at the first dot, so an unfinished download gets the same hash as its finished
        // bundle and cleanCache treats both alike.
        const std::string hash = name.substr(0, name.find('.'));
        if (!isSha256Hex(hash) || !name.starts_with(hash + ".bundle")) continue;
        CachedFile file{it->path(), hash, it->file_size(fileError), {}};
        file.lastUse = it->last_write_time(fileError);
        if (!fileError) out.push_back(std::move(file));
    }
    return out;
}

void removeEmptyFolders(const fs::path& bundleFolder) {
    std::error_code ec;
    // Gathered first and removed afterwards, so the folder is not changed while it is being
    // walked.
    std::vector<fs::path> empty;
    for (fs::directory_iterator it(bundleFolder, ec), end; !ec && it != end; it.increment(ec))
        if (std::error_code e; it->is_directory(e) && fs::is_empty(it->path(), e))
            empty.push_back(it->path());
    for (const fs::path& folder : empty) fs::remove(folder, ec);
}

}  // namespace

fs::path Core::cachedCatalogPath(std::string_view id) const {
    return cacheFolder / "catalogs" / catalogFileName(id);
}

fs::path Core::cachedBundlePath(const BundleInfo& info) const {
    // With the hash as file name, several versions of one bundle can lie side by side in its
    // folder.
    return cacheFolder / "bundles" / info.name / (info.hash + ".bundle");
}

// The cache is tried before the app's folder. An empty path means neither has the file, which
// makes fetch turn to the remote. Without the test for an empty appFolder, the shipped path would
// be relative to the working directory.
fs::path Core::localBundle(const BundleInfo& info) const {
    if (fs::path cached = cachedBundlePath(info); hasFile(cached, info.size)) return cached;
    if (fs::path shipped = settings.appFolder / info.fileName();
        !settings.appFolder.empty() && hasFile(shipped, info.size))
        return shipped;
    return {};
}

void Core::removeStaleDownloads() const {
    // A running download writes to such a file, so nothing is removed while one is listed. Names
    // ending in ".download.part" do not match below and stay.
    if (!fetches.empty()) return;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(cacheFolder / "bundles", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename().string().ends_with(".download")) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

std::set<std::string> Core::bundlesInUse() const {
    std::set<std::string> used;
    for (const auto& [key, entry] : entries) used.insert(entry->bundle.hash);
    // An expired reference means nobody holds the loaded bundle any more, so its file need not be
    // kept for it.
    for (const auto& [hash, loaded] : bundles)
        if (!loaded.expired()) used.insert(hash);
    for (const auto& [hash, download] : fetches) used.insert(hash);
    return used;
}

// Sorts cached files three ways. A hash in use or wanted by a waiting update stays whatever the
// budget, one that is merely listed by a current catalog stays while the budget allows, and one
// that is neither goes at once.
void Core::cleanCache() const {
    const fs::path bundleFolder = cacheFolder / "bundles";
    std::set<std::string> kept = bundlesInUse();
    std::set<std::string> listed;
    for (const auto& catalog : catalogs)
        for (const auto& [name, info] : catalog->bundles) listed.insert(info.hash);
    // A waiting update's bundles are kept whole: it applies once they are all here.
    for (const PendingCatalog& update : pending)
        for (const auto& [name, info] : update.catalog->bundles) kept.insert(info.hash);

    std::vector<CachedFile> files;
    std::uintmax_t total = 0;
    std::error_code ec;
    for (CachedFile& file : cachedFiles(bundleFolder)) {
        if (!kept.count(file.hash) && !listed.count(file.hash)) {
            fs::remove(file.path, ec);
            continue;
        }
        // Kept files count towards the total though they can't be removed. With a budget of 100,
        // 70 kept and listed files of 20 (older) and 30, the total is 120; removing the 20 reaches
        // 100 and the loop below stops.
        total += file.size;
        if (!kept.count(file.hash)) files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const CachedFile& a, const CachedFile& b) { return a.lastUse < b.lastUse; });
    for (const CachedFile& file : files) {
        if (total <= settings.cacheBudget) break;
        // The total drops only when the file is really gone, so after a failed removal the next
        // oldest is tried.
        if (fs::remove(file.path, ec)) total -= file.size;
    }
    removeEmptyFolders(bundleFolder);
}

// Reads the file, checks it against the catalog's size and hash, and only then parses it. A
// failure at one of these steps is logged, written to error and returned as null.
std::shared_ptr<const LoadedBundle> Core::openBundle(const BundleFetch& f, std::string& error) {
    // Decides whether the file may be deleted on failure or have its time changed: a bundle
    // shipped in the app's folder is left untouched.
    const bool cached = f.path == cachedBundlePath(f.info);
    auto reject = [&](std::string reason) -> std::shared_ptr<const LoadedBundle> {
        error = "bundle " + f.info.name + " (" + f.path.string() + ") " + reason;
        log::message(log::Kind::Error, "content: " + error);
        std::error_code ignored;
        if (cached) fs::remove(f.path, ignored);  // the next load downloads it again
        return nullptr;
    };
    std::string bytes;
    try {
        bytes = storage::readAll(f.path.string());
    } catch (const std::exception& e) {
        return reject(std::string("cannot be read: ") + e.what());
    }
    // The size goes first because it is cheap and spares hashing a file that cannot match.
    if (bytes.size() != f.info.size || sha256Hex(bytes) != f.info.hash)
        return reject("failed its hash check");
    try {
        auto loaded = std::make_shared<const LoadedBundle>(f.info.hash, std::move(bytes));
        // Recorded by hash so that bundlesInUse protects the file for as long as the loaded bundle
        // is held.
        bundles[f.info.hash] = loaded;
        // The file's time is its last use, by which the cache budget chooses what goes first.
        std::error_code ignored;
        if (cached) fs::last_write_time(f.path, fs::file_time_type::clock::now(), ignored);
        return loaded;
    } catch (const BundleError& e) {
        return reject(std::string("is damaged: ") + e.what());
    }
}

}  // namespace tavrin::content::detail
