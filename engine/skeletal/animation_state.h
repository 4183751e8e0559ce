#pragma once
// Animation state: tracks of animation entries played on a skeleton, with mixing, queued
// entries, time scale and events.
//
// update(delta) advances time and queues events; the events reach the listeners at the end of
// that update, in the order they happened. apply(skeleton) poses the skeleton:
//   - every bone value, slot colour and draw order that a playing entry keys starts from the
//     setup pose; the tracks then apply in ascending order, a higher track overriding what it
//     keys;
//   - while an entry mixes in over its mix duration, each keyed value moves from what the
//     previous entry shows to what the new one shows, linearly in the mix time; a value that
//     only one of them keys mixes from or to the pose beneath;
//   - attachment and draw-order keys come from the newest entry of a track only;
//   - what no entry keys is left as it is; what an entry keyed returns to the setup pose when
//     the entry stops being applied (its attachments and draw order as soon as it is replaced).
// Events: Start when an entry becomes current, Complete each time it reaches its end (every
// loop end for a looping entry), Event for a named event key the animation time passes, End
// when the entry stops being applied (replaced, mixed out, or its track cleared). Entries
// that mix out fire no more events but their End.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/object.h"
#include "engine/skeletal/skeleton_data.h"

namespace tavrin::skeletal {

class Skeleton;

class TrackEntry {
public:
    const Animation& animation() const { return *animation_; }
    int track() const { return track_; }
    bool loop() const { return loop_; }

    // Seconds this entry has played (scaled by the state's time scale).
    float trackTime() const { return static_cast<float>(trackTime_); }
    // Moves the entry to a track time without firing the events in between.
    void setTrackTime(float seconds);
    // Where in the animation the entry is: the track time within the loop, or held at the
    // end when not looping.
    float animationTime() const;

    // How long it mixes in from the entry it replaced; set from the state's mix durations when
    // the entry is created. A change while it mixes moves the mix at once.
    float mixDuration() const { return mixDuration_; }
    void setMixDuration(float seconds) { mixDuration_ = seconds < 0 ? 0 : seconds; }

private:
    friend class AnimationState;
    void advanceTo(double time);

    const Animation* animation_ = nullptr;
    int track_ = 0;
    bool loop_ = false;
    double trackTime_ = 0;
    double loopStart_ = 0;   // track time where the loop playing began (looping entries)
    bool advanced_ = false;  // has been advanced at least once
    float mixDuration_ = 0;
    float mixTime_ = 0;
    std::shared_ptr<TrackEntry> mixingFrom_;  // the entry it mixes in from, while it does
    std::shared_ptr<TrackEntry> next_;        // queued to start at its next completion
};

enum class EventType { Start, End, Complete, Event };

struct AnimationEvent {
    EventType type;
    std::shared_ptr<TrackEntry> entry;
    const EventKey* event = nullptr;  // the key, for EventType::Event
};

class AnimationState {
public:
    using Listener = std::function<void(const AnimationEvent&)>;
    using ListenerId = std::uint64_t;
    static constexpr int kMaxTracks = 16;

    explicit AnimationState(std::shared_ptr<const SkeletonData> data);
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    const SkeletonData& data() const { return *data_; }

    // Mix durations: from one animation to another, and for pairs without one of their own.
    // Throws SkeletalError for names the data does not have.
    void setMix(std::string_view from, std::string_view to, float seconds);
    void setDefaultMix(float seconds) { defaultMix_ = seconds < 0 ? 0 : seconds; }
    float defaultMix() const { return defaultMix_; }
    float mix(const Animation& from, const Animation& to) const;

    // Plays the animation on the track at once, replacing (and mixing from) what it played
    // and dropping what was queued. Throws SkeletalError for an unknown animation or a track
    // outside 0 .. kMaxTracks - 1.
    std::shared_ptr<TrackEntry> setAnimation(int track, std::string_view name, bool loop);
    // Queues the animation to start when the last entry of the track next completes (at
    // once on an empty track). Throws as setAnimation.
    std::shared_ptr<TrackEntry> addAnimation(int track, std::string_view name, bool loop);
    // The entry playing on the track, or nullptr.
    std::shared_ptr<TrackEntry> current(int track) const;
    void clearTrack(int track);
    void clearTracks();

    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale; }

    void update(float delta);
    void apply(Skeleton& skeleton);

    // Listeners hear every event of every entry. One with an owner is dropped, unheard, once
    // its owner has been destroyed. A listener may change the state, add or remove listeners.
    // An error escaping a listener is reported as an uncaught error; the others still hear
    // the event.
    ListenerId addListener(Listener listener, Handle<Object> owner = {});
    void removeListener(ListenerId id);
    void clearListeners();

private:
    struct ListenerEntry {
        ListenerId id;
        Listener listener;
        bool owned;
        Handle<Object> owner;
        bool removed = false;
    };

    const Animation& animationNamed(std::string_view name) const;
    void checkTrack(int track) const;
    std::shared_ptr<TrackEntry> newEntry(int track, const Animation& animation, bool loop,
                                         const TrackEntry* previous) const;
    void makeCurrent(int track, std::shared_ptr<TrackEntry> entry);
    void endChain(const std::shared_ptr<TrackEntry>& entry);
    void advanceTrack(int track, double delta);
    std::optional<double> passTime(const std::shared_ptr<TrackEntry>& entry, double from, double to,
                                   bool fromStart, bool stopAtCompletion);
    void noteReplaced(const TrackEntry& entry);
    void noteEnded(const TrackEntry& entry);
    void restoreNoted(Skeleton& skeleton);
    void resetKeyed(const TrackEntry& entry, Skeleton& skeleton) const;
    enum class Blend { Set, Mix, Add };
    template <Blend How>
    void applyEntry(const TrackEntry& entry, float weight, Skeleton& skeleton,
                    const std::vector<BonePose>* basePoses,
                    const std::vector<Color>* baseColors) const;
    void applyDiscrete(const TrackEntry& entry, Skeleton& skeleton) const;
    void queue(EventType type, const std::shared_ptr<TrackEntry>& entry,
               const EventKey* key = nullptr);
    void dispatch();

    std::shared_ptr<const SkeletonData> data_;
    std::vector<std::shared_ptr<TrackEntry>> tracks_;
    std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
    float defaultMix_ = 0;
    float timeScale_ = 1;
    // What entries that stopped being applied keyed: back to the setup pose at the next apply.
    std::vector<std::pair<int, std::uint8_t>> bonesToRestore_;  // bone, keyed-value mask
    std::vector<int> colorsToRestore_, attachmentsToRestore_;
    bool drawOrderToRestore_ = false;
    std::vector<BonePose> basePoses_;  // the pose beneath the track being applied (tracks > 0)
    std::vector<Color> baseColors_;

    std::vector<AnimationEvent> pending_;
    bool dispatching_ = false;
    std::vector<std::shared_ptr<ListenerEntry>> listeners_;
    ListenerId nextListenerId_ = 1;
};

}  // namespace tavrin::skeletal
