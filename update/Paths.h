#pragma once
// The update pipeline's local layout inside the persistent data folder.
#include <string>

struct UpdatePaths {
    // "oxbin/Metadata": the folder of the stored script pack. Created when missing.
    static std::string root();
    // "game.dat" in root: a byte-for-byte copy of the last downloaded script pack.
    static std::string storedPack();
    // "game.meta" in root: the MD5 text of that pack.
    static std::string storedMeta();
    // "Lua.pack" in root: a downloaded pack, checked here before it becomes the stored one;
    // "Lua.pack.part" beside it while the download is under way.
    static std::string downloadedPack();
    // "Configs/" (with its separator): the scripts' own folder. Created when missing.
    static std::string DataRoot();
};
