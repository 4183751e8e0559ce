#pragma once
// Writes "OrderPackConfig.json": the flower-pack layouts, one per child of the editor's
// object, from the packs of "FlowerPackConfig.json" and the flowers of "FlowerConfig.json"
// (both in the layout-data folder, each a list of {"res", "id"}).
//
// A layout's pack is the first pack whose "res" occurs in the layout's name; its flower slots
// are the interface rectangles under the layout's second child, each the first flower whose
// "res" occurs in the slot's name, at the slot's anchored position.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/scene/component.h"
#include "house/LayoutFiles.h"

class OrderEditor : public tavrin::Component {
public:
    static constexpr const char* kFileName = "OrderPackConfig.json";
    static constexpr const char* kPackFile = "FlowerPackConfig.json";
    static constexpr const char* kFlowerFile = "FlowerConfig.json";

    std::string folder{kLayoutFolder};

    // The file's text, read from the inputs under `root`; none, with an error line, when an
    // input file is missing or malformed, or a pack or flower cannot be matched.
    std::optional<std::string> text(const std::filesystem::path& root) const;
    // False, with the old file kept, when there is no text or it cannot be written.
    bool save(const std::filesystem::path& root) const;
};
