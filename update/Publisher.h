#pragma once
// Publishing: a game project folder becomes the content server's remote layout.
//
// Project folder: "project.json" {"channel", "version", "catalog", "scriptRoot",
// "scriptFolders": [...], "scriptExclude": [...], "assets", "catalogId", "packKey"?}.
// Output, under <out>/tavrin/:
//   <channel>/<catalog>/Version.txt             the published app version
//   <channel>/<version>/<catalog>/Lua.pack      the script pack
//   <channel>/<version>/<catalog>/Lua.meta      its MD5 text
//   <channel>/<version>/<catalog>/Lua.pack.sig  its Ed25519 signature (only when signing)
//   <channel>/<catalog>/content/                catalog, hash file and bundles (a scene's
//                                               walkable ground baked into its navigation mesh)
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavrin {

class ComponentRegistry;

struct PublishSettings {
    std::filesystem::path project;
    std::filesystem::path output;
    std::optional<std::uint64_t> seed;   // entry keys of the pack; reproducible when set
    std::optional<std::string> version;  // overrides the project's version
    // Ed25519 private key (PEM file) that signs the pack; unsigned when unset.
    std::optional<std::filesystem::path> signingKey;
};

struct PublishResult {
    std::string channel, version, catalog;
    std::filesystem::path versionFile, pack, meta, contentFolder;
    std::filesystem::path signature;  // empty when the pack is not signed
    std::string packMd5;
};

// The folder under the content root where a channel's catalog content lives.
std::string contentFolderOf(const std::string& channel, const std::string& catalog);

// `components` are the types templates and scenes may name: the game's, as its assembly
// registers them. Throws std::runtime_error (with the file at fault) on a bad project; a
// failed publish leaves the files it had already replaced, each of them whole.
PublishResult publishProject(const PublishSettings& settings, const ComponentRegistry& components);

}  // namespace tavrin
