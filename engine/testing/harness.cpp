/*
 * Gives one test its own world, loop and data folder, and keeps log messages and console lines in
 * two lists while the harness lives.
 */
#include "engine/testing/harness.h"

#include "engine/storage/storage.h"

namespace tavrin::test {

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    storage::writeAtomic(path.string(), bytes);
}

std::string readFile(const std::filesystem::path& path) {
    return storage::readAll(path.string());
}

Harness::Harness(ComponentRegistry* registry) : world_(registry), loop_(world_) {
    storage::setDataRoot(dataDir_.str());
    subscription_ = log::subscribe([this](const std::string& c, const std::string& s, log::Kind k) {
        messages_.push_back({k, c, s});
    });
    previousSink_ =
        log::setConsoleSink([this](std::string_view line) { console_.emplace_back(line); });
}

// Both callbacks capture `this`, so they are detached here, before the lists they append to are
// destroyed.
Harness::~Harness() {
    log::unsubscribe(subscription_);
    log::setConsoleSink(previousSink_);
}

void Harness::step(int frames, float delta) {
    // Runs synchronously: the effects of these frames can be asserted on return.
    loop_.run(frames, delta);
}

std::vector<LogRecord> Harness::messagesOf(log::Kind kind) const {
    std::vector<LogRecord> out;
    for (const auto& m : messages_)
        if (m.kind == kind) out.push_back(m);
    return out;
}

}  // namespace tavrin::test
