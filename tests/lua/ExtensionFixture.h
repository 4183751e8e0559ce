#pragma once
// A world for the helper library's tests, driven from Lua: the game's component types and
// script API in a VM, touch input, 2D physics, a 1000 x 2000 screen seen by an orthographic
// main camera at the origin with 100 pixels per unit (the screen's centre is world (0, 0)),
// and a world-space canvas at the origin whose UI units are screen pixels.
#include <gtest/gtest.h>

#include <string>

#include "app/assembly/GameAssembly.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/script/script.h"
#include "engine/testing/harness.h"
#include "engine/ui/ui.h"
#include "lua/Extension.h"
#include "tests/app/GameServicesFixture.h"

namespace extensiontest {

using namespace tavrin;

class ExtensionTest : public ::testing::Test {
protected:
    ExtensionTest() {
        Screen::setSize(1000, 2000);
        Extension::Reset();
        registerGameScriptApi(vm.registry());
        GameObject& eye = h.world().createObject("Main Camera");
        eye.setTag("MainCamera");
        eye.transform().setPosition({0, 0, -10});
        camera = &eye.addComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 10;
        GameObject& ui = h.world().createUiObject("Canvas");
        ui.transform().setLocalScale({0.01f, 0.01f, 0.01f});
        canvas = &ui.addComponent<Canvas>();
        canvas->renderMode = Canvas::RenderMode::WorldSpace;
        canvas->worldCamera = camera;
        ui.rectTransform()->setSizeDelta({1000, 2000});
        vm.setGlobal("canvas", *canvas);
    }
    ~ExtensionTest() override {
        Extension::Reset();
        Extension::loadSprite = assembledLoader_;
        Screen::setSize(1080, 2340);
    }

    // A UI element under `parent` (the canvas by default), published to Lua as `name`.
    RectTransform& ui(const std::string& name, Vector2 anchored = {}, Vector2 size = {100, 100},
                      Transform* parent = nullptr) {
        GameObject& o = h.world().createUiObject(name);
        o.transform().setParent(parent ? parent : &canvas->transform(), false);
        RectTransform& r = *o.rectTransform();
        r.setAnchoredPosition(anchored);
        r.setSizeDelta(size);
        vm.setGlobal(name, r);
        return r;
    }
    // A plain object at a world position, published to Lua as `name`.
    Transform& object(const std::string& name, Vector3 position = {}, Transform* parent = nullptr) {
        GameObject& o = h.world().createObject(name);
        if (parent) o.transform().setParent(parent, false);
        o.transform().setPosition(position);
        vm.setGlobal(name, o.transform());
        return o.transform();
    }
    template <class T>
    void publish(const std::string& name, T& value) {
        vm.setGlobal(name, value);
    }

    template <class R = void>
    R run(const std::string& code) {
        return vm.run<R>(code);
    }
    // The message of the error `code` raises, "" when it raises none.
    std::string errorOf(const std::string& code) {
        try {
            vm.run(code);
        } catch (const script::ScriptError& e) {
            return e.what();
        }
        return "";
    }

    test::Harness h{&test::gameRegistry()};
    input::Input touches{h.loop()};
    physics2d::Physics2D physics{h.loop()};
    script::Vm vm;
    Camera* camera = nullptr;
    Canvas* canvas = nullptr;

private:
    decltype(Extension::loadSprite) assembledLoader_ = Extension::loadSprite;
};

inline void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace extensiontest
