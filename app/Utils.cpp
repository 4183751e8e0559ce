#include "app/Utils.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/content/content.h"
#include "engine/host/host.h"
#include "engine/render/render.h"

namespace tavrin {

std::string Utils::GetFileMd5(const std::filesystem::path& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("cannot read {}", fileName.string()));

    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");

    std::vector<char> chunk(64 * 1024);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (in.bad()) throw std::runtime_error(fmt::format("cannot read {}", fileName.string()));
        if (in.gcount() > 0 && EVP_DigestUpdate(context.get(), chunk.data(),
                                                static_cast<std::size_t>(in.gcount())) != 1)
            throw std::runtime_error("MD5 digest failed");
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1)
        throw std::runtime_error("MD5 digest failed");
    std::string hex;
    hex.reserve(digestLength * 2);
    for (unsigned int i = 0; i < digestLength; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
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
        if (shown && use.sprite &&
            std::find(sprites.begin(), sprites.end(), use.sprite) == sprites.end())
            sprites.push_back(use.sprite);
    }
    return sprites;
}

void Utils::UnloadSprites(const std::vector<std::shared_ptr<Sprite>>& sprites) {
    for (const auto& sprite : sprites) sprite->unload();
}

}  // namespace tavrin
