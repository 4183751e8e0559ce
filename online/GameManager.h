#pragma once
// The process-wide manager of the game's online requests: server time, the leaderboard and
// user commands, and exchange codes. The scripts call every request; each sends one HTTP
// request from a frame task and calls the caller's callback on the main thread, only when
// the request succeeded. A failed request calls nothing; an answer that is not the expected
// JSON ends the request with an uncaught error.
//
// It also turns the touches into stage clicks: the first finger down is tracked (one at a
// time); lifting it within 10 pixels and less than 0.5 s of game time from where and when it
// went down raises ClickStage with its screen position. While it is down a click-trail
// object, if there is one, follows it. A frame without touches, or the app going to the
// background, ends the tracking without a click. Going to the background raises OnHide,
// gaining focus OnShow.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/loop/task.h"
#include "engine/net/net.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/script/patch.h"
#include "online/ServerAnswers.h"

// One leaderboard or exchange-code request.
struct RankRequestInfo {
    // The command kinds, which decide how the answer is read.
    static constexpr std::int32_t kInitUser = 0, kCheckUser = 1, kReport = 2, kFetch = 3,
                                  kChangeName = 5, kChangeAvatar = 6, kExchangeCode = 7;

    tavrin::net::FormFields form;
    std::int32_t type = 0;
    std::function<void(bool)> checkUserAction;
    std::function<void(std::optional<std::vector<RankInfo>>)> fetchAction;
    std::function<void()> action;
    std::function<void(const std::string&)> codeAction;
    std::string url;  // empty: the leaderboard address
};

class GameManager : public tavrin::Component {
public:
    using Action = std::function<void()>;

    GameManager();

    // Logs "Game Manager init".
    void Init();

    void SendInituserRequest(const std::string& uid, const std::string& name, int data1, int data2,
                             int data3, int data4, int data5, int data6, int data7, int data8,
                             int data9, int data10, int data11, int data12, int data13, int data14,
                             int data15, int data16, int data17, Action action);
    // `action(data)`: whether the server knows the user.
    void SendCheckUserRequest(const std::string& uid, std::function<void(bool)> action);
    void SendReportRequest(const std::string& uid, int score, Action action);
    // `action(data)`: the rows as sent; none when the server sent null.
    void SendFetchRequest(const std::string& uid, int today,
                          std::function<void(std::optional<std::vector<RankInfo>>)> action);
    void SendChangeNameRequest(const std::string& uid, const std::string& name, Action action);
    void SendChangeAvatarRequest(const std::string& uid, int data1, int data2, int data3, int data4,
                                 int data5, int data6, int data7, int data8, int data9, int data10,
                                 int data11, int data12, int data13, int data14, int data15,
                                 int data16, int data17, Action action);
    // `action(data)`: the server's answer text.
    void SendExchangeCodeRequest(const std::string& uid, const std::string& code,
                                 std::function<void(const std::string&)> action);
    // `action(now_time)`: the server's current time, as received.
    void RequestBackgroundTime(std::function<void(std::int32_t)> action);

    // The frame task of a leaderboard or code request.
    tavrin::Task RankRequest(RankRequestInfo info);
    // The frame task of the server-time request.
    tavrin::Task RequestTime(std::function<void(std::int32_t)> action);

    // The 17 avatar numbers as posted: "[1,2,...,17]".
    static std::string avatarText(const std::array<int, 17>& parts);

    // ---- touch input and app lifecycle ----
    void setClickTrailing(tavrin::Transform* clickTrailing);
    float getCameraScale();
    void setCameraScale(float value);
    // Within 10 screen pixels of where the tracked finger went down, less than 0.5 s after.
    bool isClick(tavrin::Vector2 pos);
    void showTrailing();
    void hideTrailing();
    // Moves the trail, while the finger is down, to the world point under the screen point
    // (main camera, depth 0), keeping its own z.
    void moveTrailing(tavrin::Vector2 mouthPos);

    void update() override;
    void onApplicationPause(bool paused) override;
    void onApplicationFocus(bool focused) override;

    bool isDown = false;
    tavrin::Vector2 downPos;
    float downTime = 0;
    std::int32_t fingerId = -1;
    tavrin::Handle<tavrin::Transform> trailing;
    float cameraScale = 1;
    std::int32_t days = 1;

    static constexpr float kClickDistanceSquared = 100;
    static constexpr float kClickSeconds = 0.5f;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("trailing", &GameManager::trailing).field("days", &GameManager::days);
    }

private:
    // Forgets the tracked finger and hides the trail.
    void endTracking();
    void start(RankRequestInfo info);

    static inline tavrin::script::PatchSlot kCtor{"GameManager", ".ctor"};
    static inline tavrin::script::PatchSlot kInit{"GameManager", "Init"};
    static inline tavrin::script::PatchSlot kSendInituserRequest{"GameManager",
                                                                 "SendInituserRequest"};
    static inline tavrin::script::PatchSlot kSendCheckUserRequest{"GameManager",
                                                                  "SendCheckUserRequest"};
    static inline tavrin::script::PatchSlot kSendReportRequest{"GameManager", "SendReportRequest"};
    static inline tavrin::script::PatchSlot kSendFetchRequest{"GameManager", "SendFetchRequest"};
    static inline tavrin::script::PatchSlot kSendChangeNameRequest{"GameManager",
                                                                   "SendChangeNameRequest"};
    static inline tavrin::script::PatchSlot kSendChangeAvatarRequest{"GameManager",
                                                                     "SendChangeAvatarRequest"};
    static inline tavrin::script::PatchSlot kSendExchangeCodeRequest{"GameManager",
                                                                     "SendExchangeCodeRequest"};
    static inline tavrin::script::PatchSlot kRequestBackgroundTime{"GameManager",
                                                                   "RequestBackgroundTime"};
    static inline tavrin::script::PatchSlot kRankRequest{"GameManager", "RankRequest"};
    static inline tavrin::script::PatchSlot kRequestTime{"GameManager", "RequestTime"};
    static inline tavrin::script::PatchSlot kSetClickTrailing{"GameManager", "setClickTrailing"};
    static inline tavrin::script::PatchSlot kGetCameraScale{"GameManager", "getCameraScale"};
    static inline tavrin::script::PatchSlot kSetCameraScale{"GameManager", "setCameraScale"};
    static inline tavrin::script::PatchSlot kIsClick{"GameManager", "isClick"};
    static inline tavrin::script::PatchSlot kShowTrailing{"GameManager", "showTrailing"};
    static inline tavrin::script::PatchSlot kHideTrailing{"GameManager", "hideTrailing"};
    static inline tavrin::script::PatchSlot kMoveTrailing{"GameManager", "moveTrailing"};
    static inline tavrin::script::PatchSlot kUpdate{"GameManager", "Update"};
    static inline tavrin::script::PatchSlot kOnApplicationPause{"GameManager",
                                                                "OnApplicationPause"};
    static inline tavrin::script::PatchSlot kOnApplicationFocus{"GameManager",
                                                                "OnApplicationFocus"};
};
