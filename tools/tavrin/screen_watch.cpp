#include "tools/tavrin/screen_watch.h"

#include <fmt/format.h>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "screens/UIPreludeMain.h"
#include "screens/UIStart.h"
#include "update/UILoading.h"

namespace tavrin::cli {

ScreenWatch::ScreenWatch(bool skipPrelude)
    : skipPrelude_(skipPrelude), onGameBegin_(Listener::Function([this](const EventPayload&) {
          gameBegan_ = true;
          saw("GameBeginShow", now_);
      })) {
    EventManager::on(GameEvent::GameBeginShow, onGameBegin_);
}

ScreenWatch::~ScreenWatch() {
    EventManager::off(GameEvent::GameBeginShow, onGameBegin_);
}

void ScreenWatch::observe(World& world) {
    now_ = world.time().exactTime;
    if (world.findObjectOfType<UILoading>()) saw("loading", now_);
    const auto* prelude = world.findObjectOfType<UIPreludeMain>();
    preludeShowing_ = prelude && !prelude->completed();
    if (preludeShowing_) {
        saw("prelude", now_);
        if (skipPrelude_ && !skipped_) {
            skipped_ = true;
            world.findObjectOfType<UIPreludeMain>()->onClickSkip();
        }
    }
    // The start screen shows once its fade-in has activated its art.
    if (const auto* start = world.findObjectOfType<UIStart>();
        start && start->bg && start->bg->gameObject().activeSelf())
        saw("start", now_);
}

void ScreenWatch::saw(const char* screen, double time) {
    for (const auto& [name, at] : seen_)
        if (name == screen) return;
    seen_.emplace_back(screen, time);
}

std::string ScreenWatch::sequence() const {
    std::string text;
    for (const auto& [name, at] : seen_)
        text += fmt::format("{}{} {:.2f} s", text.empty() ? "" : " → ", name, at);
    return text.empty() ? "none" : text;
}

}  // namespace tavrin::cli
