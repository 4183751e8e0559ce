/*
 * Turns the editor's child objects into a JSON list, looking up ids by name in two input lists.
 * `save` resolves the output path, has `text` build the whole content in memory, and only then
 * writes it. The first layout or slot that fails ends the run with no text, so a partial list
 * never reaches the file.
 */
#include "house/OrderEditor.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/storage/storage.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string res;
    std::int64_t id;
};

// The entries of a pack or flower file, or none with an error line naming the file.
std::optional<std::vector<Entry>> readEntries(const fs::path& file) {
    const auto refuse = [&](const std::string& why) -> std::optional<std::vector<Entry>> {
        layoutError(file.string() + ": " + why);
        return std::nullopt;
    };
    nlohmann::json data;
    // Reading and parsing share one handler, so a standard exception from either becomes an error
    // line and an empty result.
    try {
        data = nlohmann::json::parse(tavrin::storage::readAll(file.string()));
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    if (!data.is_array()) return refuse("expected a list of {\"res\", \"id\"}");
    std::vector<Entry> entries;
    for (const auto& item : data) {
        // The order of the tests matters: `[]` on a constant JSON object requires the key to be
        // present, so `contains` comes first. One bad entry rejects the whole file.
        if (!item.is_object() || !item.contains("res") || !item["res"].is_string() ||
            !item.contains("id") || !item["id"].is_number_integer())
            return refuse("an entry without a text \"res\" and an integer \"id\": " + item.dump());
        entries.push_back({item["res"].get<std::string>(), item["id"].get<std::int64_t>()});
    }
    return entries;
}

// The first entry whose res occurs in the name.
const Entry* match(const std::vector<Entry>& entries, const std::string& name) {
    // File order decides between overlapping names: with "rose" listed before "rose_red", a slot
    // named "rose_red_1" gets the id of "rose". The returned pointer is valid only while `entries`
    // lives unchanged.
    for (const Entry& e : entries)
        if (name.find(e.res) != std::string::npos) return &e;
    return nullptr;
}

}  // namespace

std::optional<std::string> OrderEditor::text(const fs::path& root) const {
    const auto packFile = layoutFile(root, folder, kPackFile);
    const auto flowerFile = layoutFile(root, folder, kFlowerFile);
    if (!packFile || !flowerFile) return std::nullopt;
    const auto packs = readEntries(*packFile);
    const auto flowers = readEntries(*flowerFile);
    // Tested after both reads, so one run reports the problems of both files.
    if (!packs || !flowers) return std::nullopt;

    LayoutJson layouts = LayoutJson::array();
    int style = 0;
    for (const tavrin::Transform* layout : transform().children()) {
        // The style is the child's position counted from 1, so reordering the children renumbers
        // the layouts.
        ++style;
        const std::string& name = layout->gameObject().name();
        const Entry* pack = match(*packs, name);
        if (!pack) {
            layoutError("找不到对应的包装id" + name);
            return std::nullopt;
        }
        if (layout->childCount() < 2) {
            layoutError(name + ": a pack layout holds its flower slots in its second child");
            return std::nullopt;
        }
        LayoutJson slots = LayoutJson::array();
        // A second child without children of its own gives an empty "flowers" list, not an error.
        for (const tavrin::Transform* slot : layout->child(1)->children()) {
            const std::string& slotName = slot->gameObject().name();
            const Entry* flower = match(*flowers, slotName);
            if (!flower) {
                layoutError("找不到花" + slotName);
                return std::nullopt;
            }
            const tavrin::RectTransform* rect = slot->gameObject().rectTransform();
            if (!rect) {
                layoutError(slotName + ": a flower slot is an interface rectangle");
                return std::nullopt;
            }
            const tavrin::Vector2 at = rect->anchoredPosition();
            slots.push_back(
                {{"x", layoutNumber(at.x)}, {"y", layoutNumber(at.y)}, {"id", flower->id}});
        }
        layouts.push_back({{"pack", pack->id}, {"style", style}, {"flowers", std::move(slots)}});
    }
    return layouts.dump(2);
}

bool OrderEditor::save(const fs::path& root) const {
    const auto file = layoutFile(root, folder, kFileName);
    if (!file) return false;
    const auto content = text(root);
    // An editor object without children still yields the text "[]", which is written; only a
    // missing text skips the write.
    return content && writeLayoutFile(*file, *content);
}
