#pragma once
// The app's own levelled log: "log.txt" in the persistent data folder, one line per message,
// "<local date and time>:<level name> : <message>\n", UTF-8 (a byte-order mark starts a file
// created anew), opened and closed for every line, never truncated. The date and time keep
// the form the game's players' devices write (their Chinese locale's default, "2024/3/7
// 9:05:02": year/month/day, hour without a leading zero), so old and new lines read alike. Native
// code and the scripts log through separate entry points so that script logging can be patched
// apart. Nothing goes to the engine console.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "app/LogLevel.h"
#include "engine/scene/component.h"
#include "engine/script/patch.h"

std::string_view logLevelName(LogLevel level);

// A component only so that its instance can be published to the scripts; every operation is
// class-level.
class LogManager : public tavrin::Component {
public:
    LogManager();

    // Write when `level` is at most Log, Warning and Error respectively.
    static void Log(const std::string& msg);
    static void Warn(const std::string& msg);
    static void Error(const std::string& msg);
    static void LuaLog(const std::string& msg);
    static void LuaWarn(const std::string& msg);
    static void LuaError(const std::string& msg);
    static void Init(LogLevel level);
    // Appends one line whatever `level` is; a file that cannot be written throws.
    static void writeToFile(LogLevel level, const std::string& msg);
    // Hands an uncaught error's report text to `errorReporter`; writes nothing to the log.
    static void onException(const std::string& msg);

    // The lowest level written. Log until `Init` sets it.
    static inline LogLevel level = LogLevel::Log;

    // Where error reports go: the start-up flow installs the root component's ErrorReport
    // here. Until it does, a report goes nowhere.
    static inline std::function<void(const std::string& msg)> errorReporter;

    // The local date and time stamped on each line; tests install a fixed one.
    using WallClock = std::function<std::tm()>;
    static std::tm localNow();
    static inline WallClock wallClock = &LogManager::localNow;
    // "2024/3/7 9:05:02": the date and time as the device's Chinese locale shows them.
    static std::string formatTime(const std::tm& time);

    // "log.txt" in the data folder.
    static std::string logPath();

private:
    // Writes `msg` at `lineLevel` when `level` lets that level through.
    static void writeAt(LogLevel lineLevel, const std::string& msg);

    static inline tavrin::script::PatchSlot kCtor{"LogManager", ".ctor"};
    static inline tavrin::script::PatchSlot kLog{"LogManager", "Log"};
    static inline tavrin::script::PatchSlot kWarn{"LogManager", "Warn"};
    static inline tavrin::script::PatchSlot kError{"LogManager", "Error"};
    static inline tavrin::script::PatchSlot kLuaLog{"LogManager", "LuaLog"};
    static inline tavrin::script::PatchSlot kLuaWarn{"LogManager", "LuaWarn"};
    static inline tavrin::script::PatchSlot kLuaError{"LogManager", "LuaError"};
    static inline tavrin::script::PatchSlot kInit{"LogManager", "Init"};
    static inline tavrin::script::PatchSlot kWriteToFile{"LogManager", "writeToFile"};
    static inline tavrin::script::PatchSlot kOnException{"LogManager", "onException"};
};
