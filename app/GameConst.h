/*
 * Gathers process-wide constants and mutable settings that code reads by class name, with no
 * object to create. The constant texts are inline statics and complete here, while the GameConst
 * members are only declared and get their storage and defaults in the source file. Code may change
 * those members at run time, and Reset undoes it.
 */
#pragma once
// Build settings, channel names, analytics milestones and the shared run-time flag.
#include <string>

// Starts at 1, so a zero-initialised value matches neither method.
enum class LoadingBundleMethod : int { Safe = 1, Fast = 2 };

// The numbers are written out so that reordering the names does not shift them. GameConst::Channel
// is a text that holds a ChannelName value, not one of these.
enum class Channel : int {
    TapTap = 0,
    AppStore = 1,
    Game4399 = 2,
    HaoYou = 3,
    Test = 4,
    Market = 5,
    Game233 = 6,
    GDT = 7,
    TikTok = 8,
    QQ = 9,
    CSJ = 10,
};

// Dev has no number in the Channel enum; the other names match it one to one, in a different
// order.
struct ChannelName {
    static inline const std::string Dev = "Dev";
    static inline const std::string TapTap = "TapTap";
    static inline const std::string Game4399 = "Game4399";
    static inline const std::string AppStore = "AppStore";
    static inline const std::string HaoYou = "HaoYou";
    static inline const std::string Test = "Test";
    static inline const std::string Market = "Market";
    static inline const std::string GDT = "GDT";
    static inline const std::string Game233 = "Game233";
    static inline const std::string TikTok = "TikTok";
    static inline const std::string QQ = "QQ";
    static inline const std::string CSJ = "CSJ";
};

// Class-level build settings. The content server's address comes from the deployment
// settings; `Reset` assigns every default again (start of the app, tests).
struct GameConst {
    static std::string RemoteAddress;
    static bool IsRemote;
    static std::string ReleasePath;
    static std::string CatalogPath;
    static std::string DebugPath;
    static bool skipPrelude;
    static float preludeSpeedRatio;
    static bool skipPreludeBtn;
    static LoadingBundleMethod loadingMethod;
    static std::string Channel;
    static std::string OpenUrl;
    static bool Debug;
    static bool IsEditor;
    static float UIHeight;
    static float UIWidth;
    static float UIRatio;
    static float ViewWidth;
    static float ViewHeight;
    static std::string Version;
    static float ButtonDistance;
    static int SpineSlow;

    static void Reset();
};

struct UEvent {
    static inline const std::string GameStart = "GameStart";
    static inline const std::string InitLua = "InitLua";
    static inline const std::string InitRes = "InitRes";
    static inline const std::string LoadMain = "LoadMain";
    static inline const std::string EnterMain = "EnterMain";
    static inline const std::string GameExit = "GameExit";
};

// Lies outside GameConst, so Reset leaves it as it is.
struct GameGlobal {
    static inline bool CanMoveToPlace = true;
};
