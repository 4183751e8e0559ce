#pragma once
// The desktop's sound device (SDL2): while open, a mixer is the audio output and the device's
// thread plays it; it is silent while the app is paused.
#include <cstdint>
#include <memory>

#include "engine/audio/mixer.h"

namespace tavrin {
class Loop;
}

namespace tavrin::audio {

class SdlAudio {
public:
    // Opens the default sound device (of the driver SDL_AUDIODRIVER names, if any) for stereo
    // float frames, installs its mixer as the audio output and follows the loop's pause.
    // Throws AudioError when there is no device.
    static std::unique_ptr<SdlAudio> open(Loop& loop);
    // Closes the device and puts back the output that was installed before.
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    Mixer& mixer() const { return *mixer_; }

private:
    SdlAudio() = default;
    std::uint32_t device_ = 0;
    // Shared with the loop's pause hook, which may outlive the device.
    std::shared_ptr<Mixer> mixer_;
    Output* previous_ = nullptr;
};

}  // namespace tavrin::audio
