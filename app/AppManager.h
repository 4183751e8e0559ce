#pragma once
// The root component of the app: it prepares the process, chooses the content catalog, asks
// the host whether the game may start, starts the update pipeline and then brings the
// managers up. It also relays between the host, the scripts and the game server: host calls
// arrive at its methods by name, scripts reach the host through its class-level operations,
// and uncaught errors leave through it as error reports.
#include <string>

#include "app/LogLevel.h"
#include "engine/log/log.h"
#include "engine/loop/task.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/script/patch.h"

class AppManager : public tavrin::Component {
public:
    AppManager();
    ~AppManager() override;

    // Creation: the start sequence (version, log capture, catalog switch, survive loads).
    void awake() override;

    void switchCatalog();
    // Whether the marker file "<data folder>/cert.txt" exists.
    bool hasCertificate();
    void showServer();
    void useDebug();
    void useRelease();
    // Removes the selector and asks the host for permission to start.
    void hideServer();
    // Starts the update pipeline, then sends the host the two start reports.
    void InitGame();
    // The pipeline's completion: brings the managers up in order.
    void OnInit();
    // The log-message listener: an exception becomes an error report.
    void handle(const std::string& condition, const std::string& stackTrace,
                tavrin::log::Kind type);

    // True unless the prelude story has been completed.
    bool checkNeedPrelude();
    void preludeCom();
    void ShowAge();
    void OnCloseUIAge();
    bool IsShowingAge();
    void popupError(const std::string& msg);

    // Host: "downloaded,total" in bytes. Anything else is an error and changes nothing.
    void UpdateDownload(const std::string& msg);
    void DownloadFail();
    void setAccount(const std::string& account);
    static std::string getAccount();
    static void callJava(const std::string& methodName, const std::string& adId,
                         const std::string& adPosId);
    static void callJavaReport(const std::string& methodName, const std::string& eventType,
                               const std::string& extra);
    void rewardVideoAdResult(const std::string& resultStr);

    void ErrorReport(const std::string& msg);
    tavrin::Task ErrorNetReport(const std::string& msg);
    void AdErrorReport(const std::string& code);
    tavrin::Task AdNetReport(const std::string& msg);

    void ShowUISwitch();
    void HideUISwitch();
    // Drops the references to the start-up screens (the screens themselves stay).
    void ClearLoading();

    LogLevel logLevel = LogLevel::Log;
    tavrin::Handle<tavrin::Transform> server;
    // The start-up screens, each implementing its interface of app/StartScreens.h.
    tavrin::Handle<tavrin::Component> uiError;
    tavrin::Handle<tavrin::Component> uiUpdateTips;
    // The one root component; none once its object has been destroyed.
    static inline tavrin::Handle<AppManager> Instance;
    tavrin::Handle<tavrin::Component> uiSwitch;
    tavrin::Handle<tavrin::Component> uiAge;
    tavrin::Handle<tavrin::Component> uiLoading;
    bool ForceDebug = false;
    tavrin::Handle<tavrin::GameObject> UIStat;
    bool HideLoadingWhenCloseAge = false;

    // The fields that scenes set and scripts read and write: one list serves the scene
    // registry and the script binding.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("logLevel", &AppManager::logLevel)
            .field("server", &AppManager::server)
            .field("uiError", &AppManager::uiError)
            .field("uiUpdateTips", &AppManager::uiUpdateTips)
            .field("uiSwitch", &AppManager::uiSwitch)
            .field("uiAge", &AppManager::uiAge)
            .field("uiLoading", &AppManager::uiLoading)
            .field("ForceDebug", &AppManager::ForceDebug)
            .field("UIStat", &AppManager::UIStat)
            .field("HideLoadingWhenCloseAge", &AppManager::HideLoadingWhenCloseAge);
    }

    // The compact JSON sent with both start reports.
    static constexpr const char* kStartReportExtra = R"({"eventId":100101})";

private:
    std::string accountId;  // the account identifier the host gave last
    tavrin::log::Subscription logSubscription_ = 0;

    static inline tavrin::script::PatchSlot kCtor{"AppManager", ".ctor"};
    static inline tavrin::script::PatchSlot kAwake{"AppManager", "Awake"};
    static inline tavrin::script::PatchSlot kSwitchCatalog{"AppManager", "switchCatalog"};
    static inline tavrin::script::PatchSlot kHasCertificate{"AppManager", "hasCertificate"};
    static inline tavrin::script::PatchSlot kShowServer{"AppManager", "showServer"};
    static inline tavrin::script::PatchSlot kUseDebug{"AppManager", "useDebug"};
    static inline tavrin::script::PatchSlot kUseRelease{"AppManager", "useRelease"};
    static inline tavrin::script::PatchSlot kHideServer{"AppManager", "hideServer"};
    static inline tavrin::script::PatchSlot kInitGame{"AppManager", "InitGame"};
    static inline tavrin::script::PatchSlot kOnInit{"AppManager", "OnInit"};
    static inline tavrin::script::PatchSlot kHandle{"AppManager", "handle"};
    static inline tavrin::script::PatchSlot kCheckNeedPrelude{"AppManager", "checkNeedPrelude"};
    static inline tavrin::script::PatchSlot kPreludeCom{"AppManager", "preludeCom"};
    static inline tavrin::script::PatchSlot kShowAge{"AppManager", "ShowAge"};
    static inline tavrin::script::PatchSlot kOnCloseUIAge{"AppManager", "OnCloseUIAge"};
    static inline tavrin::script::PatchSlot kIsShowingAge{"AppManager", "get_IsShowingAge"};
    static inline tavrin::script::PatchSlot kPopupError{"AppManager", "popupError"};
    static inline tavrin::script::PatchSlot kUpdateDownload{"AppManager", "UpdateDownload"};
    static inline tavrin::script::PatchSlot kDownloadFail{"AppManager", "DownloadFail"};
    static inline tavrin::script::PatchSlot kSetAccount{"AppManager", "setAccount"};
    static inline tavrin::script::PatchSlot kGetAccount{"AppManager", "getAccount"};
    static inline tavrin::script::PatchSlot kCallJava{"AppManager", "callJava"};
    static inline tavrin::script::PatchSlot kCallJavaReport{"AppManager", "callJavaReport"};
    static inline tavrin::script::PatchSlot kRewardVideoAdResult{"AppManager",
                                                                 "rewardVideoAdResult"};
    static inline tavrin::script::PatchSlot kErrorReport{"AppManager", "ErrorReport"};
    static inline tavrin::script::PatchSlot kErrorNetReport{"AppManager", "ErrorNetReport"};
    static inline tavrin::script::PatchSlot kAdErrorReport{"AppManager", "AdErrorReport"};
    static inline tavrin::script::PatchSlot kAdNetReport{"AppManager", "AdNetReport"};
    static inline tavrin::script::PatchSlot kShowUISwitch{"AppManager", "ShowUISwitch"};
    static inline tavrin::script::PatchSlot kHideUISwitch{"AppManager", "HideUISwitch"};
    static inline tavrin::script::PatchSlot kClearLoading{"AppManager", "ClearLoading"};
};
