#pragma once
// The audio output that is heard: mixes every playing source into interleaved stereo float
// frames at the device's rate. Sources start, stop and change on the main thread; the sound
// device pulls frames from its own thread (mix), so each call takes the mixer's lock.
//
// A voice plays its clip from the first frame, at the clip's own rate (linearly resampled
// to the device's), at its source's volume (clamped to [0, 1]), mono on both sides and the first
// two channels of more; a looping voice wraps to its first frame, another ends after its last. The
// sum of the voices is clamped to [-1, 1].
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/audio/audio.h"

namespace tavrin::audio {

class Mixer final : public Output {
public:
    // `rate`: the device's frames per second.
    explicit Mixer(int rate);

    void started(AudioSource& source) override;
    void stopped(AudioSource& source) override;
    void update(AudioSource& source) override;

    // While paused (the app in the background) the voices hold their place and the output is
    // silence.
    void setPaused(bool paused);
    bool paused() const;

    // Fills `out` (two floats, left and right, per frame) with the next frames.
    void mix(std::span<float> out);
    // Voices still to be heard.
    std::size_t voices() const;
    int rate() const { return rate_; }

private:
    struct Voice {
        const AudioSource* source;
        std::shared_ptr<AudioClip> clip;
        float volume;
        bool loop;
        std::uint64_t position = 0;  // in clip frames, 32.32 fixed point
        std::uint64_t step;          // clip frames per device frame, 32.32 fixed point
    };
    // Adds the voice's next frames to `out`; false once it has ended.
    static bool add(Voice& voice, std::span<float> out);

    const int rate_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    bool paused_ = false;
};

}  // namespace tavrin::audio
