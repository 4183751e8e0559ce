// `tavrin publish PROJECT -o DIR [--sign KEYFILE]`: the remote layout of a game project.
#include <fmt/format.h>

#include "app/assembly/GameAssembly.h"
#include "tools/tavrin/commands.h"
#include "update/Publisher.h"

namespace tavrin::cli {

int publish(const std::string& project, const std::string& output,
            std::optional<std::uint64_t> seed, const std::string& signingKey) {
    PublishSettings settings{project, output, seed};
    // Set only when a key was given, so that an empty option does not count as a signing key.
    if (!signingKey.empty()) settings.signingKey = signingKey;
    ComponentRegistry components;
    // The registry starts empty and must hold the game's component types before publishProject
    // receives it.
    assembleGame(components);
    const PublishResult r = publishProject(settings, components);
    fmt::print("published {} {} {}: {} (md5 {}), {}, {}\n", r.channel, r.version, r.catalog,
               r.pack.string(), r.packMd5, r.versionFile.string(), r.contentFolder.string());
    // An empty signature path means there is no signature file to report.
    if (!r.signature.empty()) fmt::print("signed: {}\n", r.signature.string());
    return 0;
}

}  // namespace tavrin::cli
