/*
 * Drives frames: step advances the clock, then runs hooks, world passes and tasks in a fixed
 * order, while run and runRealtime repeat it until their limit or a quit request. Hooks and
 * message sources go through guarded, which hands an escaped exception to the world and lets the
 * frame continue.
 */
#include "engine/loop/loop.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/base/current.h"
#include "engine/loop/internal/task_scheduler.h"

namespace tavrin {

Loop::Loop(World& world) : world_(world), tasks_(std::make_unique<TaskScheduler>(world)) {
    world_.time().fixedDeltaTime = kFixedDelta;
    CurrentInstance<Loop>::enter(this);
}

Loop::~Loop() {
    // Cleared while this loop is still current, so code run by the destroyed task frames can still
    // look it up.
    tasks_->clear();
    CurrentInstance<Loop>::leave(this);
}

Loop& Loop::current() {
    return CurrentInstance<Loop>::require("no frame loop exists");
}

Loop* Loop::currentOrNull() {
    return CurrentInstance<Loop>::get();
}

template <class F>
void Loop::guarded(F&& f) {
    try {
        f();
    } catch (...) {
        world_.reportError(std::current_exception());
    }
}

void Loop::step(float delta) {
    if (paused_) return;
    FrameTime& t = world_.time();
    t.unscaledDeltaTime = delta;
    const float scaled = delta * t.timeScale;
    t.deltaTime = scaled;
    // Summed in double and only then rounded to float, so small deltas are not lost as the time
    // grows.
    t.exactTime += scaled;
    t.time = static_cast<float>(t.exactTime);
    ++t.frameCount;

    for (std::size_t i = 0; i < inputHooks_.size(); ++i) guarded(inputHooks_[i]);

    accumulator_ += scaled;
    int steps = 0;
    t.inFixedStep = true;
    t.deltaTime = kFixedDelta;
    // With a delta of 0.05 and time scale 1, the first frame runs two passes and keeps 0.01; the
    // next has 0.06 and runs three. The 1e-7 lets a sum that rounding left just short of a step
    // still count.
    while (accumulator_ + 1e-7 >= kFixedDelta && steps < kMaxFixedStepsPerFrame) {
        world_.runFixedUpdates();
        for (std::size_t i = 0; i < fixedStepHooks_.size(); ++i) guarded(fixedStepHooks_[i]);
        accumulator_ -= kFixedDelta;
        ++steps;
    }
    // Drops the backlog so one long frame does not burden the following ones: a delta of 0.5 runs
    // ten passes (0.2) and discards the other 0.3.
    if (steps == kMaxFixedStepsPerFrame && accumulator_ >= kFixedDelta) accumulator_ = 0;
    t.inFixedStep = false;
    t.deltaTime = scaled;

    world_.runStarts();
    world_.runUpdates();
    tasks_->resumeAll();
    for (std::size_t i = 0; i < postUpdateHooks_.size(); ++i) guarded(postUpdateHooks_[i]);
    world_.runLateUpdates();
    for (std::size_t i = 0; i < messageSources_.size(); ++i)
        guarded([&] { messageSources_[i](world_); });
    world_.flushDestroyed();
}

void Loop::run(int frames, float delta) {
    for (int i = 0; i < frames && !quitRequested_; ++i) step(delta);
}

void Loop::runRealtime(int fps, double seconds) {
    using clock = std::chrono::steady_clock;
    const auto frameLength = std::chrono::duration<double>(1.0 / std::max(1, fps));
    const auto begin = clock::now();
    auto last = begin;
    while (!quitRequested_ &&
           std::chrono::duration<double>(clock::now() - begin).count() < seconds) {
        const auto now = clock::now();
        // Measured from frame start to frame start, so it includes the sleep. The start time also
        // moves on while paused, so resuming causes no jump.
        step(static_cast<float>(std::chrono::duration<double>(now - last).count()));
        last = now;
        std::this_thread::sleep_until(now + frameLength);
    }
}

void Loop::setPaused(bool paused) {
    if (paused_ == paused) return;
    // Set before the notices, so callbacks that read paused() see the new state.
    paused_ = paused;
    world_.broadcastPause(paused);
    for (std::size_t i = 0; i < pauseHooks_.size(); ++i) guarded([&] { pauseHooks_[i](paused); });
}

void Loop::setFocus(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    world_.broadcastFocus(focused);
}

}  // namespace tavrin
