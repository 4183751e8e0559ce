// The desktop's sound device, opened on SDL's dummy driver (no sound card needed).
#include "engine/audio/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/testing/harness.h"
#include "tests/engine/content/test_files.h"

namespace tavrin::audio {
namespace {

// Counts the sources started on it: the output in place before the device opens.
class CountingOutput final : public Output {
public:
    void started(AudioSource&) override { ++starts; }
    void stopped(AudioSource&) override {}
    int starts = 0;
};

TEST(SdlAudio, OpensOnTheDummyDriverPlaysTheMixerAndPutsTheOutputBack) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::Harness harness;
    CountingOutput before;
    Output* const original = setOutput(&before);
    auto& speaker = harness.world().createObject("Speaker").addComponent<AudioSource>();
    speaker.clip = AudioClip::fromWav("tone", test::makeWav({.rate = 8000, .frames = 8000}));
    speaker.loop = true;
    {
        auto device = SdlAudio::open(harness.loop());
        EXPECT_GT(device->mixer().rate(), 0);
        speaker.play();
        EXPECT_EQ(device->mixer().voices(), 1u) << "the mixer is the output";
        EXPECT_EQ(before.starts, 0);
        // The app's pause reaches the mixer.
        harness.pause();
        EXPECT_TRUE(device->mixer().paused());
        harness.resume();
        EXPECT_FALSE(device->mixer().paused());
        speaker.stop();
    }
    speaker.play();
    EXPECT_EQ(before.starts, 1) << "closing puts back the output that was there";
    harness.pause();  // the pause hook of the closed device is harmless
    harness.resume();
    setOutput(original);
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace tavrin::audio
