// The example game's shop screen: its template as the player instantiates it, its script in
// the real VM with the game's script API, and scripted taps through the harness's input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/assembly/GameAssembly.h"
#include "engine/input/input.h"
#include "engine/render/gles/gles.h"
#include "engine/render/renderer.h"
#include "engine/script/vm.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "tests/app/assembly/GameRegistry.h"
#include "tests/engine/render/render_fixture.h"
#include "ui/ButtonEffect.h"
#include "ui/CustomScrollRect.h"

namespace fs = std::filesystem;
using namespace tavrin;

namespace {

const fs::path kExample = fs::path(TAVRIN_SOURCE_DIR) / "examples/guesthouse";

// A tap at game time `time`, as a line of the touch script.
std::string tapAt(double time, Vector2 p) {
    return std::to_string(time) + ":" + std::to_string(p.x) + "," + std::to_string(p.y);
}

class ShopScreenTest : public ::testing::Test {
protected:
    ShopScreenTest() : harness(&test::gameRegistry()), input(harness.loop()) {
        Screen::setSize(750, 1334);
        registerGameScriptApi(vm.registry());
        world().createObject("EventSystem").addComponent<EventSystem>();
        const auto layout = nlohmann::json::parse(
            test::readFile(kExample / "Assets/Content/house/templates/Templates/ShopScreen.json"));
        screen = &world().instantiate(layout);
        vm.setGlobal("source", test::readFile(kExample / "Assets/Scripts/Lua/ui/ShopScreen.lua"));
        vm.setGlobal("screen", &screen->transform());
        vm.run("ShopScreen = load(source, '@ui/ShopScreen.lua')() ShopScreen.open(screen)");
        harness.step();  // the canvas fits the screen
    }
    ~ShopScreenTest() override { Screen::setSize(1080, 2340); }

    World& world() { return harness.world(); }
    // Plays the taps and drags of `line` (see input::parseTouchScript) up to game time `until`.
    void play(const std::string& line, double until) {
        input.play(input::parseTouchScript(line));
        while (world().time().exactTime < until) harness.step();
    }
    GameObject& find(const std::string& path) {
        return screen->transform().find(path)->gameObject();
    }
    // The centre of an element on the screen (the overlay canvas's units are pixels here).
    Vector2 at(const std::string& path) {
        const RectTransform& r = *find(path).rectTransform();
        const Rect local = r.rect();
        const Vector3 p =
            r.transformPoint({local.x + local.width / 2, local.y + local.height / 2, 0});
        return {p.x, p.y};
    }

    test::Harness harness;
    input::Input input;
    script::Vm vm;
    GameObject* screen = nullptr;
};

}  // namespace

TEST_F(ShopScreenTest, PickingARoomAndBuyingItShowsThePopupUntilItIsClosed) {
    const Vector2 item2 = at("List/Content/Item2"), buy = at("BuyButton");
    const Vector2 close = at("Popup/Dialog/CloseButton");
    play(tapAt(0.2, buy), 0.5);  // buying with nothing picked does nothing
    EXPECT_FALSE(vm.run<bool>("return ShopScreen.popupShown()"));

    play(tapAt(0.6, item2) + " " + tapAt(1.0, buy), 1.3);
    EXPECT_EQ(vm.run<int>("return ShopScreen.selected"), 2);
    EXPECT_EQ(vm.run<std::string>("return table.concat(ShopScreen.bought, ',')"), "花园房");
    EXPECT_TRUE(vm.run<bool>("return ShopScreen.popupShown()"));
    EXPECT_EQ(find("Popup/Dialog/Detail").getComponent<Text>()->text, "花园房");
    const Color picked = find("List/Content/Item2").getComponent<Image>()->color;
    EXPECT_EQ(picked.b, 0.45f) << "the picked room stands out";

    play(tapAt(1.8, close), 2.1);
    EXPECT_FALSE(vm.run<bool>("return ShopScreen.popupShown()"));
    EXPECT_TRUE(harness.messagesOf(log::Kind::Exception).empty());
}

TEST_F(ShopScreenTest, TheListScrollsWithADragAndATapOnItPicksNothingWhileItMoves) {
    RectTransform& content = *find("List/Content").rectTransform();
    const float top = content.anchoredPosition().y;
    play("0.2:375,600>375,900@0.3", 1.5);
    EXPECT_GT(content.anchoredPosition().y, top + 100) << "dragged up";
    EXPECT_TRUE(vm.run<bool>("return ShopScreen.selected == nil")) << "a drag is not a pick";
    const Vector2 last = at("List/Content/Item8");
    ASSERT_GT(last.y, at("List").y - 350) << "the last room has come into view";
    play(tapAt(3, last), 3.2);
    EXPECT_EQ(vm.run<int>("return ShopScreen.selected"), 8);
}

// The screen drawn headless: tests/examples/screenshots/ in the test's working folder holds
// the pictures to look at.
TEST_F(ShopScreenTest, TheScreenIsDrawn) {
    TAVRIN_OPEN_DEVICE_OR_SKIP(device);
    const test::AppShaders shaders;
    fs::create_directories("screenshots");
    play(tapAt(0.2, at("List/Content/Item2")), 0.5);
    gles::saveScreenshot(world(), "screenshots/ShopScreen.png");
    play(tapAt(0.6, at("BuyButton")), 1.5);
    gles::saveScreenshot(world(), "screenshots/ShopScreen-popup.png");
    auto shot = captureScreen(world());
    const Color32 dimmed = test::pixelAt(*shot, 20, 20);
    EXPECT_LT(dimmed.r, 160) << "the popup dims the screen: " << test::describe(dimmed);
    const Color32 dialog = test::pixelAt(*shot, 200, 1334 - 667);
    EXPECT_GT(dialog.r, 240) << "the dialog is bright: " << test::describe(dialog);
}
