#pragma once
// Live script reload for development runs of the player: the Lua files under a project's
// script folders are looked at every so many frames; when some changed, the pack is
// republished and the running host reloads the changed modules in place
// (LuaManager::reloadModule). Never part of a published game's start-up.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

class LuaManager;

namespace tavrin::cli {

class ScriptWatcher {
public:
    // `scriptRoot`: the folder the pack's entry names are relative to; `folders`: the script
    // folders under it. `republish` rebuilds the pack the host reads from the files as they
    // are now; it throws on failure (nothing is reloaded then).
    ScriptWatcher(std::filesystem::path scriptRoot, std::vector<std::string> folders,
                  std::function<void()> republish);

    // Frames between two looks at the files.
    static constexpr int kPollFrames = 15;

    // Called once per frame: every kPollFrames frames, republishes and reloads what changed.
    // Returns the modules reloaded in this call.
    std::vector<std::string> frame(LuaManager& host);
    // The pack entries ("Assets/Scripts/Lua/game.lua") changed, added or removed since the
    // previous look.
    std::vector<std::string> changedEntries();

private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> scan() const;

    std::filesystem::path root_;
    std::vector<std::string> folders_;
    std::function<void()> republish_;
    std::map<std::string, Stamp> stamps_;
    int frames_ = 0;
};

}  // namespace tavrin::cli
