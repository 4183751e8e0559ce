/*
 * Turns a project folder into the files that clients download. publishProject reads project.json,
 * then produces the script pack with its optional signature and MD5 text, the content, and last
 * the version file, recording the paths in the result as it goes. That order matters, because a
 * file that announces others is written after them. Errors leave as exceptions, and nothing
 * already written is rolled back.
 */
#include "update/Publisher.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/Utils.h"
#include "engine/content/publish.h"
#include "engine/nav/nav.h"
#include "engine/storage/signature.h"
#include "engine/storage/storage.h"
#include "update/PackUtil.h"

namespace fs = std::filesystem;

namespace tavrin {
namespace {

// Missing, non-text and empty values all throw, so the result can serve as a path segment.
std::string required(const nlohmann::json& project, const char* key) {
    auto it = project.find(key);
    if (it == project.end() || !it->is_string() || it->get<std::string>().empty())
        throw std::runtime_error(std::string("project.json: \"") + key + "\" must be a text");
    return it->get<std::string>();
}

// A missing key gives an empty list, but a wrong type throws: "scriptFolders": "ui" is an error,
// not a list of one.
std::vector<std::string> texts(const nlohmann::json& project, const char* key) {
    std::vector<std::string> out;
    auto it = project.find(key);
    if (it == project.end()) return out;
    if (!it->is_array())
        throw std::runtime_error(std::string("project.json: \"") + key + "\" must be a list");
    for (const auto& v : *it) {
        if (!v.is_string())
            throw std::runtime_error(std::string("project.json: \"") + key + "\" holds a non-text");
        out.push_back(v.get<std::string>());
    }
    return out;
}

}  // namespace

std::string contentFolderOf(const std::string& channel, const std::string& catalog) {
    return channel + "/" + catalog + "/content";
}

PublishResult publishProject(const PublishSettings& settings, const ComponentRegistry& components) {
    const fs::path projectFile = settings.project / "project.json";
    nlohmann::json project;
    try {
        project = nlohmann::json::parse(storage::readAll(projectFile.string()));
    } catch (const std::exception& e) {
        // Read and parse errors alike get the file's path put in front.
        throw std::runtime_error(projectFile.string() + ": " + e.what());
    }
    if (!project.is_object()) throw std::runtime_error(projectFile.string() + ": not an object");

    PublishResult r;
    r.channel = required(project, "channel");
    // value_or evaluates its argument in any case, so project.json needs a version even when the
    // settings override it.
    r.version = settings.version.value_or(required(project, "version"));
    r.catalog = required(project, "catalog");
    const fs::path root = settings.output / "tavrin";

    // Scripts: the pack and its MD5 text in the version folder.
    const fs::path versionFolder = root / r.channel / r.version / r.catalog;
    fs::create_directories(versionFolder);
    r.pack = versionFolder / "Lua.pack";
    r.meta = versionFolder / "Lua.meta";
    // Held as an int until the range is checked, since narrowing first would turn 256 into 0.
    const int key = project.value("packKey", int(PackUtil::kDefaultHeaderKey));
    if (key < 0 || key > 255)
        throw std::runtime_error("project.json: \"packKey\" must be 0 to 255");
    // Without a seed an empty KeySource goes in, and pack then seeds its own generator at random.
    PackUtil::pack(
        texts(project, "scriptFolders"),
        (settings.project / project.value("scriptRoot", ".")).lexically_normal().string(),
        r.pack.string(), texts(project, "scriptExclude"), static_cast<std::uint8_t>(key),
        settings.seed ? PackUtil::randomKeys(*settings.seed) : PackUtil::KeySource{});
    // Hashed from the finished file on disk, so it must come after pack and before the meta is
    // written.
    r.packMd5 = Utils::GetFileMd5(r.pack);
    // The signature before the meta: a client that sees the new meta finds both in place.
    if (settings.signingKey) {
        r.signature = versionFolder / "Lua.pack.sig";
        storage::writeAtomic(
            r.signature.string(),
            storage::signEd25519(*settings.signingKey, storage::readAll(r.pack.string())));
    }
    storage::writeAtomic(r.meta.string(), r.packMd5);

    // Content: catalog and bundles beside the channel's version file.
    r.contentFolder = root / contentFolderOf(r.channel, r.catalog);
    content::PublishOptions options;
    options.catalogId = project.value("catalogId", options.catalogId);
    // Only the address is stored, so the registry must stay alive until publishContent returns.
    options.components = &components;
    options.bakeNavMesh = [](const nlohmann::json& description) {
        return nav::bakeNavMesh(description.dump());
    };
    content::publishContent(settings.project / required(project, "assets"), r.contentFolder,
                            options);

    // The version file last: a client that sees the new version finds its scripts in place.
    r.versionFile = root / r.channel / r.catalog / "Version.txt";
    storage::writeAtomic(r.versionFile.string(), r.version);
    return r;
}

}  // namespace tavrin
