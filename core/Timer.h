#pragma once
// Delayed and repeating callbacks measured in frame time. Scheduling is class-level; the
// ticking is one frame task of the `Timer` component on the scene object "TimerNode", which
// the first scheduling creates and which survives scene loads (it is created again when it is
// gone, so entries never wait for a node that no longer exists).
//
// Once per frame, after the frame's per-frame work, the task walks the live list of entries
// by position: it adds the frame's delta to each entry's `tm`; an entry whose `tm` reached its
// `life` gives up `life` once (so it fires at most once per frame), leaves the list on its
// last firing, counts down and calls its callback. Changes made by callbacks take effect in
// the same walk. While the app is paused the task stops, so no time accrues.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/loop/task.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

// One scheduled entry, a plain record. `GetTimer` hands out the live entry, shared with the
// list: changing its fields changes the schedule, and a holder that keeps it after it fired
// its last time or was cleared still reads its last state.
struct TimerComponent {
    std::int32_t tag = 0;
    float tm = 0;            // seconds accumulated since the last firing or the scheduling
    float life = 0;          // the interval in seconds
    std::int32_t count = 0;  // firings left; 1 marks the last, 0 or below repeats for ever
    std::function<void()> func;
};

class Timer : public tavrin::Component {
public:
    using Callback = std::function<void()>;

    static std::int32_t SetTimeout(float delay, Callback func);
    // Tags start at 1001 and are never reused.
    static std::int32_t SetInterval(float interval, Callback func, std::int32_t times = 1);
    // The first scheduled entry with this tag, or null.
    static std::shared_ptr<TimerComponent> GetTimer(std::int32_t tag);
    // Removes the first entry with this tag; an unknown tag changes nothing.
    static void ClearTimer(std::int32_t tag);
    // Empties the list; tags keep counting.
    static void ClearTimers();
    // How many entries are scheduled.
    static std::size_t ScheduledCount();

    void start() override;
    void onApplicationPause(bool paused) override;

private:
    static void Init();
    // Starts the frame task unless it is running.
    void startTicking();
    tavrin::Task UpdateFrame();
    // One walk over the list with the frame's delta.
    static void serve(float delta);

    static std::vector<std::shared_ptr<TimerComponent>>& components();
    static inline std::int32_t _tagCount = 1000;
    static inline tavrin::Handle<Timer> _node;

    tavrin::TaskHandle ticking_;
};
