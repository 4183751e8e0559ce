/*
 * Lets one Lua script use the polygon, touch shape, UI camera and camera scale components, then
 * checks the outcome from C++. The components are built natively and stepped once, passed in as
 * globals, changed by the script, and read back both as Lua globals and through their native
 * references.
 */
#include "ui/UiScriptApi.h"

#include <gtest/gtest.h>

#include "app/GameConst.h"
#include "app/assembly/GameAssembly.h"
#include "core/EventManager.h"
#include "engine/physics2d/physics2d.h"
#include "engine/script/vm.h"
#include "tests/engine/ui/ui_fixture.h"
#include "ui/AutoCameraScale.h"
#include "ui/CustomGraphics.h"
#include "ui/PolygonImage.h"
#include "ui/UICamera.h"

using namespace tavrin;

namespace {

// The destructor undoes static state, GameConst and the CameraSizeChange listeners, which would
// otherwise outlive the test's world and VM.
class UiKitScriptTest : public test::UiTest {
protected:
    UiKitScriptTest() { registerGameScriptApi(vm.registry()); }
    ~UiKitScriptTest() override {
        GameConst::Reset();
        EventManager::offAll(GameEvent::CameraSizeChange);
    }
    script::Vm vm;
};

}  // namespace

TEST_F(UiKitScriptTest, ScriptsDrawPolygonsReadTouchShapesAndDriveTheUiCamera) {
    GameObject& shape = world().createUiObject("Shape");
    shape.transform().setParent(&canvas->transform(), false);
    shape.addComponent<physics2d::PolygonCollider2D>();
    auto& graphics = shape.addComponent<CustomGraphics>();
    auto& image = shape.addComponent<PolygonImage>();
    GameObject& eye = world().createObject("UICamera");
    eye.addComponent<Camera>();
    auto& camera = eye.addComponent<UICamera>();
    GameObject& badge = world().createObject("Badge");
    auto& scale = badge.addComponent<AutoCameraScale>();
    step();
    vm.setGlobal("graphics", &graphics);
    vm.setGlobal("image", &image);
    vm.setGlobal("camera", &camera);
    vm.setGlobal("scale", &scale);
    vm.run(R"(
        graphics:setPoints({{x = 0, y = 0, z = 0}, {x = 10, y = 0, z = 0}})
        graphics:addPoint({x = 10, y = 10, z = 0})
        graphics:clear()
        count = #graphics.points
        polygon = image.Polygon
        camera.DontClear = true
        camera.ClearBuffer = true
        width, fill = camera.target.width, camera.FillAmount
        scale.initScale = 3
        scale:onCameraSizeChange(2)
    )");
    // The count is taken after clear, so 2 + 1 = 3 shows that clear does not empty the point list.
    EXPECT_EQ(vm.run<int>("return count"), 3);
    EXPECT_EQ(graphics.points.back(), (Vector3{10, 10, 0}));
    EXPECT_TRUE(vm.run<bool>("return polygon ~= nil"));
    // The script reads the width through camera.target and C++ through tex2D; both must give the
    // same size.
    EXPECT_EQ(camera.tex2D()->width(), vm.run<int>("return width"));
    EXPECT_EQ(vm.run<float>("return fill"), 0);
    EXPECT_EQ(eye.getComponent<Camera>()->clearFlags, CameraClearFlags::Nothing);
    EXPECT_EQ(badge.transform().localScale(), (Vector3{6, 6, 6}));
    // Reading the property raises a Lua error, so pcall gives false as its first result.
    EXPECT_FALSE(vm.run<bool>("return pcall(function() return camera.DontClear end)"))
        << "DontClear is write-only";
}
