/*
 * Plays tweens and sequences on the world's frame time. A manager component owns them, steps those
 * without a parent once a frame and erases the dead after the pass. A sequence keeps its steps
 * sorted by start time and seeks them itself, so the manager skips them. Kill, complete and
 * restart act on the outermost sequence, whichever part they are called on. Death just marks a
 * tween, so pointers to it hold until that sweep.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/log/log.h"
#include "engine/scene/world.h"

namespace tavrin::tween {
// An exception is logged and goes no further, so one failing callback does not stop the tweens
// that follow it.
void Tween::runCallback(const std::function<void()>& callback) {
    if (!callback) return;
    try {
        callback();
    } catch (...) {
        log::uncaught(std::current_exception());
    }
}

// ---- Tween ----

Tween::Tween(Object* target, double cycleDuration)
    : target_(target), hasTarget_(target != nullptr) {
    setCycle(cycleDuration);
}

Tween::~Tween() = default;

Tween& Tween::setEase(Ease ease) {
    ease_ = ease;
    return *this;
}

// The parameters outlast this ease: the one-argument overload leaves them as they are.
Tween& Tween::setEase(Ease ease, float overshootOrAmplitude, float period) {
    ease_ = ease;
    easeParams_ = {overshootOrAmplitude, period};
    return *this;
}

Tween& Tween::setDelay(float seconds) {
    // A negative delay counts as none. Once the tween has started, the countdown keeps its value
    // until `reset` copies the new delay.
    delay_ = std::max(0.0f, seconds);
    if (!started_) delayLeft_ = delay_;
    return *this;
}

Tween& Tween::setLoops(int loops, LoopType type) {
    // Any negative count means endless and is stored as -1; 0 becomes 1, as at least one cycle is
    // played.
    setLoopCount(loops < 0 ? -1 : std::max(1, loops));
    loopType_ = type;
    return *this;
}

Tween& Tween::setRelative(bool relative) {
    relative_ = relative;
    return *this;
}

Tween& Tween::setAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return *this;
}

Tween& Tween::setLink(Object& owner) {
    extras().link = Handle<Object>(&owner);
    extras().hasLink = true;
    return *this;
}

Tween::Extras& Tween::extras() {
    // Allocated on first use, so a tween without callbacks or a link carries no more than an empty
    // pointer.
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

Tween& Tween::onUpdate(std::function<void()> callback) {
    extras().onUpdate = std::move(callback);
    return *this;
}

Tween& Tween::onComplete(std::function<void()> callback) {
    extras().onComplete = std::move(callback);
    return *this;
}

Tween& Tween::outermost() {
    Tween* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// Marks the tween without freeing it, because this may be running inside its own callback. A
// repeated call does nothing. `hasSteps_` is set by the Sequence constructor, which makes the cast
// valid.
void Tween::die() {
    if (dead_) return;
    dead_ = true;
    markDestroyed();
    if (manager_) manager_->anyDead_ = true;
    if (hasSteps_) static_cast<Sequence*>(this)->killSteps();
}

void Tween::kill(bool complete) {
    Tween& root = outermost();
    if (root.dead_) return;
    // Completing may already end in `die`, or a callback may kill the tween; the call below then
    // has no effect.
    if (complete) root.complete();
    root.die();
}

void Tween::complete() {
    Tween& root = outermost();
    if (&root != this) return root.complete();
    if (dead_ || completed_) return;
    if (!linksAlive()) return die();
    if (loops_ < 0) {
        // An endless tween ends with its current cycle.
        int index = 0;
        // `index` receives the current cycle, counted from 0: in the third cycle it is 2, so the
        // loop count becomes 3.
        cycleTime(position_, index);
        setLoopCount(index + 1);
    }
    delayLeft_ = 0;
    moveTo(totalDuration(), true);
    // Without autoKill the finished tween stays with the manager and can be restarted.
    if (completed_ && autoKill_) die();
}

void Tween::restart() {
    Tween& root = outermost();
    if (&root != this) return root.restart();
    if (dead_) return;
    if (!linksAlive()) return die();
    reset();
}

void Tween::reset() {
    // A tween that has not started has nothing to rewind; the delay is counted again in either
    // case.
    if (started_) rewind();
    position_ = 0;
    completed_ = false;
    delayLeft_ = delay_;
}

// `local` counts from the step's place in the sequence and includes its delay: with delay 0.5,
// local 0.7 is position 0.2. Local 0.3 lies inside the delay, which leaves a new step untouched
// and puts a started one, as when playing backwards, at position 0.
void Tween::seek(double local) {
    const double position = local - delay_;
    if (position < 0 && !started_) return;
    // A callback earlier on the timeline may have destroyed this step's target.
    if (!linksAlive()) return outermost().die();
    moveTo(std::max(0.0, position), true);
}

// ---- Sequence ----

Sequence::Sequence() : Tween(nullptr, 0) {
    ease_ = Ease::Linear;
    hasSteps_ = true;
}

// Playing relies on the sorted list, the cycle length and references into `steps_`, so none of
// them may change once a sequence has started.
void Sequence::requireNotStarted() const {
    if (started_ || dead_) throw std::logic_error("steps are added before a sequence starts");
}

void Sequence::add(double at, Tween* tween, double length, std::function<void()> callback) {
    requireNotStarted();
    at = std::max(0.0, at);
    Step step{at, length, tween, std::move(callback)};
    // upper_bound places the step after those with the same time, so steps that start together run
    // in the order they were added.
    const auto pos = std::upper_bound(steps_.begin(), steps_.end(), at,
                                      [](double t, const Step& s) { return t < s.at; });
    steps_.insert(pos, std::move(step));
    lastAddedAt_ = at;
    // The cycle reaches to the latest end: at 1 with length 3 it grows from 2 to 4, while at 0
    // with length 1 it stays 2.
    setCycle(std::max(cycle_, at + length));
}

Sequence& Sequence::insert(float at, Tween& step) {
    requireNotStarted();
    if (&step == this || step.parent_ || step.started_ || step.dead_)
        throw std::logic_error("a sequence step must be a new tween of no other sequence");
    if (step.loops_ < 0) step.setLoopCount(1);  // an endless step would never let the sequence end
    step.parent_ = this;
    // The step takes up its delay plus its loops: 0.5 and 2 seconds make 2.5. The length is fixed
    // here; a later setDelay on the step does not change it.
    add(at, &step, step.delay_ + step.totalDuration(), nullptr);
    return *this;
}

Sequence& Sequence::append(Tween& step) {
    return insert(static_cast<float>(cycle_), step);
}

// Starts together with whatever was added last: after steps of 2 and 1 seconds are appended, a
// joined step starts at 2, beside the second.
Sequence& Sequence::join(Tween& step) {
    return insert(static_cast<float>(lastAddedAt_), step);
}

Sequence& Sequence::appendInterval(float seconds) {
    // An interval is a step with neither tween nor callback; its one effect is on the cycle
    // length.
    add(cycle_, nullptr, std::max(0.0f, seconds), nullptr);
    return *this;
}

Sequence& Sequence::prependInterval(float seconds) {
    requireNotStarted();
    const double shift = std::max(0.0f, seconds);
    // Shifting the steps by the same amount keeps them sorted, so the interval can go straight to
    // the front.
    for (Step& s : steps_) s.at += shift;
    steps_.insert(steps_.begin(), Step{0, shift, nullptr, nullptr});
    setCycle(cycle_ + shift);
    lastAddedAt_ = 0;
    return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> callback) {
    add(cycle_, nullptr, 0, std::move(callback));
    return *this;
}

Sequence& Sequence::insertCallback(float at, std::function<void()> callback) {
    add(at, nullptr, 0, std::move(callback));
    return *this;
}

bool Tween::stepsAlive() const {
    // Casts to Sequence, so it must be called on one. Intervals and callbacks have no tween and
    // are passed over.
    for (const auto& s : static_cast<const Sequence*>(this)->steps_)
        if (s.tween && !s.tween->linksAlive()) return false;
    return true;
}

void Sequence::killSteps() {
    for (Step& s : steps_)
        if (s.tween) s.tween->die();
}

void Sequence::rewind() {
    rewindSteps();
    cycleIndex_ = 0;
}

void Sequence::rewindSteps() {
    // Goes from last to first: where several steps change the same property, the earliest is reset
    // last and its start value remains.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if (it->tween && it->tween->started_) {
            if (!it->tween->linksAlive()) return die();
            it->tween->reset();
        }
    // Lies before time 0, so steps and callbacks at 0 are ahead again and will run.
    content_ = -1;
}

void Sequence::play(double, double to) {
    // A sequence without length has at most content at time 0. Returning here also avoids dividing
    // by zero and looping without progress.
    if (cycle_ <= 0) return playContent(0);
    // Cycle by cycle up to `to`, so that every step and callback of a cycle that ends inside
    // this frame still runs, in timeline order.
    for (;;) {
        const double cycleStart = cycleIndex_ * cycle_;
        // With a cycle of 2, three loops and `to` at 5, the passes stop at 2, 4 and 5, and the
        // last has local time 1. Under Yoyo the second pass ends at local time 0 instead of 2.
        const bool last = loops_ >= 0 && cycleIndex_ >= loops_ - 1;
        const double stop = last ? to : std::min(to, cycleStart + cycle_);
        double local = std::clamp(stop - cycleStart, 0.0, cycle_);
        if (loopType_ == LoopType::Yoyo && cycleIndex_ % 2 == 1) local = cycle_ - local;
        // The sequence's own ease bends its timeline; the clamp below holds an ease that
        // overshoots within the cycle.
        const double content =
            cycle_ * evaluate(ease_, static_cast<float>(local / cycle_), easeParams_);
        playContent(std::clamp(content, 0.0, cycle_));
        // Landing exactly on a cycle's end returns here, so the next cycle begins with the next
        // call.
        if (dead_ || stop >= to) return;
        // The next cycle: Restart rewinds to the start values; Yoyo turns round where it is.
        ++cycleIndex_;
        if (loopType_ == LoopType::Restart) {
            rewindSteps();
            if (dead_) return;
        }
    }
}

void Sequence::playContent(double to) {
    // In spans that end at the next step start, step end or callback, so that whatever one
    // of them does is seen by those that come later on the timeline.
    while (content_ != to && !dead_) {
        // Forwards, the nearest mark ahead is the smallest one beyond `content_`; backwards, the
        // largest one below it. With steps at 0 to 1 and 1 to 3, going from 0.5 to 2.5 plays 0.5
        // to 1, then 1 to 2.5.
        const bool forward = to > content_;
        double next = to;
        for (const Step& s : steps_)
            for (const double mark : {s.at, s.at + s.length})
                if (forward ? mark > content_ && mark < next : mark < content_ && mark > next)
                    next = mark;
        playSpan(content_, next);
        content_ = next;
    }
}

// A span leaves out the time it starts from and includes the one it ends at, in both directions. A
// callback right at a Yoyo turning point therefore runs once on arrival and not again on leaving.
void Sequence::playSpan(double from, double to) {
    if (to > from) {
        for (std::size_t i = 0; i < steps_.size() && !dead_; ++i) {
            const Step& s = steps_[i];
            if (s.at > to) break;
            if (s.tween) {
                // A step that ended by `from` is left alone, so it does not overwrite a later step
                // on the same property. The cap on the length lands a step exactly on its end.
                if (from < s.at + s.length || (s.length == 0 && from < s.at))
                    s.tween->seek(std::min(to - s.at, s.length));
            } else if (s.callback && from < s.at) {
                runCallback(s.callback);
            }
        }
    } else {
        for (std::size_t i = steps_.size(); i-- > 0 && !dead_;) {
            const Step& s = steps_[i];
            // Backwards the steps run latest first. Those starting at or after `from` have not
            // been entered and are skipped.
            if (s.at >= from) continue;
            if (s.tween) {
                if (to < s.at + s.length) s.tween->seek(std::max(0.0, to - s.at));
            } else if (s.callback && to <= s.at) {
                runCallback(s.callback);
            }
        }
    }
}

// ---- TweenManager ----

TweenManager& TweenManager::current() {
    static Handle<TweenManager> cached;
    World& world = World::current();
    // The cached manager is used only while it exists and belongs to the current world; otherwise
    // it is looked up or created again.
    if (TweenManager* m = cached.get(); m && &m->world() == &world) return *m;
    TweenManager* manager = world.findObjectOfType<TweenManager>();
    if (!manager) {
        GameObject& host = world.createObject("TweenManager");
        // The host object outlives scene loads, and running tweens with it.
        world.dontDestroyOnLoad(host);
        manager = &host.addComponent<TweenManager>();
    }
    cached = manager;
    return *manager;
}

void TweenManager::adopt(std::unique_ptr<Tween> tween) {
    if (destroyed()) throw std::logic_error("the tween manager has been destroyed");
    tween->createdFrame_ = world().time().frameCount;
    tween->manager_ = this;
    tweens_.push_back(std::move(tween));
}

void TweenManager::update() {
    const FrameTime& time = world().time();
    const double dt = time.deltaTime;
    // Tweens created during this pass (by callbacks) wait for the next frame.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The tween's own address is taken, not a reference into the vector, which may reallocate
        // when a callback creates a tween.
        Tween* t = tweens_[i].get();
        // Skipping the frame of creation leaves the caller that frame to set options and add
        // steps.
        if (t->dead_ || t->parent_ || t->createdFrame_ == time.frameCount) continue;
        t->step(dt);
    }
    // Dead tweens go, and with them their callbacks (and whatever those hold).
    if (!anyDead_) return;
    anyDead_ = false;
    std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->dead_; });
}

void TweenManager::onDestroy() {
    for (auto& t : tweens_) t->die();
}

TweenManager::~TweenManager() {
    // Tweens outliving the manager (a world torn down) must not reach back into it.
    for (auto& t : tweens_) t->manager_ = nullptr;
}

int TweenManager::killTweensOf(const Object& target, bool complete) {
    int killed = 0;
    // By index: completing a tween may create others.
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
        Tween* t = tweens_[i].get();
        if (t->dead_ || t->parent_ || t->target() != &target) continue;
        t->kill(complete);
        ++killed;
    }
    return killed;
}

std::size_t TweenManager::count() const {
    // Leaves out dead tweens that await the sweep; steps inside sequences count too.
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->dead_; }));
}

// ---- accessors and factories ----

namespace access {
Vector3 Position::get() const {
    return t->position();
}
void Position::set(Vector3 v) const {
    t->setPosition(v);
}
float PositionY::get() const {
    return t->position().y;
}
void PositionY::set(float v) const {
    // The other axes are read again at each set, so a tween of y leaves movement along x and z
    // alone.
    Vector3 p = t->position();
    p.y = v;
    t->setPosition(p);
}
Vector3 LocalPosition::get() const {
    return t->localPosition();
}
void LocalPosition::set(Vector3 v) const {
    t->setLocalPosition(v);
}
Vector2 AnchoredPosition::get() const {
    return r->anchoredPosition();
}
void AnchoredPosition::set(Vector2 v) const {
    r->setAnchoredPosition(v);
}
float AnchoredX::get() const {
    return r->anchoredPosition().x;
}
void AnchoredX::set(float v) const {
    // Keeps the current y, so x and y can be tweened separately at the same time.
    r->setAnchoredPosition({v, r->anchoredPosition().y});
}
float AnchoredY::get() const {
    return r->anchoredPosition().y;
}
void AnchoredY::set(float v) const {
    r->setAnchoredPosition({r->anchoredPosition().x, v});
}
Vector3 LocalScale::get() const {
    return t->localScale();
}
void LocalScale::set(Vector3 v) const {
    t->setLocalScale(v);
}
float LocalScaleY::get() const {
    return t->localScale().y;
}
void LocalScaleY::set(float v) const {
    Vector3 s = t->localScale();
    s.y = v;
    t->setLocalScale(s);
}
Vector3 Rotation::get() const {
    return t->eulerAngles();
}
void Rotation::set(Vector3 v) const {
    t->setEulerAngles(v);
}
Vector3 LocalRotation::get() const {
    return t->localEulerAngles();
}
void LocalRotation::set(Vector3 v) const {
    t->setLocalEulerAngles(v);
}
}  // namespace access

Tween& moveTo(Transform& t, Vector3 position, float duration) {
    // The transform is passed twice: as the target, by which killTweensOf finds the tween, and
    // inside the accessor that reads and writes the property.
    return make<Vector3>(t, access::Position{&t}, position, duration);
}
Tween& moveYTo(Transform& t, float y, float duration) {
    return make<float>(t, access::PositionY{&t}, y, duration);
}
Tween& localMoveTo(Transform& t, Vector3 position, float duration) {
    return make<Vector3>(t, access::LocalPosition{&t}, position, duration);
}
Tween& anchorPosTo(RectTransform& r, Vector2 position, float duration) {
    return make<Vector2>(r, access::AnchoredPosition{&r}, position, duration);
}
Tween& anchorPosXTo(RectTransform& r, float x, float duration) {
    return make<float>(r, access::AnchoredX{&r}, x, duration);
}
Tween& anchorPosYTo(RectTransform& r, float y, float duration) {
    return make<float>(r, access::AnchoredY{&r}, y, duration);
}
Tween& scaleTo(Transform& t, float uniform, float duration) {
    return make<Vector3>(t, access::LocalScale{&t}, Vector3{uniform, uniform, uniform}, duration);
}
Tween& scaleTo(Transform& t, Vector3 scale, float duration) {
    return make<Vector3>(t, access::LocalScale{&t}, scale, duration);
}
Tween& scaleYTo(Transform& t, float y, float duration) {
    return make<float>(t, access::LocalScaleY{&t}, y, duration);
}
Tween& rotateTo(Transform& t, Vector3 eulerAngles, float duration) {
    return make<Vector3>(t, access::Rotation{&t}, eulerAngles, duration);
}
Tween& localRotateTo(Transform& t, Vector3 eulerAngles, float duration) {
    return make<Vector3>(t, access::LocalRotation{&t}, eulerAngles, duration);
}

// The sequence starts empty and belongs to the manager, as do the tweens inserted into it.
Sequence& sequence() {
    return TweenManager::current().add<Sequence>();
}

int killTweensOf(const Object& target, bool complete) {
    // Creates the manager if the world has none yet, and then returns 0.
    return TweenManager::current().killTweensOf(target, complete);
}

}  // namespace tavrin::tween
