/*
 * Derives a scene node's script-binding fields afresh from its object's name, dropping earlier
 * values.
 */
#include "house/LayoutMarkers.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/scene/game_object.h"

void Node::Reset() {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kKinds{{
        {"UI", "LuaUIView"},
        {"Cell", "LuaUICell"},
        {"List", "LuaUIList"},
        {"Game", "LuaGameObject"},
    }};
    nodeName = gameObject().name();
    extend.clear();
    // An object named "UICell" stops at "UI" and gets "LuaUIView".
    for (const auto& [prefix, kind] : kKinds)
        if (nodeName.starts_with(prefix)) {
            extend = kind;
            break;
        }
    folder.clear();
}
