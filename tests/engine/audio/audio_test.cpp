/*
 * Exercises WAV decoding and the playback clock of sources without a sound device. The clip tests
 * build WAV bytes in memory, patch them where needed and hand them to AudioClip::fromWav, which
 * yields a clip or throws AudioError. The source tests swap in a recording output, step a harness
 * world by fixed frame times, and check the play state, the time and the start and stop events.
 * The output is a shared setting, so the recorder puts the previous one back when it goes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/scene/scene.h"
#include "engine/testing/harness.h"
#include "tests/engine/content/test_files.h"

namespace tavrin::audio {
namespace {

using test::makeWav;
using test::WavShape;

TEST(AudioClip, LengthComesFromTheHeader) {
    struct Case {
        WavShape shape;
        float length;
    };
    // Length is frames divided by rate, whatever the channel count or bit depth: 12000 stereo
    // frames at 48000 Hz last 0.25 s. A clip without frames is valid and lasts 0 s. The last row
    // has 11025 / 4 + 1 = 2757 frames, so its length is not a round fraction.
    const Case cases[] = {
        {{.channels = 1, .rate = 8000, .bits = 8, .frames = 8000}, 1.0f},
        {{.channels = 1, .rate = 8000, .bits = 16, .frames = 4000}, 0.5f},
        {{.channels = 2, .rate = 44100, .bits = 16, .frames = 44100 * 3}, 3.0f},
        {{.channels = 2, .rate = 48000, .bits = 24, .frames = 12000}, 0.25f},
        {{.channels = 1, .rate = 22050, .bits = 32, .frames = 2205}, 0.1f},
        {{.channels = 2, .rate = 32000, .bits = 32, .frames = 8000, .format = 3}, 0.25f},
        {{.channels = 6, .rate = 96000, .bits = 16, .frames = 9}, 9.0f / 96000},
        {{.channels = 1, .rate = 11025, .bits = 8, .frames = 0}, 0.0f},
        {{.channels = 1, .rate = 11025, .bits = 8, .frames = 11025 / 4 + 1},
         (11025 / 4 + 1) / 11025.0f},
    };
    for (const Case& c : cases) {
        auto clip = AudioClip::fromWav("clip", makeWav(c.shape));
        EXPECT_FLOAT_EQ(clip->length(), c.length)
            << c.shape.channels << " channels, " << c.shape.rate << " Hz, " << c.shape.bits
            << " bits";
        EXPECT_EQ(clip->channels(), c.shape.channels);
        EXPECT_EQ(clip->frequency(), c.shape.rate);
        EXPECT_EQ(clip->samples(), c.shape.frames);
    }
}

// Every sample format decodes to the same 16-bit steps: full scale, half scale, silence.
TEST(AudioClip, DecodesEachSampleFormatTo16Bits) {
    struct Case {
        const char* name;
        int bits, format;
        std::vector<std::uint64_t> raw;  // little-endian samples of `bits`
    };
    const Case cases[] = {
        {"8-bit unsigned", 8, 1, {0xFF, 0xC0, 0x80, 0x00}},
        {"16-bit", 16, 1, {0x7FFF, 0x4000, 0, 0x8000}},
        {"24-bit", 24, 1, {0x7FFFFF, 0x400000, 0, 0x800000}},
        {"32-bit", 32, 1, {0x7FFFFFFF, 0x40000000, 0, 0x80000000}},
        {"32-bit float", 32, 3, {0x3F800000, 0x3F000000, 0, 0xBF800000}},
        {"64-bit float", 64, 3, {0x3FF0000000000000, 0x3FE0000000000000, 0, 0xBFF0000000000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string wav = test::makeWav({.bits = c.bits, .frames = 4, .format = c.format});
        std::string data;
        for (const std::uint64_t sample : c.raw) test::putLe(data, sample, c.bits / 8);
        // The samples start at byte 44, right after the header. Overwriting them in place with the
        // same number of bytes keeps the sizes in the header true.
        wav.replace(44, data.size(), data);
        const auto clip = AudioClip::fromWav("clip", wav);
        const std::vector<std::int16_t> samples(clip->data().begin(), clip->data().end());
        const bool floating = c.format == 3;
        // Integer formats keep their top 16 bits, so 24-bit 0x7FFFFF becomes 0x7FFF. Unsigned
        // 8-bit is centred on 0x80 first: 0xFF gives 0x7F, shifted up to 0x7F00. Floats scale by
        // 32767, so -1 becomes -32767 rather than -32768, and 0.5 gives 16383.5, which rounds to
        // 16384.
        const std::vector<std::int16_t> expected = {
            static_cast<std::int16_t>(c.bits == 8 ? 0x7F00 : 0x7FFF),
            static_cast<std::int16_t>(floating ? 16384 : 0x4000), 0,
            static_cast<std::int16_t>(floating ? -32767 : -32768)};
        EXPECT_EQ(samples, expected);
    }
}

TEST(AudioClip, SkipsOtherChunksAndTheirPadding) {
    // fmt, then a "LIST" chunk of odd size (padded to even), then data.
    const std::string plain = makeWav({.rate = 8000, .frames = 800});
    std::string body = "WAVE" + plain.substr(12, 24);
    body += "LIST";
    // The stored size is 3 although 4 bytes follow, since RIFF leaves the padding byte out of a
    // chunk's size. A reader that moved on by 3 would look for the data chunk one byte early.
    test::putLe(body, 3, 4);
    body += std::string("abc") + '\0';
    body += plain.substr(36);
    std::string wav = "RIFF";
    test::putLe(wav, body.size(), 4);
    EXPECT_FLOAT_EQ(AudioClip::fromWav("clip", wav + body)->length(), 0.1f);
}

TEST(AudioClip, RejectsMalformedFiles) {
    const std::string good = makeWav({.frames = 100});
    // Overwrites a little-endian field of `width` bytes in a copy of the good file, so a row built
    // with it breaks one field and the other offsets stay put.
    auto with = [&](std::size_t at, std::uint64_t value, int width) {
        std::string bytes = good;
        std::string field;
        test::putLe(field, value, width);
        return bytes.replace(at, static_cast<std::size_t>(width), field);
    };
    // `reason` needs to be only part of the message. Adding 1 to a tag changes its first letter,
    // since the lowest byte is stored first: "data" becomes "eata", an unknown chunk that is
    // skipped, and the file ends without data.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // Layout: RIFF 0, size 4, WAVE 8, "fmt " 12, size 16, format 20, channels 22, rate 24,
    // byte rate 28, block 32, bits 34, "data" 36, size 40, samples 44.
    const Case cases[] = {
        {"empty", "", "not a RIFF/WAVE file"},
        {"not RIFF", "RIFX" + good.substr(4), "not a RIFF/WAVE file"},
        {"not WAVE", with(8, 0x45564157 + 1, 4), "not a RIFF/WAVE file"},
        {"cut in the samples", good.substr(0, 100), "the file is truncated"},
        {"cut in the header", good.substr(0, 30), "the file is truncated"},
        {"RIFF size past the end", with(4, good.size(), 4), "the file is truncated"},
        {"data size past the end", with(40, 1000, 4), "chunk \"data\" runs past the end"},
        {"chunk size that wraps", with(16, 0xFFFFFFFF, 4), "chunk \"fmt \" runs past the end"},
        {"short fmt chunk", with(16, 8, 4), "the fmt chunk is too short"},
        {"no channels", with(22, 0, 2), "no channels or a sample rate of 0"},
        {"rate of 0", with(24, 0, 4), "no channels or a sample rate of 0"},
        {"compressed format", with(20, 2, 2), "unsupported sample format 2"},
        {"12-bit samples", with(34, 12, 2), "unsupported sample format 1 with 12 bits"},
        {"16-bit float", with(20, 3, 2), "unsupported sample format 3 with 16 bits"},
        {"block size that lies", with(32, 4, 2), "the block size does not match"},
        {"no data chunk", with(36, 0x61746164 + 1, 4), "no data chunk"},
        {"no fmt chunk", with(12, 0x20746d66 + 1, 4), "no fmt chunk"},
    };
    for (const Case& c : cases) {
        try {
            AudioClip::fromWav("x", c.bytes);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const AudioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// Records what sources tell the output.
class RecordingOutput final : public Output {
public:
    RecordingOutput() { previous_ = setOutput(this); }
    ~RecordingOutput() override { setOutput(previous_); }
    void started(AudioSource& source) override {
        events.push_back("start " + source.clip->name() + " at " + std::to_string(source.volume));
    }
    void stopped(AudioSource& source) override { events.push_back("stop " + source.clip->name()); }
    std::vector<std::string> events;

private:
    Output* previous_ = nullptr;
};

class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() {
        source_.clip = AudioClip::fromWav("chime", makeWav({.rate = 8000, .frames = 8000}));  // 1 s
    }
    // Order matters here: source_ is made in the harness's world, and output_ comes last so that
    // it is destroyed first, putting the previous output back before the world and its sources go.
    test::Harness harness_;
    AudioSource& source_ = harness_.world().createObject("Speaker").addComponent<AudioSource>();
    RecordingOutput output_;
};

TEST_F(AudioSourceTest, PlaysForTheClipsLengthFrameByFrame) {
    harness_.step();
    source_.volume = 0.5f;
    source_.play();
    EXPECT_TRUE(source_.isPlaying());
    for (int frame = 1; frame <= 3; ++frame) {
        harness_.step(1, 0.25f);
        EXPECT_TRUE(source_.isPlaying()) << frame;
        EXPECT_FLOAT_EQ(source_.time(), 0.25f * frame);
    }
    harness_.step(1, 0.25f);
    EXPECT_FALSE(source_.isPlaying());
    EXPECT_EQ(output_.events, (std::vector<std::string>{"start chime at 0.500000", "stop chime"}));
}

TEST_F(AudioSourceTest, PlaybackStartsWithTheFrameAfterPlay) {
    struct Starter : Component {
        std::vector<AudioSource*> sources;
        void update() override {
            // Matches a single frame, because a play() in each frame would keep restarting the
            // sources. Frame 2 is the last of the two steps below, so both clocks must still read
            // 0 after them.
            if (world().time().frameCount == 2)
                for (AudioSource* source : sources) source->play();
        }
    };
    // Played from another component's update: `source_` has had its update in that frame,
    // `later` has not.
    auto& starter = harness_.world().createObject("Starter").addComponent<Starter>();
    auto& later = harness_.world().createObject("Later").addComponent<AudioSource>();
    later.clip = source_.clip;
    starter.sources = {&source_, &later};
    harness_.step(2, 0.5f);
    for (AudioSource* source : starter.sources) {
        EXPECT_TRUE(source->isPlaying());
        EXPECT_FLOAT_EQ(source->time(), 0.0f);
    }
    harness_.step(1, 0.5f);
    for (AudioSource* source : starter.sources) EXPECT_FLOAT_EQ(source->time(), 0.5f);
    harness_.step(1, 0.5f);
    for (AudioSource* source : starter.sources) EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, ALoopKeepsPlayingAndWrapsAround) {
    source_.loop = true;
    source_.play();
    // Five frames make 1.25 s, which is 0.25 s into the second round of the 1 s clip.
    harness_.step(5, 0.25f);
    EXPECT_TRUE(source_.isPlaying());
    EXPECT_FLOAT_EQ(source_.time(), 0.25f);
}

TEST_F(AudioSourceTest, PlaysInRealTimeWhateverTheTimeScale) {
    harness_.world().time().timeScale = 0;
    source_.play();
    // With a time scale of 0 scaled time stands still, so the clip can end after these four frames
    // of 0.25 s only if the source counts unscaled time.
    harness_.step(4, 0.25f);
    EXPECT_FALSE(source_.isPlaying());
}

TEST_F(AudioSourceTest, StopPlayAgainAndDisableWorkAsExpected) {
    source_.play();
    harness_.step(2, 0.25f);
    source_.play();  // restarts from the beginning
    EXPECT_FLOAT_EQ(source_.time(), 0.0f);
    // Tells a restart from a mere continuation: 0.5 s had passed before the second play(), so
    // without the restart these two frames would reach 1 s and end the clip.
    harness_.step(2, 0.25f);
    EXPECT_TRUE(source_.isPlaying());
    source_.stop();
    EXPECT_FALSE(source_.isPlaying());
    source_.play();
    source_.gameObject().setActive(false);
    EXPECT_FALSE(source_.isPlaying());
    source_.play();  // an inactive source does not play
    EXPECT_FALSE(source_.isPlaying());
    // Playing again while playing reports a stop before the new start, and deactivating the object
    // reports a stop as well. The play() on the inactive object adds no event, so three pairs
    // remain.
    EXPECT_EQ(output_.events, (std::vector<std::string>{"start chime at 1.000000", "stop chime",
                                                        "start chime at 1.000000", "stop chime",
                                                        "start chime at 1.000000", "stop chime"}));

    source_.gameObject().setActive(true);
    source_.clip = nullptr;
    source_.play();  // nothing to play
    EXPECT_FALSE(source_.isPlaying());
}

}  // namespace
}  // namespace tavrin::audio
