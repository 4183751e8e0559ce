/*
 * Start-up here is a chain in which each step calls the next: awake, switchCatalog, hideServer,
 * InitGame, and then OnInit from the update pipeline's callback. The chain can pause at the server
 * selector or when the host says no, and it goes on only when another call arrives. Every method
 * first asks its patch slot for a script replacement; outside the constructor, a replacement runs
 * instead of the whole C++ body, so any later step that body would have called is left to it.
 * Screens are reached through handles that may be empty, and an empty one turns the request into a
 * no-op.
 */
#include "app/AppManager.h"

#include <charconv>
#include <stdexcept>

#include "app/GameConst.h"
#include "app/Platform.h"
#include "app/Reports.h"
#include "app/SingleTon.h"
#include "app/StartScreens.h"
#include "app/Subsystems.h"
#include "app/UmengSdk.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/storage/storage.h"

namespace {

constexpr const char* kPreludeKey = "bPreludeComplete";

// The screen held in `slot` as its interface, or null when none is held (or it does not
// implement the interface).
template <class Screen>
Screen* screen(const tavrin::Handle<tavrin::Component>& slot) {
    // dynamic_cast of a null pointer gives null, so callers need a single test for both an empty
    // slot and a component of another type.
    return dynamic_cast<Screen*>(slot.get());
}

[[noreturn]] void malformedProgress(const std::string& msg) {
    throw std::invalid_argument("UpdateDownload: \"" + msg +
                                "\" is not two decimal integers joined by \",\"");
}

// A decimal 32-bit integer (a leading "-" allowed); anything else is malformed.
int parseProgressPart(std::string_view text, const std::string& msg) {
    // from_chars takes no leading space or "+", and a value above 2147483647 sets ec.
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test rejects trailing text: "12kb" yields 12 but stops at "k", so it is malformed.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        malformedProgress(msg);
    return value;
}

}  // namespace

AppManager::AppManager() {
    // The member initializers have already run, so a patch sees the fields at their defaults.
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

AppManager::~AppManager() {
    // Zero means that awake never subscribed, for example because a patch replaced it.
    if (logSubscription_) tavrin::log::unsubscribe(logSubscription_);
}

void AppManager::awake() {
    if (auto* p = kAwake.patch()) [[unlikely]]
        return p->call(this);
    // The engine has no screen-sleep setting: keeping the display on is left to the host.
    Instance = tavrin::Handle<AppManager>(this);
    // Without the "Version" resource, GameConst::Version keeps the value it had.
    if (auto version = tavrin::storage::loadTextResource("Version")) GameConst::Version = *version;
    SingleTon<UmengSdk>::Instance()->SendEvent(UEvent::GameStart);
    // Subscribing before switchCatalog lets handle see messages logged during the rest of the
    // start chain. The id is kept for the destructor.
    logSubscription_ = tavrin::log::subscribe(
        [self = tavrin::Handle<AppManager>(this)](
            const std::string& condition, const std::string& stackTrace, tavrin::log::Kind kind) {
            // The handle is empty once the component is destroyed, so a late message is dropped.
            if (!self) return;
            // A failure to report must not escape into the code that was logging, nor be
            // reported in turn: it goes to the console only.
            try {
                self->handle(condition, stackTrace, kind);
            } catch (const std::exception& e) {
                tavrin::log::console(std::string("error report not sent: ") + e.what());
            }
        });
    // The engine has no editor: the app never runs inside one.
    GameConst::IsEditor = false;
    // This call may run as far as InitGame before it returns, so whatever the chain relies on must
    // be set above it.
    switchCatalog();
    world().dontDestroyOnLoad(gameObject());
}

// The marker file wins over ForceDebug: with both present the selector is shown and CatalogPath is
// not touched. With neither, the start continues on the CatalogPath already set.
void AppManager::switchCatalog() {
    if (auto* p = kSwitchCatalog.patch()) [[unlikely]]
        return p->call(this);
    if (hasCertificate())
        showServer();
    else if (ForceDebug)
        useDebug();
    else
        hideServer();
}

bool AppManager::hasCertificate() {
    if (auto* p = kHasCertificate.patch()) [[unlikely]]
        return p->call<bool>(this);
    return tavrin::storage::exists(tavrin::storage::dataRoot() + "/cert.txt");
}

void AppManager::showServer() {
    if (auto* p = kShowServer.patch()) [[unlikely]]
        return p->call(this);
    // Nothing here continues the start. It waits until useDebug, useRelease or hideServer is
    // called.
    if (tavrin::Transform* selector = server.get()) selector->gameObject().setActive(true);
}

void AppManager::useDebug() {
    if (auto* p = kUseDebug.patch()) [[unlikely]]
        return p->call(this);
    // The path must be set before hideServer, which may start the update pipeline at once.
    GameConst::CatalogPath = GameConst::DebugPath;
    hideServer();
}

void AppManager::useRelease() {
    if (auto* p = kUseRelease.patch()) [[unlikely]]
        return p->call(this);
    GameConst::CatalogPath = GameConst::ReleasePath;
    hideServer();
}

void AppManager::hideServer() {
    if (auto* p = kHideServer.patch()) [[unlikely]]
        return p->call(this);
    if (tavrin::Transform* selector = server.get()) selector->gameObject().destroy();
    // On a refusal the start simply stops here; a later call to hideServer or InitGame is needed
    // to resume it.
    if (Platform::getInstance()->CanEnter()) InitGame();
}

void AppManager::InitGame() {
    if (auto* p = kInitGame.patch()) [[unlikely]]
        return p->call(this);
    // The callback holds a handle instead of a bare pointer, so a pipeline that finishes after
    // this component is gone does not call into it.
    Subsystems::current().startUpdate(
        [self = tavrin::Handle<AppManager>(this)] {
            if (self) self->OnInit();
        },
        uiUpdateTips);
    callJavaReport("sendGameReport", "1001", kStartReportExtra);
    callJavaReport("sendGameReport", "1001_100101", kStartReportExtra);
}

void AppManager::OnInit() {
    if (auto* p = kOnInit.patch()) [[unlikely]]
        return p->call(this);
    using Manager = Subsystems::Manager;
    Subsystems& subsystems = Subsystems::current();
    // The log level is set before any manager is initialized. The list below is the bring-up
    // order, so moving an entry changes what is ready for the next one.
    subsystems.initLog(logLevel);
    for (Manager manager : {Manager::AudioManager, Manager::LuaManager, Manager::ResourceManager,
                            Manager::GameManager, Manager::TransitionalManager})
        subsystems.init(manager);
    if (tavrin::GameObject* stat = UIStat.get()) stat->setActive(GameConst::Debug);
}

void AppManager::handle(const std::string& condition, const std::string& stackTrace,
                        tavrin::log::Kind type) {
    if (auto* p = kHandle.patch()) [[unlikely]]
        return p->call(this, condition, stackTrace, type);
    if (type != tavrin::log::Kind::Exception) return;
    Subsystems::current().onException(std::string(tavrin::log::kindName(type)) + ": condition--" +
                                      condition + "\nstack trace: " + stackTrace);
}

bool AppManager::checkNeedPrelude() {
    if (auto* p = kCheckNeedPrelude.patch()) [[unlikely]]
        return p->call<bool>(this);
    tavrin::storage::SettingsStore& store = tavrin::storage::settings();
    // A missing key and an empty text both mean "not completed"; any other text, such as the "1"
    // written by preludeCom, counts as completed.
    if (!store.hasKey(kPreludeKey)) return true;
    return store.getString(kPreludeKey).empty();
}

void AppManager::preludeCom() {
    if (auto* p = kPreludeCom.patch()) [[unlikely]]
        return p->call(this);
    // The event is raised before the key is stored, so an exception from it leaves the prelude
    // marked as not completed.
    Subsystems::current().raisePreludeComplete();
    tavrin::storage::settings().setString(kPreludeKey, "1");
}

void AppManager::ShowAge() {
    if (auto* p = kShowAge.patch()) [[unlikely]]
        return p->call(this);
    if (tavrin::Component* age = uiAge.get()) age->gameObject().setActive(true);
}

void AppManager::OnCloseUIAge() {
    if (auto* p = kOnCloseUIAge.patch()) [[unlikely]]
        return p->call(this);
    // The flag works once: it is cleared below even when no loading screen is held, so a second
    // close does nothing.
    if (!HideLoadingWhenCloseAge) return;
    if (auto* loading = screen<LoadingScreen>(uiLoading)) loading->onLoadComplete({});
    HideLoadingWhenCloseAge = false;
}

bool AppManager::IsShowingAge() {
    if (auto* p = kIsShowingAge.patch()) [[unlikely]]
        return p->call<bool>(this);
    const AgeNotice* age = screen<AgeNotice>(uiAge);
    return age && age->IsActive();
}

void AppManager::popupError(const std::string& msg) {
    if (auto* p = kPopupError.patch()) [[unlikely]]
        return p->call(this, msg);
    if (auto* popup = screen<ErrorPopup>(uiError)) popup->Show(msg);
}

void AppManager::UpdateDownload(const std::string& msg) {
    if (auto* p = kUpdateDownload.patch()) [[unlikely]]
        return p->call(this, msg);
    // The first two pieces between commas; whatever follows a second comma is not read.
    const std::string_view text(msg);
    // For "10,20,x", first is 2 and second is 5, so the parts are "10" and "20".
    const std::size_t first = text.find(',');
    if (first == std::string_view::npos) malformedProgress(msg);
    const std::size_t second = text.find(',', first + 1);
    const int downloaded = parseProgressPart(text.substr(0, first), msg);
    // With no second comma, second is npos and the count is huge; substr cuts it to the end of the
    // text, so "1024,4096" gives "4096". Both parts are parsed before the prompt is touched, so a
    // bad total leaves it unchanged.
    const int total = parseProgressPart(text.substr(first + 1, second - first - 1), msg);
    if (auto* prompt = screen<UpdatePrompt>(uiUpdateTips))
        prompt->UpdateDownload(downloaded, total);
}

void AppManager::DownloadFail() {
    if (auto* p = kDownloadFail.patch()) [[unlikely]]
        return p->call(this);
    if (auto* prompt = screen<UpdatePrompt>(uiUpdateTips)) prompt->Retry();
}

void AppManager::setAccount(const std::string& account) {
    if (auto* p = kSetAccount.patch()) [[unlikely]]
        return p->call(this, account);
    // getAccount does not read this copy; it asks the host each time.
    accountId = account;
    Subsystems::current().log("Tavrin  AppManager InitGame " + account);
}

std::string AppManager::getAccount() {
    // Static methods have no instance, so their patches are called without the leading this
    // argument.
    if (auto* p = kGetAccount.patch()) [[unlikely]]
        return p->call<std::string>();
    return Platform::getInstance()->GetAccount();
}

void AppManager::callJava(const std::string& methodName, const std::string& adId,
                          const std::string& adPosId) {
    if (auto* p = kCallJava.patch()) [[unlikely]]
        return p->call(methodName, adId, adPosId);
    Platform::getInstance()->ShowVideo(methodName, adId, adPosId);
}

void AppManager::callJavaReport(const std::string& methodName, const std::string& eventType,
                                const std::string& extra) {
    if (auto* p = kCallJavaReport.patch()) [[unlikely]]
        return p->call(methodName, eventType, extra);
    Platform::getInstance()->CallReport(methodName, eventType, extra);
}

void AppManager::rewardVideoAdResult(const std::string& resultStr) {
    if (auto* p = kRewardVideoAdResult.patch()) [[unlikely]]
        return p->call(this, resultStr);
    Subsystems& subsystems = Subsystems::current();
    subsystems.log("Tavrin  AppManager rewardVideoAdResult " + resultStr);
    subsystems.raiseRewardVideoResult(resultStr);
}

void AppManager::ErrorReport(const std::string& msg) {
    if (auto* p = kErrorReport.patch()) [[unlikely]]
        return p->call(this, msg);
    // Going through ErrorNetReport means that a patch on that method also changes what is sent
    // from here.
    tavrin::startTask(*this, ErrorNetReport(msg));
}

tavrin::Task AppManager::ErrorNetReport(const std::string& msg) {
    if (auto* p = kErrorNetReport.patch()) [[unlikely]]
        return p->call<tavrin::Task>(this, msg);
    return reports::post(reports::errorReportUrl(), msg);
}

void AppManager::AdErrorReport(const std::string& code) {
    if (auto* p = kAdErrorReport.patch()) [[unlikely]]
        return p->call(this, code);
    tavrin::startTask(*this, AdNetReport(code));
    Subsystems::current().log("广告加载失败" + code);
}

tavrin::Task AppManager::AdNetReport(const std::string& msg) {
    if (auto* p = kAdNetReport.patch()) [[unlikely]]
        return p->call<tavrin::Task>(this, msg);
    return reports::post(reports::adReportUrl(), msg);
}

void AppManager::ShowUISwitch() {
    if (auto* p = kShowUISwitch.patch()) [[unlikely]]
        return p->call(this);
    if (auto* screenSwitch = screen<SwitchScreen>(uiSwitch)) screenSwitch->Show();
}

void AppManager::HideUISwitch() {
    if (auto* p = kHideUISwitch.patch()) [[unlikely]]
        return p->call(this);
    if (auto* screenSwitch = screen<SwitchScreen>(uiSwitch)) screenSwitch->Hide();
}

void AppManager::ClearLoading() {
    if (auto* p = kClearLoading.patch()) [[unlikely]]
        return p->call(this);
    // From here on, the age, loading, switch and update calls find no screen and do nothing
    // visible, though UpdateDownload still rejects malformed text. uiError is kept, so popupError
    // goes on working.
    uiLoading.reset();
    uiUpdateTips.reset();
    uiSwitch.reset();
    uiAge.reset();
}
