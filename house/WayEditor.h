#pragma once
// The route preview of a way: red lines from point to point, each with an arrowhead at its
// end, in the scene plane (depth 0). The route is the first child of "入口" (when there is
// one) and then the children of "点", in order.
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"

class WayEditor : public tavrin::Component {
public:
    struct Line {
        tavrin::Vector3 from, to;
    };
    static constexpr tavrin::Color kColor{1, 0, 0, 1};
    static constexpr float kHeadAngle = 0.5235988f;  // 30 degrees to each side
    static constexpr float kMinHead = 0.3f, kMaxHead = 0.6f;

    // The strokes to draw: per segment the segment itself, then its two arrowhead strokes
    // (none for a segment of no length). Nothing for a route of fewer than two points.
    std::vector<Line> previewLines() const;
};
