/*
 * Publishes the online services to the scripts under string names: two request records, the
 * request component and the reminder component. Each Class object adds one type to the registry
 * passed in, and the calls chained on it add its members. registerOnlineScriptApi is the entry
 * point and runs the two helpers in turn. Registration only hands over member pointers and
 * lambdas; it sends no request and sets no reminder itself. The strings are what a script refers
 * to, so a renamed one still compiles here but breaks scripts that use the old name.
 */
#include "online/OnlineScriptApi.h"

#include "app/SingleTon.h"
#include "engine/script/binding.h"
#include "online/GameManager.h"
#include "online/MyLocalNotification.h"

using namespace tavrin::script;

namespace {

// The names in args(...) follow the order of the C++ parameters, so a changed signature needs its
// list changed here as well. SendInituserRequest has twenty names: uid, name, data1 to data17 and
// action. SendChangeAvatarRequest has nineteen, being the same list without name.
void registerRequests(Registry& registry) {
    // The avatar is the bracketed text as the server sent it, not a list, while reward and
    // rewardType are lists of 32-bit integers. A row that lacked a member shows its default here,
    // such as a score of 0 or an empty list.
    Class<RankInfo>(registry, "RankInfo")
        .doc("One leaderboard row")
        .field("name", &RankInfo::name)
        .field("avatar", &RankInfo::avatar)
        .field("reward", &RankInfo::reward)
        .field("rewardType", &RankInfo::rewardType)
        .field("score", &RankInfo::score)
        .field("uid", &RankInfo::uid);
    // The form is a property computed by a getter, with no setter given; the other members are
    // bound directly as fields.
    Class<RankRequestInfo>(registry, "RankRequestInfo")
        .doc("One leaderboard or exchange-code request")
        .property("form",
                  [](const RankRequestInfo& info) {
                      // {{name, value}, ...} in posting order.
                      std::vector<std::vector<std::string>> pairs;
                      // A list of pairs keeps the posting order, which a table keyed by name would
                      // lose. A form holding a=1 and then b=2 comes out as {{"a", "1"}, {"b",
                      // "2"}}.
                      for (const auto& [name, value] : info.form) pairs.push_back({name, value});
                      // The list is built anew for each read, so changing the result does not
                      // change info.form.
                      return pairs;
                  })
        .field("type", &RankRequestInfo::type)
        .field("checkUserAction", &RankRequestInfo::checkUserAction)
        .field("fetchAction", &RankRequestInfo::fetchAction)
        .field("action", &RankRequestInfo::action)
        .field("codeAction", &RankRequestInfo::codeAction)
        .field("url", &RankRequestInfo::url);

    // Instance is given as a lambda, so registering the class does not itself look up the
    // singleton. The doc string of isClick repeats the limits of a click as text and must be kept
    // in step with them: by that text a lift 4 pixels away after 0.3 s is a click, and one after
    // exactly 0.5 s is not.
    Class<GameManager, tavrin::Component>(registry, "GameManager")
        .doc("Server requests: server time, users, scores, leaderboards, names, avatars, codes")
        .staticProperty("Instance", [] { return SingleTon<GameManager>::Instance(); })
        .method("Init", &GameManager::Init, doc("Logs that the manager is up"))
        .method("SendInituserRequest", &GameManager::SendInituserRequest,
                args("uid", "name", "data1", "data2", "data3", "data4", "data5", "data6", "data7",
                     "data8", "data9", "data10", "data11", "data12", "data13", "data14", "data15",
                     "data16", "data17", "action"),
                doc("Registers a user with its name and 17 avatar numbers"))
        .method("SendCheckUserRequest", &GameManager::SendCheckUserRequest, args("uid", "action"),
                doc("Asks whether the server knows the user"))
        .method("SendReportRequest", &GameManager::SendReportRequest,
                args("uid", "score", "action"), doc("Reports the user's score"))
        .method("SendFetchRequest", &GameManager::SendFetchRequest, args("uid", "today", "action"),
                doc("Fetches the leaderboard rows"))
        .method("SendChangeNameRequest", &GameManager::SendChangeNameRequest,
                args("uid", "name", "action"), doc("Changes the user's name"))
        .method("SendChangeAvatarRequest", &GameManager::SendChangeAvatarRequest,
                args("uid", "data1", "data2", "data3", "data4", "data5", "data6", "data7", "data8",
                     "data9", "data10", "data11", "data12", "data13", "data14", "data15", "data16",
                     "data17", "action"),
                doc("Changes the user's 17 avatar numbers"))
        .method("SendExchangeCodeRequest", &GameManager::SendExchangeCodeRequest,
                args("uid", "code", "action"), doc("Redeems an exchange code"))
        .method("RankRequest", &GameManager::RankRequest, args("info"),
                doc("The frame task of a leaderboard or code request"))
        .method("RequestTime", &GameManager::RequestTime, args("action"),
                doc("The frame task of the server-time request"))
        .method("RequestBackgroundTime", &GameManager::RequestBackgroundTime, args("action"),
                doc("Asks the time service for the server's time"))
        .field("isDown", &GameManager::isDown)
        .field("downPos", &GameManager::downPos)
        .field("downTime", &GameManager::downTime)
        .field("fingerId", &GameManager::fingerId)
        .field("trailing", &GameManager::trailing)
        .field("cameraScale", &GameManager::cameraScale)
        .field("days", &GameManager::days)
        .method("setClickTrailing", &GameManager::setClickTrailing, args("clickTrailing"),
                doc("Sets the object that follows the tracked finger"))
        .method("getCameraScale", &GameManager::getCameraScale,
                doc("The house camera's current zoom factor"))
        .method("setCameraScale", &GameManager::setCameraScale, args("value"),
                doc("Keeps the house camera's zoom factor"))
        .method("isClick", &GameManager::isClick, args("pos"),
                doc("Whether a lift at the screen position is a click: within 10 pixels of "
                    "the press and less than 0.5 s after it"))
        .method("showTrailing", &GameManager::showTrailing, doc("Shows the click trail"))
        .method("hideTrailing", &GameManager::hideTrailing, doc("Hides the click trail"))
        .method("moveTrailing", &GameManager::moveTrailing, args("mouthPos"),
                doc("Moves the click trail under the screen position while the finger is down"));
}

// These are all static functions, so a script calls them on the class and needs no component
// instance. Going by the doc strings, the argument called second is a delay for the customer,
// piggy-bank and food reminders, but a switch for the new-day and mini-game ones. The Set
// functions belong before RunAndroidNotificationMessage, which schedules the reminders that are
// on.
void registerNotifications(Registry& registry) {
    Class<MyLocalNotification, tavrin::Component>(registry, "MyLocalNotification")
        .doc("The game's reminders as local notifications")
        .staticFunction("SetCustomerMessage", &MyLocalNotification::SetCustomerMessage,
                        args("second", "desc"), doc("Delay and text of the guest-arrived reminder"))
        .staticFunction("SetPigBankMessage", &MyLocalNotification::SetPigBankMessage,
                        args("second", "desc"), doc("Delay and text of the piggy-bank reminder"))
        .staticFunction("SetFoodMessage", &MyLocalNotification::SetFoodMessage,
                        args("second", "desc"), doc("Delay and text of the stamina reminder"))
        .staticFunction("SetNewDayMessage", &MyLocalNotification::SetNewDayMessage,
                        args("second", "desc"), doc("Switch and text of the new-day reminder"))
        .staticFunction("SetMiniGameMessage", &MyLocalNotification::SetMiniGameMessage,
                        args("second", "desc"),
                        doc("Switch and text of the amusement-park reminder"))
        .staticFunction("RunAndroidNotificationMessage",
                        &MyLocalNotification::RunAndroidNotificationMessage,
                        doc("Schedules every reminder that is on"))
        .staticFunction("CleanNotifications", &MyLocalNotification::CleanNotifications,
                        doc("Cancels notifications 1 to 5"))
        // The hour may also come as a date; either way nothing is scheduled.
        .staticFunction(
            "NotificationMessage",
            [](const std::string& message, LuaValue, bool isRepeatDay) {
                // The unnamed LuaValue accepts whatever the script passes as the hour and drops
                // it. A call with ("Hi", 8, true) arrives as ("Hi", 0, true).
                MyLocalNotification::NotificationMessage(message, 0, isRepeatDay);
            },
            args("message", "hour", "isRepeatDay"), doc("Schedules nothing"));
}

}  // namespace

// A further online class reaches the scripts only if it is added to one of these two helpers or to
// a new one called from here.
void registerOnlineScriptApi(Registry& registry) {
    registerRequests(registry);
    registerNotifications(registry);
}
