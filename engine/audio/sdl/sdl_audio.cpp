#include "engine/audio/sdl/sdl_audio.h"

#include <SDL.h>

#include <span>
#include <string>

#include "engine/loop/loop.h"

namespace tavrin::audio {

namespace {

constexpr int kPreferredRate = 48000;
constexpr Uint16 kBufferFrames = 1024;  // about 21 ms at 48 kHz

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(Loop& loop) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw AudioError(std::string("no sound: ") + SDL_GetError());
    std::unique_ptr<SdlAudio> self(new SdlAudio());
    SDL_AudioSpec wanted{}, got{};
    wanted.freq = kPreferredRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = kBufferFrames;
    // The device opens paused: the mixer, made for the rate it got, is in place before the
    // first pull.
    wanted.callback = [](void* audio, Uint8* stream, int bytes) {
        static_cast<SdlAudio*>(audio)->mixer_->mix(std::span<float>(
            reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float)));
    };
    wanted.userdata = self.get();
    self->device_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (self->device_ == 0) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw AudioError("no sound device: " + error);
    }
    self->mixer_ = std::make_shared<Mixer>(got.freq);
    self->mixer_->setPaused(loop.paused());
    loop.addPauseHook([weak = std::weak_ptr<Mixer>(self->mixer_)](bool paused) {
        if (auto mixer = weak.lock()) mixer->setPaused(paused);
    });
    self->previous_ = setOutput(self->mixer_.get());
    SDL_PauseAudioDevice(self->device_, 0);
    return self;
}

SdlAudio::~SdlAudio() {
    if (device_ == 0) return;       // never opened
    SDL_CloseAudioDevice(device_);  // the device's thread has stopped when this returns
    setOutput(previous_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace tavrin::audio
