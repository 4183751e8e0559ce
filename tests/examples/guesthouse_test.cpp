// The example game's scripts in the real VM with the real script API: every module loads,
// every member of the API they name exists, and their entry points run without errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/nav/nav.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "tests/examples/ExampleScripts.h"
#include "tests/lua/LuaHostFixture.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using examples::exampleScripts;
using examples::kExample;
using examples::readText;

// Every chain of names a script reads from the script API, with the expression it starts
// from: "tavrin.LogManager.Log", and through local aliases ("local Timer = tavrin.Timer",
// "local ResourceManager = require('ResourceManager')") "Timer.SetInterval" and
// "ResourceManager:LoadGameObject".
std::set<std::pair<std::string, std::string>> apiChains(const std::string& source) {
    std::map<std::string, std::string> roots{{"tavrin", "tavrin"}};
    const std::regex alias(R"(local\s+(\w+)\s*=\s*(tavrin(?:\.\w+)+)\s*(?:\n|$))");
    for (std::sregex_iterator it(source.begin(), source.end(), alias), end; it != end; ++it)
        roots[(*it)[1]] = (*it)[2];
    const std::regex manager(R"(local\s+(\w+)\s*=\s*require\(\s*["'](\w+)["']\s*\))");
    for (std::sregex_iterator it(source.begin(), source.end(), manager), end; it != end; ++it)
        roots[(*it)[1]] = "package.loaded['" + (*it)[2].str() + "']";
    std::set<std::pair<std::string, std::string>> chains;
    const std::regex use(R"(\b([A-Za-z_]\w*)((?:[.:][A-Za-z_]\w*)+))");
    for (std::sregex_iterator it(source.begin(), source.end(), use), end; it != end; ++it)
        if (auto root = roots.find((*it)[1]); root != roots.end())
            chains.insert({root->second, (*it)[2]});
    return chains;
}

class GuesthouseScripts : public ::testing::Test {
protected:
    GuesthouseScripts() : t(exampleScripts()) {
        // The house's camera and event system, which the scripts find as Camera.main and
        // EventSystem.current.
        auto& camera = t.h.world().createObject("Main Camera");
        camera.setTag("MainCamera");
        camera.addComponent<tavrin::Camera>();
        t.h.world().createObject("EventSystem").addComponent<tavrin::EventSystem>();
        t.host().Preload();
        t.host().Init();
    }

    luatest::LuaHost t;
};

TEST_F(GuesthouseScripts, NameOnlyWhatTheScriptApiHas) {
    // A chain resolves when each name in turn gives a value; a native object's methods are
    // looked up on it as `obj:method` would.
    t.run(R"lua(
        function resolves(root, path)
            local ok, value = pcall(load("return " .. root))
            if not ok then return false end
            -- only what the API publishes is checked: script modules fill in their own tables
            if not root:find("^tavrin") and type(value) ~= "userdata" then
                return true
            end
            for name in path:gmatch("[.:]([%a_][%w_]*)") do
                ok, value = pcall(function() return value[name] end)
                if not ok or value == nil then return false end
            end
            return true
        end
    )lua");
    const auto resolves = t.vm().global<std::function<bool(std::string, std::string)>>("resolves");
    int checked = 0;
    for (const auto& [name, source] : exampleScripts()) {
        SCOPED_TRACE(name);
        for (const auto& [root, path] : apiChains(source)) {
            ++checked;
            EXPECT_TRUE(resolves(root, path)) << root << path;
        }
    }
    EXPECT_GT(checked, 0) << "the scripts name the API somewhere";
}

// The lobby's walkable ground, as publishing bakes it: from the door the guests' way to the
// front desk goes round the sofa.
TEST(GuesthouseContent, TheWayFromTheDoorToTheDeskGoesRoundTheSofa) {
    const auto scene =
        nlohmann::json::parse(readText(kExample / "Assets/Content/house/scenes/Main.lumo.json"));
    tavrin::test::Harness h;
    tavrin::nav::NavMesh mesh(h.loop());
    mesh.build(scene.at("navigation").dump());
    tavrin::nav::NavMeshPath path;
    ASSERT_TRUE(
        mesh.calculatePath({-5.2f, 0, -4.2f}, {-0.6f, 0, -2.7f}, tavrin::nav::kAllAreas, path));
    EXPECT_EQ(path.status, tavrin::nav::PathStatus::Complete);
    EXPECT_GT(path.corners.size(), 2u);
    // No stretch of the way crosses the sofa.
    const auto& sofa = scene.at("navigation").at("blockers").at(1);
    const float cx = sofa["center"][0], cy = sofa["center"][1];
    const float hw = sofa["size"][0].get<float>() / 2, hh = sofa["size"][1].get<float>() / 2;
    for (std::size_t i = 1; i < path.corners.size(); ++i)
        for (int step = 0; step <= 100; ++step) {
            const auto a = path.corners[i - 1], b = path.corners[i];
            const float t = step / 100.0f;
            const float x = a.x + (b.x - a.x) * t, y = a.z + (b.z - a.z) * t;
            EXPECT_FALSE(std::abs(x - cx) < hw && std::abs(y - cy) < hh) << x << " " << y;
        }
}

TEST_F(GuesthouseScripts, EntryPointsRunWithoutErrors) {
    int gameInit = 0;
    EventManager::on(GameEvent::GameInit,
                     Listener(Listener::Function([&](const EventPayload&) { ++gameInit; })));
    t.h.step(2);
    EXPECT_EQ(gameInit, 1) << "the scripts announce readiness once the managers are up";
    t.host().loadLuaScene("NoSuchScene");  // a scene without a script is logged, not raised
    t.h.step(2);
    EXPECT_THAT(t.logText(), HasSubstr("Error : no script for scene NoSuchScene"));
    EXPECT_TRUE(t.h.messagesOf(tavrin::log::Kind::Exception).empty());
}

}  // namespace
