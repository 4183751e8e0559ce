/*
 * Formats levelled messages and appends them to one log file. Each entry point first lets its
 * patch slot take over, then goes through writeAt, which checks the shared static level, and on to
 * writeToFile. Because writeToFile has a slot of its own, a patch there receives the lines of
 * every entry point that is not itself patched. Exception reports take a separate path to
 * errorReporter and do not touch the file.
 */
#include "core/LogManager.h"

#include <fmt/format.h>

#include "engine/base/text.h"
#include "engine/storage/storage.h"

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Log:
            return "Log";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
    }
    // Reached by a value other than the three above, so that its line still carries a name.
    return "Unknown";
}

LogManager::LogManager() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void LogManager::Log(const std::string& msg) {
    if (auto* p = kLog.patch()) [[unlikely]]
        return p->call(msg);
    writeAt(LogLevel::Log, msg);
}

void LogManager::Warn(const std::string& msg) {
    if (auto* p = kWarn.patch()) [[unlikely]]
        return p->call(msg);
    writeAt(LogLevel::Warning, msg);
}

void LogManager::Error(const std::string& msg) {
    if (auto* p = kError.patch()) [[unlikely]]
        return p->call(msg);
    writeAt(LogLevel::Error, msg);
}

void LogManager::LuaLog(const std::string& msg) {
    if (auto* p = kLuaLog.patch()) [[unlikely]]
        return p->call(msg);
    writeAt(LogLevel::Log, msg);
}

void LogManager::LuaWarn(const std::string& msg) {
    if (auto* p = kLuaWarn.patch()) [[unlikely]]
        return p->call(msg);
    writeAt(LogLevel::Warning, msg);
}

void LogManager::LuaError(const std::string& msg) {
    if (auto* p = kLuaError.patch()) [[unlikely]]
        return p->call(msg);
    writeAt(LogLevel::Error, msg);
}

void LogManager::writeAt(LogLevel lineLevel, const std::string& msg) {
    // Equality passes: a line at exactly the set level is written.
    if (level <= lineLevel) writeToFile(lineLevel, msg);
}

void LogManager::Init(LogLevel newLevel) {
    if (auto* p = kInit.patch()) [[unlikely]]
        return p->call(newLevel);
    level = newLevel;
}

void LogManager::writeToFile(LogLevel lineLevel, const std::string& msg) {
    if (auto* p = kWriteToFile.patch()) [[unlikely]]
        return p->call(lineLevel, msg);
    const std::string path = logPath();
    std::string line =
        fmt::format("{}:{} : {}\n", formatTime(wallClock()), logLevelName(lineLevel), msg);
    // The check must come before the append, which creates the file. Putting the mark into the
    // line itself lets both go out in a single append.
    if (!tavrin::storage::exists(path)) line.insert(0, tavrin::text::kUtf8Bom);
    tavrin::storage::append(path, line);
}

void LogManager::onException(const std::string& msg) {
    if (auto* p = kOnException.patch()) [[unlikely]]
        return p->call(msg);
    if (errorReporter) errorReporter(msg);
}

std::tm LogManager::localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's struct, unlike std::localtime, whose result lives in a shared static
    // buffer.
    localtime_r(&now, &local);
    return local;
}

std::string LogManager::formatTime(const std::tm& t) {
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 come out as 2024/3.
    return fmt::format("{}/{}/{} {}:{:02}:{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                       t.tm_hour, t.tm_min, t.tm_sec);
}

std::string LogManager::logPath() {
    return tavrin::storage::dataRoot() + "/log.txt";
}
