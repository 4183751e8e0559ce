/*
 * Keeps one voice per playing source and sums the voices into stereo frames on request. Sources
 * add, change and remove voices through started, update and stopped, while mix advances them; all
 * of these share the voice list under one mutex. A voice's place is counted here in device frames,
 * apart from the source's own clock, so a voice may end before its source reports the stop.
 */
#include "engine/audio/mixer.h"

#include <algorithm>

namespace tavrin::audio {

namespace {

constexpr int kFractionBits = 32;
constexpr std::uint64_t kOne = std::uint64_t{1} << kFractionBits;
constexpr float kSampleScale = 1.0f / 32768.0f;

}  // namespace

Mixer::Mixer(int rate)
    : rate_(rate > 0 ? rate : throw AudioError("a mixer needs a positive rate")) {}

void Mixer::started(AudioSource& source) {
    if (!source.clip || source.clip->samples() == 0) return;
    // A 44100 Hz clip on a 48000 Hz device advances 0.91875 clip frames per device frame. The rate
    // is below 2^31, so the shifted value fits in 64 bits.
    const std::uint64_t step =
        (static_cast<std::uint64_t>(source.clip->frequency()) << kFractionBits) /
        static_cast<std::uint64_t>(rate_);
    const std::lock_guard lock(mutex_);
    // Replaces any voice the source still has, so that a source is never heard twice.
    std::erase_if(voices_, [&](const Voice& v) { return v.source == &source; });
    voices_.push_back({&source, source.clip, std::clamp(source.volume, 0.0f, 1.0f), source.loop, 0,
                       std::max<std::uint64_t>(step, 1)});
}

void Mixer::stopped(AudioSource& source) {
    const std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.source == &source; });
}

void Mixer::update(AudioSource& source) {
    const std::lock_guard lock(mutex_);
    for (Voice& voice : voices_)
        if (voice.source == &source) {
            voice.volume = std::clamp(source.volume, 0.0f, 1.0f);
            voice.loop = source.loop;
        }
}

void Mixer::setPaused(bool paused) {
    const std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool Mixer::paused() const {
    const std::lock_guard lock(mutex_);
    return paused_;
}

std::size_t Mixer::voices() const {
    const std::lock_guard lock(mutex_);
    return voices_.size();
}

void Mixer::mix(std::span<float> out) {
    // Done before the pause test, so a paused mixer still hands out silence instead of whatever
    // the buffer held.
    std::fill(out.begin(), out.end(), 0.0f);
    const std::lock_guard lock(mutex_);
    if (paused_) return;
    // add mixes and advances each voice as a side effect of the predicate; ended voices drop out.
    // A later stopped call for such a source finds nothing to remove.
    std::erase_if(voices_, [&](Voice& voice) { return !add(voice, out); });
    // Clamped after the whole sum, not per voice: 0.8 + 0.7 gives 1, while 0.8 + 0.7 - 0.6 keeps
    // its 0.9.
    for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
}

bool Mixer::add(Voice& voice, std::span<float> out) {
    const AudioClip& clip = *voice.clip;
    const std::span<const std::int16_t> data = clip.data();
    const std::uint64_t frames = clip.samples();
    const auto channels = static_cast<std::size_t>(clip.channels());
    const std::size_t right = channels > 1 ? 1 : 0;
    const std::uint64_t end = frames << kFractionBits;
    for (std::size_t at = 0; at + 1 < out.size(); at += 2) {
        if (voice.position >= end) {
            if (!voice.loop) return false;
            // The remainder keeps the fraction past the end, so the loop stays in step. `end` is
            // nonzero because started refuses empty clips.
            voice.position %= end;
        }
        const std::uint64_t frame = voice.position >> kFractionBits;
        // The frame after, for the interpolation: the first again in a loop, else the last.
        const std::uint64_t next = frame + 1 < frames ? frame + 1 : voice.loop ? 0 : frame;
        // The low 32 bits as a fraction: position 1.5 gives frame 1 and t = 0.5, halfway to frame
        // 2.
        const float t = static_cast<float>(voice.position & (kOne - 1)) / static_cast<float>(kOne);
        const auto sample = [&](std::uint64_t f, std::size_t channel) {
            return static_cast<float>(data[f * channels + channel]) * kSampleScale;
        };
        for (std::size_t side = 0; side < 2; ++side) {
            const std::size_t channel = side == 0 ? 0 : right;
            const float a = sample(frame, channel);
            const float value = t == 0 ? a : a + (sample(next, channel) - a) * t;
            out[at + side] += value * voice.volume;
        }
        voice.position += voice.step;
    }
    return true;
}

}  // namespace tavrin::audio
