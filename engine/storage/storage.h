#pragma once
// Persistent storage: the app's data folder, safe file writes, the settings store and the
// packaged text resources.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin::storage {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The persistent data folder, without a trailing separator. Created when set.
const std::string& dataRoot();
void setDataRoot(std::string root);

// Writes the whole file through a temporary beside it (write, flush, fsync, rename), so the
// file holds either its old or its new contents, never a mix.
void writeAtomic(const std::string& path, std::string_view bytes);
// Renames `from` over `to` (one file system) and makes the rename durable.
void moveAtomic(const std::string& from, const std::string& to);
// Removes the file if there is one and makes the removal durable before returning.
void removeDurably(const std::string& path);
// Removes the temporaries that interrupted writeAtomic calls left directly in `folder`;
// returns how many. Only call it while nothing writes there.
std::size_t removeWriteLeftovers(const std::string& folder);
void append(const std::string& path, std::string_view bytes);
std::string readAll(const std::string& path);
// Reads `length` bytes at `offset`; throws when the file is shorter.
std::string readAt(const std::string& path, std::uint64_t offset, std::size_t length);
bool exists(const std::string& path);

// A fresh folder under the system's temporary folder, removed with all it holds when the
// object goes (scratch space for the player and fixtures).
class TempFolder {
public:
    explicit TempFolder(std::string_view purpose = "tavrin");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};

// String settings kept across restarts in one file (JSON object). Every change is written
// through at once with writeAtomic, so a crash never loses or corrupts a stored value.
class SettingsStore {
public:
    explicit SettingsStore(std::string path);
    bool hasKey(std::string_view key) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    const std::string& path() const { return path_; }

private:
    void save() const;
    std::string path_;
    std::map<std::string, std::string, std::less<>> values_;
};

// The settings store of the current data folder ("settings.json" in it).
SettingsStore& settings();

// Text resources packaged with the app, by name ("Version" -> <folder>/Version.txt).
void setResourceFolder(std::string folder);
std::optional<std::string> loadTextResource(std::string_view name);

}  // namespace tavrin::storage
