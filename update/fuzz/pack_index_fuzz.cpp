// Fuzz target of the script pack's index reader: any bytes either parse into entries whose
// blocks lie inside the file and restore in place, or are rejected with PackError.
#include <cstdint>
#include <vector>

#include "engine/testing/fuzz/fuzz.h"
#include "update/PackUtil.h"

namespace tavrin::fuzz::pack_index {

bool fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    PackIndex index;
    try {
        index = PackUtil::parseIndex(bytes);
    } catch (const PackError&) {
        return false;
    }
    for (const auto& [name, entry] : index) {
        require(entry.start >= 5 && entry.length >= 1 &&
                    std::int64_t(entry.start) + entry.length <= std::int64_t(size),
                "an entry's block lies outside the file");
        // Restore the block the way the reader does; it must stay inside the buffer.
        PackUtil::dec(bytes, std::int64_t(entry.start) + 1, entry.length - 1, bytes[entry.start]);
    }
    return true;
}

}  // namespace tavrin::fuzz::pack_index
