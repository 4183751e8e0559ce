/*
 * Runs Lua snippets against widgets that the C++ fixture builds. Objects go in as globals, C++
 * steps the frames between snippets, and results come back as globals that the expectations read.
 */
#include "engine/ui/ui_script_api.h"

#include <gtest/gtest.h>

#include "engine/script/scene_script_api.h"
#include "engine/script/vm.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;

namespace {

class UiScriptTest : public test::UiTest {
protected:
    UiScriptTest() {
        script::registerSceneScriptApi(vm.registry());
        script::registerUiScriptApi(vm.registry());
    }
    // A script error becomes a non-fatal failure with its message, so the test carries on with the
    // state the script left behind.
    void run(const std::string& code) {
        try {
            vm.run(code);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // As a member of the derived class it is destroyed before the base destructor runs, so the
    // script state goes while the world still exists.
    script::Vm vm;
};

}  // namespace

TEST_F(UiScriptTest, ScriptsListenToWidgetsAndStopListening) {
    RectTransform& r = box("Buy", {375, 667}, {200, 80});
    auto& button = r.gameObject().addComponent<Button>();
    auto& scroll = r.gameObject().addComponent<ScrollRect>();
    vm.setGlobal("button", &button);
    vm.setGlobal("scroll", &scroll);
    // onClick is a named global because removing it later needs the same function value; kept
    // holds the list beyond its component's life.
    run(R"(
        clicks, seen = 0, nil
        function onClick() clicks = clicks + 1 end
        button.onClick:AddListener(onClick)
        scroll.onValueChanged:AddListener(function(v) seen = v.y end)
        scroll.movementType = tavrin.MovementType.Clamped
        kept = button.onClick
    )");
    input->play(input::parseTouchScript("0.05:375,667"));
    step(10);
    // Invoked directly, since this scroll rect has no content to move.
    scroll.onValueChanged.invoke({0, 0.5f});
    EXPECT_EQ(vm.global<int>("clicks"), 1);
    EXPECT_FLOAT_EQ(vm.global<float>("seen"), 0.5f);
    EXPECT_EQ(scroll.movementType, ScrollRect::MovementType::Clamped);

    run(R"(
        button.onClick:RemoveListener(onClick)
        count = button.onClick.listenerCount
    )");
    EXPECT_EQ(vm.global<int>("count"), 0);

    r.gameObject().destroy();
    // pcall turns the refusal into values to inspect; uncaught, it would reach run() and fail the
    // test.
    run(R"(ok, err = pcall(function() kept:AddListener(onClick) end))");
    EXPECT_FALSE(vm.global<bool>("ok")) << "a list kept past its component refuses";
    EXPECT_NE(vm.global<std::string>("err").find("destroyed"), std::string::npos);
    // A clean-up after the component has gone: its listeners went with it.
    run(R"(
        kept:RemoveListener(onClick)
        kept:RemoveAllListeners()
    )");
}

TEST_F(UiScriptTest, ScriptsTweenAndSequenceAndKill) {
    RectTransform& panel = box("Panel", {100, 100}, {10, 10});
    Image& image = *panel.gameObject().getComponent<Image>();
    vm.setGlobal("panel", &panel);
    vm.setGlobal("image", &image);
    // The sequence lasts 0.25 + 0.25 = 0.5 s, as long as the move, so two frames of 0.25 s finish
    // both and leave two entries in steps. The yoyo loops without end and has to be killed.
    run(R"(
        done, steps = false, {}
        tavrin.Tween.AnchorPosX(panel, 200, 0.5):SetEase(tavrin.Ease.Linear)
            :OnComplete(function() done = true end)
        local s = tavrin.Tween.Sequence()
        s:Append(tavrin.Tween.Fade(image, 0, 0.25):SetEase(tavrin.Ease.Linear))
        s:AppendCallback(function() steps[#steps + 1] = "faded" end)
        s:AppendInterval(0.25)
        s:AppendCallback(function() steps[#steps + 1] = "end" end)
        endless = tavrin.Tween.ScaleY(panel, 2, 1):SetLoops(-1, tavrin.LoopType.Yoyo)
    )");
    step(2, 0.25f);
    EXPECT_FLOAT_EQ(panel.anchoredPosition().x, 200);
    EXPECT_TRUE(vm.global<bool>("done"));
    EXPECT_FLOAT_EQ(image.color.a, 0);
    run(R"(
        count = #steps
        endless:Kill()
        after = tavrin.isNull(endless)
    )");
    EXPECT_EQ(vm.global<int>("count"), 2);
    EXPECT_TRUE(vm.global<bool>("after"));
    const float y = panel.localScale().y;
    step(4, 0.25f);
    EXPECT_EQ(panel.localScale().y, y) << "a killed tween moves nothing";
}
