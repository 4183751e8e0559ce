/*
 * Checks that the assembled game is usable from Lua: the classes and members that scripts name
 * exist, build settings can be read and written from both sides, and native operations can be
 * patched. A table of contracts drives the largest test, which looks each name up through a Lua
 * helper that the fixture installs before a test body runs. Values pass between C++ and Lua
 * through globals such as cls, m and obj, so each check sets its globals before it runs its chunk.
 * The sprite test uses the assets fixture instead, and the annotation test at the end works on
 * bare VMs with no fixture.
 */
#include "app/assembly/GameAssembly.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/GameConst.h"
#include "app/SingleTon.h"
#include "core/GameEvent.h"
#include "core/Timer.h"
#include "engine/audio/audio.h"
#include "engine/physics2d/physics2d.h"
#include "engine/physics2d/physics2d_script_api.h"
#include "engine/render/render.h"
#include "engine/render/render_script_api.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/script/scene_script_api.h"
#include "engine/skeletal/renderers.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_script_api.h"
#include "lua/Extension.h"
#include "lua/LuaManager.h"
#include "online/GameManager.h"
#include "tests/app/GameServicesFixture.h"
#include "tests/assets/AssetsFixture.h"
#include "ui/AutoCameraScale.h"
#include "update/EntryManager.h"
#include "update/PackUtil.h"

namespace {

using namespace tavrin;

// A class the scripts reach, with the members its Parts name for them. `instance` puts an
// object of the class in the global `obj` when there are instance members; components are
// made from their registered type.
struct Contract {
    // Key of the class in the global tavrin table. When members are listed without an instance
    // function, it is also the name under which the component type must be registered.
    std::string name;
    // Names looked up on the class itself, as in tavrin.Utils.GetFileMd5.
    std::vector<std::string> classLevel;
    // Names looked up on an object of the class. When this is empty no object is made, so a purely
    // class-level entry needs no registered component type.
    std::vector<std::string> members;
    // Left empty for components; the test then attaches one by name. When set, it must leave a
    // non-nil value in obj.
    std::function<void(script::Vm&)> instance;
};

// Serves the plain data classes, which have no component type to attach. The record is
// default-constructed, so its fields hold their initial values, and a field that reads as nil must
// still count as reachable.
template <class Record>
std::function<void(script::Vm&)> record() {
    return [](script::Vm& vm) { vm.setGlobal("obj", Record{}); };
}

// The table is built on the first call and shared afterwards. Trailing parts of an entry may be
// left out: Utils gives only class-level names, so its members and instance stay empty.
const std::vector<Contract>& contracts() {
    // Two entries get their object by running a script, since that is how a script would obtain
    // it: Platform through getInstance, and TimerComponent by looking up the timer that
    // SetTimeout(9) has just started. Adding a member to a class means adding its name here, in
    // the first list for the class and in the second for its objects.
    static const std::vector<Contract> all = {
        {"GameConst", {"RemoteAddress", "IsRemote",    "ReleasePath",       "CatalogPath",
                       "DebugPath",     "skipPrelude", "preludeSpeedRatio", "skipPreludeBtn",
                       "loadingMethod", "Channel",     "OpenUrl",           "Debug",
                       "IsEditor",      "UIHeight",    "UIWidth",           "UIRatio",
                       "ViewWidth",     "ViewHeight",  "Version",           "ButtonDistance",
                       "SpineSlow"}},
        {"ChannelName",
         {"Dev", "TapTap", "Game4399", "AppStore", "HaoYou", "Test", "Market", "GDT", "Game233",
          "TikTok", "QQ", "CSJ"}},
        {"Channel",
         {"TapTap", "AppStore", "Game4399", "HaoYou", "Test", "Market", "Game233", "GDT", "TikTok",
          "QQ", "CSJ"}},
        {"LoadingBundleMethod", {"Safe", "Fast"}},
        {"UEvent", {"GameStart", "InitLua", "InitRes", "LoadMain", "EnterMain", "GameExit"}},
        {"GameGlobal", {"CanMoveToPlace"}},
        {"UmengSdk", {"Instance"}, {"SendEvent"}},
        {"AppManager",
         {"Instance", "getAccount", "callJava", "callJavaReport"},
         {"logLevel",
          "server",
          "uiError",
          "uiUpdateTips",
          "uiSwitch",
          "uiAge",
          "uiLoading",
          "ForceDebug",
          "UIStat",
          "HideLoadingWhenCloseAge",
          "IsShowingAge",
          "switchCatalog",
          "hasCertificate",
          "showServer",
          "useDebug",
          "useRelease",
          "hideServer",
          "InitGame",
          "OnInit",
          "handle",
          "checkNeedPrelude",
          "preludeCom",
          "ShowAge",
          "OnCloseUIAge",
          "popupError",
          "UpdateDownload",
          "DownloadFail",
          "setAccount",
          "ErrorNetReport",
          "AdNetReport",
          "rewardVideoAdResult",
          "ErrorReport",
          "AdErrorReport",
          "ShowUISwitch",
          "HideUISwitch",
          "ClearLoading"}},
        {"Platform",
         {"getInstance"},
         {"CanEnter", "OpenQQ", "OpenTikTok", "OpenXHS", "OpenWeiBo", "ShowToast", "CallReport",
          "GetAccount", "ShowVideo", "RequestUpdate"},
         [](script::Vm& vm) { vm.run("obj = tavrin.Platform.getInstance()"); }},
        {"Utils", {"GetFileMd5", "ToChar", "versionToInt"}},
        {"EntryManager",
         {"Instance", "root", "DataRoot", "ExtRoot"},
         {"Async", "StartLoad", "Load", "checkVersion", "AsyncLua", "AsyncBundle",
          "BeforeAsyncBundle", "unZipLua", "SendEvent", "loadMain", "LoadMainScene",
          "getRemotePath", "getRemotePathWithVersion"}},
        {"PackUtil",
         {"exFiles", "pack", "isExclude", "prepare", "unpack", "GetData", "ContainFile"}},
        {"FileData", {}, {"start", "length"}, record<FileData>()},
        {"LuaManager",
         {"Instance", "rootPath"},
         {"luaPath", "tickFunc", "fixedFunc", "loadSceneFunc", "Preload", "Init", "CustomLoader",
          "LoadString", "onEvent", "loadLuaScene", "GC"}},
        {"HotFixList", {"list", "luaCallList", "csharpCallList", "reflectionUseList"}},
        {"EventManager", {"on", "off", "offAll", "sendEvent", "luaEvent"}},
        {"GameEvent", {"Loading", "GameInit", "LoadComplete", "ClickStage", "PreludeComplete"}},
        {"Loading",
         {"CheckingVersion", "CheckingLua", "CheckingUpdate", "LoadingBundle", "LoadingScene"}},
        {"LoadingData", {}, {"state", "progress"}, record<LoadingData>()},
        {"Timer", {"SetTimeout", "SetInterval", "GetTimer", "ClearTimer", "ClearTimers"}},
        {"TimerComponent",
         {},
         {"tag", "tm", "life", "count", "func"},
         [](script::Vm& vm) { vm.run("obj = tavrin.Timer.GetTimer(tavrin.Timer.SetTimeout(9))"); }},
        {"LogLevel", {"Log", "Warning", "Error"}},
        {"LogManager",
         {"Log", "Warn", "Error", "LuaLog", "LuaWarn", "LuaError", "Init", "writeToFile",
          "onException", "level"}},
        {"AudioManager",
         {"Instance"},
         {"Init", "playSound", "playMusic", "stopMusic", "stopAllSound"}},
        {"LoadingState", {"None", "Loading", "Loaded"}},
        {"ResourceManager",
         {"Instance", "all"},
         {"Init", "LoadGameObject", "PackLoadGameObjectTask", "LoadWithGameObject",
          "PreloadGameObject", "GetGameObject", "hasGameObjectOnPool", "allocGameObject",
          "ReleaseGameObject", "DestroyGameObject", "LoadAtlas", "getAudio", "loadAudio",
          "ClearAll", "Clean", "CleanRes", "canvas", "root"}},
        {"loadState", {"None", "loadTransitional", "loadScene"}},
        {"TransitionalManager",
         {"Instance"},
         {"Init", "loadScene", "switchScene", "loadComplete", "data", "state", "sceneToLoad",
          "callback"}},
        {"LoadScene", {}, {"sceneName"}},
        {"UISwitchScene", {}, {"Show", "Hide"}},
        {"UITransitional", {}, {"maskPro", "fullWidth", "loadingText", "curPro", "isCom"}},
        {"GameManager",
         {"Instance"},
         {"Init", "SendInituserRequest", "SendCheckUserRequest", "SendReportRequest",
          "SendFetchRequest", "SendChangeNameRequest", "SendChangeAvatarRequest",
          "SendExchangeCodeRequest", "RequestBackgroundTime", "RankRequest", "RequestTime"}},
        {"RankInfo",
         {},
         {"name", "avatar", "reward", "rewardType", "score", "uid"},
         record<RankInfo>()},
        {"RankRequestInfo",
         {},
         {"form", "type", "checkUserAction", "fetchAction", "action", "codeAction", "url"},
         record<RankRequestInfo>()},
        {"MyLocalNotification",
         {"SetCustomerMessage", "SetPigBankMessage", "SetFoodMessage", "SetNewDayMessage",
          "SetMiniGameMessage", "RunAndroidNotificationMessage", "CleanNotifications",
          "NotificationMessage"}},
        {"CustomGraphics", {}, {"points", "show", "hide", "setPoints", "addPoint", "clear"}},
        {"PolygonImage", {}, {"Polygon"}},
        {"UICamera", {}, {"ClearBuffer", "target", "DontClear", "FillAmount"}},
        {"AutoCameraScale", {}, {"initScale", "onCameraSizeChange"}},
        {"UIFlowLight",
         {"ShaderDefaultPath"},
         {"LightTex", "LightColor", "IsUseImageColor", "MaskTex", "Speed", "FlowIntervalTime",
          "IsBackAndForth", "IsAdditive", "IsOnlyFlowLight", "IsAlphaLightTex"}},
        {"UIFlowTex",
         {"ShaderDefaultPath"},
         {"EffectTex", "EffectScale", "EffectColor", "IsUseImageColor", "Brightness", "Speed",
          "MaskTex", "NoiseTex", "NoiseAdjust", "DistortTex", "DistortStrength", "DistortScale",
          "DistortSpeed", "IsOnlyEffTex", "IsAdditive", "IsAlphaTex"}},
        {"UIDissolution",
         {"ShaderDefaultPath"},
         {"DissolveTex", "DissolveTex_ST", "ImageColor", "DissolveDirX", "DissolveDirY",
          "DissolveRimColor", "DissolveRimWidth"}},
        {"BorderFlowLight",
         {"ShaderDefaultPath"},
         {"LightTex", "LightColor", "IsUseImageColor", "MaskTex", "Speed", "IsAdditive",
          "IsOnlyFlowLight", "IsAlphaLightTex"}},
        {"SaoGuangEffect", {}, {"PlayEffect", "showEffect", "updateTween", "completeTween"}},
        {"SpriteGlow", {}, {"SetLight"}},
        {"AnimationTool",
         {},
         {"FPS", "SpriteFrames", "IsPlaying", "Foward", "AutoPlay", "Loop", "FrameCount", "Play",
          "PlayReverse", "Pause", "Resume", "Stop", "Rewind", "SetSprite"}},
    };
    return all;
}

class GameAssemblyTest : public ::testing::Test {
protected:
    // The services member is constructed before this body runs, so its host can be given an answer
    // here, ahead of the first Lua chunk.
    GameAssemblyTest() {
        services.host.answer("canEnterGame", true);
        // The helper is a Lua global so that later chunks can call it. A false value counts as
        // present because the test is against nil. A member that reads nil is told from an unknown
        // name by the write: the unknown name must raise an error that does not mention read-only.
        // The fourth argument of string.find asks for plain text, since the hyphen in these
        // markers would otherwise act as a pattern operator.
        lua().luaEnv->run(R"(
            -- Whether t[m] is there for the scripts: an enumeration has the member; for a class
            -- or object, it reads as something, reading it is refused as write-only, or it
            -- reads nil and takes nil (or refuses it as read-only).
            function reachable(t, m)
                if type(t) == 'table' and getmetatable(t) == nil then return rawget(t, m) ~= nil end
                local read, value = pcall(function() return t[m] end)
                if not read then return string.find(value, 'write-only', 1, true) ~= nil end
                if value ~= nil then return true end
                local written, err = pcall(function() t[m] = nil end)
                return written or string.find(err, 'read-only', 1, true) ~= nil
            end
        )");
    }
    // Goes through the singleton on each call, so the tests talk to the same manager as the game
    // code.
    LuaManager& lua() { return *SingleTon<LuaManager>::Instance(); }
    // Usable without LuaManager::Init, which this fixture does not call.
    script::Vm& vm() { return *lua().luaEnv; }
    // A component of the registered type `name` on an inactive object, so none of its hooks run.
    Component& inactiveComponent(const std::string& name) {
        // The name has to be registered, because the type found here creates the component below.
        const ComponentType* type = test::gameRegistry().find(name);
        EXPECT_NE(type, nullptr) << name;
        GameObject& object = services.harness.world().createObject(name);
        // Has to come before attach: on an active object the component's start-up hooks could run,
        // with none of the setup they may expect.
        object.setActive(false);
        // Attaches through the registry's type record because the class is known here only by its
        // name, so the templated addComponent cannot be used.
        return object.attach(type->create(), type->hookMask);
    }

    // Lives as long as one test; its harness supplies the world in which the tests create objects.
    test::GameServices services;
};

// Takes the contracts one at a time, checking the class, then its class-level names, then an
// object's names. A missing member is recorded and the loop goes on, so one run lists the missing
// members together.
TEST_F(GameAssemblyTest, EveryClassAndMemberTheScriptsAreGivenIsReachable) {
    for (const Contract& c : contracts()) {
        SCOPED_TRACE(c.name);
        // The name travels as a global rather than being pasted into the code, so one fixed chunk
        // serves for each contract.
        vm().setGlobal("cls", c.name);
        // Stops the test when the class is absent, because the member checks would then index nil
        // and raise Lua errors instead of clear failures.
        ASSERT_TRUE(vm().run<bool>("return tavrin[cls] ~= nil"));
        for (const std::string& member : c.classLevel) {
            vm().setGlobal("m", member);
            EXPECT_TRUE(vm().run<bool>("return reachable(tavrin[cls], m)"))
                << c.name << "." << member;
        }
        // Classes with class-level names alone end here, before an attempt to attach a component
        // they may not have.
        if (c.members.empty()) continue;
        if (c.instance)
            c.instance(vm());
        else
            vm().setGlobal("obj", &inactiveComponent(c.name));
        // Catches an instance function that produced nothing, for example a timer lookup that
        // returned nil, before the members are read from it.
        ASSERT_TRUE(vm().run<bool>("return obj ~= nil"));
        for (const std::string& member : c.members) {
            vm().setGlobal("m", member);
            EXPECT_TRUE(vm().run<bool>("return reachable(obj, m)")) << c.name << ":" << member;
        }
    }
    // The TimerComponent contract started a real timer, and timers are class-level state, so it is
    // removed before another test runs.
    Timer::ClearTimers();
}

// The resulting scale is initScale times the manager's camera scale, with 1 standing in while
// there is no manager: 2 x 1 = 2 at first, then 2 x 1.5 = 3.
TEST_F(GameAssemblyTest, ZoomFollowingScaleReadsTheTouchInputsCameraScale) {
    World& world = services.harness.world();
    GameObject& badge = world.createObject("Badge");
    // The object stays inactive until initScale is set, because the scale is worked out on
    // activation and would otherwise use the field's default.
    badge.setActive(false);
    badge.addComponent<AutoCameraScale>().initScale = 2;
    badge.setActive(true);
    EXPECT_EQ(badge.transform().localScale(), (Vector3{2, 2, 2})) << "1 before the manager";
    // Must come before the next statement, since asking the singleton for its instance brings the
    // manager into being. It shows that reading the scale does not do so as a side effect.
    EXPECT_EQ(world.findObjectOfType<GameManager>(), nullptr) << "and none was made for it";
    SingleTon<GameManager>::Instance()->setCameraScale(1.5f);
    // Switching the object off and on makes the component read the camera scale again.
    badge.setActive(false);
    badge.setActive(true);
    EXPECT_EQ(badge.transform().localScale(), (Vector3{3, 3, 3}));
}

// Guards against a component type that is registered with the game but not published to scripts.
// Nothing is instantiated; the names are just looked up in the tavrin table.
TEST_F(GameAssemblyTest, EveryComponentTypeOfTheGameIsAPublishedClassOfItsName) {
    // The engine modules' own component types are theirs to publish.
    ComponentRegistry engineTypes;
    // A separate registry is filled with the engine modules' types so that they can be subtracted
    // from the game's registry, which holds both kinds.
    registerRenderTypes(engineTypes);
    registerUiTypes(engineTypes);
    skeletal::registerSkeletalTypes(engineTypes);
    audio::registerAudioTypes(engineTypes);
    physics2d::registerPhysics2DTypes(engineTypes);
    for (const auto& type : test::gameRegistry().types()) {
        // Compares the C++ type rather than the name, so a game type that happened to share a name
        // with an engine type would still be checked.
        if (engineTypes.find(type->type)) continue;
        SCOPED_TRACE(type->name);
        vm().setGlobal("cls", type->name);
        EXPECT_TRUE(vm().run<bool>("return tavrin[cls] ~= nil"));
    }
}

// Works in two stages: a Lua loop writes each setting and reads it back, then single values are
// checked across the border between Lua and C++.
TEST_F(GameAssemblyTest, BuildSettingsAreReadAndWrittenByScripts) {
    // Each field takes a value of its own type other than its default and reads it back.
    vm().run(R"(
        failures = {}
        for _, name in ipairs({'RemoteAddress', 'IsRemote', 'ReleasePath', 'CatalogPath',
                'DebugPath', 'skipPrelude', 'preludeSpeedRatio', 'skipPreludeBtn',
                'loadingMethod', 'Channel', 'OpenUrl', 'Debug', 'IsEditor', 'UIHeight',
                'UIWidth', 'UIRatio', 'ViewWidth', 'ViewHeight', 'Version', 'ButtonDistance',
                'SpineSlow'}) do
            local old = tavrin.GameConst[name]
            local new
            if type(old) == 'string' then new = old .. '-x'
            elseif type(old) == 'boolean' then new = not old
            elseif name == 'loadingMethod' then new = tavrin.LoadingBundleMethod.Safe
            else new = old + 1 end
            tavrin.GameConst[name] = new
            if tavrin.GameConst[name] ~= new then failures[#failures + 1] = name end
        end
    )");
    // Failing names are collected in a Lua global rather than raised at once, so the message can
    // list them together. The joined list is built only when the expectation fails.
    EXPECT_TRUE(vm().run<bool>("return #failures == 0"))
        << vm().run<std::string>("return table.concat(failures, ', ')");

    // Reading a value back in Lua would also succeed on a script-side copy. Comparing the C++
    // field after a Lua write shows that both use the same storage.
    vm().run("tavrin.GameConst.Version = '2.3.4'");
    EXPECT_EQ(GameConst::Version, "2.3.4");
    // Each part of the version takes two decimal digits: 2 x 10000 + 3 x 100 + 4 = 20304.
    EXPECT_EQ(vm().run<int>("return tavrin.Utils.versionToInt(tavrin.GameConst.Version)"), 20304);
    EXPECT_EQ(vm().run<std::string>("return tavrin.ChannelName.TapTap"), "TapTap");
    // Constants must refuse a write. The chunk returns the error text caught by pcall, and its
    // read-only marker is the same one the reachable helper looks for.
    EXPECT_NE(vm().run<std::string>("local ok, e = pcall(function() "
                                    "tavrin.ChannelName.TapTap = 'x' end) return e")
                  .find("read-only"),
              std::string::npos);
}

TEST_F(GameAssemblyTest, ScriptsReadThePipelinesFoldersAndPatchItsOperationsWithSelf) {
    EXPECT_EQ(vm().run<std::string>("return tavrin.EntryManager.DataRoot"),
              EntryManager::DataRoot());
    // Both folder names lead to the same place here, hence the same expected value.
    EXPECT_EQ(vm().run<std::string>("return tavrin.EntryManager.ExtRoot"),
              EntryManager::DataRoot());

    // The patch receives the object as self and can call its other native operations. It builds on
    // getRemotePathWithVersion, which is not patched, so the expected result can be put together
    // from a native call.
    vm().run(R"(
        tavrin.hotfix('EntryManager', 'getRemotePath', function(self)
            return self:getRemotePathWithVersion() .. 'patched/'
        end)
    )");
    EntryManager& pipeline = *SingleTon<EntryManager>::Instance();
    // The call is made from C++, which shows that the patch also applies to native callers and not
    // just to scripts.
    EXPECT_EQ(pipeline.getRemotePath(), pipeline.getRemotePathWithVersion() + "patched/");
    // Passing nil takes the patch out. Patches sit in class-level slots, so one left behind would
    // still apply in later tests.
    vm().run("tavrin.hotfix('EntryManager', 'getRemotePath', nil)");
}

// The helper library asks the resource manager for the sprites it loads.
using AssembledSpriteLoads = assetstest::AssetsTest;

// The name is split at the slash into an atlas address and a sprite name, here my-icons-mid and
// dot. The image stays disabled while the atlas loads and is enabled once an answer is there, even
// when that answer is no sprite.
TEST_F(AssembledSpriteLoads, ExtensionSourceLoadsAtlasesThroughTheResourceManager) {
    // Brings the resource manager up first, because Source requests the atlas from it.
    resources();
    auto& image = h.world().createUiObject("Icon").addComponent<Image>();
    Extension::Source(image, "my-icons-mid/dot", false);  // the atlas address holds no slash
    EXPECT_FALSE(image.enabled());
    EXPECT_EQ(consoleCount("加载图集my-icons-mid"), 1);
    // The number of frames a load takes is not fixed, so the loop waits for the result but gives
    // up after 20 frames instead of hanging.
    for (int frame = 0; frame < 20 && !image.enabled(); ++frame) h.step();
    ASSERT_TRUE(image.enabled());
    ASSERT_TRUE(image.sprite);
    EXPECT_EQ(image.sprite->name, "dot");
    // The atlas holds only dot, so comet is missing: the image ends up enabled without a sprite
    // and an error line is written. The count of load lines staying at 1 shows that the atlas was
    // not loaded again.
    Extension::Source(image, "my-icons-mid/comet", false);  // cached: answered at once
    EXPECT_TRUE(image.enabled());
    EXPECT_EQ(image.sprite, nullptr);
    EXPECT_EQ(consoleCount("error my-icons-mid/comet"), 1);
    EXPECT_EQ(consoleCount("加载图集my-icons-mid"), 1);
}

}  // namespace

// Splits the generated annotation text into blocks at blank lines and collects those that lack a
// description. Filling the registries is enough for this, so no world, services or Lua chunk is
// needed.
TEST(GameScriptApi, EveryClassAndOperationOfTheGameHasItsLineInTheAnnotations) {
    script::Vm vm;
    registerGameScriptApi(vm.registry());
    const std::string text = vm.registry().luaAnnotations();
    // The engine modules' classes are theirs to describe.
    script::Vm engine;
    script::registerSceneScriptApi(engine.registry());
    script::registerRenderScriptApi(engine.registry());
    script::registerPhysics2DScriptApi(engine.registry());
    script::registerUiScriptApi(engine.registry());
    // The same generator produces this text, so an engine block appears in it word for word and
    // can be recognised by a plain search.
    const std::string engineText = engine.registry().luaAnnotations();
    // Each block of the file is one class, function or enumeration; a class's or function's
    // block begins with its description.
    std::vector<std::string> undescribed;
    std::size_t at = text.find("\n\n") + 2;  // past the file's header
    while (at < text.size()) {
        std::size_t end = text.find("\n\n", at);
        // The last block may have no blank line after it; it then runs to the end of the text, and
        // the step past the separator ends the loop.
        if (end == std::string::npos) end = text.size();
        const std::string block = text.substr(at, end - at);
        // Prose lines begin with three dashes alone, while tags such as ---@class add an at sign.
        // A block that opens with a tag therefore has no description.
        const bool described = block.starts_with("---") && !block.starts_with("---@");
        // The separator is part of the search so that a block which is merely the beginning of a
        // longer engine block does not match.
        const bool engineBlock = engineText.find(block + "\n\n") != std::string::npos;
        // Enumerations, blocks that do not mention tavrin. and the declaration of the tavrin table
        // itself need no description. For the others the last line is kept, as it carries the
        // declaration; in a block of one line rfind gives npos, and adding 1 wraps to 0, which
        // keeps the whole block.
        if (!block.starts_with("---@enum") && !described && !engineBlock &&
            block.find("tavrin.") != std::string::npos && block != "---@class tavrin\ntavrin = {}")
            undescribed.push_back(block.substr(block.rfind('\n') + 1));
        at = end + 2;
    }
    EXPECT_TRUE(undescribed.empty()) << ::testing::PrintToString(undescribed);
}
