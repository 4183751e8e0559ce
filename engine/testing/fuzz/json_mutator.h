#pragma once
// A structure-aware mutator for the fuzz targets of JSON readers. It parses the input and
// changes its tree: a value replaced by an edge value or one of another type, a member or
// element dropped, a key renamed to another word of the document, a subtree copied elsewhere
// or repeated, a node wrapped some levels deeper, an object turned into a list or back, a
// string's or a number's value changed. The tree is written back as JSON, so the reader sees
// well-formed documents with odd content rather than mostly broken syntax. Inputs that are not
// JSON, and one mutation in eight, get the fuzzer's own byte mutation, so broken syntax is
// still tried.
#include <cstddef>
#include <cstdint>

namespace tavrin::fuzz {

// The fuzzer's byte mutation (LLVMFuzzerMutate under libFuzzer): mutates data[0, size) in
// place into at most maxSize bytes and returns the new size.
using ByteMutator = std::size_t (*)(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Mutates data[0, size) in place into at most maxSize bytes; returns the new size. The same
// input and seed give the same result.
std::size_t mutateJson(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
                       ByteMutator mutateBytes);

// Replaces a node of `first` by a copy of a node of `second` and writes the result to `out`.
// Returns its size, or 0 when either input is not JSON or the result does not fit.
std::size_t crossOverJson(const std::uint8_t* first, std::size_t firstSize,
                          const std::uint8_t* second, std::size_t secondSize, std::uint8_t* out,
                          std::size_t maxOutSize, unsigned seed);

}  // namespace tavrin::fuzz
