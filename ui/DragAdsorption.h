#pragma once
// A horizontal list of pages of three items each that glides to a page after each drag. A
// quick flick (under 0.1 s) or a long drag (over a third of the screen's width) turns the page
// the way the finger went; anything else glides back to the current page. Scripts or drag
// bindings of the list call StartDrag and EndDrag around every drag.
#include <functional>

#include "engine/ui/widgets.h"

class DragAdsorption : public tavrin::Component {
public:
    static constexpr int kItemsPerPage = 3;
    static constexpr float kFlickSeconds = 0.1f;
    static constexpr float kGlideRate = 5;  // of the distance left, per second

    tavrin::Handle<tavrin::RectTransform> content;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("content", &DragAdsorption::content);
    }

    // Starts snapping: pages of three items `w` wide with `interval` between them, `maxPage`
    // the last page's index, `act` called whenever a page turn is decided. Back to page 0.
    void InitListInfo(float w, float interval, int maxPage, std::function<void()> act);
    void StartDrag();
    void EndDrag();
    // Turns one page the way the finger went (a drag that went nowhere stays on its page).
    void CountPage();

    bool isCheck() const { return isCheck_; }
    void setIsCheck(bool v) { isCheck_ = v; }
    int curPage() const { return curPage_; }
    void setCurPage(int page) { curPage_ = page; }
    bool isDragging() const { return isDragging_; }
    tavrin::Vector2 newPos() const { return newPos_; }

    void start() override;
    void lateUpdate() override;

private:
    // Where the content rests on `page`: the last page puts the content's end at the view's
    // right edge.
    float pageX(int page) const;

    tavrin::Vector2 newPos_{1, 1};
    bool isDragging_ = false;
    float dragTime_ = 0, dragX_ = 0;
    tavrin::Handle<tavrin::ScrollRect> scroll_;
    tavrin::Handle<tavrin::RectTransform> scrollTr_;
    float pageInterval_ = 0, pageW_ = 0;
    int maxPage_ = 0;
    std::function<void()> listCallback_;
    bool isCheck_ = false;
    int curPage_ = 0;
};
