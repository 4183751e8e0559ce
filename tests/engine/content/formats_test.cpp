/*
 * Checks the two formats that published content is made of: the bundle archive, which packs named
 * entries into one byte string, and the JSON catalog, which tells which bundle holds each address.
 * Each format is first written and read back, then fed damaged input built from a good sample with
 * one thing changed. The readers must answer damage with their own error type, BundleError or
 * CatalogError, so callers have one exception to catch. Everything happens in memory; no bundle
 * file is opened.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "engine/content/bundle.h"
#include "engine/content/catalog.h"
#include "engine/content/hash.h"
#include "tests/engine/scene/deep_files.h"

namespace tavrin::content {
namespace {

using nlohmann::json;

// The entries cover the awkward payloads: one with a zero byte inside, which needs the explicit
// length 6 because a plain literal would stop at the zero, and one that is empty.
std::string sampleBundle() {
    return writeBundle({{EntryKind::Template, "ui/Button", R"({"name": "Button"})"},
                        {EntryKind::Texture, "ui/icons/page0.png", std::string("\x89PNG\0\1", 6)},
                        {EntryKind::Audio, "click", ""}});
}

TEST(BundleArchive, ReadsBackWhatWasWritten) {
    BundleArchive archive(sampleBundle());
    EXPECT_EQ(archive.size(), 3u);
    EXPECT_EQ(archive.find(EntryKind::Template, "ui/Button"), R"({"name": "Button"})");
    EXPECT_EQ(archive.find(EntryKind::Texture, "ui/icons/page0.png"),
              std::string("\x89PNG\0\1", 6));
    // An empty entry is found and gives "", while a missing one gives nullopt; callers can tell
    // them apart.
    EXPECT_EQ(archive.find(EntryKind::Audio, "click"), "");
    EXPECT_EQ(archive.find(EntryKind::Scene, "ui/Button"), std::nullopt);  // kinds apart
    // Kind and name together form the key, so repeating both is refused already when writing.
    EXPECT_THROW(writeBundle({{EntryKind::Audio, "a", "1"}, {EntryKind::Audio, "a", "2"}}),
                 BundleError);
}

// Tries every proper prefix, from no bytes up to all but the last. The reader may therefore not
// accept a table whose payload is cut short, even by one byte.
TEST(BundleArchive, RejectsEveryTruncation) {
    const std::string bytes = sampleBundle();
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_THROW(BundleArchive(bytes.substr(0, length)), BundleError) << length;
}

// Overwrites little-endian bytes at `at`.
std::string patched(std::string bytes, std::size_t at, std::uint64_t value, int width) {
    // The shift binds tighter than the mask, so this takes byte i of value. For width 4 and
    // 0xFFFFFFFF it writes four 0xFF bytes. The range from at to at + width must lie inside bytes.
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

TEST(BundleArchive, RejectsDamagedHeaders) {
    const std::string good = writeBundle({{EntryKind::Template, "a", "xyz"}});
    // Layout: magic 0-7, version 8-11, count 12-15, then 22 bytes per entry (kind 16, name
    // length 17-20, name 21, offset 22-29, size 30-37), then the payload.
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The good file has 16 + 22 + 3 = 41 bytes. Its payload is 3 long, so offset 1 with size 3
    // would end at 4. An offset of ~0 plus 3 wraps around to 2, which a plain check of the sum
    // would accept. In the two-entry file the second entry starts at 16 + 22 = 38 and its name
    // lies 5 further on, at 43, so writing 'a' there repeats the first entry's key.
    const Case cases[] = {
        {"bad magic", patched(good, 0, 'X', 1)},
        {"unknown version", patched(good, 8, 2, 4)},
        {"more entries than the table holds", patched(good, 12, 0xFFFFFFFF, 4)},
        {"unknown kind", patched(good, 16, 9, 1)},
        {"name longer than the file", patched(good, 17, 0xFFFFFFFF, 4)},
        {"offset past the end", patched(good, 22, 1, 8)},
        {"offset that wraps around", patched(good, 22, ~0ull, 8)},
        {"size past the end", patched(good, 30, 4, 8)},
        {"size that wraps around", patched(good, 30, ~0ull, 8)},
        {"same entry twice",
         patched(writeBundle({{EntryKind::Template, "a", "1"}, {EntryKind::Template, "b", "2"}}),
                 43, 'a', 1)},
    };
    for (const Case& c : cases) EXPECT_THROW(BundleArchive{c.bytes}, BundleError) << c.name;
    // The unpatched bytes must load, or the cases above would prove nothing. The braces matter:
    // with parentheses this statement would declare a variable named good instead of reading the
    // bytes.
    EXPECT_NO_THROW(BundleArchive{good});
}

// Builds a fresh catalog that obeys the rules, for the tests to use as it is or to break. The hash
// only has the right form, 64 lower-case hex digits, and belongs to no real bundle.
json sampleCatalog() {
    const std::string hash(64, 'a');
    return {
        {"format", 1},
        {"id", "main"},
        {"bundles",
         {{"ui", {{"hash", hash}, {"size", 10}, {"dependencies", json::array()}}},
          {"scenes", {{"hash", hash}, {"size", 20}, {"dependencies", {"ui"}}}}}},
        {"assets",
         {{"ui/icons", {{"type", "atlas"}, {"bundle", "ui"}}},
          {"ui/Walker", {{"type", "skeleton"}, {"bundle", "ui"}, {"dependencies", {"ui/icons"}}}},
          {"Main",
           {{"type", "scene"},
            {"bundle", "scenes"},
            {"dependencies", {"ui/icons", "ui/Walker"}}}}}}};
}

TEST(Catalog, ReadsWhatItWritesAndHashesItsBytes) {
    const std::string bytes = sampleCatalog().dump();
    const Catalog catalog = parseCatalog(bytes, "main");
    EXPECT_EQ(catalog.hash, sha256Hex(bytes));
    EXPECT_EQ(catalog.bundles.at("scenes").dependencies, std::vector<std::string>{"ui"});
    // The file name joins the bundle's name with the first 16 of the 64 hash digits.
    EXPECT_EQ(catalog.bundles.at("ui").fileName(), "ui_aaaaaaaaaaaaaaaa.bundle");
    EXPECT_EQ(catalog.assets.at("Main").type, AssetType::Scene);
    EXPECT_EQ(catalog.locator().keys, (std::vector<std::string>{"Main", "ui/Walker", "ui/icons"}));

    // The dependencies keep their written order through the round trip: sorted, ui/Walker would
    // come before ui/icons, as it does among the keys above.
    const Catalog again = parseCatalog(writeCatalog(catalog), "main");
    EXPECT_EQ(again.assets.at("Main").dependencies,
              (std::vector<std::string>{"ui/icons", "ui/Walker"}));
    EXPECT_EQ(again.bundles.at("scenes").size, 20u);
}

TEST(Catalog, RejectsUnsafeOrInconsistentCatalogs) {
    struct Case {
        const char* name;
        std::function<void(json&)> breakIt;
    };
    // Copying the valid ui entry under a bad name leaves the name as the only fault. Names matter
    // because they become part of a file name, where a path could lead out of the folder.
    const Case cases[] = {
        {"bundle name with a path",
         [](json& c) { c["bundles"]["../../evil"] = c["bundles"]["ui"]; }},
        {"bundle name with a slash", [](json& c) { c["bundles"]["a/b"] = c["bundles"]["ui"]; }},
        {"hidden bundle name", [](json& c) { c["bundles"][".x"] = c["bundles"]["ui"]; }},
        {"hash that is not hex",
         [](json& c) { c["bundles"]["ui"]["hash"] = std::string(64, 'z'); }},
        {"upper-case hash", [](json& c) { c["bundles"]["ui"]["hash"] = std::string(64, 'A'); }},
        {"short hash", [](json& c) { c["bundles"]["ui"]["hash"] = "abc"; }},
        {"negative size", [](json& c) { c["bundles"]["ui"]["size"] = -1; }},
        {"size as text", [](json& c) { c["bundles"]["ui"]["size"] = "10"; }},
        {"missing bundle dependency", [](json& c) { c["bundles"]["ui"]["dependencies"] = {"x"}; }},
        {"asset in a missing bundle", [](json& c) { c["assets"]["Main"]["bundle"] = "x"; }},
        {"unknown asset type", [](json& c) { c["assets"]["Main"]["type"] = "mesh"; }},
        {"dependency on a scene", [](json& c) { c["assets"]["Main"]["dependencies"] = {"Main"}; }},
        {"skeleton needing a skeleton",
         [](json& c) { c["assets"]["ui/Walker"]["dependencies"] = {"ui/Walker"}; }},
        {"atlas with dependencies",
         [](json& c) { c["assets"]["ui/icons"]["dependencies"] = {"ui/icons"}; }},
        {"missing dependency", [](json& c) { c["assets"]["Main"]["dependencies"] = {"nope"}; }},
        {"empty address", [](json& c) { c["assets"][""] = c["assets"]["ui/icons"]; }},
        {"another id", [](json& c) { c["id"] = "other"; }},
        {"unknown format", [](json& c) { c["format"] = 2; }},
        {"no assets", [](json& c) { c.erase("assets"); }},
        {"bundles as a list", [](json& c) { c["bundles"] = json::array(); }},
    };
    for (const Case& c : cases) {
        // Each case breaks its own copy, so faults do not add up.
        json catalog = sampleCatalog();
        c.breakIt(catalog);
        EXPECT_THROW(parseCatalog(catalog.dump(), "main"), CatalogError) << c.name;
    }
    EXPECT_THROW(parseCatalog("{\"format\": 1,", "main"), CatalogError);
    // Deep nesting must end in an error rather than exhaust the stack, both inside a field and at
    // the top level.
    EXPECT_THROW(parseCatalog(R"({"format": 1, "id": "main", "bundles": {"ui": )" +
                                  test::nestedLists(30000) + R"(}, "assets": {}})",
                              "main"),
                 CatalogError);
    EXPECT_THROW(parseCatalog(test::nestedLists(30000), "main"), CatalogError);
    EXPECT_THROW(parseCatalog("", "main"), CatalogError);
}

}  // namespace
}  // namespace tavrin::content
