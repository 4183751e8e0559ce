#pragma once
// Audio clips and sources. A source's playback advances with the engine's frame clock, so
// whether it is still playing is decided frame by frame; what is heard goes to the audio
// output, which is silent (the null output) until a device backend is installed (the mixer,
// engine/audio/mixer.h, fed to the desktop's sound device by engine/audio/sdl).
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace tavrin {
class ComponentRegistry;
}

namespace tavrin::audio {

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioClip {
public:
    // A clip from the bytes of a RIFF/WAVE file with PCM (8, 16, 24 or 32 bit) or 32/64-bit
    // float samples, decoded to 16 bits. Throws AudioError when the file is malformed or
    // truncated.
    static std::shared_ptr<AudioClip> fromWav(std::string name, std::string_view wav);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }  // sample frames per second
    int bitsPerSample() const { return bitsPerSample_; }
    std::uint64_t samples() const { return samples_; }  // sample frames
    // The decoded samples, 16-bit, interleaved by channel: samples() × channels() of them.
    std::span<const std::int16_t> data() const { return data_; }
    // Duration in seconds.
    float length() const { return static_cast<float>(static_cast<double>(samples_) / frequency_); }

private:
    AudioClip() = default;
    std::string name_;
    int channels_ = 0, frequency_ = 0, bitsPerSample_ = 0;
    std::uint64_t samples_ = 0;
    std::vector<std::int16_t> data_;
};

class AudioSource;

// Where playing sources are heard. The output reads a source's clip, volume, loop flag and
// position while it plays.
class Output {
public:
    virtual ~Output() = default;
    virtual void started(AudioSource& source) = 0;
    virtual void stopped(AudioSource& source) = 0;
    // Once a frame while the source plays, after its own update: its volume and loop flag
    // as they are now.
    virtual void update(AudioSource& /*source*/) {}
};

// The output sources report to; the null output when none is installed. Returns the
// previous one (nullptr for the null output).
Output* setOutput(Output* output);

// Plays a clip. Playback starts with the frame after play() and advances by each frame's
// unscaled delta (audio is not slowed by the time scale); a clip that is not looped stops
// once its length has played.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    bool loop = false;

    // Plays the clip from its start (restarting it if it is playing). No effect without a
    // clip or while the source is not active and enabled.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds played into the clip.
    float time() const { return static_cast<float>(position_); }

    void update() override;
    void onDisable() override;

private:
    bool playing_ = false;
    double position_ = 0;
    std::int64_t startFrame_ = 0;
};

// Registers AudioSource with its fields "volume" and "loop".
void registerAudioTypes(ComponentRegistry& registry);

}  // namespace tavrin::audio
