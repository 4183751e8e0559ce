/*
 * Runs Lua against the game's script API in a real VM and checks from both sides that widgets,
 * listeners, events and patches work. A test builds boxes, hands them to the script as globals,
 * lets it attach listeners, then sends pointer events; what the script heard lands in global
 * tables that C++ reads back through the VM. Boxes built later lie over earlier ones, which
 * decides who gets a touch first.
 */
#include "ui/UiKitScriptApi.h"

#include <gtest/gtest.h>

#include "app/GameConst.h"
#include "app/assembly/GameAssembly.h"
#include "core/EventManager.h"
#include "engine/physics2d/physics2d.h"
#include "engine/script/vm.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/ui/UiKitFixture.h"
#include "ui/AutoCameraScale.h"
#include "ui/ButtonEffect.h"
#include "ui/CustomGraphics.h"
#include "ui/DragAdsorption.h"
#include "ui/PassEvent.h"
#include "ui/PolygonImage.h"
#include "ui/TouchWidgets.h"
#include "ui/UICamera.h"
#include "ui/UITutorial.h"

using namespace tavrin;

namespace {

// The scripts' view of the UI kit: the game's whole script API in a real VM.
class UiKitScriptTest : public uikit::UiKitTest {
protected:
    UiKitScriptTest() { registerGameScriptApi(vm.registry()); }
    // A Lua error, a failed assert included, arrives as a C++ exception and becomes a non-fatal
    // failure with its message. The test goes on after it, so later expectations may fail as a
    // consequence.
    void run(const std::string& code) {
        try {
            vm.run(code);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    script::Vm vm;
};

}  // namespace

TEST_F(UiKitScriptTest, ScriptsGetWidgetsAndHearTheirCallbacks) {
    // The globals are game objects, since both get functions take the object and hand back its
    // widget. Asking twice must give the same handler.
    vm.setGlobal("pad", &box("Pad", {200, 200}, {200, 200}).gameObject());
    vm.setGlobal("buy", &box("Buy", {500, 200}, {200, 100}).gameObject());
    run(R"(
        seen = {}
        local touch = tavrin.TouchHandler.get(pad)
        assert(tavrin.TouchHandler.get(pad) == touch)
        touch.onDown:AddListener(function(p) seen[#seen + 1] = "down " .. p.x .. "," .. p.y end)
        touch.onUp:AddListener(function(p) seen[#seen + 1] = "up " .. p.x .. "," .. p.y end)
        local effect = tavrin.ButtonEffect.get(buy)
        effect.effectType = tavrin.EffectTypeName["缩小"]
        effect.targetScale = 0.5
        effect.onClick:AddListener(function(p) seen[#seen + 1] = "buy " .. p.x end)
    )");
    step();
    tap({210, 220});
    tap({500, 200});
    // Both widgets write to one table, so the joined string also checks the order. Coordinates
    // reach Lua as floats, so 210 prints as 210.0.
    EXPECT_EQ(vm.run<std::string>("return table.concat(seen, ' | ')"),
              "down 210.0,220.0 | up 210.0,220.0 | buy 500.0");
    EXPECT_EQ(world().find("Buy")->getComponent<ButtonEffect>()->effectType,
              ButtonEffect::EffectTypeName::缩小);
}

TEST_F(UiKitScriptTest, ScriptsReadAndSetACoversRecordAndHearItsClicks) {
    RectTransform& land = box("btnLand", {200, 200}, {100, 100});
    land.gameObject().addComponent<Button>();
    RectTransform& other = box("Other", {500, 500}, {100, 100});
    // The cover fills the whole screen and is built last, so a tap at (200, 200) meets it first,
    // with the land button beneath.
    auto& pass = box("Cover", {375, 667}, {750, 1334}).gameObject().addComponent<PassEventButton>();
    vm.setGlobal("pass", &pass);
    vm.setGlobal("land", &land.gameObject());
    vm.setGlobal("other", &other.gameObject());
    run(R"(
        assert(pass.clickThrough == nil)
        clicks = 0
        pass.onClick:AddListener(function() clicks = clicks + 1 end)
    )");
    step();
    tap({200, 200});
    // One tap does two things: the cover's own listener runs, and the click goes on to the button
    // beneath, whose object is kept in clickThrough.
    run(R"(
        assert(clicks == 1, "the cover's own click list: " .. clicks)
        assert(pass.clickThrough == land, "the click went to the land button")
        pass.clickThrough = other
    )");
    EXPECT_EQ(pass.clickThrough, &other.gameObject());
    // No frame is stepped between the destroy and the read, so the record has to turn nil at once.
    other.gameObject().destroy();
    EXPECT_TRUE(vm.run<bool>("return pass.clickThrough == nil")) << "a destroyed record reads nil";
}

TEST_F(UiKitScriptTest, ScriptsDriveTheTutorialThePagesAndHearTheMarket) {
    RectTransform& target = box("Go", {200, 200}, {200, 100});
    target.gameObject().addComponent<test::ClickRecorder>().log = &log;
    GameObject& overlay = box("Overlay", {375, 667}, {750, 1334}).gameObject();
    vm.setGlobal("tutorial", &overlay.addComponent<UITutorial>());
    vm.setGlobal("target", &target);
    // Over the overlay: a paged list and a market button.
    RectTransform& list = box("List", {375, 900}, {360, 200});
    auto& scroll = list.gameObject().addComponent<ScrollRect>();
    scroll.vertical = false;
    RectTransform& items = box("Items", {0, 0}, {960, 0}, &list);
    items.setAnchorMax({0, 1});
    items.setPivot({0, 0.5f});
    items.setAnchoredPosition({0, 0});
    scroll.content = &items;
    auto& pages = list.gameObject().addComponent<DragAdsorption>();
    pages.content = &items;
    vm.setGlobal("pages", &pages);
    RectTransform& plus = box("Plus", {600, 600}, {100, 100});
    plus.gameObject().addComponent<MarketButton>().isAdd = true;
    step();
    // The script joins the parts: the touch handler's down and up call StartDrag and EndDrag, so
    // here paging is started and ended from Lua.
    run(R"(
        tutorial:guide(target, 0.27, 0.15, 0.27, 0.075, nil, false)
        turned = 0
        pages:InitListInfo(100, 20, 2, function() turned = turned + 1 end)
        local touch = tavrin.TouchHandler.get(pages.gameObject)
        touch.onDown:AddListener(function() pages:StartDrag() end)
        touch.onUp:AddListener(function() pages:EndDrag() end)
        market = {}
        tavrin.EventManager.on(tavrin.GameEvent.MarketPressChange, function(d)
            market[#market + 1] = d.id .. ":" .. d.data
        end)
    )");
    EXPECT_TRUE(overlay.getComponent<UITutorial>()->target);
    step(20);
    // The first tap falls in the hole over Go. The second lands on the overlay outside it and must
    // leave nothing in the log.
    tap({200, 200});
    tap({600, 1200});
    EXPECT_EQ(log, (uikit::Log{"Go:click"})) << "only the hole lets a touch through";

    // The finger travels 10 pixels in two frames of 0.025 s, about 200 pixels a second. That is
    // far short of the list's width of 360, yet it must turn page 0 to page 1 and report it once.
    gesture({375, 900}, {{370, 900}}, {365, 900}, 0.025f);  // a quick flick to the left
    EXPECT_EQ(vm.run<int>("return turned"), 1);
    EXPECT_EQ(vm.run<int>("return pages.curPage"), 1);

    // The press goes straight to the input because tap would release it, and the button repeats
    // while held. Seven frames of 0.05 s make 0.35 s, in which three events are due.
    input->pointer(0, input::PointerPhase::Down, 600, 600);
    step(7, 0.05f);
    // The event carries the id of the button's parent object, not of the button itself.
    const std::string id = std::to_string(plus.transform().parent()->gameObject().instanceId());
    EXPECT_EQ(vm.run<std::string>("return table.concat(market, ' ')"),
              id + ":1.0 " + id + ":1.0 " + id + ":1.0");
}

TEST_F(UiKitScriptTest, PatchesReplaceTheClickAndTheHoleTest) {
    GameObject& pad = box("Pad", {200, 200}, {200, 200}).gameObject();
    auto& click = pad.addComponent<UIClick>();
    int nativeClicks = 0;
    click.onClick.addListener([&] { ++nativeClicks; });
    GameObject& overlay = box("Overlay", {375, 667}, {750, 1334}).gameObject();
    auto& tutorial = overlay.addComponent<UITutorial>();
    tutorial.highlight(nullptr, 0.5f, 0.5f, 1, 1, false);  // blocks everything
    step();
    tap({200, 200});
    EXPECT_EQ(nativeClicks, 0);

    // With the hole test patched, the overlay counts as hit only right of x = 400, so a tap at 200
    // passes it and reaches the pad. There the second patch takes the click.
    run(R"(
        patched = {}
        tavrin.hotfix("UITutorial", "IsRaycastLocationValid", function(self, sp, cam)
            return sp.x > 400
        end)
        tavrin.hotfix("UIClick", "OnPointerClick", function(self, data)
            patched[#patched + 1] = self.gameObject.name .. " at " .. data.position.x
        end)
    )");
    tap({200, 200});
    EXPECT_EQ(vm.run<std::string>("return table.concat(patched, ' ')"), "Pad at 200.0");
    EXPECT_EQ(nativeClicks, 0) << "the patch runs instead of the body";
    // Passing nil takes a patch away and brings the native body back, which the next tap shows by
    // raising nativeClicks.
    run(R"(
        tavrin.hotfix("UIClick", "OnPointerClick", nil)
        tavrin.hotfix("UITutorial", "IsRaycastLocationValid", nil)
    )");
    tutorial.highlight(nullptr, 0.5f, 0.5f, 1, 1, true);  // weak: blocks nothing
    tap({200, 200});
    EXPECT_EQ(nativeClicks, 1);

    // A patched ClickThrough: the patch sees each drag, the merge slot beneath none.
    GameObject& slot = box("UIMergeSlot", {600, 1000}, {200, 200}).gameObject();
    // Counts what the slot beneath receives: nothing while the patch stands in for the forwarding,
    // one call for the single drag once it is gone.
    int moves = 0;
    TouchHandler::get(slot)->onMove.addListener([&](Vector2) { ++moves; });
    GameObject& cover = box("Cover", {600, 1000}, {200, 200}).gameObject();
    cover.addComponent<ClickThrough>();
    step();
    run(R"(
        drags = {}
        tavrin.hotfix("ClickThrough", "OnDrag", function(self, data)
            drags[#drags + 1] = data.position.y
        end)
    )");
    gesture({600, 1000}, {{600, 1030}, {600, 1050}}, {600, 1050});
    EXPECT_EQ(vm.run<std::string>("return table.concat(drags, ' ')"), "1030.0 1050.0");
    EXPECT_EQ(moves, 0);
    run(R"(tavrin.hotfix("ClickThrough", "OnDrag", nil))");
    gesture({600, 1000}, {{600, 1030}}, {600, 1030});
    EXPECT_EQ(moves, 1);

    // The refusal is a Lua error that pcall catches. ok and err are globals so that the next chunk
    // can read them.
    run(R"(
        ok, err = pcall(tavrin.hotfix, "PassEvent", "OnPointerDown", function() end)
    )");
    EXPECT_FALSE(vm.run<bool>("return ok")) << "only the listed classes are patchable";
}

TEST_F(UiKitScriptTest, TheAnnotationsListTheKit) {
    // The annotations are one text, searched for sample lines: static functions with a dot,
    // methods with a colon, classes with their base.
    const std::string text = vm.registry().luaAnnotations();
    for (const char* line :
         {"function tavrin.UITutorial:guide(target, x, y, w, h, eventCam, bWeak) end",
          "function tavrin.TouchHandler.get(o) end", "function tavrin.ButtonEffect.get(o) end",
          "function tavrin.DragAdsorption:InitListInfo(w, interval, maxPage, act) end",
          "function tavrin.UnderLine:CreateLink(text, onClickBtn) end",
          "function tavrin.AutoPopup:popup() end", "---@class tavrin.PassEvent : tavrin.Component",
          "---@class tavrin.StrictButton : tavrin.Button",
          "---@class tavrin.CustomScrollRect : tavrin.ScrollRect"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(text.find(line), std::string::npos);
    }
}

namespace {

// The same script API on the plain UI screen. GameConst and the event listeners are static, so the
// destructor clears them before the next test.
class GraphicsAndCamerasScriptTest : public test::UiTest {
protected:
    GraphicsAndCamerasScriptTest() { registerGameScriptApi(vm.registry()); }
    ~GraphicsAndCamerasScriptTest() override {
        GameConst::Reset();
        EventManager::offAll(GameEvent::CameraSizeChange);
    }
    script::Vm vm;
};

}  // namespace

TEST_F(GraphicsAndCamerasScriptTest, ScriptsDrawPolygonsReadTouchShapesAndDriveTheUiCamera) {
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
    // Two points set and one added make three, and clear leaves the list as it is.
    EXPECT_EQ(vm.run<int>("return count"), 3);
    EXPECT_EQ(graphics.points.back(), (Vector3{10, 10, 0}));
    EXPECT_TRUE(vm.run<bool>("return polygon ~= nil"));
    EXPECT_EQ(camera.tex2D()->width(), vm.run<int>("return width"));
    EXPECT_EQ(vm.run<float>("return fill"), 0);
    EXPECT_EQ(eye.getComponent<Camera>()->clearFlags, CameraClearFlags::Nothing);
    // initScale 3 times the size 2 passed to onCameraSizeChange gives 6 on each axis.
    EXPECT_EQ(badge.transform().localScale(), (Vector3{6, 6, 6}));
    EXPECT_FALSE(vm.run<bool>("return pcall(function() return camera.DontClear end)"))
        << "DontClear is write-only";
}
