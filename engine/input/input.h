#pragma once
// Touch input: the touches of each frame, the primary pointer, and scripted gestures.
//
// Raw pointer events (`pointer(id, phase, x, y)`, from the window or a touch screen; the
// mouse is finger 0) are queued and applied in the loop's input phase, in order, so that
// every frame sees a consistent set of touches:
//   - a touch that ended or was cancelled is listed once with that phase, then dropped;
//   - a touch listed in the previous frame and not moved since is Stationary;
//   - no phase is lost: a finger that goes down and up (or down and moves) within one frame
//     shows Began in this frame and the rest in the next one.
// Positions are screen pixels, origin at the bottom-left. Deltas are since the last frame.
//
// Pausing the app and losing focus end every touch: each shows Canceled in the next frame.
//
// After the touches are updated, frame listeners (the UI event system) run, still in the
// input phase, before any component's update.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/object.h"

namespace tavrin {
class Component;
class Loop;
class World;
}  // namespace tavrin

namespace tavrin::input {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
enum class PointerPhase { Down, Move, Up, Cancel };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
    Vector2 deltaPosition;
};

// One scripted gesture at a game time: a tap, a one-finger drag, or a two-finger pinch.
struct Gesture {
    enum class Kind { Tap, Drag, Pinch };
    Kind kind = Kind::Tap;
    double time = 0;      // game seconds when the fingers go down
    double duration = 0;  // of the movement; a tap holds for kTapHold
    Vector2 from[2], to[2];
    int fingers() const { return kind == Kind::Pinch ? 2 : 1; }
};

class TouchScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A line of gestures separated by spaces, each "time:finger" where finger is
//   x,y                      a tap at (x, y)
//   x,y>x2,y2[@seconds]      a drag from one point to the other (0.3 s unless given)
//   x,y+x,y>x2,y2+x2,y2[@s]  a pinch: two fingers moving at once
// e.g. "1.5:375,667 2:100,500>600,500@0.5 4:300,600+450,700>200,500+550,800".
std::vector<Gesture> parseTouchScript(std::string_view line);

class Input {
public:
    static constexpr double kTapHold = 0.05;      // seconds a scripted tap stays down
    static constexpr double kDragDuration = 0.3;  // of a scripted drag without "@seconds"

    // Steps in `loop`'s input phase and becomes the current input; the loop and its world
    // must outlive it.
    explicit Input(Loop& loop);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    static Input& current();
    static Input* currentOrNull();

    // A raw event, applied at the next input phase. Moves and ups of a finger that is not
    // down are ignored (a mouse moving without a button pressed).
    void pointer(int id, PointerPhase phase, float x, float y);
    // Mouse wheel or trackpad scrolling, summed up to the next input phase.
    void scroll(Vector2 delta);
    // Plays scripted gestures at their game times (from the next input phase on).
    void play(std::vector<Gesture> gestures);
    bool playing() const { return !gestures_.empty(); }
    // Ends every touch: each shows Canceled in the next frame.
    void cancelAll();

    // This frame's touches, in the order they began.
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch* touch(int fingerId) const;
    // The primary pointer: the first finger down while it is down; afterwards where it was
    // last. `primaryFinger` is nullopt while no finger counts as primary.
    Vector2 pointerPosition() const { return pointerPosition_; }
    std::optional<int> primaryFinger() const { return primaryFinger_; }
    Vector2 scrollDelta() const { return scrollDelta_; }

    // Runs `listener` every input phase after the touches are updated; returns an id for
    // removeFrameListener, unique in the process (removing an id another input gave is
    // harmless).
    std::uint64_t addFrameListener(std::function<void()> listener);
    void removeFrameListener(std::uint64_t id);

private:
    struct Event {
        int id;
        PointerPhase phase;
        Vector2 position;
    };
    struct Playing {
        Gesture gesture;
        int fingerIds[2] = {-1, -1};
        bool down = false, arrived = false;
    };
    void frame();
    void playGestures(double now);
    int freeFinger() const;
    Touch* find(int fingerId);

    World& world_;
    std::shared_ptr<bool> alive_;
    std::vector<Touch> touches_;
    std::vector<Event> queue_;
    std::vector<Playing> gestures_;
    bool cancelRequested_ = false;
    Vector2 pendingScroll_, scrollDelta_;
    Vector2 pointerPosition_;
    std::optional<int> primaryFinger_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> listeners_;
    Handle<Component> lifecycle_;  // hears the pause and focus notices
    Input* previous_ = nullptr;
};

}  // namespace tavrin::input
