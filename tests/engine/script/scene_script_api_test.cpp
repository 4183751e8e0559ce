/*
 * Runs Lua chunks against live scene objects and checks the outcome from C++. Each test builds a
 * harness world, registers the scene API in a fresh VM, hands objects over as globals and runs a
 * script that changes the scene or leaves answers in Lua globals. The C++ side then reads the
 * objects directly and the answers through vm.global.
 */
#include <gtest/gtest.h>

#include "engine/script/binding.h"
#include "engine/script/scene_script_api.h"
#include "engine/script/vm.h"
#include "engine/testing/harness.h"

using namespace tavrin;

TEST(SceneApi, ScriptsPlaceFindAndDestroyObjects) {
    test::Harness h;
    GameObject& house = h.world().createObject("House");
    GameObject& door = h.world().createObject("Door");
    door.transform().setParent(&house.transform());
    GameObject& panel = h.world().createUiObject("Panel");
    script::Vm vm;
    script::registerSceneScriptApi(vm.registry());
    vm.setGlobal("house", &house);
    vm.setGlobal("panel", panel.rectTransform());
    vm.run(R"(
        local t = house.transform
        t.position = {x = 1, y = 2, z = 0}
        t.localEulerAngles = {x = 0, y = 0, z = -90}
        door = t:Find("Door").gameObject
        doorName = door.name
        doorX = door.transform.position.x
        childCount = t.childCount
        house.tag = "Home"
        panel.sizeDelta = {x = 300, y = 40}
        panel:SetSizeWithCurrentAnchors(1, 90)
        door:Destroy()
        destroyed = tavrin.isNull(door)
        ok, err = pcall(function() return door.name end)
    )");
    EXPECT_EQ(house.transform().position(), (Vector3{1, 2, 0}));
    // The script wrote -90; the angle reads back as the equal turn 270.
    EXPECT_NEAR(house.transform().localEulerAngles().z, 270, 1e-3);
    EXPECT_EQ(vm.global<std::string>("doorName"), "Door");
    EXPECT_FLOAT_EQ(vm.global<float>("doorX"), 1);
    EXPECT_EQ(vm.global<int>("childCount"), 1);
    EXPECT_EQ(house.tag(), "Home");
    // Axis 1 is the height: the call replaces the 40 set just before with 90 and leaves the width
    // at 300.
    EXPECT_EQ(panel.rectTransform()->sizeDelta(), (Vector2{300, 90}));
    EXPECT_TRUE(door.destroyed());
    EXPECT_TRUE(vm.global<bool>("destroyed"));
    // Reading a field of a destroyed object raises a Lua error, which pcall turns into false plus
    // a message.
    EXPECT_FALSE(vm.global<bool>("ok"));
    EXPECT_NE(vm.global<std::string>("err").find("destroyed"), std::string::npos);
}

namespace {
class Lamp : public Component {
public:
    int watts = 40;
};
}  // namespace

TEST(SceneApi, ComponentsAreFoundByTheirTypesName) {
    test::Harness h;
    GameObject& hall = h.world().createObject("Hall");
    hall.addComponent<Lamp>().watts = 60;
    script::Vm vm;
    script::registerSceneScriptApi(vm.registry());
    // Naming Component as the base lets `lamp.transform` work though only `watts` is declared
    // here.
    script::Class<Lamp, Component>(vm.registry(), "Lamp").field("watts", &Lamp::watts);
    vm.setGlobal("hall", &hall);
    vm.run(R"(
        local lamp = hall:GetComponent("Lamp")
        watts = lamp.watts
        same = lamp.transform:GetComponent("Lamp") == lamp
        missing = hall:GetComponent("Heater") == nil
    )");
    // No frame is stepped before the next chunk, so the lookup must pass over a destroyed
    // component at once.
    hall.getComponent<Lamp>()->destroy();
    vm.run(R"(gone = hall:GetComponent("Lamp") == nil)");
    EXPECT_EQ(vm.global<int>("watts"), 60);
    EXPECT_TRUE(vm.global<bool>("same"));
    EXPECT_TRUE(vm.global<bool>("missing"));
    EXPECT_TRUE(vm.global<bool>("gone"));
}
