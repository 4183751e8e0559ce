// tavrin pack / unpack / ls / md5: build and inspect script packs.
#include <fmt/format.h>

#include "app/Utils.h"
#include "engine/storage/storage.h"
#include "tools/tavrin/commands.h"
#include "update/PackUtil.h"

namespace tavrin::cli {

int packScripts(const PackOptions& options) {
    // The cast relies on the command line having limited the key to 0 to 255.
    const auto headerKey =
        static_cast<std::uint8_t>(options.key.value_or(PackUtil::kDefaultHeaderKey));
    // A seed gives repeatable entry keys; without one an empty KeySource leaves the choice to
    // PackUtil.
    PackUtil::pack(options.folders, options.root, options.output, options.exclude, headerKey,
                   options.seed ? PackUtil::randomKeys(*options.seed) : PackUtil::KeySource{});
    // The digest is computed from the finished pack file, so this has to follow pack().
    if (!options.meta.empty())
        storage::writeAtomic(options.meta, Utils::GetFileMd5(options.output));
    return 0;
}

int unpackScripts(const std::string& pack, const std::string& outDir) {
    PackUtil::unpack(pack, outDir);
    return 0;
}

int listPack(const std::string& pack) {
    // Has to come first: the loop reads the index from the shared PackUtil::dic, not from a return
    // value.
    PackUtil::prepare(pack);
    for (const auto& [name, data] : PackUtil::dic)
        fmt::print("{}\t{}\t{}\n", name, data.start, data.length);
    return 0;
}

int printMd5(const std::string& file) {
    fmt::print("{}\n", Utils::GetFileMd5(file));
    return 0;
}

}  // namespace tavrin::cli
