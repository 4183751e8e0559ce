/*
 * Plays sounds and music through audio sources added to the manager's own object. A sound source
 * circulates: playSound takes it from audioSounds, or creates one when none is left, starts it and
 * lists it in playingSound, and update moves it back once it has stopped. Music stays on the
 * source made by Init, so playMusic has no effect before that. The constructor and each public
 * method first look for a patch, and a patched method runs the patch instead of its own body.
 */
#include "core/AudioManager.h"

#include <memory>

#include "engine/audio/audio.h"
#include "engine/scene/game_object.h"

using tavrin::audio::AudioClip;
using tavrin::audio::AudioSource;

AudioManager::AudioManager() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void AudioManager::Init() {
    if (auto* p = kInit.patch()) [[unlikely]]
        return p->call(this);
    AudioSource& music = gameObject().addComponent<AudioSource>();
    music.loop = true;
    audioMusic = &music;
}

AudioSource& AudioManager::idleSoundSource() {
    // Handles whose source has been destroyed are dropped on the way down the stack.
    while (!audioSounds.empty()) {
        const tavrin::Handle<AudioSource> top = audioSounds.back();
        audioSounds.pop_back();
        if (AudioSource* source = top.get()) return *source;
    }
    AudioSource& created = gameObject().addComponent<AudioSource>();
    created.loop = false;
    return created;
}

void AudioManager::playSound(const std::string& name, float volume) {
    if (auto* p = kPlaySound.patch()) [[unlikely]]
        return p->call(this, name, volume);
    const tavrin::Handle<AudioManager> self(this);
    clips()->getAudio(name, [self, volume](std::shared_ptr<AudioClip> clip) {
        AudioManager* manager = self.get();
        if (!manager) return;
        AudioSource& source = manager->idleSoundSource();
        source.volume = volume;
        source.clip = std::move(clip);
        source.play();
        manager->playingSound.emplace_back(&source);
    });
}

void AudioManager::playMusic(const std::string& name, float volume) {
    if (auto* p = kPlayMusic.patch()) [[unlikely]]
        return p->call(this, name, volume);
    // The load may finish after the manager is gone, so the callback holds a handle and not
    // `this`.
    const tavrin::Handle<AudioManager> self(this);
    clips()->loadAudio(name, [self, volume](std::shared_ptr<AudioClip> clip) {
        AudioManager* manager = self.get();
        AudioSource* music = manager ? manager->audioMusic.get() : nullptr;
        if (!music || !clip) return;
        music->clip = std::move(clip);
        music->volume = volume;
        music->play();
    });
}

void AudioManager::stopMusic() {
    if (auto* p = kStopMusic.patch()) [[unlikely]]
        return p->call(this);
    if (AudioSource* music = audioMusic.get()) music->stop();
}

void AudioManager::stopAllSound() {
    if (auto* p = kStopAllSound.patch()) [[unlikely]]
        return p->call(this);
    // Stopped sources stay listed here until the next update makes them idle.
    for (const auto& playing : playingSound)
        if (AudioSource* source = playing.get()) source->stop();
}

void AudioManager::update() {
    if (auto* p = kUpdate.patch()) [[unlikely]]
        return p->call(this);
    // `i` moves on only past a source still playing: when the second of three has stopped, erasing
    // it brings the third to index 1, which is looked at next.
    for (std::size_t i = 0; i < playingSound.size();) {
        AudioSource* source = playingSound[i].get();
        if (source && source->isPlaying()) {
            ++i;
            continue;
        }
        if (source) audioSounds.push_back(playingSound[i]);
        playingSound.erase(playingSound.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
