/*
 * Runs the audio manager on real frames and follows its sources between two lists: playingSound
 * holds those started, audioSounds those waiting for reuse. A sound takes a waiting source or adds
 * a new one; a sweep in a later frame moves finished or stopped sources back. Music has a single
 * looping source of its own, which starts only once its clip has loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AudioManager.h"
#include "engine/audio/audio.h"
#include "engine/scene/game_object.h"
#include "tests/assets/AssetsFixture.h"

using namespace tavrin;
using audio::AudioSource;

namespace {

class AudioManagerTest : public assetstest::AssetsTest {
protected:
    AudioManagerTest() {
        // The resources are set up before Init(), so each test starts from an initialised manager
        // that can load clips.
        resources();
        manager().Init();
    }
    AudioManager& manager() { return *SingleTon<AudioManager>::Instance(); }
    // Raw pointers, in list order, let the tests compare which sources are in a list and where.
    std::vector<AudioSource*> sources(const std::vector<Handle<AudioSource>>& list) const {
        std::vector<AudioSource*> out;
        for (const auto& source : list) out.push_back(source.get());
        return out;
    }
    std::size_t sourceCount() {
        std::size_t count = 0;
        for (const auto& component : manager().gameObject().components())
            if (dynamic_cast<AudioSource*>(component.get())) ++count;
        return count;
    }
    AudioSource& music() { return *manager().audioMusic; }
    // Steps frames until `done` holds (at most `limit` frames).
    bool stepUntil(const std::function<bool()>& done, int limit = 20) {
        // The condition is tested before each frame, so one that already holds costs no step; the
        // final call also catches a change made in the last frame.
        for (int i = 0; i < limit && !done(); ++i) h.step();
        return done();
    }
};

TEST_F(AudioManagerTest, SoundSourcesArePooledAndTheOnePushedLastIsReusedFirst) {
    AudioManager& am = manager();
    for (int i = 0; i < 3; ++i) am.playSound("click", 1);
    const std::vector<AudioSource*> started = sources(am.playingSound);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_NE(started[0], started[1]);
    EXPECT_NE(started[1], started[2]);
    for (AudioSource* source : started) {
        EXPECT_TRUE(source->isPlaying());
        EXPECT_FALSE(source->loop);
        EXPECT_EQ(source->clip->name(), "click");
    }
    EXPECT_EQ(sourceCount(), 4u);  // the music source and three sound sources

    h.step(40);  // the 0.5 s clips have ended and the sweep has seen it
    EXPECT_TRUE(am.playingSound.empty());
    // Sources came back in the order they were started, so started[2] is at the end and is the
    // next one taken.
    EXPECT_EQ(sources(am.audioSounds), started);

    am.playSound("click", 0.5f);
    ASSERT_EQ(am.playingSound.size(), 1u);
    EXPECT_EQ(am.playingSound[0].get(), started[2]);
    EXPECT_EQ(sources(am.audioSounds), (std::vector<AudioSource*>{started[0], started[1]}));
    EXPECT_EQ(sourceCount(), 4u);
}

TEST_F(AudioManagerTest, OneClipPlaysOverlappingAtEachCallsVolume) {
    AudioManager& am = manager();
    am.playSound("click", 0.2f);
    am.playSound("click", 0.8f);
    ASSERT_EQ(am.playingSound.size(), 2u);
    // Both sources share one clip; volume belongs to the source, which is why 0.2 and 0.8 can
    // sound together.
    EXPECT_FLOAT_EQ(am.playingSound[0]->volume, 0.2f);
    EXPECT_FLOAT_EQ(am.playingSound[1]->volume, 0.8f);
    EXPECT_TRUE(am.playingSound[0]->isPlaying());
    EXPECT_TRUE(am.playingSound[1]->isPlaying());
    EXPECT_EQ(am.playingSound[0]->clip, am.playingSound[1]->clip);
}

TEST_F(AudioManagerTest, StopAllSoundStopsAtOnceAndTheSweepReturnsTheSourcesNextFrame) {
    AudioManager& am = manager();
    am.playSound("click", 1);
    am.playSound("bgm", 1);
    h.step();
    am.stopAllSound();
    EXPECT_FALSE(am.playingSound[0]->isPlaying());
    EXPECT_FALSE(am.playingSound[1]->isPlaying());
    // Stopping does not touch the lists; both sources wait in playingSound until the next frame's
    // sweep.
    EXPECT_EQ(am.playingSound.size(), 2u);
    h.step();
    EXPECT_TRUE(am.playingSound.empty());
    EXPECT_EQ(am.audioSounds.size(), 2u);
}

TEST_F(AudioManagerTest, MusicPlaysOnceLoadedAndRestartsAtOnceWhenCached) {
    AudioManager& am = manager();
    EXPECT_TRUE(music().loop);
    am.playMusic("bgm", 0.7f);
    EXPECT_FALSE(music().isPlaying());  // loading
    ASSERT_TRUE(stepUntil([&] { return music().isPlaying(); }));
    EXPECT_EQ(music().clip->name(), "bgm");
    EXPECT_FLOAT_EQ(music().volume, 0.7f);

    h.step(10);
    am.stopMusic();
    EXPECT_FALSE(music().isPlaying());
    // No frame runs between this call and the checks: the clip is cached, so it starts inside the
    // call, from time 0.
    am.playMusic("bgm", 0.4f);
    EXPECT_TRUE(music().isPlaying());
    EXPECT_FLOAT_EQ(music().time(), 0);
    EXPECT_FLOAT_EQ(music().volume, 0.4f);
}

TEST_F(AudioManagerTest, ClipsThatCannotLoadLeaveTheMusicAndTheSoundsAsTheyWere) {
    AudioManager& am = manager();
    am.playMusic("bgm", 0.7f);
    ASSERT_TRUE(stepUntil([&] { return music().isPlaying(); }));

    am.playMusic("no-such-music", 1);
    am.playSound("no-such-sound", 1);  // a source starts without a clip and is returned
    h.step(5);
    EXPECT_EQ(music().clip->name(), "bgm");
    EXPECT_TRUE(music().isPlaying());
    // Still 0.7 and not 1: the failed request's volume must not reach the source.
    EXPECT_FLOAT_EQ(music().volume, 0.7f);
    EXPECT_TRUE(am.playingSound.empty());
    EXPECT_EQ(am.audioSounds.size(), 1u);
    EXPECT_TRUE(h.messagesOf(log::Kind::Exception).empty());
}

}  // namespace
