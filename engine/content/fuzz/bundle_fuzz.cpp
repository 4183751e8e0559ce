// Fuzz target of the bundle archive. Any bytes are either an archive or a BundleError; and
// the same bytes, cut into named entries, written as an archive and read back, give those
// entries unchanged.
#include <string>
#include <vector>

#include "engine/content/bundle.h"
#include "engine/testing/fuzz/fuzz.h"

namespace tavrin::fuzz::bundle {
namespace {

using content::BundleArchive;
using content::BundleEntry;
using content::EntryKind;

// Entries cut from the input: each takes a kind byte, a name length byte, the name and a
// payload length byte, then as many bytes as are left for those lengths.
std::vector<BundleEntry> entriesFrom(std::string_view bytes) {
    std::vector<BundleEntry> entries;
    std::size_t at = 0;
    auto take = [&](std::size_t count) {
        const std::string_view out = bytes.substr(std::min(at, bytes.size()), count);
        at += count;
        return std::string(out);
    };
    while (at + 3 <= bytes.size() && entries.size() < 64) {
        const auto kind = static_cast<EntryKind>(1 + static_cast<unsigned char>(bytes[at]) % 5);
        const std::size_t nameLength = static_cast<unsigned char>(bytes[at + 1]) % 16;
        at += 2;
        std::string name = take(nameLength);
        const std::size_t payloadLength =
            at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
        ++at;
        bool duplicate = false;
        for (const BundleEntry& e : entries)
            duplicate = duplicate || (e.kind == kind && e.name == name);
        std::string payload = take(payloadLength);
        if (!duplicate) entries.push_back({kind, std::move(name), std::move(payload)});
    }
    return entries;
}

}  // namespace

bool fuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = asText(data, size);
    bool accepted = true;
    try {
        const BundleArchive archive{std::string(bytes)};
        // A header of 16 bytes, then at least 21 table bytes per entry.
        require(16 + 21 * archive.size() <= size, "an archive lists more entries than it can hold");
    } catch (const content::BundleError&) {
        accepted = false;
    }

    const std::vector<BundleEntry> entries = entriesFrom(bytes);
    const BundleArchive archive(content::writeBundle(entries));
    require(archive.size() == entries.size(), "a written archive lost entries");
    for (const BundleEntry& e : entries) {
        const auto found = archive.find(e.kind, e.name);
        require(found && *found == e.bytes, "entry \"" + e.name + "\" did not read back");
    }
    return accepted;
}

}  // namespace tavrin::fuzz::bundle
