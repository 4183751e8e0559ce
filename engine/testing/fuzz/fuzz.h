#pragma once
// Fuzz targets: each reader of outside input has one body, fuzzOne(data, size), in a fuzz/
// folder beside its module. The libFuzzer build runs a body on generated inputs (see
// libfuzzer_entry.cpp); the test suite replays each target's seed corpus through the same
// body. A body returns whether the reader accepted the input, when it accepted or rejected
// it as its contract says; otherwise it throws Violation (or lets an unexpected exception
// out), which the fuzzer reports as a crash and the replay as a failure.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin::fuzz {

class Violation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

inline void require(bool holds, const std::string& what) {
    if (!holds) throw Violation(what);
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Every target's body, by target name.
namespace pack_index {
bool fuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace catalog {
bool fuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace bundle {
bool fuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace atlas {
bool fuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace scene {
bool fuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace server_answers {
bool fuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace version {
bool fuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace wav {
bool fuzzOne(const std::uint8_t* data, std::size_t size);
}
namespace skeleton {
bool fuzzOne(const std::uint8_t* data, std::size_t size);
}

}  // namespace tavrin::fuzz
