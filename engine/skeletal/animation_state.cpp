/*
 * Plays animations on numbered tracks and poses a skeleton from them. A replaced entry hangs
 * behind its successor through mixingFrom_ and fades out there, while next_ holds what is queued
 * to follow. update moves the clocks, starts queued entries and hands the collected events to the
 * listeners at its end; apply writes the pose from the entries as they stand. What an entry keyed
 * is noted when it stops counting, and the next apply first puts those parts back to the setup
 * pose. Events raised between updates, as by setAnimation, wait for the next dispatch.
 */
#include "engine/skeletal/animation_state.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/log/log.h"
#include "engine/skeletal/skeleton.h"

namespace tavrin::skeletal {

namespace {

// A replaced entry mixes out while the entry after it mixes in; entries beyond this many
// levels of mixing end at once, so a track changed every frame stays cheap to apply.
constexpr int kMaxMixLevels = 4;

constexpr std::uint8_t kRotate = 1, kTranslate = 2, kScale = 4;

// A timeline that keys rotation and scale gives 1 | 4 = 5, and resetBone then leaves the
// translation alone.
std::uint8_t keyedMask(const BoneTimeline& timeline) {
    return (timeline.rotate.empty() ? 0 : kRotate) | (timeline.translate.empty() ? 0 : kTranslate) |
           (timeline.scale.empty() ? 0 : kScale);
}

void resetBone(Bone& bone, std::uint8_t mask) {
    const BonePose& setup = bone.data().setup;
    if (mask & kRotate) bone.pose.rotation = setup.rotation;
    if (mask & kTranslate) {
        bone.pose.x = setup.x;
        bone.pose.y = setup.y;
    }
    if (mask & kScale) {
        bone.pose.scaleX = setup.scaleX;
        bone.pose.scaleY = setup.scaleY;
    }
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

template <class T>
void addOnce(std::vector<T>& list, T value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// ---- TrackEntry ----

void TrackEntry::setTrackTime(float seconds) {
    // advanceTo only moves loopStart_ once a loop end has been passed, so going back needs it at 0
    // first. Seeking queues no events for the time skipped.
    loopStart_ = 0;
    advanceTo(std::max(0.0f, seconds));
}

void TrackEntry::advanceTo(double time) {
    trackTime_ = time;
    // For a looping entry of length 2 at time 5, loopStart_ becomes 4 and animationTime gives 1.
    // passTime relies on loopStart_ staying put until a loop end is reached.
    const double duration = animation_->duration;
    if (loop_ && duration > 0 && trackTime_ >= loopStart_ + duration)
        loopStart_ = std::floor(trackTime_ / duration) * duration;
}

float TrackEntry::animationTime() const {
    const double duration = animation_->duration;
    if (duration <= 0) return 0;
    if (loop_) return static_cast<float>(std::max(0.0, trackTime_ - loopStart_));
    return static_cast<float>(std::min(trackTime_, duration));
}

// ---- set-up ----

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

const Animation& AnimationState::animationNamed(std::string_view name) const {
    const Animation* animation = data_->findAnimation(name);
    if (!animation)
        throw SkeletalError("skeleton " + data_->address() + " has no animation named \"" +
                            std::string(name) + "\"");
    return *animation;
}

void AnimationState::checkTrack(int track) const {
    if (track < 0 || track >= kMaxTracks)
        throw SkeletalError("track " + std::to_string(track) + " is outside 0 to " +
                            std::to_string(kMaxTracks - 1));
}

void AnimationState::setMix(std::string_view from, std::string_view to, float seconds) {
    // The pair is ordered, so a mix from A to B says nothing of B to A. newEntry copies the time
    // into the entry, so entries already made keep theirs.
    mixes_[{&animationNamed(from), &animationNamed(to)}] = std::max(0.0f, seconds);
}

float AnimationState::mix(const Animation& from, const Animation& to) const {
    auto it = mixes_.find({&from, &to});
    return it == mixes_.end() ? defaultMix_ : it->second;
}

// ---- tracks ----

std::shared_ptr<TrackEntry> AnimationState::newEntry(int track, const Animation& animation,
                                                     bool loop, const TrackEntry* previous) const {
    auto entry = std::make_shared<TrackEntry>();
    entry->animation_ = &animation;
    entry->track_ = track;
    entry->loop_ = loop;
    entry->mixDuration_ = previous ? mix(previous->animation(), animation) : 0;
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::setAnimation(int track, std::string_view name,
                                                         bool loop) {
    checkTrack(track);
    // Looked up before anything changes, so an unknown name throws and leaves the track as it was.
    const Animation& animation = animationNamed(name);
    if (track >= static_cast<int>(tracks_.size())) tracks_.resize(track + 1);
    const std::shared_ptr<TrackEntry>& playing = tracks_[track];
    auto entry = newEntry(track, animation, loop, playing.get());
    if (playing) playing->next_.reset();  // queued entries that never started are dropped
    makeCurrent(track, entry);
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::addAnimation(int track, std::string_view name,
                                                         bool loop) {
    checkTrack(track);
    const Animation& animation = animationNamed(name);
    if (track >= static_cast<int>(tracks_.size())) tracks_.resize(track + 1);
    if (!tracks_[track]) {
        auto entry = newEntry(track, animation, loop, nullptr);
        makeCurrent(track, entry);
        return entry;
    }
    TrackEntry* last = tracks_[track].get();
    while (last->next_) last = last->next_.get();
    // The mix is chosen against the entry that will be playing by then, not the current one.
    // advanceTrack starts the new entry when that one completes, which for a looping entry is its
    // next loop end.
    last->next_ = newEntry(track, animation, loop, last);
    return last->next_;
}

std::shared_ptr<TrackEntry> AnimationState::current(int track) const {
    return track >= 0 && track < static_cast<int>(tracks_.size()) ? tracks_[track] : nullptr;
}

// Puts `entry` on the track and settles what it mixes from. The End of an entry dropped here is
// queued before the new Start; one that goes on mixing gets its End when its mix is over or cut
// short.
void AnimationState::makeCurrent(int track, std::shared_ptr<TrackEntry> entry) {
    std::shared_ptr<TrackEntry> old = std::move(tracks_[track]);
    if (old) {
        noteReplaced(*old);
        std::shared_ptr<TrackEntry> from;
        // Say run is mixing in from walk and jump is set before any update: run was never
        // advanced, so it ends and jump mixes from walk.
        if (old->advanced_) {
            from = old;
        } else {
            // Never shown: mix from what it was mixing from instead.
            from = std::move(old->mixingFrom_);
            noteEnded(*old);
            queue(EventType::End, old);
        }
        if (from && entry->mixDuration_ > 0)
            entry->mixingFrom_ = std::move(from);
        else if (from)
            endChain(from);
        // With four levels allowed, this stops at the third entry behind the new one, and whatever
        // that one was mixing from is ended.
        TrackEntry* level = entry.get();
        for (int depth = 1; level->mixingFrom_ && depth < kMaxMixLevels; ++depth)
            level = level->mixingFrom_.get();
        if (level->mixingFrom_) {
            endChain(level->mixingFrom_);
            level->mixingFrom_.reset();
        }
    }
    tracks_[track] = entry;
    queue(EventType::Start, entry);
}

void AnimationState::endChain(const std::shared_ptr<TrackEntry>& entry) {
    // Goes from the newer entry to the older and cuts the links on the way. The queued events
    // share ownership, so listeners can still read an entry that has ended.
    for (std::shared_ptr<TrackEntry> level = entry; level;) {
        noteEnded(*level);
        queue(EventType::End, level);
        level->next_.reset();
        level = std::move(level->mixingFrom_);
    }
}

// The notes taken here make the next apply undo what the track had set, and the End events wait
// for the next update. An empty or out-of-range track is left alone.
void AnimationState::clearTrack(int track) {
    auto entry = current(track);
    if (!entry) return;
    noteReplaced(*entry);
    entry->next_.reset();
    endChain(entry);
    tracks_[track].reset();
}

void AnimationState::clearTracks() {
    for (int track = 0; track < static_cast<int>(tracks_.size()); ++track) clearTrack(track);
}

// ---- time ----

void AnimationState::update(float delta) {
    // dispatch walks listeners_ by index, so an update made from inside a listener must not
    // shorten the list.
    if (!dispatching_)
        std::erase_if(listeners_,
                      [](const auto& l) { return l->removed || (l->owned && !l->owner); });
    const double scaled = static_cast<double>(delta) * timeScale_;
    for (int track = 0; track < static_cast<int>(tracks_.size()); ++track)
        if (tracks_[track]) advanceTrack(track, scaled);
    dispatch();
}

void AnimationState::advanceTrack(int track, double delta) {
    std::shared_ptr<TrackEntry> entry = tracks_[track];
    entry->mixTime_ += static_cast<float>(delta);
    // Entries mixing out keep moving, and keep mixing among themselves, but raise no timeline
    // events: passTime is called for the current entry only.
    for (TrackEntry* from = entry->mixingFrom_.get(); from; from = from->mixingFrom_.get()) {
        from->advanceTo(from->trackTime_ + delta);
        from->mixTime_ += static_cast<float>(delta);
    }

    double from = entry->trackTime_, to = from + delta;
    bool fresh = !entry->advanced_;
    // Each round plays one entry and carries what is left of the step into the next. Going from
    // 0.9 to 1.3 in an entry of length 1 with another queued, the first completes at 1 and the
    // second plays from 0 to 0.3. A long step can pass several short entries.
    for (;;) {
        entry->advanceTo(to);
        entry->advanced_ = true;
        const bool queued = entry->next_ != nullptr;
        std::optional<double> completion = passTime(entry, from, to, fresh, queued);
        if (!queued) break;
        // A non-looping entry already past its end starts what is queued after it at once.
        if (!completion && !entry->loop_ && from >= entry->animation_->duration) completion = from;
        if (!completion) break;
        // Moved off the old entry, which may go on mixing out; otherwise the two would own each
        // other, through next_ one way and mixingFrom_ the other.
        std::shared_ptr<TrackEntry> next = std::move(entry->next_);
        makeCurrent(track, next);
        const double leftover = to - *completion;
        next->mixTime_ = static_cast<float>(leftover);
        entry = std::move(next);
        from = 0;
        to = leftover;
        fresh = true;
    }

    // Mixes that are done let go of the entries they mixed from.
    for (TrackEntry* level = entry.get(); level->mixingFrom_; level = level->mixingFrom_.get())
        if (level->mixTime_ >= level->mixDuration_) {
            // Entries beneath a level that has fully mixed in have no weight left, so the whole
            // chain below it ends together.
            endChain(level->mixingFrom_);
            level->mixingFrom_.reset();
            break;
        }
}

std::optional<double> AnimationState::passTime(const std::shared_ptr<TrackEntry>& entry,
                                               double from, double to, bool fromStart,
                                               bool stopAtCompletion) {
    const Animation& animation = *entry->animation_;
    const double duration = animation.duration;
    // Events with times in (low, high], or [low, high] when `inclusive`.
    auto passEvents = [&](double low, double high, bool inclusive) {
        // Keys must be in time order for the break to be right. An inclusive span lets the first
        // pass report a key at its very start; later spans leave out `low`, which the span before
        // has covered.
        for (const EventKey& key : animation.events) {
            if (key.time > high) break;
            if (key.time > low || (inclusive && key.time >= low))
                queue(EventType::Event, entry, &key);
        }
    };

    if (duration <= 0) {
        // No length: its events and a completion on the first update; a looping one
        // completes again on every update.
        if (fromStart) passEvents(0, 0, true);
        if (!fromStart && !entry->loop_) return std::nullopt;
        queue(EventType::Complete, entry);
        return stopAtCompletion ? std::optional<double>(from) : std::nullopt;
    }
    if (!entry->loop_) {
        if (!fromStart && from >= duration) return std::nullopt;
        passEvents(from, std::min(to, duration), fromStart);
        if (to < duration) return std::nullopt;
        queue(EventType::Complete, entry);
        return duration;
    }
    // Within one loop (the common case) no completion can fall.
    if (!fromStart && entry->loopStart_ <= from) {
        // advanceTo has already run for `to`, so a loopStart_ still at or before `from` shows that
        // no loop end was passed.
        passEvents(from - entry->loopStart_, to - entry->loopStart_, false);
        return std::nullopt;
    }
    const auto firstLoop = static_cast<long long>(std::floor(from / duration));
    const auto lastLoop = static_cast<long long>(std::floor(to / duration));
    // For length 1, from 0.8 to 2.1, the spans are (0.8, 1], (-0.2, 1] and (-1.2, 0.1], with a
    // Complete after each of the first two. The negative lower ends let a key at time 0 count in
    // each new loop. With stopAtCompletion the walk ends at 1.
    for (long long loop = firstLoop; loop <= lastLoop; ++loop) {
        const double start = static_cast<double>(loop) * duration;
        passEvents(from - start, std::min(to - start, duration), fromStart && loop == firstLoop);
        const double end = start + duration;
        if (end <= to && end > from) {
            queue(EventType::Complete, entry);
            if (stopAtCompletion) return end;
        }
    }
    return std::nullopt;
}

// ---- posing ----

void AnimationState::noteReplaced(const TrackEntry& entry) {
    // Attachments and draw order come from a track's newest entry alone, so they lapse as soon as
    // it is replaced. Bones and colours fade instead, and noteEnded notes them when the entry
    // ends.
    const Animation& animation = entry.animation();
    for (const SlotTimeline& timeline : animation.slots)
        if (!timeline.attachmentTimes.empty()) addOnce(attachmentsToRestore_, timeline.slot);
    if (!animation.drawOrderTimes.empty()) drawOrderToRestore_ = true;
}

void AnimationState::noteEnded(const TrackEntry& entry) {
    const Animation& animation = entry.animation();
    for (const BoneTimeline& timeline : animation.bones)
        addOnce(bonesToRestore_, std::pair<int, std::uint8_t>(timeline.bone, keyedMask(timeline)));
    for (const SlotTimeline& timeline : animation.slots)
        if (!timeline.color.empty()) addOnce(colorsToRestore_, timeline.slot);
}

void AnimationState::restoreNoted(Skeleton& skeleton) {
    // Runs before the entries are applied, so a part that another entry keys is written again in
    // the same apply. The lists are emptied afterwards: a restored part is reset once, and a value
    // set on it later by hand is not undone each frame.
    for (auto [bone, mask] : bonesToRestore_) resetBone(skeleton.bones()[bone], mask);
    for (int slot : colorsToRestore_)
        skeleton.slots()[slot].color = skeleton.slots()[slot].data().color;
    for (int slot : attachmentsToRestore_)
        skeleton.setAttachment(slot, skeleton.slots()[slot].data().attachment);
    if (drawOrderToRestore_) {
        std::vector<int>& order = skeleton.drawOrder();
        order.resize(skeleton.slots().size());
        std::iota(order.begin(), order.end(), 0);
    }
    bonesToRestore_.clear();
    colorsToRestore_.clear();
    attachmentsToRestore_.clear();
    drawOrderToRestore_ = false;
}

void AnimationState::resetKeyed(const TrackEntry& entry, Skeleton& skeleton) const {
    // Needed because Blend::Add builds on the value it finds; without the reset it could pile onto
    // the pose of the last apply.
    const Animation& animation = entry.animation();
    for (const BoneTimeline& timeline : animation.bones)
        resetBone(skeleton.bones()[timeline.bone], keyedMask(timeline));
    for (const SlotTimeline& timeline : animation.slots)
        if (!timeline.color.empty())
            skeleton.slots()[timeline.slot].color = skeleton.slots()[timeline.slot].data().color;
}

void AnimationState::apply(Skeleton& skeleton) {
    restoreNoted(skeleton);
    // The newest entry of a track sets what it keys outright; what only the entries mixing out
    // key starts from the setup pose, so that their shares add up.
    for (const auto& entry : tracks_)
        if (entry)
            for (const TrackEntry* level = entry->mixingFrom_.get(); level;
                 level = level->mixingFrom_.get())
                resetKeyed(*level, skeleton);

    bool lowest = true;
    for (const auto& entry : tracks_) {
        if (!entry) continue;
        // The lowest track mixes against the setup pose, higher ones against the pose beneath.
        const std::vector<BonePose>* basePoses = nullptr;
        const std::vector<Color>* baseColors = nullptr;
        if (!lowest) {
            // Copied before this track writes anything, since its entries must all blend against
            // the same base while the live pose changes under them.
            basePoses_.clear();
            for (const Bone& bone : skeleton.bones()) basePoses_.push_back(bone.pose);
            baseColors_.clear();
            for (const Slot& slot : skeleton.slots()) baseColors_.push_back(slot.color);
            basePoses = &basePoses_;
            baseColors = &baseColors_;
        }
        lowest = false;
        // `weight` is what the newer entries have left over. With the newest a quarter in, it
        // takes 0.25 and leaves 0.75; if the next is itself half in, it takes 0.375 and 0.375 goes
        // on to the one behind. The oldest has no mixingFrom_, so its alpha is 1 and it takes the
        // rest.
        float weight = 1;
        for (const TrackEntry* level = entry.get(); level && weight > 0;
             level = level->mixingFrom_.get()) {
            float alpha = 1;
            if (level->mixingFrom_ && level->mixDuration_ > 0)
                alpha = std::min(1.0f, level->mixTime_ / level->mixDuration_);
            const float share = weight * alpha;
            if (level != entry.get())
                applyEntry<Blend::Add>(*level, share, skeleton, basePoses, baseColors);
            else if (share < 1)
                applyEntry<Blend::Mix>(*level, share, skeleton, basePoses, baseColors);
            else
                applyEntry<Blend::Set>(*level, share, skeleton, basePoses, baseColors);
            weight *= 1 - alpha;
        }
        applyDiscrete(*entry, skeleton);
    }
    for (Slot& slot : skeleton.slots())
        slot.color = {clamp01(slot.color.r), clamp01(slot.color.g), clamp01(slot.color.b),
                      clamp01(slot.color.a)};
}

// Moves what the entry keys its share (`weight`) of the way from the base pose to its own: the
// newest entry of a track sets the value (outright when its share is whole), older ones add to
// it.
template <AnimationState::Blend How>
void AnimationState::applyEntry(const TrackEntry& entry, float weight, Skeleton& skeleton,
                                const std::vector<BonePose>* basePoses,
                                const std::vector<Color>* baseColors) const {
    // For base 0, a newest target of 40 and an older one of 20, each with half the weight, Mix
    // writes 20 and Add then brings it to 30. Mix starts from the base and not from the value
    // found, so the last pose plays no part in it.
    auto blend = [weight](float& value, float base, float target) {
        if constexpr (How == Blend::Set)
            value = target;
        else if constexpr (How == Blend::Mix)
            value = base + (target - base) * weight;
        else
            value += (target - base) * weight;
    };
    const float time = entry.animationTime();
    const Animation& animation = entry.animation();
    for (const BoneTimeline& timeline : animation.bones) {
        Bone& bone = skeleton.bones()[timeline.bone];
        const BonePose& setup = bone.data().setup;
        const BonePose& base = basePoses ? (*basePoses)[timeline.bone] : setup;
        BonePose& pose = bone.pose;
        if (!timeline.rotate.empty())
            blend(pose.rotation, base.rotation, setup.rotation + timeline.rotate.sample(time));
        if (!timeline.translate.empty()) {
            const Vector2 offset = timeline.translate.sample(time);
            blend(pose.x, base.x, setup.x + offset.x);
            blend(pose.y, base.y, setup.y + offset.y);
        }
        // Scale keys multiply the setup scale, so 2 keyed with 1.5 gives 3, while rotation and
        // translation keys are added to the setup values.
        if (!timeline.scale.empty()) {
            const Vector2 factor = timeline.scale.sample(time);
            blend(pose.scaleX, base.scaleX, setup.scaleX * factor.x);
            blend(pose.scaleY, base.scaleY, setup.scaleY * factor.y);
        }
    }
    for (const SlotTimeline& timeline : animation.slots) {
        if (timeline.color.empty()) continue;
        Slot& slot = skeleton.slots()[timeline.slot];
        const Color base = baseColors ? (*baseColors)[timeline.slot] : slot.data().color;
        const Color target = timeline.color.sample(time);
        blend(slot.color.r, base.r, target.r);
        blend(slot.color.g, base.g, target.g);
        blend(slot.color.b, base.b, target.b);
        blend(slot.color.a, base.a, target.a);
    }
}

void AnimationState::applyDiscrete(const TrackEntry& entry, Skeleton& skeleton) const {
    const float time = entry.animationTime();
    const Animation& animation = entry.animation();
    static const std::string kNone;
    for (const SlotTimeline& timeline : animation.slots) {
        if (timeline.attachmentTimes.empty()) continue;
        const auto& name = timeline.attachmentNames[keyAt(timeline.attachmentTimes, time)];
        const std::string& shown = name ? *name : kNone;
        if (skeleton.slots()[timeline.slot].attachmentName() != shown)
            skeleton.setAttachment(timeline.slot, shown);
    }
    if (!animation.drawOrderTimes.empty())
        skeleton.drawOrder() = animation.drawOrders[keyAt(animation.drawOrderTimes, time)];
}

// ---- events ----

AnimationState::ListenerId AnimationState::addListener(Listener listener, Handle<Object> owner) {
    // Remembered now, because later a null owner could not tell a destroyed object from none
    // given.
    const bool owned = owner.get() != nullptr;
    listeners_.push_back(std::make_shared<ListenerEntry>(
        ListenerEntry{nextListenerId_, std::move(listener), owned, std::move(owner)}));
    return nextListenerId_++;
}

void AnimationState::removeListener(ListenerId id) {
    // Only marked here, since a running dispatch may be walking the list. The mark stops further
    // calls at once, and dispatch drops the entry when it is done.
    for (const auto& entry : listeners_)
        if (entry->id == id) entry->removed = true;
    if (!dispatching_) std::erase_if(listeners_, [](const auto& l) { return l->removed; });
}

void AnimationState::clearListeners() {
    for (const auto& entry : listeners_) entry->removed = true;
    if (!dispatching_) listeners_.clear();
}

void AnimationState::queue(EventType type, const std::shared_ptr<TrackEntry>& entry,
                           const EventKey* key) {
    pending_.push_back({type, entry, key});
}

void AnimationState::dispatch() {
    if (dispatching_) return;  // a listener's own update: the running dispatch delivers it
    dispatching_ = true;
    // Listeners may start animations and so queue more events; reading size() afresh delivers
    // those in the same pass. The event is copied because pending_ may move in memory as it grows.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const AnimationEvent event = pending_[i];
        // A listener added during the walk also gets the current event, as the size is read again
        // each time.
        for (std::size_t l = 0; l < listeners_.size(); ++l) {
            const std::shared_ptr<ListenerEntry> listener =
                listeners_[l];  // lives through its call
            if (listener->removed) continue;
            if (listener->owned && !listener->owner) {
                listener->removed = true;
                continue;
            }
            try {
                listener->listener(event);
            } catch (...) {
                log::uncaught(std::current_exception());
            }
        }
    }
    pending_.clear();
    dispatching_ = false;
    std::erase_if(listeners_, [](const auto& l) { return l->removed; });
}

}  // namespace tavrin::skeletal
