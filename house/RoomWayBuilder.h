#pragma once
// Writes "RoomWayConfig.json": one entry per child of the builder's object (a room), each
// with the bed spot, the spot before lying down and four lists of routes, found under the
// room's child "points". A room that lacks one of them stops the save: an error line names
// the room and the node, and nothing is written.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/scene/component.h"
#include "house/LayoutFiles.h"

class RoomWayBuilder : public tavrin::Component {
public:
    static constexpr const char* kFileName = "RoomWayConfig.json";

    std::string folder{kLayoutFolder};

    std::optional<std::string> text() const;
    bool save(const std::filesystem::path& root) const;
};
