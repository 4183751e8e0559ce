#pragma once
// Authoring scenes for the layout tests: objects from JSON in a world that knows the game's
// component types, the debug log recorded.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/world.h"
#include "engine/testing/harness.h"
#include "tests/app/assembly/GameRegistry.h"

namespace layouttest {

using tavrin::test::gameRegistry;

// A point marker: {"name": .., "transform": {"position": [x, y, 0]}}, with a WayPoint of the
// given type when `type` is not 0.
inline nlohmann::json point(const std::string& name, float x, float y, int type = 0) {
    nlohmann::json p = {{"name", name}, {"transform", {{"position", {x, y, 0}}}}};
    if (type) p["components"] = {{{"type", "WayPoint"}, {"fields", {{"type", type}}}}};
    return p;
}
inline nlohmann::json node(const std::string& name,
                           nlohmann::json children = nlohmann::json::array()) {
    return {{"name", name}, {"children", std::move(children)}};
}

class LayoutScene {
public:
    tavrin::test::Harness h{&gameRegistry()};
    tavrin::test::TempDir root;

    tavrin::GameObject& add(const nlohmann::json& object) { return h.world().instantiate(object); }
    std::vector<std::string> lines(tavrin::log::Kind kind) const {
        std::vector<std::string> out;
        for (const auto& m : h.messagesOf(kind)) out.push_back(m.condition);
        return out;
    }
};

}  // namespace layouttest
