/*
 * Packs named entries into one archive string and reads such a string back. The writer lays down a
 * fixed header, a table of entries and then the payloads in table order, while the reader walks
 * the table with a bounds-checked cursor and slices the payloads once it knows where the table
 * ends. Both sides refuse a repeated pair of kind and name. A lookup hands out a view into the
 * string the archive holds, so it is valid only while the archive lives.
 */
#include "engine/content/bundle.h"

#include <set>

namespace tavrin::content {

namespace {

constexpr std::string_view kMagic = "TVRNBNDL";
constexpr std::uint32_t kVersion = 1;
// Magic (8) plus version (4) plus count (4): the entry table starts here, so a new header field
// has to change this too.
constexpr std::size_t kHeaderSize = 16;

template <class T>
void put(std::string& out, T value) {
    // Lowest byte first whatever the host's byte order: a 32-bit 0x0102 is appended as 02 01 00
    // 00.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFF);
}

// Reads little-endian fields, refusing to step past the end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    template <class T>
    T take() {
        need(sizeof(T));
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ + i]))
                     << (8 * i);
        at_ += sizeof(T);
        return static_cast<T>(value);
    }
    std::string_view takeBytes(std::uint64_t count) {
        need(count);
        std::string_view out = bytes_.substr(at_, count);
        at_ += count;
        return out;
    }
    std::size_t position() const { return at_; }
    std::size_t remaining() const { return bytes_.size() - at_; }

private:
    void need(std::uint64_t count) const {
        // Compares with what is left instead of adding to at_, since at_ + count could wrap for a
        // huge 64-bit count read from the file.
        if (count > remaining()) throw BundleError("bundle is truncated");
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

bool knownKind(std::uint8_t kind) {
    // Relies on the kinds being numbered without gaps; one added after NavMesh is refused until
    // this bound moves.
    return kind >= static_cast<std::uint8_t>(EntryKind::Template) &&
           kind <= static_cast<std::uint8_t>(EntryKind::NavMesh);
}

}  // namespace

std::string writeBundle(const std::vector<BundleEntry>& entries) {
    std::string out(kMagic);
    put<std::uint32_t>(out, kVersion);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(entries.size()));
    // Counted from the payload start, not the file start: entries of 5 and 3 bytes get offsets 0
    // and 5.
    std::uint64_t offset = 0;
    std::set<std::pair<EntryKind, std::string>> seen;
    for (const BundleEntry& e : entries) {
        if (!seen.emplace(e.kind, e.name).second)
            throw BundleError("bundle entry " + e.name + " is there twice");
        put<std::uint8_t>(out, static_cast<std::uint8_t>(e.kind));
        put<std::uint32_t>(out, static_cast<std::uint32_t>(e.name.size()));
        out += e.name;
        put<std::uint64_t>(out, offset);
        put<std::uint64_t>(out, e.bytes.size());
        offset += e.bytes.size();
    }
    for (const BundleEntry& e : entries) out += e.bytes;
    return out;
}

BundleArchive::BundleArchive(std::string bytes) : bytes_(std::move(bytes)) {
    const std::string_view all(bytes_);
    if (all.size() < kHeaderSize || all.substr(0, kMagic.size()) != kMagic)
        throw BundleError("not a bundle");
    Cursor header(all.substr(kMagic.size()));
    if (header.take<std::uint32_t>() != kVersion) throw BundleError("unknown bundle version");
    const std::uint32_t count = header.take<std::uint32_t>();

    struct Slot {
        EntryKind kind;
        std::string_view name;
        std::uint64_t offset, size;
    };
    // Not reserved from count, which is still unchecked: a huge count in a short file then ends as
    // a truncated bundle, not a huge allocation.
    std::vector<Slot> slots;
    Cursor table(all.substr(kHeaderSize));
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto kind = table.take<std::uint8_t>();
        if (!knownKind(kind)) throw BundleError("bundle entry of unknown kind");
        const std::string_view name = table.takeBytes(table.take<std::uint32_t>());
        const auto offset = table.take<std::uint64_t>();
        const auto size = table.take<std::uint64_t>();
        slots.push_back({static_cast<EntryKind>(kind), name, offset, size});
    }
    const std::string_view payload = all.substr(kHeaderSize + table.position());
    for (const Slot& s : slots) {
        // The offset is tested first so that the subtraction cannot wrap. With a payload of 10,
        // offset 8 and size 3 fail because 3 > 2; offset 10 with size 0 is a valid empty entry.
        if (s.offset > payload.size() || s.size > payload.size() - s.offset)
            throw BundleError("bundle entry " + std::string(s.name) + " lies outside the bundle");
        const bool added =
            entries_
                .emplace(std::pair(s.kind, std::string(s.name)), payload.substr(s.offset, s.size))
                .second;
        if (!added) throw BundleError("bundle entry " + std::string(s.name) + " is there twice");
    }
}

std::optional<std::string_view> BundleArchive::find(EntryKind kind, std::string_view name) const {
    auto it = entries_.find(std::pair(kind, std::string(name)));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavrin::content
