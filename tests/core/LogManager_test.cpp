/*
 * Drives the static LogManager against a real file in the harness's data folder and compares the
 * whole text, so stamp, level, message and line end are all pinned. The fixture swaps in a fixed
 * clock to make the stamps predictable. Level, clock and error reporter are shared by the whole
 * process, so whatever a test changes has to be undone before the next one runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/LogManager.h"
#include "engine/storage/storage.h"
#include "engine/testing/harness.h"

using namespace tavrin;

namespace {

// std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// A fresh data folder, a fixed wall clock, and the class-level settings put back afterwards.
class LogManagerTest : public ::testing::Test {
protected:
    LogManagerTest() {
        LogManager::wallClock = [] { return at(2024, 3, 7, 9, 5, 2); };
    }
    // The reporter has to go as well: a test may install a lambda that refers to its own local
    // variables, which are gone by the time this runs.
    ~LogManagerTest() override {
        LogManager::wallClock = &LogManager::localNow;
        LogManager::level = LogLevel::Log;
        LogManager::errorReporter = nullptr;
    }
    // A missing file reads as an empty string, so a test can compare the text even when nothing
    // was logged.
    std::string logText() const {
        return storage::exists(LogManager::logPath()) ? storage::readAll(LogManager::logPath())
                                                      : "";
    }

    test::Harness h;
};

// The UTF-8 byte order mark, three bytes long.
constexpr const char* kBom = "\xEF\xBB\xBF";

TEST_F(LogManagerTest, LinesCarryTimeLevelAndMessageAndOnlyANewFileGetsTheMark) {
    LogManager::Log("first");
    LogManager::Warn("多行\n第二行");
    LogManager::writeToFile(LogLevel::Error, "");
    // A line break inside a message is written as it is, and the second line gets no stamp. An
    // empty message still makes a full line.
    EXPECT_EQ(logText(), std::string(kBom) +
                             "2024/3/7 9:05:02:Log : first\n"
                             "2024/3/7 9:05:02:Warning : 多行\n第二行\n"
                             "2024/3/7 9:05:02:Error : \n");

    storage::writeAtomic(LogManager::logPath(), "kept\n");  // a file that exists gets no mark
    LogManager::Error("x");
    EXPECT_EQ(logText(), "kept\n2024/3/7 9:05:02:Error : x\n");
}

TEST_F(LogManagerTest, EachLevelWritesWhatIsAtOrAboveIt) {
    using Op = void (*)(const std::string&);
    const std::vector<std::pair<const char*, Op>> ops = {
        {"Log", &LogManager::Log},         {"Warn", &LogManager::Warn},
        {"Error", &LogManager::Error},     {"LuaLog", &LogManager::LuaLog},
        {"LuaWarn", &LogManager::LuaWarn}, {"LuaError", &LogManager::LuaError},
    };
    struct Case {
        LogLevel level;
        std::string expected;  // one line per operation that writes, in the order of `ops`
    };
    const Case cases[] = {
        {LogLevel::Log,
         "Log : Log|Warning : Warn|Error : Error|Log : LuaLog|Warning : LuaWarn|Error : LuaError|"},
        {LogLevel::Warning, "Warning : Warn|Error : Error|Warning : LuaWarn|Error : LuaError|"},
        {LogLevel::Error, "Error : Error|Error : LuaError|"},
    };
    LogManager::wallClock = [] { return at(2000, 1, 1, 0, 0, 0); };
    const std::string stamp = "2000/1/1 0:00:00:";
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        // Each case needs a new file, because only a new file begins with the three-byte mark that
        // substr(3) cuts off below.
        std::filesystem::remove(LogManager::logPath());
        LogManager::Init(c.level);
        // The operation's name is also its message, so "Warning : LuaWarn" shows both who wrote
        // the line and under which level.
        for (const auto& [name, op] : ops) op(name);
        std::string lines = logText().substr(3);
        std::string compact;
        for (std::size_t from = 0; from < lines.size();) {
            const std::size_t end = lines.find('\n', from);
            std::string line = lines.substr(from, end - from);
            ASSERT_TRUE(line.starts_with(stamp)) << line;
            compact += line.substr(stamp.size()) + "|";
            from = end + 1;
        }
        EXPECT_EQ(compact, c.expected);
    }
}

TEST_F(LogManagerTest, TimesReadAsTheDeviceShowsThem) {
    // Only minutes and seconds are padded to two digits; month, day and hour are not.
    EXPECT_EQ(LogManager::formatTime(at(2024, 1, 5, 9, 4, 5)), "2024/1/5 9:04:05");
    EXPECT_EQ(LogManager::formatTime(at(2023, 12, 31, 23, 59, 59)), "2023/12/31 23:59:59");
    EXPECT_EQ(LogManager::formatTime(at(2025, 10, 1, 0, 0, 0)), "2025/10/1 0:00:00");
}

TEST_F(LogManagerTest, ExceptionsGoToTheReporterAndNotToTheLog) {
    EXPECT_NO_THROW(LogManager::onException("before any reporter"));
    std::vector<std::string> reports;
    LogManager::errorReporter = [&](const std::string& msg) { reports.push_back(msg); };
    LogManager::onException("Exception: condition--boom\nstack trace: here");
    EXPECT_EQ(reports, std::vector<std::string>{"Exception: condition--boom\nstack trace: here"});
    EXPECT_EQ(logText(), "");
}

TEST_F(LogManagerTest, AFileThatCannotBeWrittenIsAnErrorForTheCaller) {
    std::filesystem::create_directories(LogManager::logPath());  // a folder in the file's place
    // The level must let Log through here, since a message that is filtered out touches no file
    // and would throw nothing.
    EXPECT_THROW(LogManager::Log("lost"), storage::StorageError);
}

}  // namespace
