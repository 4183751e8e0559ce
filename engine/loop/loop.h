#pragma once
// The frame loop. One frame, in this frozen order:
//   1. input        — input hooks (touches, polling of asynchronous services such as HTTP)
//   2. fixed steps  — fixedUpdate of every component once per 0.02 s in the accumulator
//                     (at most kMaxFixedStepsPerFrame per frame), each pass followed by the
//                     fixed-step hooks (the physics step); deltaTime reads 0.02 there
//   3. start        — start() of components created or enabled since the last frame
//   4. update       — update() of every started, active and enabled component
//   5. tasks        — frame tasks whose wait is over resume, then the post-update hooks
//                     (navigation agents move)
//   6. after-frame  — lateUpdate()
//   7. host messages— messages from the host delivered to scene objects by name
//   8. destroy flush— memory of objects destroyed during the frame is released
// The clock advances at the start of the frame by the chosen delta (times timeScale).
// While the app is paused no frame runs and no time passes.
// An error escaping any hook or task becomes exactly one Exception log message and the
// frame goes on with the next callback.
#include <functional>
#include <memory>
#include <vector>

#include "engine/loop/task.h"
#include "engine/scene/world.h"

namespace tavrin {

class TaskScheduler;

class Loop {
public:
    static constexpr float kFixedDelta = 0.02f;
    static constexpr int kMaxFixedStepsPerFrame = 10;

    explicit Loop(World& world);
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    static Loop& current();
    static Loop* currentOrNull();

    World& world() const { return world_; }
    TaskScheduler& tasks() const { return *tasks_; }

    // Runs one frame that advances the clock by `delta` seconds.
    void step(float delta);
    // Runs `frames` frames of `delta` seconds each (stops early when quit is requested).
    void run(int frames, float delta);
    // Runs at real time at up to `fps` frames per second for at most `seconds` seconds.
    void runRealtime(int fps, double seconds);

    void setPaused(bool paused);
    bool paused() const { return paused_; }
    void setFocus(bool focused);

    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Hooks run in the input phase, in the order added.
    void addInputHook(std::function<void()> hook) { inputHooks_.push_back(std::move(hook)); }
    // Hooks run after each fixedUpdate pass, and once a frame after the frame tasks.
    void addFixedStepHook(std::function<void()> hook) {
        fixedStepHooks_.push_back(std::move(hook));
    }
    void addPostUpdateHook(std::function<void()> hook) {
        postUpdateHooks_.push_back(std::move(hook));
    }
    // Hooks told when the app is paused and resumed (setPaused), after the components.
    void addPauseHook(std::function<void(bool paused)> hook) {
        pauseHooks_.push_back(std::move(hook));
    }
    // Sources drained in the host-message phase.
    void addMessageSource(std::function<void(World&)> source) {
        messageSources_.push_back(std::move(source));
    }

private:
    template <class F>
    void guarded(F&& f);

    World& world_;
    std::unique_ptr<TaskScheduler> tasks_;
    double accumulator_ = 0;
    bool paused_ = false;
    bool focused_ = true;
    bool quitRequested_ = false;
    std::vector<std::function<void()>> inputHooks_, fixedStepHooks_, postUpdateHooks_;
    std::vector<std::function<void(World&)>> messageSources_;
    std::vector<std::function<void(bool)>> pauseHooks_;
};

}  // namespace tavrin
