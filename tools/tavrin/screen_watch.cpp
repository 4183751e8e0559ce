#include "tools/tavrin/screen_watch.h"

#include <fmt/format.h>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "screens/UIPreludeMain.h"
#include "screens/UIStart.h"
#include "update/UILoading.h"

namespace tavrin::cli {

namespace {
// Seconds between the taps of PreludeTaps::Tap: a frame's "next" hint is not left waiting
// longer than that.
constexpr double kTapInterval = 1;
}  // namespace

ScreenWatch::ScreenWatch(PreludeTaps prelude, input::Input& input)
    : prelude_(prelude),
      input_(input),
      onGameBegin_(Listener::Function([this](const EventPayload&) {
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
        if (prelude_ == PreludeTaps::Skip && !skipped_) {
            skipped_ = true;
            world.findObjectOfType<UIPreludeMain>()->onClickSkip();
        }
        if (prelude_ == PreludeTaps::Tap) tapPrelude();
    }
    // The start screen shows once its fade-in has activated its art.
    if (const auto* start = world.findObjectOfType<UIStart>();
        start && start->bg && start->bg->gameObject().activeSelf())
        saw("start", now_);
}

// A tap as a finger makes it, through the touch input and the UI event system; the first
// one a second after the story showed.
void ScreenWatch::tapPrelude() {
    if (!nextTap_) nextTap_ = now_ + kTapInterval;
    if (now_ < *nextTap_) return;
    nextTap_ = now_ + kTapInterval;
    input::Gesture tap;
    tap.time = now_;
    tap.from[0] = tap.to[0] = {Screen::width() / 2.0f, Screen::height() / 2.0f};
    input_.play({tap});
    ++preludeTaps_;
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
