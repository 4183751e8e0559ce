#pragma once
// The script pack: one file holding every Lua script of the game behind a scrambled index.
//
// Layout (integers 32-bit signed little-endian):
//   [0]      header key K
//   [1..4]   index length L, each byte XOR K
//   [5..]    L bytes of index, each byte XOR K; per entry:
//              S = N + 8, N name bytes (UTF-8), start, length
//   [5+L..]  data blocks in index order: entry key k, then length - 1 script bytes XOR k
//
// The writer side (`pack` and its steps) runs on the publishing machine; the reader side
// (`prepare`, `GetData`, `ContainFile`, `ReadEntry`) runs in the game.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrin {

// A pack could not be written or read: a duplicate or unreadable script, a malformed file,
// an entry name that would leave the unpack folder, an unknown entry.
class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One index entry: where the entry's data block lies in the pack file.
struct FileData {
    std::int32_t start = 0;   // absolute offset of the block (its key byte)
    std::int32_t length = 0;  // block size: script size + 1
    friend bool operator==(const FileData&, const FileData&) = default;
};

// Name-keyed map that iterates in insertion order, so a pack's entries keep the order in
// which the scripts were collected and in which the index lists them. Names and nodes live
// in one arena: filling and dropping an index of thousands of entries costs a few
// allocations, not two per entry.
template <class Value>
class OrderedMap {
public:
    using Entry = std::pair<const std::string_view, Value>;

    OrderedMap() : state_(std::make_unique<State>()) {}
    // Moving hands over the whole state (arena, nodes, order); the source is left empty.
    OrderedMap(OrderedMap&& other) : OrderedMap() { state_.swap(other.state_); }
    OrderedMap& operator=(OrderedMap&& other) {
        state_.swap(other.state_);
        other.clear();
        return *this;
    }
    OrderedMap(const OrderedMap&) = delete;
    OrderedMap& operator=(const OrderedMap&) = delete;

    // Adds name -> value; false (and nothing changes) when the name is already present.
    bool insert(std::string_view name, Value value) {
        char* copy = static_cast<char*>(state_->arena.allocate(name.size(), 1));
        std::char_traits<char>::copy(copy, name.data(), name.size());
        auto [it, added] =
            state_->byName.try_emplace(std::string_view(copy, name.size()), std::move(value));
        if (added) state_->order.push_back(&*it);
        return added;
    }
    const Value* find(std::string_view name) const {
        auto it = state_->byName.find(name);
        return it == state_->byName.end() ? nullptr : &it->second;
    }
    bool contains(std::string_view name) const { return state_->byName.contains(name); }
    std::size_t size() const { return state_->order.size(); }
    bool empty() const { return state_->order.empty(); }
    void clear() { state_ = std::make_unique<State>(); }
    void reserve(std::size_t count) {
        state_->byName.reserve(count);
        state_->order.reserve(count);
    }

    // Iterates the entries in insertion order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        explicit const_iterator(typename std::vector<const Entry*>::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return *at_; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        typename std::vector<const Entry*>::const_iterator at_;
    };
    const_iterator begin() const { return const_iterator(state_->order.begin()); }
    const_iterator end() const { return const_iterator(state_->order.end()); }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    struct State {
        std::pmr::monotonic_buffer_resource arena;
        // Keys point into the arena; nodes never move, so `order` may point at them.
        std::pmr::unordered_map<std::string_view, Value, NameHash, std::equal_to<>> byName{&arena};
        std::vector<const Entry*> order;
    };
    std::unique_ptr<State> state_;
};

using PackIndex = OrderedMap<FileData>;
using ScriptMap = OrderedMap<std::string>;  // entry name -> script text

class PackUtil {
public:
    // The publishing side's header key; every pack it writes starts with this byte unless a
    // call chooses another. Readers always take the key from the file.
    static constexpr std::uint8_t kDefaultHeaderKey = 0x5A;

    // Source of entry keys; the writer calls it once per entry, in index order.
    using KeySource = std::function<std::uint8_t()>;
    // Keys drawn uniformly from 0..254 by a generator seeded with `seed`: the same seed and
    // scripts give the same pack byte for byte.
    static KeySource randomKeys(std::uint64_t seed);

    // The index of the pack that `prepare` read last.
    static inline PackIndex dic;
    // The exclusion suffixes of the current `pack` run.
    static inline std::vector<std::string> exFiles;

    // Writer.
    // Deletes `outPath`, collects the scripts of every folder (relative to `root`) in order
    // and writes the pack through a temporary file renamed onto `outPath`. `entryKeys`
    // defaults to `randomKeys` with a fresh random seed.
    static void pack(const std::vector<std::string>& folders, std::string root,
                     const std::filesystem::path& outPath, const std::vector<std::string>& exclude,
                     std::uint8_t headerKey = kDefaultHeaderKey, KeySource entryKeys = {});
    // Adds the scripts of `folder` (its own, sorted by file name, then each subfolder's,
    // sorted by folder name) to `map`, named by their path relative to `root`.
    static void collect(const std::filesystem::path& folder, const std::string& root,
                        ScriptMap& map);
    static bool isExclude(const std::string& file);
    static void write(const ScriptMap& map, std::ostream& fs, std::uint8_t headerKey,
                      const KeySource& entryKeys);
    static void wi(std::ostream& fs, std::int32_t num, std::uint8_t n);
    static void wb(std::ostream& fs, std::string_view bytes, std::uint8_t n);
    static void wbunit(std::ostream& fs, std::uint8_t b, std::uint8_t n);
    // Unscrambled layout: per script, name length, name, file length, raw file bytes.
    static void packFolder(const std::filesystem::path& folder, const std::string& root,
                           std::ostream& writer);

    // Reader.
    // Reads the pack at `path`, replaces `dic` with its index and returns the file's bytes
    // with header and index restored. A malformed pack throws and leaves `dic` empty.
    static std::string prepare(const std::filesystem::path& path);
    // Restores header and index of a whole pack file in place and returns its index;
    // throws PackError when any field does not fit the file.
    static PackIndex parseIndex(std::span<std::uint8_t> bytes);
    // Writes every script of the pack under `root`; refuses the whole pack, before writing
    // anything, when an entry name is not a plain relative path.
    static void unpack(const std::filesystem::path& filepath, const std::filesystem::path& root);
    // The entry of that name in `dic`; throws PackError when there is none.
    static FileData GetData(const std::string& filename);
    static bool ContainFile(const std::string& filename);
    // XORs `len` bytes of `bytes` from `from` with `pwd`; nothing when `len` <= 0.
    static void dec(std::span<std::uint8_t> bytes, std::int64_t from, std::int64_t len,
                    std::uint8_t pwd);
    // One script's text, read from the pack file with a single positioned read. The file
    // stays open for the next read; the next `prepare` closes it.
    static std::string ReadEntry(const std::filesystem::path& packPath, const FileData& entry);

    // Whether `name` is a plain relative path: not empty, no leading "/", no drive letter,
    // no backslash or NUL, no empty, "." or ".." segment.
    static bool isSafeEntryName(std::string_view name);
};

}  // namespace tavrin
