/*
 * Keeps a static list of timed entries and serves it from a frame task on a scene node. Scheduling
 * appends the entry and then makes sure that the node exists; the node's start launches the task,
 * and a pause stops it until the app resumes. Callbacks run inside the walk and may schedule or
 * clear entries, so the walk indexes the live list and holds no iterators.
 */
#include "core/Timer.h"

#include <cstddef>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

std::vector<std::shared_ptr<TimerComponent>>& Timer::components() {
    static std::vector<std::shared_ptr<TimerComponent>> list;
    return list;
}

std::int32_t Timer::SetTimeout(float delay, Callback func) {
    return SetInterval(delay, std::move(func), 1);
}

std::int32_t Timer::SetInterval(float interval, Callback func, std::int32_t times) {
    auto entry = std::make_shared<TimerComponent>();
    entry->life = interval;
    entry->tm = 0;
    entry->func = std::move(func);
    entry->count = times;
    entry->tag = ++_tagCount;
    components().push_back(std::move(entry));
    // The entry is already queued here, so one scheduled while there is no world is kept and gets
    // served once a later call creates the node.
    if (!_node) Init();
    return _tagCount;
}

std::shared_ptr<TimerComponent> Timer::GetTimer(std::int32_t tag) {
    for (const auto& entry : components())
        if (entry->tag == tag) return entry;
    return nullptr;
}

void Timer::ClearTimer(std::int32_t tag) {
    auto& list = components();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->tag == tag) {
            list.erase(it);
            return;
        }
    }
}

void Timer::ClearTimers() {
    components().clear();
}

std::size_t Timer::ScheduledCount() {
    return components().size();
}

void Timer::Init() {
    tavrin::World* world = tavrin::World::currentOrNull();
    if (!world) return;  // no engine yet: the next scheduling tries again
    tavrin::GameObject& node = world->createObject("TimerNode");
    world->dontDestroyOnLoad(node);
    _node = tavrin::Handle<Timer>(&node.addComponent<Timer>());
}

void Timer::start() {
    startTicking();
}

void Timer::onApplicationPause(bool paused) {
    if (paused)
        ticking_.stop();
    else
        startTicking();
}

void Timer::startTicking() {
    // Both start and a resume come here; a second running task would add each frame's delta twice.
    if (ticking_.isDone()) ticking_ = tavrin::startTask(*this, UpdateFrame());
}

tavrin::Task Timer::UpdateFrame() {
    while (true) {
        // A failing callback is reported once; ticking goes on with the next frame.
        try {
            serve(world().time().deltaTime);
        } catch (...) {
            world().reportError(std::current_exception());
        }
        // Stands outside the handler, where the language does not allow co_await, so a failed
        // frame waits for the next one like any other.
        co_await tavrin::nextFrame();
    }
}

void Timer::serve(float delta) {
    auto& list = components();
    for (std::ptrdiff_t i = 0; i < std::ssize(list); ++i) {
        // Held while its callback runs, which may clear it.
        const std::shared_ptr<TimerComponent> entry = list[static_cast<std::size_t>(i)];
        entry->tm += delta;
        if (entry->tm < entry->life) continue;
        // Subtracting instead of zeroing carries the overshoot over: with life 1.0 and tm 1.25 the
        // next interval starts at 0.25, so late frames do not add up to drift.
        entry->tm -= entry->life;
        // The entry leaves before its callback runs, so GetTimer no longer finds it from inside.
        // The index is signed because removing position 0 takes it to -1 until the loop steps on.
        if (entry->count == 1) {
            list.erase(list.begin() + i);
            --i;
        }
        --entry->count;
        // A copy, so that a callback which replaces the entry's func does not destroy the callable
        // being run.
        const Callback func = entry->func;
        if (func) func();
    }
}
