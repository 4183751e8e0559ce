/*
 * Provides stateless helpers for file digests, host calls, sprites, camera positions and version
 * numbers. Failures are handled differently by each: ToChar gives an empty text and
 * tryVersionToInt gives none, while versionToInt and ViewportToWorld throw. CollectSprites yields
 * the kind of list that UnloadSprites takes.
 */
#include "app/Utils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/content/content.h"
#include "engine/host/host.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/storage/digest.h"

namespace tavrin {

std::string Utils::GetFileMd5(const std::filesystem::path& fileName) {
    return storage::fileDigestHex(storage::Digest::Md5, fileName);
}

std::string Utils::ToChar(host::HostBridge* obj, const std::string& name) {
    if (!obj) return "";
    try {
        return obj->callString(name);
    } catch (const std::exception&) {
        return "";
    }
}

std::vector<std::shared_ptr<Sprite>> Utils::CollectSprites(const content::TemplateAsset& asset) {
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (const content::SpriteUse& use : asset.sprites) {
        const bool shown = use.componentType == "Image" || use.componentType == "SpriteRenderer";
        // Keeps the order of first use and compares pointers, so two Sprite objects with the same
        // picture both stay.
        if (shown && use.sprite &&
            std::find(sprites.begin(), sprites.end(), use.sprite) == sprites.end())
            sprites.push_back(use.sprite);
    }
    return sprites;
}

void Utils::UnloadSprites(const std::vector<std::shared_ptr<Sprite>>& sprites) {
    for (const auto& sprite : sprites) sprite->unload();
}

Vector3 Utils::ViewportToWorld(float x, float y) {
    const Camera* camera = Camera::main();
    if (!camera) throw std::invalid_argument("ViewportToWorld: the scene has no main camera");
    return camera->viewportToWorldPoint({x, y, 0});
}

}  // namespace tavrin

namespace tavrin {

// Each piece shifts the total by two decimal digits: "1.2.3" goes 1, 102, 10203. Results sort like
// versions only while the second and third pieces stay below 100, since "1.100.0" and "2.0.0" both
// give 20000.
std::optional<int> Utils::tryVersionToInt(const std::string& version) {
    long long total = 0;
    std::size_t from = 0;
    for (int piece = 0; piece < 3; ++piece) {
        if (from > version.size()) return std::nullopt;
        const std::size_t dot = version.find('.', from);
        std::string_view part(version.data() + from,
                              (dot == std::string::npos ? version.size() : dot) - from);
        // isspace is undefined for negative char values, hence the cast.
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front())))
            part.remove_prefix(1);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back())))
            part.remove_suffix(1);
        int value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The end check rejects trailing text such as "3b", which from_chars alone would accept as
        // 3.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < 0)
            return std::nullopt;
        total = total * 100 + value;
        if (dot == std::string::npos && piece < 2) return std::nullopt;
        from = dot == std::string::npos ? version.size() + 1 : dot + 1;
    }
    // The total is 64 bits wide so that this test sees the true value: "214748.36.47" gives
    // 2147483647 and passes, one more in the last piece does not.
    if (total > INT32_MAX) return std::nullopt;
    return static_cast<int>(total);
}

int Utils::versionToInt(const std::string& version) {
    if (auto value = tryVersionToInt(version)) return *value;
    throw std::invalid_argument("not a version of three numbers: \"" + version + "\"");
}

}  // namespace tavrin
