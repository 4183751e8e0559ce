#include "app/AppScriptApi.h"

#include "app/AppManager.h"
#include "app/Platform.h"
#include "engine/scene/game_object.h"
#include "engine/script/binding.h"

using namespace tavrin::script;

void registerAppScriptApi(Registry& registry) {
    Class<Platform>(registry, "Platform")
        .staticFunction("getInstance", &Platform::getInstance)
        .property("CanEnter", &Platform::CanEnter)
        .method("OpenQQ", &Platform::OpenQQ, args("key"))
        .method("OpenTikTok", &Platform::OpenTikTok, args("key"))
        .method("OpenXHS", &Platform::OpenXHS, args("key"))
        .method("OpenWeiBo", &Platform::OpenWeiBo, args("key"))
        .method("ShowToast", &Platform::ShowToast, args("msg"))
        .method("CallReport", &Platform::CallReport, args("methodName", "eventType", "extra"))
        .method("GetAccount", &Platform::GetAccount)
        .method("ShowVideo", &Platform::ShowVideo, args("methodName", "adId", "adPosId"))
        .method("RequestUpdate", &Platform::RequestUpdate, args("url"));

    auto app = Class<AppManager, tavrin::Component>(registry, "AppManager");
    AppManager::describeFields(app);
    app.staticProperty("Instance", [] { return AppManager::Instance.get(); })
        .property("IsShowingAge", &AppManager::IsShowingAge)
        .method("switchCatalog", &AppManager::switchCatalog)
        .method("hasCertificate", &AppManager::hasCertificate)
        .method("showServer", &AppManager::showServer)
        .method("useDebug", &AppManager::useDebug)
        .method("useRelease", &AppManager::useRelease)
        .method("hideServer", &AppManager::hideServer)
        .method("InitGame", &AppManager::InitGame)
        .method("OnInit", &AppManager::OnInit)
        .method("checkNeedPrelude", &AppManager::checkNeedPrelude)
        .method("preludeCom", &AppManager::preludeCom)
        .method("ShowAge", &AppManager::ShowAge)
        .method("OnCloseUIAge", &AppManager::OnCloseUIAge)
        .method("popupError", &AppManager::popupError, args("msg"))
        .method("UpdateDownload", &AppManager::UpdateDownload, args("msg"))
        .method("DownloadFail", &AppManager::DownloadFail)
        .method("setAccount", &AppManager::setAccount, args("account"))
        .staticFunction("getAccount", &AppManager::getAccount)
        .staticFunction("callJava", &AppManager::callJava, args("methodName", "adId", "adPosId"))
        .staticFunction("callJavaReport", &AppManager::callJavaReport,
                        args("methodName", "eventType", "extra"))
        .method("rewardVideoAdResult", &AppManager::rewardVideoAdResult, args("resultStr"))
        .method("ErrorReport", &AppManager::ErrorReport, args("msg"))
        .method("AdErrorReport", &AppManager::AdErrorReport, args("code"))
        .method("ShowUISwitch", &AppManager::ShowUISwitch)
        .method("HideUISwitch", &AppManager::HideUISwitch)
        .method("ClearLoading", &AppManager::ClearLoading);
}
