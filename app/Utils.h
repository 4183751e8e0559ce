#pragma once
// Small class-level utilities of the app and the publishing tools.
#include <filesystem>
#include <string>

namespace tavrin {

class Utils {
public:
    // The MD5 digest of the file's bytes as 32 lowercase hexadecimal digits. Reads the file
    // in chunks; throws std::runtime_error when it cannot be read.
    static std::string GetFileMd5(const std::filesystem::path& fileName);
};

}  // namespace tavrin
