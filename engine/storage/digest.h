#pragma once
// Message digests (OpenSSL EVP) as lower-case hexadecimal text.
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::storage {

enum class Digest { Md5, Sha256 };

std::string digestHex(Digest digest, std::string_view bytes);
// The digest of a file's contents, read in pieces. Throws StorageError when the file cannot
// be read (a folder included).
std::string fileDigestHex(Digest digest, const std::filesystem::path& path);

inline std::string md5Hex(std::string_view bytes) {
    return digestHex(Digest::Md5, bytes);
}
inline std::string sha256Hex(std::string_view bytes) {
    return digestHex(Digest::Sha256, bytes);
}

}  // namespace tavrin::storage
