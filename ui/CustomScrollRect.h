#pragma once
// A scroll view inside another view that also takes drags. The first movement of a drag
// decides, for the whole drag, who moves: a drag that starts across the view's own direction
// goes to the nearest ancestor that handles drags (found one frame after start, never
// searched again), one along it scrolls the view. Inertia is off whenever the view is enabled
// and on from its own first drag.
#include "engine/loop/task.h"
#include "engine/ui/widgets.h"

class CustomScrollRect : public tavrin::ScrollRect {
public:
    enum class Direction { Horizontal = 0, Vertical = 1 };

    // The nearest ancestor that handles drags, bound one frame after start; none when there is
    // no such ancestor.
    tavrin::Handle<tavrin::Transform> m_Parent;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("m_Parent", &CustomScrollRect::m_Parent);
    }

    // The nearest ancestor, from the parent up, with a component that handles drags.
    tavrin::Transform* findHandler() const;

    Direction direction() const { return m_Direction; }
    Direction beginDragDirection() const { return m_BeginDragDirection; }

    void start() override;
    void onEnable() override;
    void onBeginDrag(tavrin::PointerEventData& data) override;
    void onDrag(tavrin::PointerEventData& data) override;
    void onEndDrag(tavrin::PointerEventData& data) override;
    void onScroll(tavrin::PointerEventData& data) override;
    // The standard movement; a speed that is not finite (a frame too short to divide by) is
    // dropped rather than flinging the content to infinity.
    void lateUpdate() override;

private:
    tavrin::Task bindParent();
    bool handsOver() const { return m_Parent && m_Direction != m_BeginDragDirection; }
    void dropNonFiniteVelocity();

    Direction m_Direction = Direction::Horizontal;
    Direction m_BeginDragDirection = Direction::Horizontal;
};
