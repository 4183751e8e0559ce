/*
 * Follows the load through game events and ends it in one of two ways. awake subscribes to
 * progress, load completion and prelude completion; progress moves the bar, and completion leads
 * to OnLoadFinish, which opens the start screen or the prelude. When the prelude ends, the start
 * screen fades in and Hide tears this screen down. Meanwhile the girl's tween renews itself
 * through runGirlMove until it is killed.
 */
#include "update/UILoading.h"

#include <algorithm>
#include <cstdio>

#include "app/AppManager.h"
#include "app/GameConst.h"
#include "core/GameEvent.h"
#include "engine/log/log.h"
#include "engine/scene/game_object.h"
#include "update/LoadingHandover.h"

namespace {

// An empty handle and a component of another type both come out as null, so callers need a single
// check.
template <class Interface>
Interface* screen(const tavrin::Handle<tavrin::Component>& held) {
    return dynamic_cast<Interface*>(held.get());
}

void showTool(const tavrin::Handle<tavrin::GameObject>& tool, bool shown) {
    if (tavrin::GameObject* object = tool.get()) object->setActive(shown);
}

}  // namespace

void UILoading::awake() {
    if (tavrin::Text* text = loadingText.get()) text->text = "0%";
    setBarWidth(0);
    listen(true);
}

void UILoading::start() {
    if (tavrin::Text* version = txtVer.get()) {
        version->gameObject().setActive(true);
        version->text = GameConst::Version;
    }
    // Read before the first run because placeGirl writes both coordinates; the default of -250
    // would otherwise replace the height set in the scene.
    if (tavrin::RectTransform* rect = girl.get()) girlPosY = rect->anchoredPosition().y;
    runGirlMove();
}

void UILoading::onDestroy() {
    listen(false);
    if (tavrin::tween::Tween* running = tween.get()) running->kill();
}

// A call that changes nothing returns early, so Hide and then onDestroy can both switch listening
// off. Removal builds new Listener values, which must name the same object and methods as at
// subscription.
void UILoading::listen(bool on) {
    if (on == listening_) return;
    listening_ = on;
    const Listener loading(this, &UILoading::onLoadingChange);
    const Listener complete(this, &UILoading::onLoadComplete);
    const Listener prelude(this, &UILoading::onPreludeComplete);
    if (on) {
        EventManager::on(GameEvent::Loading, loading);
        EventManager::on(GameEvent::LoadComplete, complete);
        EventManager::on(GameEvent::PreludeComplete, prelude);
    } else {
        EventManager::off(GameEvent::Loading, loading);
        EventManager::off(GameEvent::LoadComplete, complete);
        EventManager::off(GameEvent::PreludeComplete, prelude);
    }
}

// The bar never draws wider than full nor narrower than empty, whatever the progress says.
void UILoading::setBarWidth(float width) {
    tavrin::RectTransform* bar = loadingMask.get();
    if (!bar) return;
    const float full = 100.0f * kBarPixelsPerPercent;
    bar->setSizeDelta({std::clamp(width, 0.0f, full), bar->sizeDelta().y});
}

void UILoading::runGirlMove() {
    showTool(imgClean, false);
    showTool(imgCook, false);
    showTool(imgServe, false);
    // Tool and direction cycle separately, over three and two runs, so a pairing returns after
    // six. Run 3 has tool 0 again but goes leftwards, from 500 to -500 and mirrored. The choice of
    // tool must keep the order of kRunAnimations.
    const int tool = runCount % 3;
    showTool(tool == 0 ? imgClean : tool == 1 ? imgServe : imgCook, true);
    if (auto* graphic = skGirl.get()) graphic->playAnimation(0, kRunAnimations[tool], true);
    const bool rightwards = runCount % 2 == 0;
    girlPosX = rightwards ? -kRunEndX : kRunEndX;
    targetPosX = -girlPosX;
    if (tavrin::RectTransform* rect = girl.get())
        rect->setLocalScale({rightwards ? 1.0f : -1.0f, 1, 1});
    placeGirl();
    tavrin::tween::Tween& run = tavrin::tween::to<float>(
        [this] { return girlPosX; }, [this](float x) { girlPosX = x; }, targetPosX, kRunSeconds);
    // Completion starts the next run, so the chain has no end of its own. The callbacks capture
    // this, hence the kill in Hide and onDestroy; the handle is renewed on each run so that they
    // reach the current tween.
    run.setLink(*this).onUpdate([this] { placeGirl(); }).onComplete([this] { runGirlMove(); });
    tween = tavrin::Handle<tavrin::tween::Tween>(&run);
    ++runCount;
}

void UILoading::placeGirl() {
    if (tavrin::RectTransform* rect = girl.get()) rect->setAnchoredPosition({girlPosX, girlPosY});
}

void UILoading::onLoadingChange(const EventPayload& data) {
    const auto* loading = data.object<LoadingData>();
    if (!loading) return;
    if (tavrin::Text* text = loadingText.get())
        text->text = " " + std::to_string(loading->progress) + "%";
    // Progress 45 gives a width of 270 out of 600; 120 is clamped to 600, though the text still
    // shows the raw number.
    setBarWidth(static_cast<float>(loading->progress * kBarPixelsPerPercent));
}

void UILoading::onLoadComplete(const EventPayload&) {
    if (finished_) return;
    // While the age notice is open, finished_ stays false, so a later OnLoadFinish can still do
    // the handover.
    if (AppManager* app = AppManager::Instance.get(); app && app->IsShowingAge()) {
        app->HideLoadingWhenCloseAge = true;
        return;
    }
    OnLoadFinish();
}

void UILoading::OnLoadFinish() {
    if (finished_) return;
    finished_ = true;
    if (auto* graphic = skGirl.get()) graphic->gameObject().setActive(false);
    AppManager* app = AppManager::Instance.get();
    const bool needPrelude = app && app->checkNeedPrelude() && !GameConst::skipPrelude;
    if (!needPrelude) {
        if (auto* prelude = screen<PreludeScreen>(uiPreludeMain)) prelude->Hide();
        if (auto* start = screen<StartScreen>(uiStart)) start->FadeIn(0.5f);
    } else if (tavrin::Component* prelude = uiPreludeMain.get()) {
        prelude->gameObject().setActive(true);
    }
    if (app) app->ClearLoading();
}

void UILoading::onPreludeComplete(const EventPayload&) {
    if (auto* start = screen<StartScreen>(uiStart)) start->FadeIn(0.05f);
    Hide();
}

void UILoading::Hide() {
    if (hidden_) return;
    hidden_ = true;
    tavrin::log::console("隐藏Loading");
    if (tavrin::tween::Tween* running = tween.get()) running->kill();
    // Unsubscribing first keeps this screen from receiving the Loading event it sends next.
    listen(false);
    EventManager::sendEvent(GameEvent::Loading, std::string());
    for (const auto& image : {logo, bg})
        if (tavrin::Image* shown = image.get(); shown && shown->sprite) shown->sprite->unload();
    gameObject().destroy();
}
