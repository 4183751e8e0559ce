#pragma once
// Shared helpers of the script pack tests: a scratch folder, whole-file read and write, and
// a pack encoder written from the file layout.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/testing/harness.h"

namespace tavrin::packtest {

using Bytes = std::vector<std::uint8_t>;
using Scripts = std::vector<std::pair<std::string, std::string>>;  // name, text

using TempDir = test::TempDir;

using test::readFile;
using test::writeFile;

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline void appendInt(Bytes& bytes, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(v >> shift));
}

inline void scramble(Bytes& bytes, std::size_t from, std::size_t to, std::uint8_t key) {
    for (std::size_t i = from; i < to; ++i) bytes[i] ^= key;
}

// A pack laid out by hand, independently of the writer: header key, index, then one block per
// script, all blocks with the same entry key.
inline Bytes encodePack(std::uint8_t headerKey, const Scripts& scripts, std::uint8_t entryKey) {
    std::int64_t indexLength = 0;
    for (const auto& [name, text] : scripts) indexLength += std::int64_t(name.size()) + 12;
    Bytes bytes{headerKey};
    appendInt(bytes, indexLength);
    std::int64_t offset = 5 + indexLength;
    for (const auto& [name, text] : scripts) {
        appendInt(bytes, std::int64_t(name.size()) + 8);
        bytes.insert(bytes.end(), name.begin(), name.end());
        appendInt(bytes, offset);
        appendInt(bytes, std::int64_t(text.size()) + 1);
        offset += std::int64_t(text.size()) + 1;
    }
    scramble(bytes, 1, bytes.size(), headerKey);
    for (const auto& [name, text] : scripts) {
        bytes.push_back(entryKey);
        for (const char c : text) bytes.push_back(std::uint8_t(c) ^ entryKey);
    }
    return bytes;
}

}  // namespace tavrin::packtest
