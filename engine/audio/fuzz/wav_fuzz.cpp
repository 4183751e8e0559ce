// Fuzz target of the WAV reader: any bytes are either a clip whose format is one the reader
// supports, with its samples inside the file and a finite length, or an AudioError.
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/testing/fuzz/fuzz.h"

namespace tavrin::fuzz::wav {

bool fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<audio::AudioClip> clip;
    try {
        clip = audio::AudioClip::fromWav("clip", asText(data, size));
    } catch (const audio::AudioError&) {
        return false;
    }
    const int bits = clip->bitsPerSample();
    require(bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64,
            "a clip of " + std::to_string(bits) + "-bit samples was accepted");
    require(clip->channels() > 0, "a clip without channels was accepted");
    require(clip->frequency() > 0,
            "a clip plays at " + std::to_string(clip->frequency()) + " frames per second");
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(clip->channels()) * (bits / 8);
    require(clip->samples() <= size / frameBytes, "a clip holds more samples than its file");
    require(std::isfinite(clip->length()) && clip->length() >= 0, "a clip has no finite length");
    return true;
}

}  // namespace tavrin::fuzz::wav
