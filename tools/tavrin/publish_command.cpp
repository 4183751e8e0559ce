// `tavrin publish PROJECT -o DIR`: the remote layout of a game project.
#include <fmt/format.h>

#include "tools/tavrin/commands.h"
#include "update/Publisher.h"

namespace tavrin::cli {

int publish(const std::string& project, const std::string& output,
            std::optional<std::uint64_t> seed) {
    const PublishResult r = publishProject({project, output, seed});
    fmt::print("published {} {} {}: {} (md5 {}), {}, {}\n", r.channel, r.version, r.catalog,
               r.pack.string(), r.packMd5, r.versionFile.string(), r.contentFolder.string());
    return 0;
}

}  // namespace tavrin::cli
