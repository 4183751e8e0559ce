#pragma once
// SHA-256 content hashes as lower-case hex, the form catalogs use.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/storage/digest.h"

namespace tavrin::content {

inline std::string sha256Hex(std::string_view bytes) {
    return storage::sha256Hex(bytes);
}
// The hash of a file's contents, read in pieces. Throws std::runtime_error when the file
// cannot be read.
inline std::string sha256HexOfFile(const std::filesystem::path& path) {
    return storage::fileDigestHex(storage::Digest::Sha256, path);
}
// 64 lower-case hex digits.
bool isSha256Hex(std::string_view text);

}  // namespace tavrin::content
