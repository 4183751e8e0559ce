/*
 * Rebuilds the script pack in memory straight from the example's source tree, taking the folders
 * and the exclusion from its project.json, so a test VM can be started on it without publishing.
 */
#pragma once
// The example game's scripts as its script pack publishes them.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/lua/LuaHostFixture.h"

namespace examples {

inline const std::filesystem::path kExample =
    std::filesystem::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse";

// Binary mode keeps the bytes as they are on disk; a file that cannot be opened reads as an empty
// string.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pack entry name -> source, for the project's script folders without its excluded files.
inline luatest::LuaHost::Scripts exampleScripts() {
    namespace fs = std::filesystem;
    const auto project = nlohmann::json::parse(readText(kExample / "project.json"));
    // Only the first suffix counts, and at(0) throws when the list is absent or empty.
    const std::string exclude = project.value("scriptExclude", std::vector<std::string>{}).at(0);
    luatest::LuaHost::Scripts scripts;
    for (const std::string folder : project.at("scriptFolders")) {
        for (const auto& entry : fs::recursive_directory_iterator(kExample / folder)) {
            // Relative to the example's root, not to the script folder: kExample/a/b.lua becomes
            // "a/b.lua", with forward slashes on every platform.
            const std::string name = fs::relative(entry.path(), kExample).generic_string();
            if (entry.is_regular_file() && name.ends_with(".lua") && !name.ends_with(exclude))
                scripts[name] = readText(entry.path());
        }
    }
    return scripts;
}

}  // namespace examples
