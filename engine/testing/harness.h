#pragma once
// The test harness: a world with its loop, a fresh data folder, and the log-message stream
// recorded for assertions. Build one per test.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/loop/loop.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace tavrin::test {

struct LogRecord {
    log::Kind kind;
    std::string condition;
    std::string stackTrace;
};

// A temporary folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};

class Harness {
public:
    // `registry` lets a test or the game register its component types first.
    explicit Harness(ComponentRegistry* registry = nullptr);
    ~Harness();

    World& world() { return world_; }
    Loop& loop() { return loop_; }
    const TempDir& dataDir() const { return dataDir_; }

    void step(int frames = 1, float delta = 1.0f / 60);
    void pause() { loop_.setPaused(true); }
    void resume() { loop_.setPaused(false); }
    void focus(bool focused) { loop_.setFocus(focused); }

    const std::vector<LogRecord>& messages() const { return messages_; }
    std::vector<LogRecord> messagesOf(log::Kind kind) const;
    const std::vector<std::string>& consoleLines() const { return console_; }
    void clearLog() {
        messages_.clear();
        console_.clear();
    }

private:
    TempDir dataDir_;
    World world_;
    Loop loop_;
    std::vector<LogRecord> messages_;
    std::vector<std::string> console_;
    log::Subscription subscription_;
    log::ConsoleSink previousSink_;
};

}  // namespace tavrin::test
