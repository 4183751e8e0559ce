#pragma once
// The bundle archive: named entries of bytes in one file.
//
//   "TVRNBNDL"                  8-byte magic
//   u32 version (1), u32 count  little-endian
//   count x { u8 kind, u32 name length, name, u64 offset, u64 size }
//   payloads                    offsets count from the first byte after the entry table
//
// Reading checks every length against the file, so a truncated or damaged archive is
// rejected with BundleError and nothing is read out of bounds.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::content {

// NavMesh: a scene's baked navigation mesh, under the scene's address.
enum class EntryKind : std::uint8_t {
    Template = 1,
    Scene,
    Atlas,
    Texture,
    Audio,
    Skeleton,
    NavMesh
};

class BundleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BundleEntry {
    EntryKind kind;
    std::string name;
    std::string bytes;
};

// Entries are written in the order given; names must be unique per kind.
std::string writeBundle(const std::vector<BundleEntry>& entries);

class BundleArchive {
public:
    // Takes the whole file. Throws BundleError when it is not a well-formed archive.
    explicit BundleArchive(std::string bytes);
    // Entries are views into the archive's own bytes, so it stays where it was made.
    BundleArchive(const BundleArchive&) = delete;
    BundleArchive& operator=(const BundleArchive&) = delete;
    // The entry's bytes, or none when there is no such entry.
    std::optional<std::string_view> find(EntryKind kind, std::string_view name) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::string bytes_;
    std::map<std::pair<EntryKind, std::string>, std::string_view, std::less<>> entries_;
};

}  // namespace tavrin::content
