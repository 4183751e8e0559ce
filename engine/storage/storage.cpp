/*
 * Keeps the app's data on disk through POSIX calls, with one process-wide State holding the data
 * folder, the resource folder and the open settings store. A settings change goes from the map in
 * SettingsStore through save() to writeAtomic, which writes a temporary, flushes it and renames it
 * over the target. settings() opens the store on first use, and setDataRoot drops it so that the
 * next call opens the one in the new folder. Nothing here takes a lock, so callers must not change
 * the shared state from several threads at once.
 */
#include "engine/storage/storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"

namespace fs = std::filesystem;

namespace tavrin::storage {
namespace {

struct State {
    std::string dataRoot = (fs::temp_directory_path() / "tavrin-data").string();
    std::string resourceFolder;
    // Null until settings() is first called, and again after setDataRoot.
    std::unique_ptr<SettingsStore> settings;
};

// Built on first use, so it is ready even for callers that run during static initialisation.
State& state() {
    static State s;
    return s;
}

// Reads errno, so call it straight after the failed system call, before anything else can
// overwrite the value.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw StorageError(what + " " + path + ": " + std::strerror(errno));
}

void writeAllFd(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal interrupted the call before it wrote anything, so the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            fail("cannot write", path);
        }
        // write() may take only part of the bytes: if 4 of 10 go out, the next round offers the
        // other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

constexpr std::string_view kTemporaryMark = ".tmp";

// The temporary lies in the target's own folder, because rename() cannot cross file systems.
// isTemporaryName must keep recognising the form made here.
std::string temporaryFor(const std::string& path) {
    std::random_device rd;
    return path + std::string(kTemporaryMark) + std::to_string(rd());
}

// A name that temporaryFor made: the mark followed by digits only.
bool isTemporaryName(const std::string& name) {
    const auto mark = name.rfind(kTemporaryMark);
    // A name that begins with the mark has no target name before it and is left alone.
    // "a.json.tmp42" passes, while ".tmp42", "a.json.tmp" and "a.tmp4x" do not.
    if (mark == std::string::npos || mark == 0) return false;
    const std::string_view digits = std::string_view(name).substr(mark + kTemporaryMark.size());
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Makes a rename or removal in the folder of `path` durable.
void syncFolderOf(const std::string& path) {
    const fs::path target(path);
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    // Best effort: a folder that cannot be opened is not reported, as the rename or removal itself
    // has already succeeded.
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

const std::string& dataRoot() {
    return state().dataRoot;
}

// Destroys the open store, so references obtained from settings() are invalid after this call. A
// root of "/" keeps its only character.
void setDataRoot(std::string root) {
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
    std::error_code ec;
    // A failure is not reported here; it shows when something is later written to the folder.
    fs::create_directories(root, ec);
    state().dataRoot = std::move(root);
    state().settings.reset();
}

void writeAtomic(const std::string& path, std::string_view bytes) {
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    const std::string temp = temporaryFor(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", temp);
    try {
        writeAllFd(fd, bytes, temp);
        // The contents must reach the disk before the rename; otherwise a power cut could leave
        // the new name on an incomplete file.
        if (::fsync(fd) != 0) fail("cannot flush", temp);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // unlink() may change errno, and fail() has to report why the rename failed.
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        fail("cannot replace", path);
    }
    syncFolderOf(path);
}

void moveAtomic(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) fail("cannot move " + from + " to", to);
    syncFolderOf(to);
}

void removeDurably(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        // A file that is already gone counts as success, with nothing to sync.
        if (errno == ENOENT) return;
        fail("cannot remove", path);
    }
    syncFolderOf(path);
}

// Looks at the folder's own entries without descending. A folder that cannot be opened gives an
// empty iteration and so 0.
std::size_t removeWriteLeftovers(const std::string& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && isTemporaryName(entry.path().filename().string()) &&
            fs::remove(entry.path(), ignored))
            ++removed;
    }
    return removed;
}

void append(const std::string& path, std::string_view bytes) {
    // O_APPEND places each write at the current end of the file. Unlike writeAtomic, this neither
    // flushes to disk nor undoes a partial write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot open", path);
    try {
        writeAllFd(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

std::string readAll(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw StorageError("cannot read " + path + ": a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot open", path);
    std::string out;
    in.seekg(0, std::ios::end);
    // The position at the end of the file is its size, so the text is allocated once and filled by
    // a single read.
    out.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    if (!in) fail("cannot read", path);
    return out;
}

// Reads with pread at an explicit offset and loops, since one call may return fewer bytes than
// asked.
std::string readAt(const std::string& path, std::uint64_t offset, std::size_t length) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open", path);
    std::string out(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n =
            ::pread(fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the end of the file came before `length` bytes were read, which is an error
        // just like a negative result.
        if (n <= 0) {
            ::close(fd);
            throw StorageError("cannot read " + std::to_string(length) + " bytes at " +
                               std::to_string(offset) + " of " + path);
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return out;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

TempFolder::TempFolder(std::string_view purpose) {
    std::string pattern = (fs::temp_directory_path() / (std::string(purpose) + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
    // afterwards holds the real name.
    if (!::mkdtemp(pattern.data())) fail("cannot create a folder like", pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error code keeps remove_all from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
    if (!exists(path_)) return;
    try {
        const auto data = nlohmann::json::parse(readAll(path_));
        // Values that are not strings are skipped, so the next save() drops them from the file.
        for (const auto& [key, value] : data.items())
            if (value.is_string()) values_[key] = value.get<std::string>();
    } catch (const std::exception& e) {
        // A damaged file is kept aside for inspection and the store starts empty.
        log::message(log::Kind::Warning,
                     std::string("settings store unreadable, starting empty: ") + e.what());
        std::error_code ec;
        fs::rename(path_, path_ + ".corrupt", ec);
    }
}

bool SettingsStore::hasKey(std::string_view key) const {
    return values_.count(key) > 0;
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string(fallback) : it->second;
}

void SettingsStore::setString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    save();
}

void SettingsStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    // Deleting an unknown key leaves the file untouched.
    if (it == values_.end()) return;
    values_.erase(it);
    save();
}

void SettingsStore::save() const {
    nlohmann::json data = nlohmann::json::object();
    for (const auto& [key, value] : values_) data[key] = value;
    writeAtomic(path_, data.dump(1));
}

// The reference stays valid until the next setDataRoot.
SettingsStore& settings() {
    State& s = state();
    if (!s.settings) {
        std::error_code ec;
        fs::create_directories(s.dataRoot, ec);
        s.settings = std::make_unique<SettingsStore>(s.dataRoot + "/settings.json");
    }
    return *s.settings;
}

void setResourceFolder(std::string folder) {
    state().resourceFolder = std::move(folder);
}

std::optional<std::string> loadTextResource(std::string_view name) {
    const std::string path = state().resourceFolder + "/" + std::string(name) + ".txt";
    // The folder is tested first: when it is unset, the path would be "/Version.txt", at the root
    // of the file system.
    if (state().resourceFolder.empty() || !exists(path)) return std::nullopt;
    return readAll(path);
}

}  // namespace tavrin::storage
