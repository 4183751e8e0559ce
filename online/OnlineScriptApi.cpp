#include "online/OnlineScriptApi.h"

#include "app/SingleTon.h"
#include "engine/script/binding.h"
#include "online/GameManager.h"
#include "online/MyLocalNotification.h"

using namespace tavrin::script;

namespace {

void publishRequests(Vm& vm) {
    Class<RankInfo>(vm, "RankInfo")
        .field("name", &RankInfo::name)
        .field("avatar", &RankInfo::avatar)
        .field("reward", &RankInfo::reward)
        .field("rewardType", &RankInfo::rewardType)
        .field("score", &RankInfo::score)
        .field("uid", &RankInfo::uid);
    Class<RankRequestInfo>(vm, "RankRequestInfo")
        .property("form",
                  [](const RankRequestInfo& info) {
                      // {{name, value}, ...} in posting order.
                      std::vector<std::vector<std::string>> pairs;
                      for (const auto& [name, value] : info.form) pairs.push_back({name, value});
                      return pairs;
                  })
        .field("type", &RankRequestInfo::type)
        .field("checkUserAction", &RankRequestInfo::checkUserAction)
        .field("fetchAction", &RankRequestInfo::fetchAction)
        .field("action", &RankRequestInfo::action)
        .field("codeAction", &RankRequestInfo::codeAction)
        .field("url", &RankRequestInfo::url);

    Class<GameManager, tavrin::Component>(vm, "GameManager")
        .staticProperty("Instance", [] { return SingleTon<GameManager>::Instance(); })
        .method("Init", &GameManager::Init)
        .method("SendInituserRequest", &GameManager::SendInituserRequest,
                args("uid", "name", "data1", "data2", "data3", "data4", "data5", "data6", "data7",
                     "data8", "data9", "data10", "data11", "data12", "data13", "data14", "data15",
                     "data16", "data17", "action"))
        .method("SendCheckUserRequest", &GameManager::SendCheckUserRequest, args("uid", "action"))
        .method("SendReportRequest", &GameManager::SendReportRequest,
                args("uid", "score", "action"))
        .method("SendFetchRequest", &GameManager::SendFetchRequest, args("uid", "today", "action"))
        .method("SendChangeNameRequest", &GameManager::SendChangeNameRequest,
                args("uid", "name", "action"))
        .method("SendChangeAvatarRequest", &GameManager::SendChangeAvatarRequest,
                args("uid", "data1", "data2", "data3", "data4", "data5", "data6", "data7", "data8",
                     "data9", "data10", "data11", "data12", "data13", "data14", "data15", "data16",
                     "data17", "action"))
        .method("SendExchangeCodeRequest", &GameManager::SendExchangeCodeRequest,
                args("uid", "code", "action"))
        .method("RequestBackgroundTime", &GameManager::RequestBackgroundTime, args("action"))
        .field("isDown", &GameManager::isDown)
        .field("downPos", &GameManager::downPos)
        .field("downTime", &GameManager::downTime)
        .field("fingerId", &GameManager::fingerId)
        .field("trailing", &GameManager::trailing)
        .field("cameraScale", &GameManager::cameraScale)
        .field("days", &GameManager::days)
        .method("setClickTrailing", &GameManager::setClickTrailing, args("clickTrailing"))
        .method("getCameraScale", &GameManager::getCameraScale)
        .method("setCameraScale", &GameManager::setCameraScale, args("value"))
        .method("isClick", &GameManager::isClick, args("pos"))
        .method("showTrailing", &GameManager::showTrailing)
        .method("hideTrailing", &GameManager::hideTrailing)
        .method("moveTrailing", &GameManager::moveTrailing, args("mouthPos"));
}

void publishNotifications(Vm& vm) {
    Class<MyLocalNotification, tavrin::Component>(vm, "MyLocalNotification")
        .staticFunction("SetCustomerMessage", &MyLocalNotification::SetCustomerMessage,
                        args("second", "desc"))
        .staticFunction("SetPigBankMessage", &MyLocalNotification::SetPigBankMessage,
                        args("second", "desc"))
        .staticFunction("SetFoodMessage", &MyLocalNotification::SetFoodMessage,
                        args("second", "desc"))
        .staticFunction("SetNewDayMessage", &MyLocalNotification::SetNewDayMessage,
                        args("second", "desc"))
        .staticFunction("SetMiniGameMessage", &MyLocalNotification::SetMiniGameMessage,
                        args("second", "desc"))
        .staticFunction("RunAndroidNotificationMessage",
                        &MyLocalNotification::RunAndroidNotificationMessage)
        .staticFunction("CleanNotifications", &MyLocalNotification::CleanNotifications)
        // The hour may also come as a date; either way nothing is scheduled.
        .staticFunction(
            "NotificationMessage",
            [](const std::string& message, LuaValue, bool isRepeatDay) {
                MyLocalNotification::NotificationMessage(message, 0, isRepeatDay);
            },
            args("message", "hour", "isRepeatDay"));
}

}  // namespace

void publishOnlineApi(Vm& vm) {
    publishRequests(vm);
    publishNotifications(vm);
}
