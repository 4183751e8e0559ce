#pragma once
// What a run of the player saw: the start-up events (with the progress line), the uncaught
// errors, the stage clicks, and what the log file gained meanwhile.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/EventManager.h"
#include "engine/base/math.h"
#include "engine/log/log.h"
#include "tools/tavrin/progress_line.h"

namespace tavrin::input {
class Input;
}

namespace tavrin::cli {

class Watch {
public:
    // Touches are watched on `input`, which must outlive the watch.
    Watch(bool quiet, input::Input& input);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void endProgress() { progress_.end(); }
    bool gameInit() const { return gameInit_; }
    bool sceneActive() const { return sceneActive_; }
    bool loadComplete() const { return loadComplete_; }
    int uncaughtErrors() const { return errors_; }
    const std::string& firstError() const { return firstError_; }
    const std::string& lastError() const { return lastError_; }
    int stageClicks() const { return stageClicks_; }
    const std::optional<Vector2>& firstClick() const { return firstClick_; }

    // The first line the log file gained after the first stage click: the scripts hear an
    // event right after its native listeners, so what they log in answer comes first.
    std::optional<std::string> answerToFirstClick() const;
    // The messages of the lines the log file gained from the first touch on, at most `limit`;
    // a button's click is heard by the scripts at the release, so what they log follows.
    std::vector<std::string> linesAfterFirstTouch(std::size_t limit) const;
    // The messages of the error lines the log file gained during the run.
    std::vector<std::string> errorLines() const { return linesMarked(":Error : "); }
    // What the scripts logged as their account of the run ("account: ..." lines).
    std::vector<std::string> accountLines() const { return linesMarked(":Log : account: "); }

private:
    // The rest of each line the log file gained during the run after its first `mark`.
    std::vector<std::string> linesMarked(std::string_view mark) const;
    Listener on(bool& flag);

    ProgressLine progress_;
    std::size_t logStart_;
    bool gameInit_ = false, sceneActive_ = false, loadComplete_ = false;
    int errors_ = 0;
    std::string firstError_, lastError_;
    int stageClicks_ = 0;
    std::optional<Vector2> firstClick_;
    std::optional<std::size_t> firstClickLogSize_;
    input::Input& input_;
    std::uint64_t touchListener_ = 0;
    std::optional<std::size_t> firstTouchLogSize_;
    log::Subscription subscription_ = 0;
    std::vector<std::pair<GameEvent, Listener>> listeners_;
};

}  // namespace tavrin::cli
