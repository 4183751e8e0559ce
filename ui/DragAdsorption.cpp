/*
 * Eases a scroll view's content toward a stored rest position, newPos_, and picks that position
 * when a drag ends. StartDrag notes the pointer and the time; EndDrag turns both into a distance
 * and a duration, and CountPage changes the page when they qualify. lateUpdate does the gliding
 * and is held off while isDragging_ is set. InitListInfo has to come after start(), which switches
 * snapping off.
 */
#include "ui/DragAdsorption.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"

namespace {

float pointerX() {
    const tavrin::input::Input* in = tavrin::input::Input::currentOrNull();
    return in ? in->pointerPosition().x : 0;
}

}  // namespace

void DragAdsorption::start() {
    scroll_ = gameObject().getComponent<tavrin::ScrollRect>();
    scrollTr_ = gameObject().rectTransform();
    isCheck_ = false;
}

void DragAdsorption::InitListInfo(float w, float interval, int maxPage, std::function<void()> act) {
    isCheck_ = true;
    newPos_ = {0, 0};
    pageInterval_ = interval;
    pageW_ = w;
    maxPage_ = maxPage;
    listCallback_ = std::move(act);
    if (tavrin::RectTransform* c = content.get())
        c->setAnchoredPosition({0, c->anchoredPosition().y});
    curPage_ = 0;
}

void DragAdsorption::StartDrag() {
    isDragging_ = true;
    dragX_ = pointerX();
    dragTime_ = world().time().time;
}

void DragAdsorption::EndDrag() {
    isDragging_ = false;
    // dragTime_ and dragX_ turn from start values into duration and distance here, so EndDrag
    // needs a fresh StartDrag before it. A finger going from x 500 to 300 gives 200, the next
    // page.
    dragTime_ = world().time().time - dragTime_;
    dragX_ -= pointerX();
    // Pushed against an end of the list: the view's own edge behaviour settles it, and the
    // glide waits for the next drag.
    const float position = scroll_ ? scroll_->horizontalNormalizedPosition() : 0;
    if ((dragX_ > 0 && position >= 1) || (dragX_ <= 0 && position <= 0)) {
        isDragging_ = true;
        return;
    }
    if (dragTime_ < kFlickSeconds ||
        std::fabs(dragX_) > static_cast<float>(tavrin::Screen::width() / 3))
        CountPage();
    else
        newPos_ = {pageX(curPage_), 0};
}

void DragAdsorption::CountPage() {
    if (dragX_ == 0) {
        newPos_ = {pageX(curPage_), 0};
        return;
    }
    curPage_ = std::clamp(dragX_ > 0 ? curPage_ + 1 : curPage_ - 1, 0, std::max(0, maxPage_));
    newPos_ = {pageX(curPage_), 0};
    // Runs even when the clamp kept the page, with curPage_ and newPos_ already updated.
    if (listCallback_) listCallback_();
}

float DragAdsorption::pageX(int page) const {
    if (page == maxPage_) {
        const tavrin::RectTransform* view = scrollTr_.get();
        const tavrin::RectTransform* c = content.get();
        if (view && c) return view->sizeDelta().x - c->sizeDelta().x;
    }
    // With items 200 wide and 10 apart, page 2 rests at -(30 + 600) * 2 = -1260.
    return -(kItemsPerPage * pageInterval_ + kItemsPerPage * pageW_) * static_cast<float>(page);
}

void DragAdsorption::lateUpdate() {
    tavrin::RectTransform* c = content.get();
    const float dt = world().time().deltaTime;
    if (!isCheck_ || isDragging_ || !c || !(dt > 0) || !std::isfinite(dt)) return;
    const tavrin::Vector2 at = c->anchoredPosition();
    // At dt 0.02 this covers a tenth of the remaining distance; from dt 0.2 up the clamp makes it
    // land exactly instead of overshooting.
    c->setAnchoredPosition(at + (newPos_ - at) * std::clamp(dt * kGlideRate, 0.0f, 1.0f));
}
