#pragma once
// Figures about the running process.
#include <cstdint>

namespace tavrin::process {

// The process's resident memory in bytes (its resident set); 0 where the system does not
// tell it.
std::uint64_t residentBytes();

}  // namespace tavrin::process
