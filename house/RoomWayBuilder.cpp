/*
 * Turns the scene's room objects into JSON and writes it to a layout file. The save settles the
 * file path first, then has the text built by looking up a fixed table of nodes in each room, and
 * writes only once the whole text exists.
 */
#include "house/RoomWayBuilder.h"

#include <array>
#include <tuple>
#include <utility>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace {

enum class Value { Point, Routes };

// Key, node under the room, what it holds; in the order the file lists them.
const std::array<std::tuple<const char*, const char*, Value>, 6> kRoomKeys{{
    {"sleep", "points/sleep", Value::Point},
    {"enter", "points/way", Value::Routes},
    {"presleep", "points/preSleep", Value::Point},
    {"leave", "points/leave", Value::Routes},
    {"walk", "points/walk", Value::Routes},
    {"wait", "points/waitLift", Value::Routes},
}};

// One route per child of the node: the positions of that child's children.
LayoutJson routesOf(const tavrin::Transform& node) {
    // A node without children gives an empty list, and a route without children an empty list
    // within it; neither counts as missing.
    LayoutJson routes = LayoutJson::array();
    for (const tavrin::Transform* route : node.children()) {
        LayoutJson points = LayoutJson::array();
        for (const tavrin::Transform* p : route->children()) points.push_back(layoutPosition(*p));
        routes.push_back(std::move(points));
    }
    return routes;
}

}  // namespace

std::optional<std::string> RoomWayBuilder::text() const {
    LayoutJson rooms = LayoutJson::array();
    for (const tavrin::Transform* room : transform().children()) {
        LayoutJson entry = LayoutJson::object();
        for (const auto& [key, path, value] : kRoomKeys) {
            const tavrin::Transform* node = room->find(path);
            if (!node) {
                // The first missing node ends the walk, and the entries gathered for earlier rooms
                // are dropped with it.
                layoutError("找不到节点" + room->gameObject().name() + "/" + path + "; " +
                            kFileName + " is not written");
                return std::nullopt;
            }
            entry[key] = value == Value::Point ? layoutPosition(*node) : routesOf(*node);
        }
        rooms.push_back(std::move(entry));
    }
    return rooms.dump();
}

bool RoomWayBuilder::save(const std::filesystem::path& root) const {
    const auto file = layoutFile(root, folder, kFileName);
    if (!file) return false;
    const auto content = text();
    // Without a text the right side is not evaluated, so writeLayoutFile is not called.
    return content && writeLayoutFile(*file, *content);
}
