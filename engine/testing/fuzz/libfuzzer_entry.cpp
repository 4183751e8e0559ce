// The libFuzzer entry of one fuzz target, built once per target with TAVRIN_FUZZ_TARGET set
// to the target's name (see fuzz.h); with TAVRIN_FUZZ_JSON the inputs are mutated as JSON
// trees (see json_mutator.h).
#include "engine/testing/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::TAVRIN_FUZZ_TARGET::fuzzOne(data, size);
    return 0;
}

#ifdef TAVRIN_FUZZ_JSON
#include "engine/testing/fuzz/json_mutator.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    return tavrin::fuzz::mutateJson(data, size, maxSize, seed, &LLVMFuzzerMutate);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* first, std::size_t firstSize,
                                                 const std::uint8_t* second, std::size_t secondSize,
                                                 std::uint8_t* out, std::size_t maxOutSize,
                                                 unsigned int seed) {
    return tavrin::fuzz::crossOverJson(first, firstSize, second, secondSize, out, maxOutSize, seed);
}
#endif
