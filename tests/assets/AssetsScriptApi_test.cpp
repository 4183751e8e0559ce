/*
 * Drives the asset managers from Lua and checks that their callbacks, patches and scene
 * notifications cross between scripts and native code. The scripts leave what they saw in Lua
 * globals, which the C++ side reads back after stepping the harness. The fixture brings up the
 * resource manager first and the Lua host second, so the managers can be reached through require.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/LoadScene.h"
#include "assets/ResourceManager.h"
#include "assets/TransitionalManager.h"
#include "core/AudioManager.h"
#include "engine/audio/audio.h"
#include "lua/LuaManager.h"
#include "tests/assets/AssetsFixture.h"

using namespace tavrin;

namespace {

// The Lua host brought up with an empty "index" module, so that the managers are published.
class AssetsScriptTest : public assetstest::AssetsTest {
protected:
    // The empty module has to be in package.preload before Init, so that a require of index is met
    // from there without a script file.
    AssetsScriptTest() {
        resources();
        lua().luaEnv->run("package.preload['index'] = function() end");
        lua().Init();
    }
    // Runs after failed tests too, so the patch made by one test cannot reach the next.
    ~AssetsScriptTest() override {
        // Patches live in class-level slots: take them out with the VM's own entry point.
        lua().luaEnv->run("tavrin.hotfix('ResourceManager', 'GetGameObject', nil)");
    }
    LuaManager& lua() { return *SingleTon<LuaManager>::Instance(); }
    template <class R = void>
    R run(const std::string& code) {
        return lua().luaEnv->run<R>(code);
    }
};

TEST_F(AssetsScriptTest, ScriptsReachTheManagersThroughRequireAndGetTheirCallbacksCalled) {
    EXPECT_TRUE(run<bool>("return require('ResourceManager') == tavrin.ResourceManager.Instance"));
    EXPECT_TRUE(
        run<bool>("return require('TransitionalManager') == tavrin.TransitionalManager.Instance"));

    // The sprite comet is not in the atlas, so its callback receives nil and sets the flag to
    // true. The clip is delivered during the call itself, while the template and the atlas need
    // the frames stepped further down.
    run(R"(
        local rm = require('ResourceManager')
        rm:LoadGameObject('Crate', function(t, pooled) crate, crateFromPool = t, pooled end)
        rm:LoadAtlas('ui/icons', 'comet', function(s) comet = s == nil end)
        rm:LoadAtlas('ui/icons', 'star', function(s) star = s end, function() atlasDone = true end)
        rm:getAudio('click', function(clip) clickNow = clip ~= nil end)
        tavrin.AudioManager.Instance:Init()
        tavrin.AudioManager.Instance:playSound('click', 0.25)
    )");
    EXPECT_TRUE(run<bool>("return clickNow"));
    AudioManager& audio = *SingleTon<AudioManager>::Instance();
    ASSERT_EQ(audio.playingSound.size(), 1u);
    EXPECT_FLOAT_EQ(audio.playingSound[0]->volume, 0.25f);
    h.step(3);
    EXPECT_TRUE(run<bool>("return crate ~= nil and crateFromPool == false"));
    EXPECT_TRUE(run<bool>("return comet and star ~= nil and atlasDone"));
    EXPECT_EQ(resources().gameObjectDic.at("Crate")->reference, 1);

    // A released instance comes back to the script flagged as pooled.
    run(R"(
        local rm = require('ResourceManager')
        rm:ReleaseGameObject('Crate', crate)
        rm:LoadGameObject('Crate', function(t, pooled) again, againFromPool = t, pooled end)
    )");
    h.step();
    EXPECT_TRUE(run<bool>("return again == crate and againFromPool"));
}

// The patch returns nil and notes its argument. The missing dictionary entry shows that the native
// body, which would have recorded the address, did not run.
TEST_F(AssetsScriptTest, APatchReplacesTheNativeBody) {
    run(R"(tavrin.hotfix('ResourceManager', 'GetGameObject', function(self, res)
                patchedWith = res
                return nil
            end))");
    EXPECT_EQ(resources().GetGameObject("Crate"), nullptr);
    EXPECT_EQ(run<std::string>("return patchedWith"), "Crate");
    EXPECT_EQ(resources().gameObjectDic.count("Crate"), 0u);
}

TEST_F(AssetsScriptTest, ASceneStartTellsTheScriptsItsName) {
    // The fixture has already run Init, when this function did not exist yet, so Init is called
    // again below.
    run("function loadScene(name) started = name end");
    lua().Init();  // fetches the entry point just defined
    GameObject& object = h.world().createObject("Start");
    object.addComponent<LoadScene>().sceneName = "Main";
    // The name is reported on the next step, not while the component is being added, which leaves
    // time to set sceneName.
    EXPECT_TRUE(run<bool>("return started == nil"));
    h.step();
    EXPECT_EQ(run<std::string>("return started"), "Main");
}

}  // namespace
