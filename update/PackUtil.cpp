/*
 * Writes Lua scripts into a pack and reads them back. On the writing side, pack gathers scripts
 * through collect into an insertion-ordered map, and write emits header, index and data blocks in
 * that one order, so the offsets in the index match where the blocks land. On the reading side,
 * prepare fills the static dic, GetData looks a name up there, and ReadEntry uses the result to
 * fetch one script. GetData and ContainFile therefore need an earlier prepare, while unpack runs
 * it itself. The static exFiles, set by pack, steers isExclude.
 */
#include "update/PackUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "engine/base/text.h"
#include "engine/log/log.h"
#include "engine/storage/storage.h"

namespace tavrin {
namespace fs = std::filesystem;

namespace {

// Sizes are 64-bit so that sums with 32-bit fields read from a pack cannot overflow before they
// are checked.
constexpr std::int64_t kHeaderSize = 5;      // key byte + index length
constexpr std::int64_t kEntryOverhead = 12;  // S, start, length

// Storage failures surface as pack errors, so callers of PackUtil catch one type.
template <class Call>
auto orPackError(Call&& call) {
    try {
        return call();
    } catch (const storage::StorageError& e) {
        throw PackError(e.what());
    }
}

// XOR is its own inverse, so this both scrambles and restores. Key 0 would change nothing, hence
// the early return.
void xorBytes(std::uint8_t* bytes, std::size_t count, std::uint8_t key) {
    if (key == 0) return;
    // The product repeats the key in each of the eight bytes: 0x5A gives 0x5A5A5A5A5A5A5A5A. With
    // equal bytes, the host's byte order does not matter.
    const std::uint64_t mask = 0x0101010101010101ull * key;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, because the start may be unaligned, as
        // when dec begins at offset 1.
        std::memcpy(&word, bytes + i, 8);
        word ^= mask;
        std::memcpy(bytes + i, &word, 8);
    }
    // Handles the tail of up to seven bytes: 20 bytes take two words and four single steps.
    for (; i < count; ++i) bytes[i] ^= key;
}

// A view, not a copy: XORing through it changes the string itself, which must outlive the span and
// keep its size meanwhile.
std::span<std::uint8_t> asBytes(std::string& bytes) {
    return {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

// Low byte first on any host: 05 01 00 00 gives 5 + 256 = 261. There is no bounds check, so the
// caller must know that four bytes exist at `at`.
std::int32_t readInt(std::span<const std::uint8_t> bytes, std::int64_t at) {
    const auto* p = bytes.data() + at;
    const std::uint32_t value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(value);
}

struct FolderListing {
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
};

// The entries directly in `folder`, each group sorted by name so packs do not depend on the
// order in which the file system happens to list them.
FolderListing listFolder(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        throw PackError(
            fmt::format("cannot list script folder {}: {}", folder.string(), ec.message()));
    FolderListing listing;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A failed type query gives false, so the entry lands among the files and is skipped later
        // unless it ends in ".lua".
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        (isFolder ? listing.folders : listing.files).push_back(it->path());
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops as if it were
    // done. Only ec tells the cases apart and keeps a partial listing from being used.
    if (ec)
        throw PackError(
            fmt::format("cannot list script folder {}: {}", folder.string(), ec.message()));
    std::sort(listing.files.begin(), listing.files.end());
    std::sort(listing.folders.begin(), listing.folders.end());
    return listing;
}

bool isScript(const fs::path& file) {
    const std::string path = file.string();
    return path.ends_with(".lua") && !PackUtil::isExclude(path);
}

// The entry name of a script: its path relative to the root, "/" separated.
std::string entryName(const fs::path& file, const std::string& root) {
    // With root /game/, the file /game/./ui/a.lua becomes ui/a.lua. A file outside the root gets a
    // name starting with "..", which the check below refuses.
    std::string name = file.lexically_normal()
                           .lexically_relative(fs::path(root).lexically_normal())
                           .generic_string();
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!PackUtil::isSafeEntryName(name))
        throw PackError(fmt::format("script {} is not inside the root {} (entry name \"{}\")",
                                    file.string(), root, name));
    return name;
}

}  // namespace

PackUtil::KeySource PackUtil::randomKeys(std::uint64_t seed) {
    // The generator lives in the closure, and `mutable` lets each call advance it. Copying the
    // function copies that state, so a copy repeats the keys from that point.
    return [engine = std::mt19937_64(seed),
            keys = std::uniform_int_distribution<int>(0, 254)]() mutable {
        return static_cast<std::uint8_t>(keys(engine));
    };
}

// ---- writer ----

void PackUtil::pack(const std::vector<std::string>& folders, std::string root,
                    const fs::path& outPath, const std::vector<std::string>& exclude,
                    std::uint8_t headerKey, KeySource entryKeys) {
    // Must be set before collect, which filters through isExclude. It stays set afterwards, so a
    // later packFolder uses the same suffixes.
    exFiles = exclude;
    std::error_code ec;
    // A missing file is no error: remove then returns false and leaves ec clear. A run that throws
    // while collecting leaves no pack at outPath.
    fs::remove(outPath, ec);
    if (ec)
        throw PackError(
            fmt::format("cannot delete the old pack {}: {}", outPath.string(), ec.message()));
    // Root and folder are joined as plain text, so "/game" and "ui" would otherwise become
    // "/gameui".
    if (!root.ends_with('/')) root += '/';

    ScriptMap scripts;
    for (const std::string& folder : folders) collect(root + folder, root, scripts);

    if (!entryKeys) {
        std::random_device device;
        entryKeys = randomKeys(std::uint64_t(device()) << 32 | device());
    }
    // The pack is built in memory, so an error in write comes before the output file is created.
    std::ostringstream out(std::ios::binary);
    write(scripts, out, headerKey, entryKeys);
    orPackError([&] { storage::writeAtomic(outPath.string(), out.view()); });
}

void PackUtil::collect(const fs::path& folder, const std::string& root, ScriptMap& map) {
    const FolderListing listing = listFolder(folder);
    for (const fs::path& file : listing.files) {
        if (!isScript(file)) continue;
        const std::string name = entryName(file, root);
        std::string text = orPackError([&] { return storage::readAll(file.string()); });
        // Dropped before the text enters the map, so the sizes and offsets computed in write count
        // the stripped text.
        if (text.starts_with(text::kUtf8Bom)) text.erase(0, text::kUtf8Bom.size());
        // Overlapping folders cause this: "ui" and "ui/menu" both reach ui/menu/a.lua. insert
        // alone would return false and silently skip the second script.
        if (map.contains(name))
            throw PackError(
                fmt::format("two scripts have the name {} (second: {})", name, file.string()));
        map.insert(name, std::move(text));
    }
    for (const fs::path& sub : listing.folders) collect(sub, root, map);
}

// A bare suffix match that ignores path separators: "test.lua" also excludes latest.lua.
bool PackUtil::isExclude(const std::string& file) {
    return std::any_of(exFiles.begin(), exFiles.end(),
                       [&](const std::string& suffix) { return file.ends_with(suffix); });
}

void PackUtil::write(const ScriptMap& map, std::ostream& fs, std::uint8_t headerKey,
                     const KeySource& entryKeys) {
    // The index precedes the data yet must state where each block starts, so sizes are summed
    // first. A script a.lua with 10 bytes of text adds 5 + 12 = 17 to the index and 10 + 1 = 11 to
    // the data.
    std::int64_t indexLength = 0;
    std::int64_t dataLength = 0;
    for (const auto& [name, text] : map) {
        indexLength += std::int64_t(name.size()) + kEntryOverhead;
        dataLength += std::int64_t(text.size()) + 1;
    }
    // Every offset is a 32-bit field: refuse rather than write a pack that reads back wrong.
    if (kHeaderSize + indexLength + dataLength > INT32_MAX)
        throw PackError(fmt::format("the scripts need {} bytes, more than a pack can hold",
                                    kHeaderSize + indexLength + dataLength));

    // XOR with 0 leaves the key readable, which a reader needs to restore the rest.
    wbunit(fs, headerKey, 0);
    wi(fs, static_cast<std::int32_t>(indexLength), headerKey);
    log::console("header 长度" + std::to_string(indexLength));

    // With two such scripts the index takes 34 bytes, so the blocks start at 39 and 39 + 11 = 50.
    std::int64_t offset = indexLength + kHeaderSize;
    for (const auto& [name, text] : map) {
        // The size field leaves itself out: 5 + 8 = 13 for a.lua, although the whole entry takes
        // 17 bytes.
        wi(fs, static_cast<std::int32_t>(name.size() + 8), headerKey);
        wb(fs, name, headerKey);
        wi(fs, static_cast<std::int32_t>(offset), headerKey);
        wi(fs, static_cast<std::int32_t>(text.size() + 1), headerKey);
        offset += std::int64_t(text.size()) + 1;
    }
    // Must follow the same order as the index loop, or the stored offsets would point at other
    // scripts. An empty script still gets its key byte, hence length 1.
    for (const auto& entry : map) {
        const std::uint8_t key = entryKeys();
        wbunit(fs, key, 0);
        wb(fs, entry.second, key);
    }
    if (!fs) throw PackError("writing the pack failed");
}

// The counterpart of readInt: low byte first, each byte XORed separately, so dec can restore the
// field like any other bytes.
void PackUtil::wi(std::ostream& fs, std::int32_t num, std::uint8_t n) {
    const auto value = static_cast<std::uint32_t>(num);
    const char bytes[4] = {char((value & 0xFF) ^ n), char((value >> 8 & 0xFF) ^ n),
                           char((value >> 16 & 0xFF) ^ n), char((value >> 24) ^ n)};
    fs.write(bytes, 4);
}

void PackUtil::wb(std::ostream& fs, std::string_view bytes, std::uint8_t n) {
    if (n == 0) {
        fs.write(bytes.data(), std::streamsize(bytes.size()));
        return;
    }
    // The input is read-only, so it is scrambled in a stack copy, piece by piece. One key covers
    // all bytes, so chunk borders do not affect the result.
    std::uint8_t chunk[4096];
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t count = std::min(sizeof chunk, bytes.size() - done);
        std::memcpy(chunk, bytes.data() + done, count);
        xorBytes(chunk, count, n);
        fs.write(reinterpret_cast<const char*>(chunk), std::streamsize(count));
        done += count;
    }
}

void PackUtil::wbunit(std::ostream& fs, std::uint8_t b, std::uint8_t n) {
    fs.put(static_cast<char>(b ^ n));
}

// Writes while walking the tree, so `writer` already holds earlier scripts if a later one throws.
void PackUtil::packFolder(const fs::path& folder, const std::string& root, std::ostream& writer) {
    const FolderListing listing = listFolder(folder);
    for (const fs::path& file : listing.files) {
        if (!isScript(file)) continue;
        const std::string name = entryName(file, root);
        std::ifstream in(file, std::ios::binary);
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(file, ec);
        if (!in || ec) throw PackError(fmt::format("cannot read {}", file.string()));
        if (size > INT32_MAX)
            throw PackError(fmt::format("{} is too large to pack", file.string()));
        wi(writer, static_cast<std::int32_t>(name.size()), 0);
        wb(writer, name, 0);
        wi(writer, static_cast<std::int32_t>(size), 0);
        char chunk[1024];
        // The length is already written, so exactly that many bytes must follow. A file that has
        // shrunk since makes the read fail and throws.
        for (std::uintmax_t left = size; left > 0;) {
            const auto want =
                static_cast<std::streamsize>(std::min<std::uintmax_t>(left, sizeof chunk));
            if (!in.read(chunk, want))
                throw PackError(fmt::format("{} changed while it was packed", file.string()));
            writer.write(chunk, want);
            left -= static_cast<std::uintmax_t>(want);
        }
    }
    for (const fs::path& sub : listing.folders) packFolder(sub, root, writer);
    if (!writer) throw PackError("writing the plain pack failed");
}

// ---- reader ----

namespace {

// The pack file the loader reads entries from, kept open between reads: opening the file
// costs more than reading a script. `prepare` drops it, so a replaced pack is opened anew.
struct HeldPack {
    std::string path;
    int fd = -1;
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        path.clear();
    }
    ~HeldPack() { close(); }
};

// One instance for the whole process, built on first use, so alternating between two packs reopens
// a file at each switch.
HeldPack& heldPack() {
    static HeldPack held;
    return held;
}

}  // namespace

std::string PackUtil::prepare(const fs::path& path) {
    // Held file and old index go before the read, so a failure cannot leave entries of the
    // previous pack behind.
    heldPack().close();
    dic.clear();
    std::string bytes = orPackError([&] { return storage::readAll(path.string()); });
    // insert copies each name into the index's own arena, so dic stays valid whatever the caller
    // does with the returned bytes.
    dic = parseIndex(asBytes(bytes));
    return bytes;
}

PackIndex PackUtil::parseIndex(std::span<std::uint8_t> bytes) {
    PackIndex index;
    // An empty file counts as a pack without entries, while 1 to 4 bytes throw below.
    if (bytes.empty()) return index;
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size < kHeaderSize)
        throw PackError(fmt::format("pack header is cut off: the file has {} bytes", size));

    const std::uint8_t key = bytes[0];
    // The length must be restored before it is read, and checked before it decides how much of the
    // index to restore.
    dec(bytes, 1, 4, key);
    const std::int64_t indexLength = readInt(bytes, 1);
    if (indexLength < 0 || kHeaderSize + indexLength > size)
        throw PackError(
            fmt::format("pack index length {} does not fit a file of {} bytes", indexLength, size));
    dec(bytes, kHeaderSize, indexLength, key);
    const std::int64_t indexEnd = kHeaderSize + indexLength;

    // First pass: check every entry against the index and the file, and count them.
    std::size_t count = 0;
    for (std::int64_t pos = kHeaderSize; pos < indexEnd; ++count) {
        if (pos + 4 > indexEnd)
            throw PackError(fmt::format("pack index entry at {} is cut off", pos));
        const std::int64_t entrySize = readInt(bytes, pos);
        // The size is checked before start and length are located through it. At pos 5 with size
        // 13, the name is at 9, start at 14, length at 18 and the next entry at 22. Size 8 means
        // an empty name, which passes here but is refused by unpack.
        if (entrySize < 8 || pos + 4 + entrySize > indexEnd)
            throw PackError(
                fmt::format("pack index entry at {} has size {}, which does not "
                            "fit the index",
                            pos, entrySize));
        const std::int64_t start = readInt(bytes, pos + entrySize - 4);
        const std::int64_t length = readInt(bytes, pos + entrySize);
        if (start < indexEnd || length < 1 || start + length > size)
            throw PackError(
                fmt::format("pack index entry at {} places its data at {} with "
                            "length {}, outside the data of a {}-byte file",
                            pos, start, length, size));
        pos += entrySize + 4;
    }

    // The arena does not reuse freed memory, so a growing hash table would leave its old bucket
    // arrays behind.
    index.reserve(count);
    for (std::int64_t pos = kHeaderSize; pos < indexEnd;) {
        const std::int64_t entrySize = readInt(bytes, pos);
        const std::string_view name(reinterpret_cast<const char*>(bytes.data() + pos + 4),
                                    static_cast<std::size_t>(entrySize - 8));
        const FileData data{readInt(bytes, pos + entrySize - 4), readInt(bytes, pos + entrySize)};
        if (!index.insert(name, data))
            throw PackError(fmt::format("pack index names {} twice", name));
        pos += entrySize + 4;
    }
    return index;
}

void PackUtil::unpack(const fs::path& filepath, const fs::path& root) {
    std::string file = prepare(filepath);
    const std::span<std::uint8_t> bytes = asBytes(file);
    for (const auto& entry : dic) {
        if (!isSafeEntryName(entry.first))
            throw PackError(
                fmt::format("pack entry \"{}\" is not a plain relative path; nothing was unpacked",
                            entry.first));
    }
    // A symbolic link already in the output folder would carry a write elsewhere.
    for (const auto& entry : dic) {
        // For ui/a.lua this tests root/ui and then root/ui/a.lua; root itself is not tested. Paths
        // that do not exist yet pass.
        fs::path at = root;
        for (const fs::path& part : fs::path(entry.first)) {
            at /= part;
            std::error_code ec;
            if (fs::is_symlink(fs::symlink_status(at, ec)))
                throw PackError(fmt::format(
                    "{} is a symbolic link, which unpacking does not write through; nothing "
                    "was unpacked",
                    at.string()));
        }
    }
    for (const auto& [name, data] : dic) {
        const fs::path target = root / name;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            throw PackError(fmt::format("cannot create folder {}: {}",
                                        target.parent_path().string(), ec.message()));
        // The key is passed by value and the range starts one byte after it, so the key byte stays
        // as it was. Length 1 restores nothing and writes an empty file.
        dec(bytes, std::int64_t(data.start) + 1, std::int64_t(data.length) - 1, bytes[data.start]);
        const std::string_view script(reinterpret_cast<const char*>(bytes.data() + data.start + 1),
                                      std::size_t(data.length) - 1);
        orPackError([&] { storage::writeAtomic(target.string(), script); });
    }
}

FileData PackUtil::GetData(const std::string& filename) {
    const FileData* data = dic.find(filename);
    if (!data) throw PackError(fmt::format("no script named {} in the pack", filename));
    return *data;
}

bool PackUtil::ContainFile(const std::string& filename) {
    return dic.contains(filename);
}

void PackUtil::dec(std::span<std::uint8_t> bytes, std::int64_t from, std::int64_t len,
                   std::uint8_t pwd) {
    // Tested before the bounds, so an empty script whose key byte ends the buffer is accepted.
    if (len <= 0) return;
    if (from < 0 || from + len > static_cast<std::int64_t>(bytes.size()))
        throw PackError(
            fmt::format("bytes {}..{} lie outside a buffer of {}", from, from + len, bytes.size()));
    xorBytes(bytes.data() + from, static_cast<std::size_t>(len), pwd);
}

std::string PackUtil::ReadEntry(const fs::path& packPath, const FileData& entry) {
    // A default FileData has length 0, which would leave no key byte to read below.
    if (entry.start < 0 || entry.length < 1)
        throw PackError(
            fmt::format("invalid pack entry (start {}, length {})", entry.start, entry.length));
    HeldPack& held = heldPack();
    if (held.fd < 0 || held.path != packPath.string()) {
        held.close();
        held.fd = ::open(packPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (held.fd < 0)
            throw PackError("cannot open " + packPath.string() + ": " + std::strerror(errno));
        // Recorded only after a successful open, so a failed one leaves nothing held.
        held.path = packPath.string();
    }
    std::string text(std::size_t(entry.length), '\0');
    std::size_t got = 0;
    // pread may deliver less than asked, so the loop continues at `got`. An interrupted call is
    // retried, while 0 means the file ended early and throws.
    while (got < text.size()) {
        const ssize_t n =
            ::pread(held.fd, text.data() + got, text.size() - got, off_t(entry.start) + off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw PackError(fmt::format("cannot read {} bytes at {} of {}", entry.length,
                                        entry.start, packPath.string()));
        got += std::size_t(n);
    }
    dec(asBytes(text), 1, entry.length - 1, std::uint8_t(text[0]));
    text.erase(0, 1);
    return text;
}

bool PackUtil::isSafeEntryName(std::string_view name) {
    // An empty name, a leading "/" and "//" all show up as an empty segment below.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    // The explicit length 2 is needed: built from the pointer alone, the view would end at the NUL
    // and search for the backslash only.
    if (name.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return false;
    for (std::size_t from = 0;;) {
        const std::size_t slash = name.find('/', from);
        // In the last segment slash is npos, and substr cuts the huge count to what is left.
        // "a//b" and "a/" both yield an empty segment and are refused.
        const std::string_view part = name.substr(from, slash - from);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        from = slash + 1;
    }
}

}  // namespace tavrin
