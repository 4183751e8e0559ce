// libFuzzer target: any bytes given to the pack index parser either parse into entries that
// lie inside the buffer or are rejected with PackError; nothing else may happen.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "update/PackUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const tavrin::PackIndex index = tavrin::PackUtil::parseIndex(bytes);
        for (const auto& [name, entry] : index) {
            if (entry.start < 5 || entry.length < 1 ||
                std::int64_t(entry.start) + entry.length > std::int64_t(size))
                std::abort();
            // Restore the entry the way the reader does; must stay inside the buffer.
            tavrin::PackUtil::dec(bytes, std::int64_t(entry.start) + 1, entry.length - 1,
                                  bytes[entry.start]);
        }
    } catch (const tavrin::PackError&) {
    }
    return 0;
}
