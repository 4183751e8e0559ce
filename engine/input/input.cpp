/*
 * Turns pointer events, scrolling and scripted gestures into touch state that holds still for a
 * frame. Events and scroll deltas only collect until the loop's input hook runs frame(), which
 * ages the old touches, lets playing gestures queue their events, applies the queue, and then
 * calls the listeners. Gestures go through the same queue as real pointers, so both follow the
 * same phase rules. Losing focus or pausing cancels the touches at the next frame.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <utility>

#include "engine/loop/loop.h"
#include "engine/scene/world.h"

namespace tavrin::input {
namespace {

// The input created last. Each input remembers the one before it, which its destructor puts back
// if it is still the current one.
Input* currentInput = nullptr;

bool over(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

// Hears the app's pause and focus notices for the input it belongs to.
class InputLifecycle final : public Component {
public:
    Input* input = nullptr;
    void onApplicationPause(bool paused) override {
        if (paused && input) input->cancelAll();
    }
    void onApplicationFocus(bool focused) override {
        if (!focused && input) input->cancelAll();
    }
};

}  // namespace

Input::Input(Loop& loop)
    : world_(loop.world()), alive_(std::make_shared<bool>(true)), previous_(currentInput) {
    // The hook holds its own share of the flag, so it can run after this input is gone: it then
    // reads false and leaves the dead pointer alone.
    loop.addInputHook([alive = alive_, this] {
        if (*alive) frame();
    });
    GameObject& host = world_.createObject("Input");
    world_.dontDestroyOnLoad(host);
    auto& lifecycle = host.addComponent<InputLifecycle>();
    lifecycle.input = this;
    lifecycle_ = &lifecycle;
    currentInput = this;
}

Input::~Input() {
    *alive_ = false;
    if (Component* c = lifecycle_.get()) {
        // Cleared before the destroy request, so a notice that still reaches the component finds
        // no input.
        static_cast<InputLifecycle*>(c)->input = nullptr;
        c->gameObject().destroy();
    }
    if (currentInput == this) currentInput = previous_;
}

Input& Input::current() {
    if (!currentInput) throw std::logic_error("no input exists");
    return *currentInput;
}

Input* Input::currentOrNull() {
    return currentInput;
}

void Input::pointer(int id, PointerPhase phase, float x, float y) {
    queue_.push_back({id, phase, {x, y}});
}

void Input::scroll(Vector2 delta) {
    pendingScroll_ = pendingScroll_ + delta;
}

void Input::play(std::vector<Gesture> gestures) {
    for (Gesture& g : gestures) gestures_.push_back({std::move(g)});
}

void Input::cancelAll() {
    // Only a request; frame() carries it out after the queue, so listeners get to see the Canceled
    // phase.
    cancelRequested_ = true;
}

const Touch* Input::touch(int fingerId) const {
    for (const Touch& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

Touch* Input::find(int fingerId) {
    return const_cast<Touch*>(std::as_const(*this).touch(fingerId));
}

std::uint64_t Input::addFrameListener(std::function<void()> listener) {
    // Shared by all inputs, so an id is never given out by two of them.
    static std::uint64_t nextId = 1;
    listeners_.emplace_back(nextId, std::move(listener));
    return nextId++;
}

void Input::removeFrameListener(std::uint64_t id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

int Input::freeFinger() const {
    // Takes the lowest id not held by a touch, a playing gesture or a queued press. With finger 0
    // down, a two-finger gesture gets 1 and then 2, because the first id is stored before the
    // second is sought.
    for (int id = 0;; ++id) {
        bool used = touch(id) != nullptr;
        for (const Playing& p : gestures_)
            used = used || p.fingerIds[0] == id || p.fingerIds[1] == id;
        for (const Event& e : queue_) used = used || (e.id == id && e.phase == PointerPhase::Down);
        if (!used) return id;
    }
}

// Takes each gesture through press, movement and lift, at most one stage step per frame. A tap
// skips the movement and lifts once kTapHold has passed since its start time.
void Input::playGestures(double now) {
    for (Playing& p : gestures_) {
        const Gesture& g = p.gesture;
        const int fingers = g.fingers();
        if (!p.down) {
            if (now < g.time) continue;
            for (int f = 0; f < fingers; ++f) {
                p.fingerIds[f] = freeFinger();
                pointer(p.fingerIds[f], PointerPhase::Down, g.from[f].x, g.from[f].y);
            }
            p.down = true;
            continue;
        }
        if (!p.arrived && g.kind != Gesture::Kind::Tap) {
            // Moves first; the fingers lift in the frame after they arrived.
            const double k = g.duration > 0 ? std::clamp((now - g.time) / g.duration, 0.0, 1.0) : 1;
            // Here k is the share of the path covered: half a second into a 2 second drag it is
            // 0.25, so a drag from x 0 to 100 is at 25. A zero duration arrives at once.
            for (int f = 0; f < fingers; ++f) {
                const Vector2 at = g.from[f] + (g.to[f] - g.from[f]) * static_cast<float>(k);
                pointer(p.fingerIds[f], PointerPhase::Move, at.x, at.y);
            }
            p.arrived = k >= 1;
            continue;
        }
        if (g.kind == Gesture::Kind::Tap && now < g.time + kTapHold) continue;
        for (int f = 0; f < fingers; ++f)
            pointer(p.fingerIds[f], PointerPhase::Up, g.to[f].x, g.to[f].y);
        // Only marked here, since erasing inside the loop would invalidate its iteration.
        p.fingerIds[0] = p.fingerIds[1] = -2;  // done
    }
    std::erase_if(gestures_, [](const Playing& p) { return p.fingerIds[0] == -2; });
}

void Input::frame() {
    scrollDelta_ = pendingScroll_;
    pendingScroll_ = {};
    // A finished touch has been visible for one whole frame by now. Removing it first lets a
    // waiting press of the same finger begin a new touch below.
    std::erase_if(touches_, [](const Touch& t) { return over(t.phase); });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // Tested after the removal, so the primary finger keeps its role through the frame that shows
    // its end.
    if (primaryFinger_ && !find(*primaryFinger_)) primaryFinger_.reset();

    playGestures(world_.time().exactTime);

    // Apply the queue in order. An event that would hide a phase already shown this frame
    // (a move or lift after Began, a press after Ended) waits for the next frame, and so do
    // the later events of its finger.
    std::vector<Event> waiting;
    // For a press, move and lift queued together, the first frame shows Began while the move waits
    // and holds the lift back. The next frame applies both, and the touch shows Ended with the
    // move included in its delta.
    for (const Event& e : queue_) {
        const bool fingerWaits = std::any_of(waiting.begin(), waiting.end(),
                                             [&](const Event& w) { return w.id == e.id; });
        // Looked up anew for each event, as adding a touch may move the others in memory.
        Touch* t = find(e.id);
        const bool hides = t && ((e.phase != PointerPhase::Down && t->phase == TouchPhase::Began) ||
                                 (e.phase == PointerPhase::Down && over(t->phase)));
        if (fingerWaits || hides) {
            waiting.push_back(e);
            continue;
        }
        if (e.phase == PointerPhase::Down && !t) {
            touches_.push_back({e.id, TouchPhase::Began, e.position, {}});
            continue;
        }
        if (!t || over(t->phase)) continue;  // no finger down: nothing to move or lift
        // Sums over the frame: moves from 10 to 13 and then to 20 give a delta of 10.
        t->deltaPosition = t->deltaPosition + (e.position - t->position);
        t->position = e.position;
        if (e.phase == PointerPhase::Up)
            t->phase = TouchPhase::Ended;
        else if (e.phase == PointerPhase::Cancel)
            t->phase = TouchPhase::Canceled;
        else
            t->phase = t->deltaPosition != Vector2{} ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    queue_ = std::move(waiting);

    // Runs after the queue so that touches begun in this frame are canceled too. Moves and lifts
    // still waiting for them find no touch next frame and are dropped.
    if (cancelRequested_) {
        cancelRequested_ = false;
        for (Touch& t : touches_)
            if (!over(t.phase)) t.phase = TouchPhase::Canceled;
    }

    // Only a touch that begins in this frame can become primary; fingers already down do not take
    // over when the primary one lifts.
    if (!primaryFinger_)
        for (const Touch& t : touches_)
            if (t.phase == TouchPhase::Began) {
                primaryFinger_ = t.fingerId;
                break;
            }
    if (primaryFinger_)
        if (const Touch* p = touch(*primaryFinger_)) pointerPosition_ = p->position;

    // By id: a listener may add or remove listeners.
    std::vector<std::uint64_t> ids;
    for (const auto& l : listeners_) ids.push_back(l.first);
    for (std::uint64_t id : ids) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(),
                               [id](const auto& l) { return l.first == id; });
        // Removed by an earlier listener in this same round, so it is not called.
        if (it == listeners_.end()) continue;
        // A copy, because the listener may remove itself or add others, which would destroy or
        // move the stored function while it runs.
        const auto listener = it->second;
        try {
            listener();
        } catch (...) {
            world_.reportError(std::current_exception());
        }
    }
}

}  // namespace tavrin::input
