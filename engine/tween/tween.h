#pragma once
// Tweens and sequences, stepped with engine time.
//
//   tween::moveTo(transform, {3, 0, 0}, 0.5f).setEase(Ease::OutBack, 1).onComplete(done);
//   auto& s = tween::sequence();
//   s.append(tween::scaleTo(t, 0.8f, 1)).append(tween::scaleTo(t, 1, 1)).appendInterval(1);
//   s.setLoops(-1);
//
// Timing. A tween advances first in the frame after the one it was created in, by that
// frame's (scaled) delta time, in the update phase of the loop: the manager is a component
// on a survivor object created on first use. It waits out its delay, then captures its start
// values (a step inside a sequence captures them when the sequence reaches it), then plays
// each cycle over its duration; the last frame lands exactly on the end value. `onUpdate` runs
// after every advance past the delay, `onComplete` once when the tween ends normally or
// through complete(); a killed tween never completes. A finished tween is killed unless
// auto-kill is off. A sequence plays a frame that spans several steps in timeline order, so
// each step starts from what the steps and callbacks before it left.
//
// Lifetime. A tween holds its target (and the object given to setLink) weakly: once either is
// destroyed the tween dies at its next advance without writing anything, and its callbacks
// are released. Tweens are engine objects: a Handle<Tween> reads none once the tween died.
// The reference a factory returns is for setting the tween up; it is freed in the frame the
// tween dies, so code that keeps a tween keeps a Handle<Tween>.
// A tween inside a sequence is played by the sequence; killing or completing it acts on the
// outermost sequence, and the sequence dies when one of its steps' targets is destroyed.
//
// Errors thrown by callbacks are reported like any other callback error (one Exception
// message) and the tween goes on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/base/ease.h"
#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace tavrin {
class Transform;
class RectTransform;
}  // namespace tavrin

namespace tavrin::tween {

// The ease of tweens that set none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

enum class LoopType {
    Restart,  // each cycle plays from the start values again
    Yoyo,     // every other cycle plays backwards
};

class Sequence;
class TweenManager;

class Tween : public Object {
public:
    ~Tween() override;

    Tween& setEase(Ease ease);
    Tween& setEase(Ease ease, float overshootOrAmplitude, float period = 0);
    Tween& setDelay(float seconds);
    // `loops` cycles; -1 repeats until killed.
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);
    // The end value is an offset from the start value, added when the start is captured.
    Tween& setRelative(bool relative = true);
    Tween& setAutoKill(bool autoKill);
    // The tween also dies when `owner` is destroyed (for getter/setter tweens whose callbacks
    // reach into an object). Unlike the target, the owner plays no part in killTweensOf.
    Tween& setLink(Object& owner);
    Tween& onUpdate(std::function<void()> callback);
    Tween& onComplete(std::function<void()> callback);

    // Stops the tween; with `complete` it first jumps to its end (as complete() does).
    void kill(bool complete = false);
    // Jumps to the end of the last cycle (of the current one when it loops forever), runs
    // the remaining callbacks of a sequence and onComplete, then dies unless auto-kill is off.
    void complete();
    // Plays again from the start values (a tween kept with auto-kill off, or a running one).
    void restart();

    bool isComplete() const { return completed_; }
    // The object whose values it drives, or nullptr (getter/setter tweens, sequences).
    Object* target() const { return target_.get(); }
    float delay() const { return delay_; }
    // One cycle, without the delay.
    float duration() const { return static_cast<float>(cycle_); }
    int loops() const { return loops_; }
    // Seconds played since the delay ended, over all cycles.
    float elapsed() const { return static_cast<float>(position_); }

protected:
    Tween(Object* target, double cycleDuration);

    // Reads the start values; called once, when the tween (or its step) starts.
    virtual void capture() = 0;
    // Shows the state at `position` (seconds into the tween, delay excluded) coming from
    // position_. A plain tween only looks at `position`; a sequence plays what lies between.
    virtual void play(double from, double to) = 0;
    // Writes the start values back (a sequence: of its started steps, last first).
    virtual void rewind() = 0;
    // False once the target or the link has been destroyed (a sequence: any step's).
    bool linksAlive() const {
        return (!hasTarget_ || target_) && (!extras_ || !extras_->hasLink || extras_->link) &&
               (!hasSteps_ || stepsAlive());
    }
    bool stepsAlive() const;

    // Where a position falls in the cycles: the cycle's index and the time into it, Yoyo
    // cycles counted backwards. The end of the last cycle belongs to that cycle.
    double cycleTime(double position, int& cycleIndex) const;
    // The eased progress 0..1 of the cycle at `position`; inlined into every tween's play().
    [[gnu::always_inline]] float cycleProgress(double position) const;
    double totalDuration() const;  // all cycles; infinity for endless loops

    // One frame of `dt` seconds; the manager calls it for top-level tweens only. A plain
    // tween overrides it with advance<its own type>.
    virtual void step(double dt) { advance(dt); }
    // With `Self` a final type, capture() and play() are called directly and inlined instead
    // of through the vtable: this is the path every plain tween takes every frame.
    template <class Self = Tween>
    void advance(double dt);

    void setCycle(double seconds) {
        cycle_ = std::max(0.0, seconds);
        perCycle_ = cycle_ > 0 ? 1 / cycle_ : 0;
        forgetCycle();
    }
    void setLoopCount(int loops) {
        loops_ = loops;
        forgetCycle();
    }
    // The cycle cycleTime() found last: valid for positions in (cycleStart_, cycleEnd_].
    void forgetCycle() { cycleStart_ = 0, cycleEnd_ = -1; }
    mutable double cycleStart_ = 0, cycleEnd_ = -1;
    mutable int cachedCycle_ = 0;
    double cycle_ = 0;     // seconds of one cycle
    double perCycle_ = 0;  // its inverse: a product is cheaper than a quotient
    int loops_ = 1;
    Ease ease_ = kDefaultEase;
    EaseParams easeParams_;
    LoopType loopType_ = LoopType::Restart;
    bool relative_ = false;

private:
    friend class Sequence;
    friend class TweenManager;

    // Moves to `position` (delay excluded), starting the tween first when needed; with
    // `callbacks`, runs onUpdate, and onComplete when the end is reached.
    template <class Self = Tween>
    void moveTo(double position, bool callbacks);
    // A step inside a sequence: `local` counts from the step's start, its delay included.
    void seek(double local);
    // Back to the start values, as before the first advance (the start stays captured).
    void reset();
    void die();
    Tween& outermost();
    static void runCallback(const std::function<void()>& callback);

    // What every frame reads comes first, with the target, so that stepping a tween touches
    // few cache lines; what most tweens lack (callbacks, a link) lives on the heap.
    Handle<Object> target_;
    double delayLeft_ = 0;
    double position_ = 0;
    std::int64_t createdFrame_ = 0;
    Sequence* parent_ = nullptr;
    bool hasTarget_ = false;
    bool started_ = false;
    bool completed_ = false;
    bool dead_ = false;  // the same as destroyed(), without reaching the handle cell
    bool autoKill_ = true;
    bool hasSteps_ = false;  // a sequence
    float delay_ = 0;
    struct Extras {
        std::function<void()> onUpdate, onComplete;
        Handle<Object> link;
        bool hasLink = false;
    };
    std::unique_ptr<Extras> extras_;  // made when the first callback or link is set
    TweenManager* manager_ = nullptr;

    Extras& extras();
};

// Inline: they run for every tween every frame.
template <class Self>
inline void Tween::advance(double dt) {
    if (!linksAlive()) return die();
    if (completed_) return;  // kept with auto-kill off
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    moveTo<Self>(position_ + dt, true);
    if (completed_ && autoKill_) die();
}

template <class Self>
inline void Tween::moveTo(double position, bool callbacks) {
    Self& self = static_cast<Self&>(*this);
    if (!started_) {
        started_ = true;
        self.capture();
    }
    const double total = totalDuration();
    const bool atEnd = position >= total;
    if (atEnd) position = total;
    const double from = position_;
    position_ = position;
    self.play(from, position);
    if (dead_) return;  // a callback of a step killed the sequence
    if (!atEnd) completed_ = false;
    if (!callbacks) return;
    if (extras_) runCallback(extras_->onUpdate);
    if (atEnd && !completed_ && !dead_) {
        completed_ = true;
        if (extras_) runCallback(extras_->onComplete);
    }
}

inline double Tween::totalDuration() const {
    if (loops_ < 0) return std::numeric_limits<double>::infinity();
    return cycle_ * loops_;
}

inline double Tween::cycleTime(double position, int& cycleIndex) const {
    // Frame after frame the position mostly stays in the cycle found last.
    if (position > cycleStart_ && position <= cycleEnd_) {
        cycleIndex = cachedCycle_;
        const double local = std::min(position - cycleStart_, cycle_);
        return loopType_ == LoopType::Yoyo && (cachedCycle_ & 1) ? cycle_ - local : local;
    }
    if (cycle_ <= 0) {
        cycleIndex = std::max(0, loops_ - 1);
        return 0;
    }
    // Cycle k covers (k c, (k + 1) c]: a cycle's end is shown before the next one begins.
    // The position is finite and not negative, so truncation floors it (one instruction,
    // where ceil is a library sequence); a cycle's end itself belongs to the cycle, and the
    // product may also round across it: both are set right below.
    double index = static_cast<double>(static_cast<std::int64_t>(position * perCycle_));
    if (position <= index * cycle_)
        index -= 1;
    else if (position > (index + 1) * cycle_)
        index += 1;
    index = std::max(0.0, index);
    if (loops_ >= 0) index = std::min(index, static_cast<double>(loops_ - 1));
    const double start = index * cycle_;
    const double local = std::clamp(position - start, 0.0, cycle_);
    cycleIndex = static_cast<int>(index);
    if (position > start && position <= (index + 1) * cycle_) {
        cycleStart_ = start;
        cycleEnd_ = (index + 1) * cycle_;
        cachedCycle_ = cycleIndex;
    }
    return loopType_ == LoopType::Yoyo && (cycleIndex & 1) ? cycle_ - local : local;
}

inline float Tween::cycleProgress(double position) const {
    int index = 0;
    const double local = cycleTime(position, index);
    if (cycle_ <= 0) return loopType_ == LoopType::Yoyo && (index & 1) ? 0 : 1;
    return evaluate(ease_, static_cast<float>(local * perCycle_), easeParams_);
}

// Values a tween can interpolate.
inline float lerpValue(float a, float b, float k) {
    return a + (b - a) * k;
}
inline Vector2 lerpValue(Vector2 a, Vector2 b, float k) {
    return {lerpValue(a.x, b.x, k), lerpValue(a.y, b.y, k)};
}
inline Vector3 lerpValue(Vector3 a, Vector3 b, float k) {
    return {lerpValue(a.x, b.x, k), lerpValue(a.y, b.y, k), lerpValue(a.z, b.z, k)};
}
inline Color lerpValue(Color a, Color b, float k) {
    return {lerpValue(a.r, b.r, k), lerpValue(a.g, b.g, k), lerpValue(a.b, b.b, k),
            lerpValue(a.a, b.a, k)};
}
inline Color operator+(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

// A tween of one value of type V read and written through `Access`, a small copyable struct
// with `V get() const` and `void set(V)` (valid while the target lives). With
// `Access::kAngles` the value is Euler angles in degrees, and the tween turns each axis the
// short way round.
template <class V, class Access>
class Tweener final : public Tween {
public:
    Tweener(Object* target, Access access, V end, double duration)
        : Tween(target, duration), access_(std::move(access)), end_(end) {}

private:
    static constexpr bool angles() {
        if constexpr (requires { Access::kAngles; })
            return Access::kAngles;
        else
            return false;
    }
    void capture() override {
        start_ = access_.get();
        if (relative_)
            end_ = start_ + end_;
        else if constexpr (angles())
            end_ = start_ + shortestTurn(end_ - start_);
    }
    void play(double, double to) override {
        const float k = cycleProgress(to);
        // The ends are written exactly, not as start + (end - start) * 1; overshooting eases
        // go past them.
        access_.set(k == 1 ? end_ : k == 0 ? start_ : lerpValue(start_, end_, k));
    }
    void rewind() override { access_.set(start_); }
    void step(double dt) override { advance<Tweener>(dt); }
    static Vector3 shortestTurn(Vector3 d) { return {wrap(d.x), wrap(d.y), wrap(d.z)}; }
    static float wrap(float degrees) {
        float r = std::fmod(degrees, 360.0f);
        if (r > 180) r -= 360;
        if (r < -180) r += 360;
        return r;
    }

    Access access_;
    V start_{}, end_;

    friend class Tween;  // advance<Tweener> calls capture() and play() directly
};

// Plays steps on a timeline: each appended step starts where the timeline ends, a joined one
// with the step added last, an inserted one at a given time. Intervals hold the timeline;
// callbacks run when the timeline reaches them. Steps are added before the sequence starts.
class Sequence final : public Tween {
public:
    explicit Sequence();

    Sequence& append(Tween& step);
    Sequence& join(Tween& step);
    Sequence& insert(float at, Tween& step);
    Sequence& appendInterval(float seconds);
    Sequence& prependInterval(float seconds);
    Sequence& appendCallback(std::function<void()> callback);
    Sequence& insertCallback(float at, std::function<void()> callback);

    // Chaining with the Tween setters keeps the Sequence type.
    Sequence& setEase(Ease ease) { return Tween::setEase(ease), *this; }
    Sequence& setEase(Ease ease, float overshoot, float period = 0) {
        return Tween::setEase(ease, overshoot, period), *this;
    }
    Sequence& setLoops(int loops, LoopType type = LoopType::Restart) {
        return Tween::setLoops(loops, type), *this;
    }
    Sequence& onComplete(std::function<void()> callback) {
        return Tween::onComplete(std::move(callback)), *this;
    }

private:
    struct Step {
        double at;
        double length;  // of the step's tween (delay and cycles), or of an interval
        Tween* tween;   // nullptr for a callback or an interval
        std::function<void()> callback;
    };
    void add(double at, Tween* tween, double length, std::function<void()> callback);
    void requireNotStarted() const;
    void capture() override {}
    void play(double from, double to) override;
    // Moves the current cycle's content time to `to`, running what lies on the way.
    void playContent(double to);
    void playSpan(double from, double to);
    void rewind() override;
    void rewindSteps();
    void killSteps();

    std::vector<Step> steps_;  // by start time; equal times in the order added
    double lastAddedAt_ = 0;
    double content_ = -1;  // content time reached in the current cycle; -1 before it
    int cycleIndex_ = 0;

    friend class Tween;
};

// Steps every tween; one per world, created on first use.
class TweenManager final : public Component {
public:
    static TweenManager& current();

    template <class T, class... Args>
    T& add(Args&&... args) {
        auto tween = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *tween;
        adopt(std::move(tween));
        return ref;
    }
    // Kills the top-level tweens whose target is `target`; returns how many.
    int killTweensOf(const Object& target, bool complete);
    // Live tweens, sequence steps included.
    std::size_t count() const;

    void update() override;
    void onDestroy() override;
    ~TweenManager() override;

private:
    friend class Tween;
    void adopt(std::unique_ptr<Tween> tween);
    std::vector<std::unique_ptr<Tween>> tweens_;
    bool anyDead_ = false;
};

// Accessors for the engine's own values. Colour targets of other modules specialise
// ColorAccess<T> with `static Color get(const T&)` and `static void set(T&, Color)`.
template <class T, class = void>
struct ColorAccess;

namespace access {
struct Position {
    Transform* t;
    Vector3 get() const;
    void set(Vector3 v) const;
};
struct PositionY {
    Transform* t;
    float get() const;
    void set(float v) const;
};
struct LocalPosition {
    Transform* t;
    Vector3 get() const;
    void set(Vector3 v) const;
};
struct AnchoredPosition {
    RectTransform* r;
    Vector2 get() const;
    void set(Vector2 v) const;
};
struct AnchoredX {
    RectTransform* r;
    float get() const;
    void set(float v) const;
};
struct AnchoredY {
    RectTransform* r;
    float get() const;
    void set(float v) const;
};
struct LocalScale {
    Transform* t;
    Vector3 get() const;
    void set(Vector3 v) const;
};
struct LocalScaleY {
    Transform* t;
    float get() const;
    void set(float v) const;
};
struct Rotation {
    static constexpr bool kAngles = true;
    Transform* t;
    Vector3 get() const;
    void set(Vector3 v) const;
};
struct LocalRotation {
    static constexpr bool kAngles = true;
    Transform* t;
    Vector3 get() const;
    void set(Vector3 v) const;
};
template <class T>
struct ColorOf {
    T* target;
    Color get() const { return ColorAccess<T>::get(*target); }
    void set(Color c) const { ColorAccess<T>::set(*target, c); }
};
template <class T>
struct AlphaOf {
    T* target;
    float get() const { return ColorAccess<T>::get(*target).a; }
    void set(float a) const {
        Color c = ColorAccess<T>::get(*target);
        c.a = a;
        ColorAccess<T>::set(*target, c);
    }
};
template <class V>
struct Function {
    std::function<V()> getter;
    std::function<void(V)> setter;
    V get() const { return getter(); }
    void set(V v) const { setter(v); }
};
}  // namespace access

// A new tween of `target`'s value through `Access`; the building block of the ones below.
template <class V, class Access>
Tween& make(Object& target, Access access, V end, float duration) {
    return TweenManager::current().add<Tweener<V, Access>>(&target, std::move(access), end,
                                                           duration);
}

Tween& moveTo(Transform& t, Vector3 position, float duration);
Tween& moveYTo(Transform& t, float y, float duration);  // world y; x and z as they are
Tween& localMoveTo(Transform& t, Vector3 position, float duration);
Tween& anchorPosTo(RectTransform& r, Vector2 position, float duration);
Tween& anchorPosXTo(RectTransform& r, float x, float duration);
Tween& anchorPosYTo(RectTransform& r, float y, float duration);
Tween& scaleTo(Transform& t, float uniform, float duration);
Tween& scaleTo(Transform& t, Vector3 scale, float duration);
Tween& scaleYTo(Transform& t, float y, float duration);
// World / local Euler angles in degrees, each axis turning the short way round.
Tween& rotateTo(Transform& t, Vector3 eulerAngles, float duration);
Tween& localRotateTo(Transform& t, Vector3 eulerAngles, float duration);

template <class T>
Tween& colorTo(T& target, Color color, float duration) {
    return make<Color>(target, access::ColorOf<T>{&target}, color, duration);
}
template <class T>
Tween& fadeTo(T& target, float alpha, float duration) {
    return make<float>(target, access::AlphaOf<T>{&target}, alpha, duration);
}

// A float, vector or colour through a getter and a setter; it has no target (see setLink).
template <class V>
Tween& to(std::function<V()> getter, std::function<void(V)> setter, V end, float duration) {
    return TweenManager::current().add<Tweener<V, access::Function<V>>>(
        nullptr, access::Function<V>{std::move(getter), std::move(setter)}, end, duration);
}

Sequence& sequence();

// Kills every top-level tween whose target is `target`; returns how many.
int killTweensOf(const Object& target, bool complete = false);

}  // namespace tavrin::tween
