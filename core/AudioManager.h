#pragma once
// Music and sounds by address: one looping music source and a pool of one-shot sound
// sources on the manager's own scene object, clips loaded through the resource manager's
// audio cache. Volumes come with every call; the manager keeps none of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/script/patch.h"

namespace tavrin::audio {
class AudioClip;
class AudioSource;
}  // namespace tavrin::audio

// Where the audio manager takes its clips by address: the resource manager's audio cache,
// which is built on the core services and installed by the app's assembly. A callback gets
// none for a clip that cannot load.
class AudioClips {
public:
    using Callback = std::function<void(std::shared_ptr<tavrin::audio::AudioClip>)>;
    virtual ~AudioClips() = default;
    // Loads the clip, blocking, and delivers it before returning.
    virtual void getAudio(const std::string& res, Callback onComplete) = 0;
    // Delivers the clip once it has loaded.
    virtual void loadAudio(const std::string& res, Callback onComplete) = 0;
};

enum class AudioType : std::int32_t { Sound = 0, Music = 1 };

class AudioManager : public tavrin::Component {
public:
    AudioManager();

    // Creates the music source.
    void Init();
    // Plays the clip once on an idle sound source (a new one when every source is busy).
    void playSound(const std::string& name, float volume);
    // Once the clip has loaded, plays it as the music from its start; a clip that cannot
    // load leaves the music as it is.
    void playMusic(const std::string& name, float volume);
    void stopMusic();
    void stopAllSound();
    // Returns the sound sources that stopped playing to the idle stack.
    void update() override;

    tavrin::Handle<tavrin::audio::AudioSource> audioMusic;
    // Idle sound sources; the last pushed is reused first.
    std::vector<tavrin::Handle<tavrin::audio::AudioSource>> audioSounds;
    // Sound sources started and not yet seen stopped, in start order.
    std::vector<tavrin::Handle<tavrin::audio::AudioSource>> playingSound;

    // The clip cache, asked for at each play (so the first play creates the resource manager).
    static inline std::function<AudioClips*()> clips;

private:
    tavrin::audio::AudioSource& idleSoundSource();

    static inline tavrin::script::PatchSlot kCtor{"AudioManager", ".ctor"};
    static inline tavrin::script::PatchSlot kInit{"AudioManager", "Init"};
    static inline tavrin::script::PatchSlot kPlaySound{"AudioManager", "playSound"};
    static inline tavrin::script::PatchSlot kPlayMusic{"AudioManager", "playMusic"};
    static inline tavrin::script::PatchSlot kStopMusic{"AudioManager", "stopMusic"};
    static inline tavrin::script::PatchSlot kStopAllSound{"AudioManager", "stopAllSound"};
    static inline tavrin::script::PatchSlot kUpdate{"AudioManager", "Update"};
};
