/*
 * Posts the game's user, leaderboard and code requests, asks for the server time, and turns raw
 * touches into stage clicks. Each sender for a command or a code fills a RankRequestInfo, and
 * start() runs it as a frame task in RankRequest, which picks the answer's reader and the callback
 * by the request's type; RequestBackgroundTime goes through RequestTime instead. Separately,
 * update() tracks one finger through isDown, downPos, downTime and fingerId, and endTracking() is
 * the way back to idle. A method with a patch slot checks it first and, when a patch is there,
 * hands the whole call to it.
 */
#include "online/GameManager.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/Deployment.h"
#include "core/EventManager.h"
#include "core/LogManager.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/services/services.h"
#include "lua/Extension.h"

namespace {

// Asks the current deployment on every call and keeps no copy of the address.
std::string leaderboardUrl() {
    return Deployment::current().gameServer + "/leaderboard.php";
}

std::string codeUrl() {
    return Deployment::current().gameServer + "/code.php";
}

// The time service address with its two credentials as the query. The full address is never
// logged: the HTTP client's error texts carry it without the query.
std::string timeUrl() {
    const Deployment& d = Deployment::current();
    return d.timeServer + "/Server/time?" +
           tavrin::net::encodeForm({{"sign", d.timeSign}, {"app_id", d.timeAppId}});
}

}  // namespace

// The in-class defaults are already in place when a patch runs here, so it finds fingerId at -1
// and cameraScale at 1.
GameManager::GameManager() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void GameManager::Init() {
    if (auto* p = kInit.patch()) [[unlikely]]
        return p->call(this);
    LogManager::Log("Game Manager init");
}

// The array type fixes the length at 17: a longer list in a caller does not compile, but a shorter
// one would be filled up with zeros and still be sent.
std::string GameManager::avatarText(const std::array<int, 17>& parts) {
    return fmt::format("[{}]", fmt::join(parts, ","));
}

void GameManager::SendInituserRequest(const std::string& uid, const std::string& name, int data1,
                                      int data2, int data3, int data4, int data5, int data6,
                                      int data7, int data8, int data9, int data10, int data11,
                                      int data12, int data13, int data14, int data15, int data16,
                                      int data17, Action action) {
    // The patch check has to stay ahead of the std::move below, or a patch would be handed an
    // emptied callback.
    if (auto* p = kSendInituserRequest.patch()) [[unlikely]]
        return p->call(this, uid, name, data1, data2, data3, data4, data5, data6, data7, data8,
                       data9, data10, data11, data12, data13, data14, data15, data16, data17,
                       action);
    RankRequestInfo info;
    info.type = RankRequestInfo::kInitUser;
    info.form = {
        {"cmd", "inituser"},
        {"uid", uid},
        {"name", name},
        {"avatar", avatarText({data1, data2, data3, data4, data5, data6, data7, data8, data9,
                               data10, data11, data12, data13, data14, data15, data16, data17})}};
    info.action = std::move(action);
    start(std::move(info));
}

void GameManager::SendCheckUserRequest(const std::string& uid, std::function<void(bool)> action) {
    if (auto* p = kSendCheckUserRequest.patch()) [[unlikely]]
        return p->call(this, uid, action);
    RankRequestInfo info;
    info.type = RankRequestInfo::kCheckUser;
    info.form = {{"cmd", "checkuser"}, {"uid", uid}};
    // The callback must go into the field that RankRequest reads for this type. Stored in `action`
    // instead, it would be dropped without a sign, because the kCheckUser case looks only at
    // checkUserAction.
    info.checkUserAction = std::move(action);
    start(std::move(info));
}

void GameManager::SendReportRequest(const std::string& uid, int score, Action action) {
    if (auto* p = kSendReportRequest.patch()) [[unlikely]]
        return p->call(this, uid, score, action);
    RankRequestInfo info;
    info.type = RankRequestInfo::kReport;
    info.form = {{"cmd", "report"}, {"uid", uid}, {"score", std::to_string(score)}};
    info.action = std::move(action);
    start(std::move(info));
}

void GameManager::SendFetchRequest(
    const std::string& uid, int today,
    std::function<void(std::optional<std::vector<RankInfo>>)> action) {
    if (auto* p = kSendFetchRequest.patch()) [[unlikely]]
        return p->call(this, uid, today, action);
    RankRequestInfo info;
    info.type = RankRequestInfo::kFetch;
    info.form = {{"cmd", "fetch"}, {"uid", uid}, {"today", std::to_string(today)}};
    // Like checkUserAction, this field belongs to one type: only the kFetch case calls it, with
    // the rows it has read.
    info.fetchAction = std::move(action);
    start(std::move(info));
}

void GameManager::SendChangeNameRequest(const std::string& uid, const std::string& name,
                                        Action action) {
    if (auto* p = kSendChangeNameRequest.patch()) [[unlikely]]
        return p->call(this, uid, name, action);
    RankRequestInfo info;
    info.type = RankRequestInfo::kChangeName;
    info.form = {{"cmd", "changename"}, {"uid", uid}, {"name", name}};
    info.action = std::move(action);
    start(std::move(info));
}

// All 17 numbers go out on every change, in the same order and text form as in
// SendInituserRequest; there is no way to send a single changed part.
void GameManager::SendChangeAvatarRequest(const std::string& uid, int data1, int data2, int data3,
                                          int data4, int data5, int data6, int data7, int data8,
                                          int data9, int data10, int data11, int data12, int data13,
                                          int data14, int data15, int data16, int data17,
                                          Action action) {
    if (auto* p = kSendChangeAvatarRequest.patch()) [[unlikely]]
        return p->call(this, uid, data1, data2, data3, data4, data5, data6, data7, data8, data9,
                       data10, data11, data12, data13, data14, data15, data16, data17, action);
    RankRequestInfo info;
    info.type = RankRequestInfo::kChangeAvatar;
    info.form = {
        {"cmd", "changeavatar"},
        {"uid", uid},
        {"avatar", avatarText({data1, data2, data3, data4, data5, data6, data7, data8, data9,
                               data10, data11, data12, data13, data14, data15, data16, data17})}};
    info.action = std::move(action);
    start(std::move(info));
}

void GameManager::SendExchangeCodeRequest(const std::string& uid, const std::string& code,
                                          std::function<void(const std::string&)> action) {
    if (auto* p = kSendExchangeCodeRequest.patch()) [[unlikely]]
        return p->call(this, uid, code, action);
    RankRequestInfo info;
    info.type = RankRequestInfo::kExchangeCode;
    // No "cmd" field here, unlike the leaderboard commands: this request is told apart by its own
    // address.
    info.form = {{"uid", uid}, {"code", code}};
    info.codeAction = std::move(action);
    // Must be set before start(): with an empty url RankRequest would post the code to the
    // leaderboard address.
    info.url = codeUrl();
    start(std::move(info));
}

void GameManager::RequestBackgroundTime(std::function<void(std::int32_t)> action) {
    if (auto* p = kRequestBackgroundTime.patch()) [[unlikely]]
        return p->call(this, action);
    tavrin::startTask(*this, RequestTime(std::move(action)));
}

// Calls RankRequest as a method, so a patch in its slot supplies the task that is started here.
void GameManager::start(RankRequestInfo info) {
    tavrin::startTask(*this, RankRequest(std::move(info)));
}

tavrin::Task GameManager::RankRequest(RankRequestInfo info) {
    if (auto* p = kRankRequest.patch()) [[unlikely]]
        return p->call<tavrin::Task>(this, info);
    // The coroutine is an inner lambda so that RankRequest itself stays a plain function and its
    // patch check runs at the call, not inside the task. The lambda captures nothing and takes
    // `info` as a by-value parameter, which lives in the coroutine frame; captures would belong to
    // the temporary lambda, which is gone once the task has been returned.
    return [](RankRequestInfo info) -> tavrin::Task {
        const std::string url = info.url.empty() ? leaderboardUrl() : info.url;
        auto request = tavrin::Services::httpClient().postForm(url, info.form);
        // Suspends until the request has ended, so everything below runs in a later resumption and
        // may use only what the coroutine frame holds, such as `info` and `url`.
        co_await tavrin::until(request);
        if (request->result() != tavrin::net::Result::Success) co_return;
        switch (info.type) {
            case RankRequestInfo::kCheckUser: {
                // The answer is read before the callback is checked, so a malformed one ends the
                // task even when nobody waits for the result.
                const RequestCheckUserInfo answer = readCheckUserInfo(request->text());
                if (info.checkUserAction) info.checkUserAction(answer.data);
                break;
            }
            case RankRequestInfo::kFetch: {
                // Not const, unlike the answers of the other cases: std::move on a const object
                // would copy the rows instead of moving them.
                RequestFetchInfo answer = readFetchInfo(request->text());
                if (info.fetchAction) info.fetchAction(std::move(answer.data));
                break;
            }
            case RankRequestInfo::kExchangeCode: {
                const RequestCodeInfo answer = readCodeInfo(request->text());
                if (info.codeAction) info.codeAction(answer.data);
                break;
            }
            // kInitUser, kReport, kChangeName and kChangeAvatar end here. Their answer text is not
            // read, so `action` tells the caller only that the HTTP request succeeded. A new
            // command whose answer matters needs a type and a case of its own.
            default:
                if (info.action) info.action();
        }
    }(std::move(info));
}

tavrin::Task GameManager::RequestTime(std::function<void(std::int32_t)> action) {
    if (auto* p = kRequestTime.patch()) [[unlikely]]
        return p->call<tavrin::Task>(this, action);
    // Same shape as in RankRequest: the callback is a parameter, not a capture, so that it
    // survives the wait.
    return [](std::function<void(std::int32_t)> action) -> tavrin::Task {
        LogManager::Log("RequestTime---------------");
        auto request = tavrin::Services::httpClient().get(
            timeUrl(), {.maxBytes = 4096, .timeout = std::chrono::seconds(30)});
        co_await tavrin::until(request);
        if (request->result() != tavrin::net::Result::Success) {
            LogManager::Log("RequestBackgroundTime  Error  " + request->error());
            co_return;
        }
        const RequestTimeInfo answer = readTimeInfo(request->text());
        if (!action) co_return;
        // A successful answer without "now_time" leaves the callback uncalled, just as a failed
        // request does, so a caller cannot tell the two apart.
        if (auto it = answer.data.find("now_time"); it != answer.data.end()) action(it->second);
    }(std::move(action));
}

// ---- touch input and app lifecycle ----

void GameManager::setClickTrailing(tavrin::Transform* clickTrailing) {
    if (auto* p = kSetClickTrailing.patch()) [[unlikely]]
        return p->call(this, clickTrailing);
    // The trail is optional: its users fetch it through get() and check for null, so tracking and
    // clicks work without one.
    trailing = clickTrailing;
}

float GameManager::getCameraScale() {
    if (auto* p = kGetCameraScale.patch()) [[unlikely]]
        return p->call<float>(this);
    return cameraScale;
}

void GameManager::setCameraScale(float value) {
    if (auto* p = kSetCameraScale.patch()) [[unlikely]]
        return p->call(this, value);
    // Only stored for getCameraScale(); neither the click distance nor the trail's position takes
    // it into account.
    cameraScale = value;
}

bool GameManager::isClick(tavrin::Vector2 pos) {
    if (auto* p = kIsClick.patch()) [[unlikely]]
        return p->call<bool>(this, pos);
    const tavrin::Vector2 d = pos - downPos;
    // Compares squares, which saves the root. With the finger down at (100, 200), a lift at (106,
    // 208) gives 36 + 64 = 100 and still counts, while (107, 208) gives 113 and does not. Only the
    // two end points matter, so a finger that wanders off and comes back in time is still a click.
    // The time limit is strict: exactly 0.5 s is too late.
    return d.x * d.x + d.y * d.y <= kClickDistanceSquared &&
           world().time().time - downTime < kClickSeconds;
}

void GameManager::showTrailing() {
    if (auto* p = kShowTrailing.patch()) [[unlikely]]
        return p->call(this);
    if (tavrin::Transform* t = trailing.get()) Extension::SetActive(*t, true);
}

void GameManager::hideTrailing() {
    if (auto* p = kHideTrailing.patch()) [[unlikely]]
        return p->call(this);
    if (tavrin::Transform* t = trailing.get()) Extension::SetActive(*t, false);
}

void GameManager::moveTrailing(tavrin::Vector2 mouthPos) {
    if (auto* p = kMoveTrailing.patch()) [[unlikely]]
        return p->call(this, mouthPos);
    tavrin::Transform* t = trailing.get();
    const tavrin::Camera* camera = tavrin::Camera::main();
    if (!isDown || !t || !camera) return;
    const tavrin::Vector3 world = camera->screenToWorldPoint({mouthPos.x, mouthPos.y, 0});
    Extension::LuaPos(*t, world.x, world.y);
}

// Setting fingerId to -1 is what lets the next Began claim a finger; if it stayed, touches with
// another id would be ignored. downPos and downTime keep their old values until that Began
// overwrites them.
void GameManager::endTracking() {
    isDown = false;
    hideTrailing();
    fingerId = -1;
}

void GameManager::update() {
    if (auto* p = kUpdate.patch()) [[unlikely]]
        return p->call(this);
    const tavrin::input::Input* input = tavrin::input::Input::currentOrNull();
    if (!input || input->touchCount() == 0) {
        // A finger whose end was never seen (the touches went away) is not held any more.
        if (fingerId >= 0) endTracking();
        return;
    }
    using tavrin::input::TouchPhase;
    for (const tavrin::input::Touch& touch : input->touches()) {
        switch (touch.phase) {
            case TouchPhase::Began:
                // Only a new press can claim the tracking. If finger 0 is held and finger 1 comes
                // down, fingerId stays 0 and finger 1 is skipped; after finger 0 lifts, finger 1
                // is still not taken over until it is pressed anew.
                if (fingerId < 0) fingerId = touch.fingerId;
                if (touch.fingerId != fingerId) break;
                // Has to precede moveTrailing(), which does nothing while isDown is false; the
                // trail would otherwise appear at its former place and stay there until the finger
                // moved.
                isDown = true;
                downPos = touch.position;
                downTime = world().time().time;
                showTrailing();
                moveTrailing(touch.position);
                break;
            case TouchPhase::Moved:
                if (touch.fingerId == fingerId) moveTrailing(touch.position);
                break;
            // Nothing to move, but the time since downTime goes on, so a long still press ends up
            // as no click.
            case TouchPhase::Stationary:
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (touch.fingerId != fingerId) break;
                // The event carries the lift position, which can be up to 10 pixels away from
                // downPos.
                if (isClick(touch.position))
                    EventManager::sendEvent(GameEvent::ClickStage, touch.position);
                // Runs for clicks and non-clicks alike, since either way the finger has to be
                // released for the next press.
                endTracking();
                break;
        }
    }
}

void GameManager::onApplicationPause(bool paused) {
    if (auto* p = kOnApplicationPause.patch()) [[unlikely]]
        return p->call(this, paused);
    // Coming back is left to onApplicationFocus. OnHide and OnShow thus stem from two different
    // callbacks, and listeners should not count on them arriving in strict pairs.
    if (!paused) return;
    // A finger held while the app leaves never comes back as a click.
    if (fingerId >= 0) endTracking();
    LogManager::Log("-----后台");
    EventManager::sendEvent(GameEvent::OnHide);
}

void GameManager::onApplicationFocus(bool focused) {
    if (auto* p = kOnApplicationFocus.patch()) [[unlikely]]
        return p->call(this, focused);
    if (!focused) return;
    LogManager::Log("-----前台");
    EventManager::sendEvent(GameEvent::OnShow);
}
