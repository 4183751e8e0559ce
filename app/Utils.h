#pragma once
// Small class-level utilities of the app and the publishing tools.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/math.h"

namespace tavrin {

namespace host {
class HostBridge;
}
namespace content {
struct TemplateAsset;
}
struct Sprite;

class Utils {
public:
    // The MD5 digest of the file's bytes as 32 lowercase hexadecimal digits. Reads the file
    // in chunks; throws std::runtime_error when it cannot be read.
    static std::string GetFileMd5(const std::filesystem::path& fileName);
    // Calls the no-argument host method `name` on `obj` and returns its text; the empty string
    // when there is no object or the call fails for any reason.
    static std::string ToChar(host::HostBridge* obj, const std::string& name);

    // "a.b.c" as a * 10000 + b * 100 + c: the first three pieces parsed as decimal integers,
    // white space around each allowed, further pieces ignored. Throws std::invalid_argument
    // for fewer than three pieces or a piece that is not a decimal number.
    static int versionToInt(const std::string& version);
    // The same, with none instead of the error.
    static std::optional<int> tryVersionToInt(const std::string& version);

    // Every sprite that an Image or SpriteRenderer of the template or of any descendant
    // (inactive ones included) shows, each once.
    static std::vector<std::shared_ptr<Sprite>> CollectSprites(const content::TemplateAsset& asset);
    // Drops each sprite's texture from memory.
    static void UnloadSprites(const std::vector<std::shared_ptr<Sprite>>& sprites);

    // The world position that the main camera gives the viewport point (x, y) at depth 0.
    // Throws std::invalid_argument when the scene has no main camera.
    static Vector3 ViewportToWorld(float x, float y);
};

}  // namespace tavrin
