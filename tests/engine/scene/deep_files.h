#pragma once
// Deeply nested JSON texts, built as text so that no recursive JSON code runs to make them.
#include <cstddef>
#include <string>

namespace tavrin::test {

// A template of `depth` objects, each the only child of the one before; the deepest one, named
// "leaf", has a component of `leafType` when one is given.
inline std::string objectChain(std::size_t depth, const std::string& leafType = "") {
    std::string out;
    for (std::size_t i = 1; i < depth; ++i) out += R"({"name": "n", "children": [)";
    out += R"({"name": "leaf")";
    if (!leafType.empty()) out += R"(, "components": [{"type": ")" + leafType + R"("}])";
    out += "}";
    for (std::size_t i = 1; i < depth; ++i) out += "]}";
    return out;
}

// `depth` lists, each the only item of the one before.
inline std::string nestedLists(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

}  // namespace tavrin::test
