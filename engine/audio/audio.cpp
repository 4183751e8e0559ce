/*
 * Turns RIFF/WAVE bytes into 16-bit clips and plays them against the frame clock, without
 * producing sound itself. fromWav checks the header fields it later divides or indexes by before
 * it makes the clip, so the decoding loop needs no checks of its own. A source keeps a flag, a
 * start frame and a position; play, update and stop move these and tell the one installed output,
 * shared by all sources, what changed. That output falls back to a do-nothing object, so it is
 * called without a null test.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace tavrin::audio {

namespace {

// Little-endian whatever the host's byte order. The caller must know that at + 3 is inside
// `bytes`, since string_view indexing is unchecked. The casts through unsigned char keep a byte
// such as 0x80 from being sign-extended over the higher bytes.
std::uint32_t readU32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t readU16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

constexpr std::uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

struct Format {
    std::uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
};

Format readFormat(std::string_view chunk, const std::string& name) {
    if (chunk.size() < 16) throw AudioError(name + ": the fmt chunk is too short");
    Format f{readU16(chunk, 0), readU16(chunk, 2), readU16(chunk, 12), readU16(chunk, 14),
             readU32(chunk, 4)};
    if (f.tag == kExtensible) {
        if (chunk.size() < 40) throw AudioError(name + ": the extensible fmt chunk is too short");
        f.tag = readU16(chunk, 24);  // the first two bytes of the sub-format GUID
    }
    const bool pcm = f.tag == kPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool floating = f.tag == kFloat && (f.bits == 32 || f.bits == 64);
    if (!pcm && !floating)
        throw AudioError(name + ": unsupported sample format " + std::to_string(f.tag) + " with " +
                         std::to_string(f.bits) + " bits");
    if (f.channels == 0 || f.rate == 0)
        throw AudioError(name + ": no channels or a sample rate of 0");
    // The clip keeps its rate in an int, so a larger value would not survive the cast in fromWav.
    if (f.rate > INT32_MAX) throw AudioError(name + ": a sample rate beyond 32-bit range");
    // 16-bit stereo must say 4. The product is computed as int, so a channel count too large for
    // the 16-bit field cannot match by wrapping. As channels and bits are nonzero here, fromWav
    // can divide by blockAlign.
    if (f.blockAlign != f.channels * (f.bits / 8))
        throw AudioError(name + ": the block size does not match channels and sample size");
    return f;
}

// One sample at `at` (little-endian) as 16 bits.
std::int16_t decodeSample(std::string_view bytes, std::size_t at, const Format& f) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    if (f.tag == kFloat) {
        double value = 0;
        if (f.bits == 32) {
            const std::uint32_t raw = readU32(bytes, at);
            float single = 0;
            std::memcpy(&single, &raw, sizeof single);
            value = single;
        } else {
            const std::uint64_t raw = readU32(bytes, at) | std::uint64_t{readU32(bytes, at + 4)}
                                                               << 32;
            std::memcpy(&value, &raw, sizeof value);
        }
        // Has to come before the clamp, which passes a NaN through to lround, where the result is
        // unspecified.
        if (!(value == value)) return 0;  // NaN
        // Symmetric: 1.0 becomes 32767 and -1.0 becomes -32767. Infinities end at the same limits.
        return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
    }
    switch (f.bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
            // 255 becomes 32512.
            return static_cast<std::int16_t>((byte(0) - 128) * 256);
        case 16:
            return static_cast<std::int16_t>(readU16(bytes, at));
        default:  // 24 and 32 bits: the top two bytes
            // The low bytes are dropped, not rounded: the 24-bit sample stored as 56 34 12 (hex)
            // becomes 0x1234.
            return static_cast<std::int16_t>(byte(f.bits / 8 - 2) | byte(f.bits / 8 - 1) << 8);
    }
}

class NullOutput final : public Output {
public:
    void started(AudioSource&) override {}
    void stopped(AudioSource&) override {}
};

NullOutput nullOutput;
// Never null: setOutput puts the null output here in place of a nullptr.
Output* installedOutput = &nullOutput;

}  // namespace

std::shared_ptr<AudioClip> AudioClip::fromWav(std::string name, std::string_view wav) {
    if (wav.size() < 12 || wav.substr(0, 4) != "RIFF" || wav.substr(8, 4) != "WAVE")
        throw AudioError(name + ": not a RIFF/WAVE file");
    // The size field leaves out the first 8 bytes. The sum is 64-bit so that a field near 2^32
    // cannot wrap and pass the test below; bytes after riffEnd are ignored.
    const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(readU32(wav, 4));
    if (riffEnd > wav.size()) throw AudioError(name + ": the file is truncated");

    std::optional<Format> format;
    std::optional<std::uint64_t> dataSize;
    std::uint64_t dataAt = 0;
    std::uint64_t at = 12;
    while (at + 8 <= riffEnd) {
        const std::string_view id = wav.substr(at, 4);
        const std::uint64_t size = readU32(wav, at + 4);
        const std::uint64_t body = at + 8;
        // Compared by subtraction, which cannot go below zero because the loop condition
        // guarantees body <= riffEnd.
        if (size > riffEnd - body)
            throw AudioError(name + ": chunk \"" + std::string(id) + "\" runs past the end");
        if (id == "fmt ") {
            if (format) throw AudioError(name + ": two fmt chunks");
            format = readFormat(wav.substr(body, size), name);
        } else if (id == "data") {
            if (dataSize) throw AudioError(name + ": two data chunks");
            dataSize = size;
            // Only the place is noted, as the fmt chunk needed for decoding may come after the
            // data.
            dataAt = body;
        }
        // A 5-byte chunk at 12 has its body at 20 and the next chunk at 26. Chunks with other ids
        // are stepped over the same way.
        at = body + size + (size & 1);  // chunks are padded to an even size
    }
    if (!format) throw AudioError(name + ": no fmt chunk");
    if (!dataSize) throw AudioError(name + ": no data chunk");

    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = format->channels;
    clip->frequency_ = static_cast<int>(format->rate);
    clip->bitsPerSample_ = format->bits;
    // Whole frames only: 10 data bytes with 4-byte frames give 2 frames, and the last 2 bytes are
    // left out.
    clip->samples_ = *dataSize / format->blockAlign;
    const std::size_t count = clip->samples_ * format->channels;
    const std::size_t width = format->bits / 8;
    clip->data_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        clip->data_[i] = decodeSample(wav, dataAt + i * width, *format);
    return clip;
}

// Passing the returned value back later restores the earlier state, the null output included. The
// output is not owned, so it must outlive its installation. Only the pointer changes: no source is
// reported as started or stopped by the swap.
Output* setOutput(Output* output) {
    Output* previous = installedOutput == &nullOutput ? nullptr : installedOutput;
    installedOutput = output ? output : &nullOutput;
    return previous;
}

void AudioSource::play() {
    if (!clip || !isActiveAndEnabled()) return;
    // A restart is reported as a stop and a new start, so the output sees the two in pairs.
    if (playing_) installedOutput->stopped(*this);
    playing_ = true;
    position_ = 0;
    // Lets update skip the frame play was called in, whose delta covers time before the sound
    // began.
    startFrame_ = world().time().frameCount;
    installedOutput->started(*this);
}

void AudioSource::stop() {
    if (!playing_) return;
    // Cleared before the output is told, so the output already sees a stopped source. A second
    // stop finds the flag down and reports nothing, which lets onDisable call it unconditionally.
    playing_ = false;
    position_ = 0;
    installedOutput->stopped(*this);
}

void AudioSource::update() {
    if (!playing_ || world().time().frameCount == startFrame_) return;
    // The clip is a public member and may have been reset during playback.
    if (!clip) return stop();
    position_ += world().time().unscaledDeltaTime;
    const double length = clip->length();
    if (position_ >= length) {
        // The length test also keeps an empty looping clip from reaching fmod with a divisor of 0,
        // which would make the position NaN.
        if (!loop || length <= 0) return stop();
        // Keeps the overshoot, so loops do not drift: 2.25 s into a 2 s clip goes on at 0.25 s.
        position_ = std::fmod(position_, length);
    }
    installedOutput->update(*this);
}

void AudioSource::onDisable() {
    stop();
}

void registerAudioTypes(ComponentRegistry& registry) {
    registry.add<AudioSource>("AudioSource")
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop);
}

}  // namespace tavrin::audio
