#pragma once
// The binding configuration of the script host, by name. Nothing reads these lists at run
// time: `list` names the classes whose operations declare patch slots (the only ones
// `tavrin.hotfix` accepts); `luaCallList` the classes scripts call most, which the binding
// publishes like every other class; `csharpCallList` the native callable and interface types
// a Lua function or table may become (the binding converts a Lua function to any
// std::function and a table to an `IEvent`); `reflectionUseList` the engine types kept
// available to the scripts.
#include <array>
#include <string_view>

struct HotFixList {
    static constexpr std::array<std::string_view, 14> list = {
        "GameManager",    "AppManager",      "LogManager",   "EntryManager", "EventManager",
        "LuaManager",     "ResourceManager", "ClickThrough", "HouseView",    "PageView",
        "NavMeshAgent2D", "UIClick",         "UITutorial",   "AudioManager"};
    static constexpr std::array<std::string_view, 12> luaCallList = {
        "Extension", "TweenUI",      "ResourceManager", "EventManager", "Animator",
        "HouseView", "PageView",     "TweenShortcuts",  "TweenControl", "AudioManager",
        "Role",      "AnimationRole"};
    static constexpr std::array<std::string_view, 8> csharpCallList = {
        "void(float)", "void(bool)",    "void(int)",     "void()",
        "IEvent",      "OnVlaueChange", "void(Vector2)", "void(Transform, bool)"};
    static constexpr std::array<std::string_view, 2> reflectionUseList = {"Transform",
                                                                          "RectTransform"};
};
