#pragma once
// A Lua host over a script pack of the test's own: a harness (fresh world and data folder),
// the scripts stored as "game.dat" where the loader reads it, and the class-level state of
// the bus, the timers and the log put back at the end.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/SingleTon.h"
#include "core/EventManager.h"
#include "core/LogManager.h"
#include "core/Timer.h"
#include "engine/storage/storage.h"
#include "engine/testing/harness.h"
#include "lua/LuaManager.h"
#include "tests/app/assembly/GameRegistry.h"
#include "update/PackUtil.h"
#include "update/Paths.h"

namespace luatest {

inline std::string framework(const std::string& name) {
    return "Assets/Framework/Lua/" + name;
}
inline std::string scripts(const std::string& name) {
    return "Assets/Scripts/Lua/" + name;
}

class LuaHost {
public:
    using Scripts = std::map<std::string, std::string>;  // entry name -> source

    LuaHost() {
        LogManager::wallClock = [] {
            std::tm t{};
            t.tm_year = 124;
            t.tm_mday = 1;
            return t;
        };
    }
    explicit LuaHost(const Scripts& pack) : LuaHost() { storePack(pack); }
    ~LuaHost() {
        for (const auto& [name, evt] : kGameEventNames) EventManager::offAll(evt);
        Timer::ClearTimers();
        tavrin::PackUtil::dic.clear();
        LogManager::wallClock = &LogManager::localNow;
        LogManager::level = LogLevel::Log;
    }

    // Writes the scripts as the stored pack and reads its index, as the update pipeline does.
    void storePack(const Scripts& pack) {
        for (const auto& [name, source] : pack) {
            const auto path = source_.path() / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << source;
        }
        tavrin::PackUtil::pack({"Assets"}, source_.str() + "/", UpdatePaths::storedPack(), {},
                               tavrin::PackUtil::kDefaultHeaderKey,
                               tavrin::PackUtil::randomKeys(7));
        tavrin::PackUtil::prepare(UpdatePaths::storedPack());
    }

    LuaManager& host() { return *SingleTon<LuaManager>::Instance(); }
    tavrin::script::Vm& vm() { return *host().luaEnv; }
    template <class R = void>
    R run(const std::string& code) {
        return vm().run<R>(code);
    }
    std::string logText() const {
        const std::string path = LogManager::logPath();
        return tavrin::storage::exists(path) ? tavrin::storage::readAll(path) : "";
    }

    tavrin::test::Harness h{&tavrin::test::gameRegistry()};

private:
    tavrin::test::TempDir source_;
};

}  // namespace luatest
