#include "engine/testing/fuzz/json_mutator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace tavrin::fuzz {
namespace {

using nlohmann::json;

// Stands in for the fuzzer's byte mutation: leaves the bytes as they are.
std::size_t keepBytes(std::uint8_t*, std::size_t size, std::size_t) {
    return size;
}

// Counts nested containers: a scalar is 0, an empty object or array 1, and {"a": [1]} is 2. The
// template below comes to 5, along components, its element, fields and partner.
int depthOf(const json& j) {
    int deepest = 0;
    // Iterating a scalar in this library yields the scalar itself, so without this check the
    // recursion would not end.
    if (j.is_structured())
        for (const json& child : j) deepest = std::max(deepest, depthOf(child));
    return deepest + (j.is_structured() ? 1 : 0);
}

const std::string kTemplate =
    R"({"name": "Door", "components": [{"type": "Probe", "fields": {"count": 3,)"
    R"( "partner": {"ref": "Left"}}}], "children": [{"name": "Left"}]})";

TEST(JsonMutator, MutatesTreesIntoWellFormedJsonThatFits) {
    const json original = json::parse(kTemplate);
    const int originalDepth = depthOf(original);
    int changed = 0, deeper = 0, smaller = 0;
    for (unsigned seed = 0; seed < 400; ++seed) {
        SCOPED_TRACE(seed);
        // The spare 200 bytes leave room to grow, yet are tight enough for the size limit to
        // matter.
        const std::size_t maxSize = kTemplate.size() + 200;
        std::vector<std::uint8_t> buffer(maxSize);
        std::copy(kTemplate.begin(), kTemplate.end(), buffer.begin());
        const std::size_t size =
            mutateJson(buffer.data(), kTemplate.size(), maxSize, seed, keepBytes);
        ASSERT_LE(size, maxSize);
        // The last argument turns parse exceptions off, so bad output comes back as a discarded
        // value and can be reported with its text.
        const json mutated = json::parse(buffer.begin(), buffer.begin() + size, nullptr, false);
        // With bytes left alone, only the tree mutations change anything.
        ASSERT_FALSE(mutated.is_discarded()) << std::string(buffer.begin(), buffer.begin() + size);
        // Compares parsed trees, so a difference in spacing alone does not count as a change. Each
        // comparison adds 0 or 1.
        changed += mutated != original;
        deeper += depthOf(mutated) > originalDepth;
        smaller += size < kTemplate.size();

        // Repeats the call from an identical buffer, because a mutation must depend on nothing but
        // its input and seed, or a fuzzing run could not be replayed.
        std::vector<std::uint8_t> again(maxSize);
        std::copy(kTemplate.begin(), kTemplate.end(), again.begin());
        ASSERT_EQ(mutateJson(again.data(), kTemplate.size(), maxSize, seed, keepBytes), size);
        ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + size, again.begin()))
            << "the same seed gave another mutation";
    }
    // Most seeds change the tree, and both growing deeper and dropping parts happen.
    EXPECT_GT(changed, 250);
    // The bounds are loose minimums out of 400 seeds, so they do not pin the exact random choices.
    EXPECT_GT(deeper, 20);
    EXPECT_GT(smaller, 20);
}

TEST(JsonMutator, CrossOverGraftsASubtreeOfTheSecondInput) {
    const std::string first = R"({"a": [1, 2, {"b": true}]})";
    const std::string second = R"({"graft": {"deep": ["x", "y"]}})";
    std::vector<std::uint8_t> out(256);
    int grafted = 0;
    for (unsigned seed = 0; seed < 100; ++seed) {
        const std::size_t size =
            crossOverJson(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(),
                          reinterpret_cast<const std::uint8_t*>(second.data()), second.size(),
                          out.data(), out.size(), seed);
        ASSERT_GT(size, 0u);
        // The buffer is reused between seeds, so only the first size bytes belong to this result.
        const std::string text(out.begin(), out.begin() + size);
        ASSERT_FALSE(json::parse(text, nullptr, false).is_discarded()) << text;
        // The string "x" occurs only in the second input, so finding it proves a graft. A graft of
        // "y" alone goes uncounted, which makes the total a lower bound.
        grafted += text.find("\"x\"") != std::string::npos;
    }
    EXPECT_GT(grafted, 10);
    // Inputs that are not JSON, or a result that does not fit, give nothing.
    EXPECT_EQ(crossOverJson(reinterpret_cast<const std::uint8_t*>("{"), 1,
                            reinterpret_cast<const std::uint8_t*>(second.data()), second.size(),
                            out.data(), out.size(), 1),
              0u);
    EXPECT_EQ(crossOverJson(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(),
                            reinterpret_cast<const std::uint8_t*>(second.data()), second.size(),
                            out.data(), 3, 1),
              0u);
}

}  // namespace
}  // namespace tavrin::fuzz
