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
#include "engine/storage/storage.h"

namespace tavrin::test {

struct LogRecord {
    log::Kind kind;
    std::string condition;
    std::string stackTrace;
};

using TempDir = storage::TempFolder;

// Whole-file helpers for fixtures: the storage module's, taking paths.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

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
