#pragma once
// The stats overlay: a small text block in a corner of the UI showing, twice a second, the
// frame time (average and worst of the last second), frames per second, the scripts' memory,
// the process's resident memory, the last frame's draw calls, the live scene objects, the
// assets the resource manager holds and the HTTP requests in flight. A tap on it cycles
// compact (one line) and full (a figure a line).
//
// It costs nothing while hidden: it has no per-frame hook, and only while its object is
// active does one frame task sample each frame's time and rewrite the label. The root
// component shows it in debug builds only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/loop/task.h"
#include "engine/scene/component.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

// What the overlay shows, read from the engine's counters.
struct StatFigures {
    // Of the frames of the last second; none before a frame has been sampled.
    std::optional<float> frameMsAverage, frameMsWorst, fps;
    std::optional<double> luaKilobytes;  // none without a Lua host
    std::uint64_t residentBytes = 0;     // 0 where the system does not tell it
    std::optional<int> drawCalls;        // of the last frame drawn; none before the first
    std::size_t objects = 0;             // live scene objects
    std::size_t assets = 0;              // loaded assets the resource manager holds
    std::size_t requests = 0;            // HTTP requests in flight
};

class UIStat : public tavrin::Component, public tavrin::PointerClickHandler {
public:
    static constexpr float kRefreshSeconds = 0.5f;
    static constexpr double kWindowSeconds = 1.0;  // the frames the frame figures cover
    // Both in unscaled time, so that a paused game (time scale 0) still shows its frames.
    // Room around the label inside the overlay's rectangle, in UI units.
    static constexpr float kPadding = 8;

    // Where the figures are written; the overlay's rectangle is sized to fit it.
    tavrin::Handle<tavrin::Text> label;
    bool full = false;

    // Forgets the frames of an earlier showing, writes the figures and starts the task that
    // keeps them up to date.
    void onEnable() override;
    // Cycles compact and full, and writes the figures at once.
    void onPointerClick(tavrin::PointerEventData& data) override;

    StatFigures figures() const;
    // Writes the figures into the label now.
    void refresh();
    static std::string format(const StatFigures& figures, bool full);

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("label", &UIStat::label).field("full", &UIStat::full);
    }

private:
    tavrin::Task keepUpToDate();
    // Takes the frame's unscaled time into the last second's frames.
    void sample(float seconds);

    std::deque<float> frames_;  // the last second's frame times, oldest first
    double framesTotal_ = 0;
};
