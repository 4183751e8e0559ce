/*
 * Polls the Lua files under the script folders and turns differences between two snapshots into
 * module reloads. The constructor takes the first snapshot; after that frame() counts calls, has
 * changedEntries() compare a new scan with stamps_, runs the republish callback and only then asks
 * the host to reload. That order matters, since the host reads the republished pack rather than
 * the files themselves.
 */
#include "tools/tavrin/script_watcher.h"

#include <exception>
#include <system_error>
#include <utility>

#include "engine/log/log.h"
#include "lua/LuaManager.h"

namespace fs = std::filesystem;

namespace tavrin::cli {

ScriptWatcher::ScriptWatcher(fs::path scriptRoot, std::vector<std::string> folders,
                             std::function<void()> republish)
    : root_(std::move(scriptRoot)), folders_(std::move(folders)), republish_(std::move(republish)) {
    stamps_ = scan();
}

std::map<std::string, ScriptWatcher::Stamp> ScriptWatcher::scan() const {
    std::map<std::string, Stamp> stamps;
    for (const std::string& folder : folders_) {
        std::error_code error;
        // An error opening or advancing ends the walk of this folder alone. One from a single file
        // does not, because increment() overwrites it before the loop condition is tested.
        for (fs::recursive_directory_iterator it(root_ / folder, error), end; !error && it != end;
             it.increment(error)) {
            if (!it->is_regular_file(error) || it->path().extension() != ".lua") continue;
            Stamp stamp{it->last_write_time(error), it->file_size(error)};
            if (!error) stamps[fs::relative(it->path(), root_).generic_string()] = stamp;
        }
    }
    return stamps;
}

std::vector<std::string> ScriptWatcher::changedEntries() {
    std::map<std::string, Stamp> now = scan();
    std::vector<std::string> changed;
    for (const auto& [entry, stamp] : now)
        if (auto old = stamps_.find(entry); old == stamps_.end() || !(old->second == stamp))
            changed.push_back(entry);
    for (const auto& [entry, stamp] : stamps_)
        if (!now.contains(entry)) changed.push_back(entry);
    // The new snapshot replaces the old one at once, so a difference is reported by one look only.
    stamps_ = std::move(now);
    return changed;
}

std::vector<std::string> ScriptWatcher::frame(LuaManager& host) {
    // Calls 1 to 14 return here and the 15th looks at the files.
    if (++frames_ < kPollFrames) return {};
    frames_ = 0;
    const std::vector<std::string> changed = changedEntries();
    if (changed.empty()) return {};
    try {
        republish_();
    } catch (const std::exception& e) {
        log::console(std::string("script reload: republishing failed: ") + e.what());
        return {};
    }
    std::vector<std::string> reloaded;
    for (const std::string& entry : changed)
        if (auto module = host.moduleName(entry); module && host.reloadModule(*module))
            reloaded.push_back(*module);
    return reloaded;
}

}  // namespace tavrin::cli
