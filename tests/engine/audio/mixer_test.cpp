// The mixer as the sound device sees it: a test sink pulls frames and compares them sample
// for sample with the clips that played.
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/testing/harness.h"
#include "tests/engine/content/test_files.h"

namespace tavrin::audio {
namespace {

constexpr int kRate = 8000;

// A 16-bit PCM clip of these samples (interleaved when stereo).
std::shared_ptr<AudioClip> clipOf(std::vector<std::int16_t> samples, int channels = 1,
                                  int rate = kRate) {
    std::string data;
    for (const std::int16_t s : samples) test::putLe(data, static_cast<std::uint16_t>(s), 2);
    std::string wav = "RIFF";
    test::putLe(wav, 4 + 24 + 8 + data.size(), 4);
    wav += "WAVEfmt ";
    test::putLe(wav, 16, 4);
    test::putLe(wav, 1, 2);
    test::putLe(wav, static_cast<std::uint64_t>(channels), 2);
    test::putLe(wav, static_cast<std::uint64_t>(rate), 4);
    test::putLe(wav, static_cast<std::uint64_t>(rate * channels * 2), 4);
    test::putLe(wav, static_cast<std::uint64_t>(channels * 2), 2);
    test::putLe(wav, 16, 2);
    wav += "data";
    test::putLe(wav, data.size(), 4);
    return AudioClip::fromWav("clip", wav + data);
}

// Collects what the device would play: the left and right samples of each frame, scaled
// back to 16-bit steps.
class Sink {
public:
    explicit Sink(Mixer& mixer) : mixer_(mixer) {}
    std::vector<std::pair<float, float>> pull(std::size_t frames) {
        std::vector<float> buffer(frames * 2, 99.0f);
        mixer_.mix(buffer);
        std::vector<std::pair<float, float>> out;
        for (std::size_t i = 0; i < frames; ++i)
            out.emplace_back(buffer[2 * i] * 32768.0f, buffer[2 * i + 1] * 32768.0f);
        return out;
    }
    // The left side only, for mono clips.
    std::vector<float> left(std::size_t frames) {
        std::vector<float> out;
        for (const auto& [l, r] : pull(frames)) {
            EXPECT_EQ(l, r) << "mono is the same on both sides";
            out.push_back(l);
        }
        return out;
    }

private:
    Mixer& mixer_;
};

class MixerTest : public ::testing::Test {
protected:
    MixerTest() { previous_ = setOutput(&mixer); }
    ~MixerTest() override { setOutput(previous_); }

    AudioSource& source(std::shared_ptr<AudioClip> clip, float volume = 1, bool loop = false) {
        auto& s = harness.world().createObject("Speaker").addComponent<AudioSource>();
        s.clip = std::move(clip);
        s.volume = volume;
        s.loop = loop;
        return s;
    }

    test::Harness harness;
    Mixer mixer{kRate};
    Sink sink{mixer};

private:
    Output* previous_ = nullptr;
};

TEST_F(MixerTest, AClipPlaysSampleForSampleAtItsVolumeThenEnds) {
    source(clipOf({1000, -2000, 3000, -32768}), 0.5f).play();
    EXPECT_EQ(sink.left(6), (std::vector<float>{500, -1000, 1500, -16384, 0, 0}));
    EXPECT_EQ(mixer.voices(), 0u);
    EXPECT_EQ(sink.left(2), (std::vector<float>{0, 0})) << "silence once nothing plays";
}

TEST_F(MixerTest, StereoSidesStayApartAndVoicesAddUpClamped) {
    source(clipOf({100, -100, 200, -200}, 2)).play();
    EXPECT_EQ(sink.pull(3),
              (std::vector<std::pair<float, float>>{{100, -100}, {200, -200}, {0, 0}}));
    // Two loud voices: the sum is held at full scale.
    source(clipOf({30000, -30000})).play();
    source(clipOf({30000, -30000})).play();
    EXPECT_EQ(sink.left(2), (std::vector<float>{32768, -32768}));
}

TEST_F(MixerTest, ALoopWrapsFrameExactlyAcrossPulls) {
    AudioSource& looped = source(clipOf({1, 2, 3, 4, 5}), 1, true);
    looped.play();
    std::vector<float> heard = sink.left(7);
    for (float s : sink.left(6)) heard.push_back(s);
    EXPECT_EQ(heard, (std::vector<float>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3}));
    // Turning the loop off lets the clip end after its last frame.
    looped.loop = false;
    mixer.update(looped);
    EXPECT_EQ(sink.left(4), (std::vector<float>{4, 5, 0, 0}));
}

TEST_F(MixerTest, VolumeChangesStopAndPauseTakeEffectOnTheNextPull) {
    AudioSource& music = source(clipOf({1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}), 1, true);
    music.play();
    harness.step();
    EXPECT_EQ(sink.left(2), (std::vector<float>{1000, 1000}));
    music.volume = 0.25f;
    harness.step();  // a frame's update hands the volume to the output
    EXPECT_EQ(sink.left(2), (std::vector<float>{250, 250}));
    music.volume = 7;  // beyond full volume: full volume
    harness.step();
    EXPECT_EQ(sink.left(1), (std::vector<float>{1000}));
    mixer.setPaused(true);
    EXPECT_EQ(sink.left(3), (std::vector<float>{0, 0, 0}));
    mixer.setPaused(false);
    EXPECT_EQ(mixer.voices(), 1u) << "a pause keeps the voice where it was";
    music.stop();
    EXPECT_EQ(sink.left(2), (std::vector<float>{0, 0}));
    EXPECT_EQ(mixer.voices(), 0u);
}

TEST_F(MixerTest, AClipAtAnotherRateIsResampled) {
    struct Case {
        int rate;
        std::vector<float> heard;
    };
    const Case cases[] = {
        {kRate / 2, {0, 500, 1000, 1500, 2000, 2000, 2000, 2000, 0}},  // two per clip frame
        {kRate * 2, {0, 2000, 0, 0}},                                  // every other clip frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        source(clipOf({0, 1000, 2000, 2000}, 1, c.rate)).play();
        EXPECT_EQ(sink.left(c.heard.size()), c.heard);
    }
}

}  // namespace
}  // namespace tavrin::audio
