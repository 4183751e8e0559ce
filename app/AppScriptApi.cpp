/*
 * Publishes the app's C++ classes to the scripts by filling one registry, which
 * registerAppScriptApi passes through four helpers: settings and analytics, utilities, the host
 * bridge, and the root component. Each entry pairs a script-visible name with a pointer to a C++
 * variable or function, or with a small lambda where a value must be looked up at the time of use.
 * Scripts therefore work on the same state as the C++ code, and a call to an AppManager method
 * still passes that method's own patch check. The quoted names are the contract with the scripts:
 * renaming a C++ member leaves scripts working as long as its string stays the same.
 */
#include "app/AppScriptApi.h"

#include <memory>
#include <string>
#include <vector>

#include "app/AppManager.h"
#include "app/GameConst.h"
#include "app/Platform.h"
#include "app/SingleTon.h"
#include "app/UmengSdk.h"
#include "app/Utils.h"
#include "engine/content/content.h"
#include "engine/host/host.h"
#include "engine/render/render.h"
#include "engine/scene/game_object.h"
#include "engine/script/binding.h"

using namespace tavrin::script;

namespace {

// Covers the plain data the scripts share with C++: enumerations, class-level settings, name
// constants, the run-time flag and the analytics hook.
void registerSettings(Registry& registry) {
    // The text on the left is what scripts see, the enumerator on the right is its C++ value. The
    // pairs are written by hand, so a new enumerator has to be added here before scripts can use
    // it by name.
    enumeration<LoadingBundleMethod>(
        registry, "LoadingBundleMethod",
        {{"Safe", LoadingBundleMethod::Safe}, {"Fast", LoadingBundleMethod::Fast}});
    // This list and the ChannelName fields below are kept separately, so a new channel needs an
    // entry in both. They are not identical: ChannelName also has "Dev", which has no partner
    // here.
    enumeration<Channel>(registry, "Channel",
                         {{"TapTap", Channel::TapTap},
                          {"AppStore", Channel::AppStore},
                          {"Game4399", Channel::Game4399},
                          {"HaoYou", Channel::HaoYou},
                          {"Test", Channel::Test},
                          {"Market", Channel::Market},
                          {"Game233", Channel::Game233},
                          {"GDT", Channel::GDT},
                          {"TikTok", Channel::TikTok},
                          {"QQ", Channel::QQ},
                          {"CSJ", Channel::CSJ}});

    // Static members have ordinary addresses, so these entries need no GameConst object. They
    // point at the variables AppManager changes during start-up: awake sets Version and IsEditor,
    // and useDebug or useRelease sets CatalogPath. A script that reads CatalogPath before the
    // catalog is chosen therefore gets the earlier value. Reset also affects C++ readers, since
    // there is no separate script copy behind these pointers.
    Class<GameConst>(registry, "GameConst")
        .doc("Build settings, all class-level; a few are fitted at start")
        .staticField("RemoteAddress", &GameConst::RemoteAddress)
        .staticField("IsRemote", &GameConst::IsRemote)
        .staticField("ReleasePath", &GameConst::ReleasePath)
        .staticField("CatalogPath", &GameConst::CatalogPath)
        .staticField("DebugPath", &GameConst::DebugPath)
        .staticField("skipPrelude", &GameConst::skipPrelude)
        .staticField("preludeSpeedRatio", &GameConst::preludeSpeedRatio)
        .staticField("skipPreludeBtn", &GameConst::skipPreludeBtn)
        .staticField("loadingMethod", &GameConst::loadingMethod)
        .staticField("Channel", &GameConst::Channel)
        .staticField("OpenUrl", &GameConst::OpenUrl)
        .staticField("Debug", &GameConst::Debug)
        .staticField("IsEditor", &GameConst::IsEditor)
        .staticField("UIHeight", &GameConst::UIHeight)
        .staticField("UIWidth", &GameConst::UIWidth)
        .staticField("UIRatio", &GameConst::UIRatio)
        .staticField("ViewWidth", &GameConst::ViewWidth)
        .staticField("ViewHeight", &GameConst::ViewHeight)
        .staticField("Version", &GameConst::Version)
        .staticField("ButtonDistance", &GameConst::ButtonDistance)
        .staticField("SpineSlow", &GameConst::SpineSlow)
        .staticFunction("Reset", &GameConst::Reset, doc("Assigns every default again"));

    // These are class-level values under their own class, apart from the Channel enumeration
    // above, so ChannelName.QQ and Channel.QQ are two different things to a script.
    Class<ChannelName>(registry, "ChannelName")
        .doc("The distribution channels' names, each equal to its field's name")
        .staticField("Dev", &ChannelName::Dev)
        .staticField("TapTap", &ChannelName::TapTap)
        .staticField("Game4399", &ChannelName::Game4399)
        .staticField("AppStore", &ChannelName::AppStore)
        .staticField("HaoYou", &ChannelName::HaoYou)
        .staticField("Test", &ChannelName::Test)
        .staticField("Market", &ChannelName::Market)
        .staticField("GDT", &ChannelName::GDT)
        .staticField("Game233", &ChannelName::Game233)
        .staticField("TikTok", &ChannelName::TikTok)
        .staticField("QQ", &ChannelName::QQ)
        .staticField("CSJ", &ChannelName::CSJ);

    // Scripts pass these to UmengSdk's SendEvent in place of literal text, so a misspelt milestone
    // shows up as a missing field. AppManager::awake sends GameStart from C++ itself.
    Class<UEvent>(registry, "UEvent")
        .doc("The analytics milestones' names, each equal to its field's name")
        .staticField("GameStart", &UEvent::GameStart)
        .staticField("InitLua", &UEvent::InitLua)
        .staticField("InitRes", &UEvent::InitRes)
        .staticField("LoadMain", &UEvent::LoadMain)
        .staticField("EnterMain", &UEvent::EnterMain)
        .staticField("GameExit", &UEvent::GameExit);

    // Bound by address like the settings, so C++ and scripts share one flag and a change on either
    // side is seen by the other.
    Class<GameGlobal>(registry, "GameGlobal")
        .doc("The shared run-time flag")
        .staticField("CanMoveToPlace", &GameGlobal::CanMoveToPlace);

    // The second template argument names the C++ base class. Instance is a lambda, so SingleTon is
    // asked when a script reads the property, and registering the class does not touch the
    // singleton.
    Class<UmengSdk, tavrin::Component>(registry, "UmengSdk")
        .doc("The analytics hook; milestones are reported to no one in this build")
        .staticProperty("Instance", [] { return SingleTon<UmengSdk>::Instance(); })
        .method("SendEvent", &UmengSdk::SendEvent, args("evt"),
                doc("Reports a milestone (a UEvent name)"));
}

// Utils lives in namespace tavrin, unlike the app classes bound elsewhere in these helpers, hence
// the local using-declaration.
void registerUtils(Registry& registry) {
    using tavrin::Utils;
    // GetFileMd5 goes through a lambda that gives the binding one plain signature taking a
    // std::string. By the formula documented for versionToInt, "1.2.3" becomes 10203. The order of
    // versions holds only while the second and third parts stay below 100: "1.0.100" and "1.1.0"
    // both give 10100. tryVersionToInt is the one to use for text that may not be a version, since
    // it answers nil.
    Class<Utils>(registry, "Utils")
        .doc("Small class-level utilities")
        .staticFunction(
            "GetFileMd5", [](const std::string& fileName) { return Utils::GetFileMd5(fileName); },
            args("fileName"), doc("The MD5 digest of a file as 32 lowercase hexadecimal digits"))
        .staticFunction("ToChar", &Utils::ToChar, args("obj", "name"),
                        doc("Calls a no-argument host method for its text; \"\" when it fails"))
        .staticFunction("versionToInt", &Utils::versionToInt, args("version"),
                        doc("\"a.b.c\" as a * 10000 + b * 100 + c"))
        .staticFunction("tryVersionToInt", &Utils::tryVersionToInt, args("version"),
                        doc("versionToInt, or nil for a text that is not a version"))
        .staticFunction("CollectSprites", &Utils::CollectSprites, args("asset"),
                        doc("Every sprite an image or sprite renderer of a template shows"))
        .staticFunction("UnloadSprites", &Utils::UnloadSprites, args("sprites"),
                        doc("Drops each sprite's texture from memory"))
        .staticFunction(
            "ViewportToWorld", &Utils::ViewportToWorld, args("x", "y"),
            doc("The world point the main camera shows at the viewport point, depth 0"));
}

// Scripts can reach the host here directly or through AppManager's callJava, callJavaReport and
// getAccount. The direct way skips the patch slots of those AppManager methods, so a patch placed
// there does not affect it.
void registerHost(Registry& registry) {
    // getInstance is the entry point, and the remaining members are called on the object it
    // returns. CanEnter is a method in C++ but a property here, so a script reads it without call
    // syntax even though each read puts a question to the host. AppManager::hideServer asks the
    // same question before it starts the game.
    Class<Platform>(registry, "Platform")
        .doc("The bridge to the app's host; every call waits for the host's answer")
        .staticFunction("getInstance", &Platform::getInstance, doc("The one bridge"))
        .property("CanEnter", &Platform::CanEnter)
        .method("OpenQQ", &Platform::OpenQQ, args("key"), doc("Opens QQ with the key"))
        .method("OpenTikTok", &Platform::OpenTikTok, args("key"), doc("Opens TikTok with the key"))
        .method("OpenXHS", &Platform::OpenXHS, args("key"), doc("Opens Xiaohongshu with the key"))
        .method("OpenWeiBo", &Platform::OpenWeiBo, args("key"), doc("Opens Weibo with the key"))
        .method("ShowToast", &Platform::ShowToast, args("msg"), doc("Shows a toast"))
        .method("CallReport", &Platform::CallReport, args("methodName", "eventType", "extra"),
                doc("Calls the host report method named methodName"))
        .method("GetAccount", &Platform::GetAccount, doc("The account identifier"))
        .method("ShowVideo", &Platform::ShowVideo, args("methodName", "adId", "adPosId"),
                doc("Asks the host to show a reward video"))
        .method("RequestUpdate", &Platform::RequestUpdate, args("url"),
                doc("Asks the host to download and install the app package at url"));
}

// The names given here match the patch-slot names in AppManager, except that the IsShowingAge
// property has the slot name "get_IsShowingAge". awake is not bound, although it can be patched as
// "Awake".
void registerRootComponent(Registry& registry) {
    // The class object needs a name here because describeFields takes it by non-const reference,
    // which a temporary cannot bind to.
    auto app = Class<AppManager, tavrin::Component>(registry, "AppManager");
    app.doc("The root component: start-up, catalog choice, bring-up and the host's relay");
    // Adds the scene-visible fields from the one shared list, so a new field belongs in
    // describeFields and not in the chain below. The private accountId is not in that list;
    // scripts get the account through getAccount.
    AppManager::describeFields(app);
    // The lambda reads the handle on each access, so a script gets null after the root object is
    // destroyed instead of a pointer kept from registration. Many of these methods continue the
    // start chain when called: useDebug, for example, runs hideServer, which may run InitGame.
    // UpdateDownload throws on malformed text such as "100", which has no comma.
    app.staticProperty("Instance", [] { return AppManager::Instance.get(); })
        .property("IsShowingAge", &AppManager::IsShowingAge)
        .method("switchCatalog", &AppManager::switchCatalog, doc("Chooses the content catalog"))
        .method("hasCertificate", &AppManager::hasCertificate,
                doc("Whether the marker file cert.txt exists"))
        .method("showServer", &AppManager::showServer, doc("Shows the server selector"))
        .method("useDebug", &AppManager::useDebug, doc("Uses the test catalog, then hideServer"))
        .method("useRelease", &AppManager::useRelease,
                doc("Uses the live catalog, then hideServer"))
        .method("hideServer", &AppManager::hideServer,
                doc("Removes the selector and asks the host whether the game may start"))
        .method("InitGame", &AppManager::InitGame,
                doc("Starts the update pipeline and sends the two start reports"))
        .method("OnInit", &AppManager::OnInit, doc("Brings the managers up in order"))
        .method("handle", &AppManager::handle, args("condition", "stackTrace", "type"),
                doc("The log-message listener: an exception becomes an error report"))
        .method("checkNeedPrelude", &AppManager::checkNeedPrelude,
                doc("True unless the prelude story has been completed"))
        .method("preludeCom", &AppManager::preludeCom, doc("Marks the prelude completed"))
        .method("ShowAge", &AppManager::ShowAge, doc("Shows the age notice"))
        .method("OnCloseUIAge", &AppManager::OnCloseUIAge,
                doc("Finishes a loading screen held back by the age notice"))
        .method("popupError", &AppManager::popupError, args("msg"),
                doc("Shows msg in the error popup"))
        .method("UpdateDownload", &AppManager::UpdateDownload, args("msg"),
                doc("Host: \"downloaded,total\" of the app download"))
        .method("DownloadFail", &AppManager::DownloadFail, doc("Host: the app download failed"))
        .method("setAccount", &AppManager::setAccount, args("account"),
                doc("Host: records the account identifier"))
        .staticFunction("getAccount", &AppManager::getAccount,
                        doc("Asks the host for the account identifier"))
        .staticFunction("callJava", &AppManager::callJava, args("methodName", "adId", "adPosId"),
                        doc("Asks the host to show a reward video"))
        .staticFunction("callJavaReport", &AppManager::callJavaReport,
                        args("methodName", "eventType", "extra"),
                        doc("Calls the host report method named methodName"))
        .method("rewardVideoAdResult", &AppManager::rewardVideoAdResult, args("resultStr"),
                doc("Host: a reward video ended; raises rewardVideoReult"))
        .method("ErrorReport", &AppManager::ErrorReport, args("msg"),
                doc("Posts an error report to the game server"))
        .method("ErrorNetReport", &AppManager::ErrorNetReport, args("msg"),
                doc("The frame task that posts an error report"))
        .method("AdNetReport", &AppManager::AdNetReport, args("msg"),
                doc("The frame task that posts an advert report"))
        .method("AdErrorReport", &AppManager::AdErrorReport, args("code"),
                doc("Posts an advert failure to the game server and logs it"))
        .method("ShowUISwitch", &AppManager::ShowUISwitch, doc("Shows the scene-switch screen"))
        .method("HideUISwitch", &AppManager::HideUISwitch, doc("Hides the scene-switch screen"))
        .method("ClearLoading", &AppManager::ClearLoading,
                doc("Drops the references to the start-up screens"));
}

}  // namespace

// The one function here visible to other translation units; the helpers sit in an unnamed
// namespace. All four write to the registry passed in, and nothing is kept in this file between
// calls.
void registerAppScriptApi(Registry& registry) {
    registerSettings(registry);
    registerUtils(registry);
    registerHost(registry);
    registerRootComponent(registry);
}
