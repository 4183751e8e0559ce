/*
 * Records what happens during a run by hooking the input frames, the log and the game events, then
 * answers questions about it afterwards. The callbacks keep only flags, counts, first values and
 * log file sizes. Those sizes serve as byte offsets: the query methods reread the log file from
 * one of them and pick out the lines written since. A watch therefore has to be constructed before
 * the activity it should report.
 */
#include "tools/tavrin/run_watch.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/GameEvent.h"
#include "core/LogManager.h"
#include "engine/input/input.h"
#include "engine/storage/storage.h"

namespace fs = std::filesystem;

namespace tavrin::cli {
namespace {

// How long the log file is now; 0 before it exists.
std::size_t logSize() {
    const std::string path = LogManager::logPath();
    return storage::exists(path) ? fs::file_size(path) : 0;
}

// Each line the log file holds from byte `from` on, until `take` returns false.
void forEachLogLine(std::size_t from, const std::function<bool(std::string_view)>& take) {
    const std::string path = LogManager::logPath();
    if (!storage::exists(path)) return;
    const std::string text = storage::readAll(path);
    // Clamping `from` gives no lines if the file is now shorter than the offset. A last line
    // without a newline ends at the text's size, so `at` becomes size + 1 and the loop stops.
    for (std::size_t at = std::min(from, text.size()); at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        // The view points into `text`, which dies with this call, so `take` must copy what it
        // keeps.
        if (!take(std::string_view(text.data() + at, end - at))) return;
        at = end + 1;
    }
}

// A log line's message, without its time and kind.
std::string messageOf(std::string_view line) {
    // Cuts at the first mark only: "x:Log : a : b" gives "a : b". A line without the mark is kept
    // whole.
    if (const auto mark = line.find(" : "); mark != std::string_view::npos)
        line.remove_prefix(mark + 3);
    return std::string(line);
}

}  // namespace

Watch::Watch(bool quiet, input::Input& input)
    : progress_(quiet), logStart_(logSize()), input_(input) {
    // Runs before the event systems hear the touches (they listen once their scene is up).
    touchListener_ = input.addFrameListener([this] {
        if (!firstTouchLogSize_ && input_.touchCount() > 0) firstTouchLogSize_ = logSize();
    });
    subscription_ =
        log::subscribe([this](const std::string& condition, const std::string&, log::Kind kind) {
            if (kind != log::Kind::Exception) return;
            if (errors_++ == 0) firstError_ = condition;
            lastError_ = condition;
        });
    listeners_ = {
        {GameEvent::Loading, Listener(Listener::Function([this](const EventPayload& p) {
             if (const auto* data = p.object<LoadingData>())
                 progress_.show(data->state, data->progress);
         }))},
        {GameEvent::GameInit, on(gameInit_)},
        {GameEvent::ActiveScene, on(sceneActive_)},
        {GameEvent::LoadComplete, on(loadComplete_)},
        {GameEvent::ClickStage, Listener(Listener::Function([this](const EventPayload& p) {
             if (stageClicks_++ > 0) return;
             if (const Vector2* at = p.vector2()) firstClick_ = *at;
             firstClickLogSize_ = logSize();
         }))},
    };
    for (const auto& [event, listener] : listeners_) EventManager::on(event, listener);
}

// The callbacks hold `this` or references to its flags, so they are all detached before the
// members go.
Watch::~Watch() {
    input_.removeFrameListener(touchListener_);
    log::unsubscribe(subscription_);
    for (const auto& [event, listener] : listeners_) EventManager::off(event, listener);
}

std::optional<std::string> Watch::answerToFirstClick() const {
    std::optional<std::string> answer;
    if (firstClickLogSize_)
        forEachLogLine(*firstClickLogSize_, [&](std::string_view line) {
            answer = messageOf(line);
            return false;
        });
    return answer;
}

std::vector<std::string> Watch::linesAfterFirstTouch(std::size_t limit) const {
    std::vector<std::string> lines;
    // `take` adds a line before it checks the limit, so a limit of 0 would still yield one line
    // without this test.
    if (firstTouchLogSize_ && limit > 0)
        forEachLogLine(*firstTouchLogSize_, [&](std::string_view line) {
            lines.push_back(messageOf(line));
            return lines.size() < limit;
        });
    return lines;
}

std::vector<std::string> Watch::linesMarked(std::string_view mark) const {
    std::vector<std::string> lines;
    forEachLogLine(logStart_, [&](std::string_view line) {
        // With the mark ":Error : ", the line "x:Error : disk full" gives "disk full".
        if (const auto found = line.find(mark); found != std::string_view::npos)
            lines.emplace_back(line.substr(found + mark.size()));
        return true;
    });
    return lines;
}

// The listener keeps a reference to `flag`, which must stay alive until the listener is removed.
Listener Watch::on(bool& flag) {
    return Listener(Listener::Function([&flag](const EventPayload&) { flag = true; }));
}

}  // namespace tavrin::cli
