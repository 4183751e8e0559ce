#pragma once
// SHA-256 content hashes as lower-case hex, the form catalogs use.
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::content {

std::string sha256Hex(std::string_view bytes);
// The hash of a file's contents, read in pieces. Throws std::runtime_error when the file
// cannot be read.
std::string sha256HexOfFile(const std::filesystem::path& path);
// 64 lower-case hex digits.
bool isSha256Hex(std::string_view text);

}  // namespace tavrin::content
