#pragma once
// Writes "HouseConfig.json": the routes of the house scene, authored as marker objects under
// the child "wayPoints" of the editor's object, and the staff positions among its descendants.
//
// A way is a marker holding points: with fewer than two children its one route is the
// children of its child "点" ({"points": [...]}, or {} when there are none); with two or more,
// each child is a route of its own ([{"points": [...]}, ...]). A point is {"x", "y"} of its
// world position, with "type" when it carries a WayPoint. A way that is missing is left out
// with the error "找不到节点<name>"; the save goes on.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/scene/component.h"
#include "house/LayoutFiles.h"

class HouseEditor : public tavrin::Component {
public:
    static constexpr const char* kFileName = "HouseConfig.json";

    std::string folder{kLayoutFolder};  // the layout-data folder, under the project root

    // The file's text, or none (with an error line naming the key) when two keys would be
    // the same: a staff position named like another one or like a route.
    std::optional<std::string> text() const;
    // Writes the file under `root`; false, with the old file kept, when there is no text or
    // it cannot be written.
    bool save(const std::filesystem::path& root) const;
    // The point object of a marker.
    static LayoutJson createPoint(const tavrin::Transform& marker);
};
