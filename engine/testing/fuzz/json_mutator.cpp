/*
 * Mutates JSON inputs as trees, so that most results still parse and reach the code behind the
 * parser. mutateJson parses the input, lets mutateTree make one random change to a copy and writes
 * the copy back; when that is not possible it hands the raw bytes to the given byte mutator.
 * crossOverJson puts a random subtree of one document in place of a random node of another. Both
 * draw their choices from a generator seeded by the caller, so a seed repeats the same choices as
 * long as the byte mutator does too.
 */
#include "engine/testing/fuzz/json_mutator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrin::fuzz {
namespace {

using nlohmann::json;
using Random = std::mt19937;

// Trees deeper than this are left to byte mutation: writing them back recurses as deep.
constexpr int kMaxWalkDepth = 2000;
// How many tree mutations mutateJson tries before it falls back to bytes; a try is lost when the
// change does not apply or the result is too long.
constexpr int kAttempts = 8;

// A position in the tree, pointing into it without owning anything. An object's member is found by
// `key` and an array's element by `index`; the other field stays empty or 0. Changing the tree can
// leave these pointers dangling, so a list of nodes serves for one mutation only.
struct Node {
    json* value;
    json* parent;  // null for the root
    std::string key;
    std::size_t index;
};

// Every node, parents before their children; none when the tree is too deep to walk.
std::optional<std::vector<Node>> nodesOf(json& root) {
    std::vector<Node> nodes{{&root, nullptr, {}, 0}};
    std::vector<int> depths{0};
    // The list is its own work queue: children go to the end while the loop moves on, which walks
    // level by level without recursion.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Copied out of the list, because push_back may move its elements; a reference to nodes[i]
        // would not survive the loops below.
        json* value = nodes[i].value;
        const int depth = depths[i];
        if (depth > kMaxWalkDepth) return std::nullopt;
        if (value->is_object()) {
            for (auto it = value->begin(); it != value->end(); ++it) {
                nodes.push_back({&*it, value, it.key(), 0});
                depths.push_back(depth + 1);
            }
        } else if (value->is_array()) {
            for (std::size_t k = 0; k < value->size(); ++k) {
                nodes.push_back({&(*value)[k], value, {}, k});
                depths.push_back(depth + 1);
            }
        }
    }
    return nodes;
}

// The document's keys and strings: the likeliest names for the reader's fields and
// references.
std::vector<std::string> wordsOf(const std::vector<Node>& nodes) {
    // The fixed words also keep the list from being empty, which pick() relies on.
    std::vector<std::string> words{"", "a", "..", "/", "name", "type", "data"};
    for (const Node& n : nodes) {
        if (!n.key.empty()) words.push_back(n.key);
        if (n.value->is_string()) words.push_back(n.value->get<std::string>());
    }
    return words;
}

// `from` must not be empty, since the remainder by zero is undefined. The result refers into the
// vector and lives only as long as it does.
template <class T>
const T& pick(Random& random, const std::vector<T>& from) {
    return from[random() % from.size()];
}

// Picks one of nine kinds of value with equal chance, centred on the limits where readers tend to
// go wrong: integer widths, float ranges, odd strings and empty containers.
json edgeValue(Random& random, const std::vector<std::string>& words) {
    static const std::vector<std::int64_t> integers{0,
                                                    1,
                                                    -1,
                                                    2,
                                                    3,
                                                    100,
                                                    255,
                                                    256,
                                                    65535,
                                                    65536,
                                                    std::numeric_limits<std::int32_t>::max(),
                                                    std::numeric_limits<std::int32_t>::min(),
                                                    std::int64_t{1} << 31,
                                                    -(std::int64_t{1} << 31) - 1,
                                                    std::int64_t{1} << 32,
                                                    std::numeric_limits<std::int64_t>::max(),
                                                    std::numeric_limits<std::int64_t>::min()};
    static const std::vector<double> reals{0.5,     -0.0,   1e-45,   1e-310, 3.4e38,
                                           3.5e38,  1e39,   1e308,   -1e308, 16777217.0,
                                           -2.5e-7, 1234.5, 0.999999};
    static const std::vector<std::string> strings{
        "",  ".",    "..",           "/",     "a/b",  "\\", " ",   std::string(300, 'a'),
        "é", "中文", "\xEF\xBB\xBF", "1.0.0", "%s%n", "-1", "null"};
    switch (random() % 9) {
        case 0:
            return nullptr;
        case 1:
            return random() % 2 == 0;
        case 2:
            return pick(random, integers);
        case 3:
            // The largest unsigned 64-bit value or the one below it; neither fits a signed 64-bit
            // integer.
            return std::numeric_limits<std::uint64_t>::max() - random() % 2;
        case 4:
            return pick(random, reals);
        case 5:
            return pick(random, words);
        case 6:
            return pick(random, strings);
        case 7:
            return random() % 2 ? json::array() : json::object();
        default:
            // A small integer from -3 to 300: the remainder runs from 0 to 303.
            return static_cast<int>(random() % 304) - 3;
    }
}

json tweakNumber(Random& random, const json& number) {
    if (number.is_number_float()) {
        const double v = number.get<double>();
        const double factors[] = {-1.0, 10.0, 0.1, 1e10, 1e-10};
        // The product may leave the range of double: 1e308 times 10 is infinity, which write()
        // puts out as null.
        return v * factors[random() % 5];
    }
    // Wrapping arithmetic, so that edge values become other edge values, never overflow.
    const std::uint64_t v = number.is_number_unsigned()
                                ? number.get<std::uint64_t>()
                                : static_cast<std::uint64_t>(number.get<std::int64_t>());
    switch (random() % 5) {
        case 0:
            // The largest signed value plus one becomes the smallest signed value, and the largest
            // unsigned value plus one becomes 0.
            return static_cast<std::int64_t>(v + 1);
        case 1:
            return static_cast<std::int64_t>(v - 1);
        case 2:
            return static_cast<std::int64_t>(0 - v);
        case 3:
            return static_cast<std::int64_t>(v * 256);
        default:
            // Flips one of the 64 bits. The result stays unsigned, so flipping the top bit of 1
            // gives 9223372036854775809.
            return v ^ (std::uint64_t{1} << (random() % 64));
    }
}

// Lends the byte mutator a buffer with room to grow, then cuts the text to the size it reports.
// Three characters get a room of 22, and an empty string still gets 16. The result may be invalid
// UTF-8, which write() copes with.
std::string mutateString(std::string text, Random& random, ByteMutator mutateBytes) {
    const std::size_t size = text.size(), room = size * 2 + 16;
    text.resize(room);
    text.resize(
        std::min(mutateBytes(reinterpret_cast<std::uint8_t*>(text.data()), size, room), room));
    // One time in four the text is doubled, which grows strings faster than single edits do.
    if (random() % 4 == 0) text += text;
    return text;
}

// One mutation of the tree in place; false when the chosen one does not apply.
bool mutateTree(json& root, Random& random, ByteMutator mutateBytes) {
    auto walked = nodesOf(root);
    if (!walked) return false;
    const std::vector<Node>& nodes = *walked;
    const std::vector<std::string> words = wordsOf(nodes);
    // Each node is equally likely, so large subtrees draw most of the changes. `node` and `value`
    // refer into the lists and the tree; the cases below must not use `value` once its container
    // has changed.
    const Node& node = pick(random, nodes);
    json& value = *node.value;
    switch (random() % 10) {
        case 0:  // replace by an edge value
            value = edgeValue(random, words);
            return true;
        case 1:  // drop
            // The root has no container to be taken out of.
            if (!node.parent) return false;
            if (node.parent->is_object())
                node.parent->erase(node.key);
            else
                node.parent->erase(node.index);
            return true;
        case 2: {  // copy a subtree into a container
            const Node& into = pick(random, nodes);
            if (!into.value->is_structured()) return false;
            // Copied before the insertion, since `into` may be the value itself or lie inside it,
            // and growing a container can move what it holds.
            json copy = value;
            if (into.value->is_object())
                (*into.value)[pick(random, words)] = std::move(copy);
            else
                into.value->insert(into.value->begin() + static_cast<std::ptrdiff_t>(
                                                             random() % (into.value->size() + 1)),
                                   std::move(copy));
            return true;
        }
        case 3: {  // wrap some levels deeper
            // Half the time 1 to 4 levels, otherwise 1 to 64, so shallow wrapping is common and
            // deep nesting still occurs.
            const int levels = 1 + static_cast<int>(random() % (random() % 2 ? 4 : 64));
            for (int i = 0; i < levels; ++i)
                value = random() % 2 ? json::array({std::move(value)})
                                     : json::object({{pick(random, words), std::move(value)}});
            return true;
        }
        case 4:  // an object as a list of its values, or a list as an object
            if (value.is_object()) {
                json list = json::array();
                // The members are moved out in the object's key order, and their keys are lost.
                for (json& member : value) list.push_back(std::move(member));
                value = std::move(list);
            } else if (value.is_array()) {
                json object = json::object();
                // Words may repeat, and a later item then replaces an earlier one, so the object
                // can hold fewer entries than the list did.
                for (json& item : value) object[pick(random, words)] = std::move(item);
                value = std::move(object);
            } else {
                return false;
            }
            return true;
        case 5: {  // rename a member
            if (!node.parent || !node.parent->is_object()) return false;
            // The value is moved out first because erase() destroys the member it refers to. If
            // the new name belongs to a sibling, that sibling is overwritten.
            json moved = std::move(value);
            node.parent->erase(node.key);
            (*node.parent)[pick(random, words)] = std::move(moved);
            return true;
        }
        case 6:  // change a string
            if (!value.is_string()) return false;
            value = mutateString(value.get<std::string>(), random, mutateBytes);
            return true;
        case 7:  // change a number
            if (!value.is_number()) return false;
            value = tweakNumber(random, value);
            return true;
        case 8: {  // repeat an element
            if (!node.parent || !node.parent->is_array()) return false;
            // `value` lies inside the array that grows below, and push_back may reallocate it, so
            // a copy outside the array is what gets repeated.
            const json copy = value;
            const std::size_t times = 1 + random() % 8;
            for (std::size_t i = 0; i < times; ++i) node.parent->push_back(copy);
            return true;
        }
        default: {  // replace by a copy of another node
            // The two nodes may contain one another, so the source is copied in full before the
            // target is overwritten. Picking the same node twice changes nothing but still counts
            // as a mutation.
            json copy = *pick(random, nodes).value;
            value = std::move(copy);
            return true;
        }
    }
}

std::string write(const json& root) {
    // Mutated strings may hold invalid UTF-8, on which dump() throws by default; this setting
    // writes the replacement character instead.
    return root.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<json> parse(const std::uint8_t* data, std::size_t size) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which becomes
    // nullopt here.
    json root = json::parse(data, data + size, nullptr, false);
    if (root.is_discarded()) return std::nullopt;
    return root;
}

}  // namespace

std::size_t mutateJson(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
                       ByteMutator mutateBytes) {
    Random random(seed);
    // One input in eight skips the tree even when it is valid JSON, so that the parser itself also
    // meets malformed text.
    const std::optional<json> original = random() % 8 == 0 ? std::nullopt : parse(data, size);
    if (original) {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            // Each try starts from a fresh copy, so a change whose text came out too long does not
            // carry over into the next one.
            json tree = *original;
            if (!mutateTree(tree, random, mutateBytes)) continue;
            const std::string text = write(tree);
            if (text.size() > maxSize) continue;
            // The buffer is written only once a result fits, so the fallback below still sees the
            // original input.
            std::memcpy(data, text.data(), text.size());
            return text.size();
        }
    }
    return mutateBytes(data, size, maxSize);
}

// Returns the size written to `out`, or 0 with `out` untouched when either input is not JSON or is
// nested too deeply, or when the result would not fit.
std::size_t crossOverJson(const std::uint8_t* first, std::size_t firstSize,
                          const std::uint8_t* second, std::size_t secondSize, std::uint8_t* out,
                          std::size_t maxOutSize, unsigned seed) {
    Random random(seed);
    // The inputs become two separate trees, so the subtree copied from one cannot overlap the node
    // it replaces in the other.
    std::optional<json> into = parse(first, firstSize), from = parse(second, secondSize);
    if (!into || !from) return 0;
    auto targets = nodesOf(*into);
    auto sources = nodesOf(*from);
    if (!targets || !sources) return 0;
    *pick(random, *targets).value = *pick(random, *sources).value;
    const std::string text = write(*into);
    if (text.size() > maxOutSize) return 0;
    std::memcpy(out, text.data(), text.size());
    return text.size();
}

}  // namespace tavrin::fuzz
