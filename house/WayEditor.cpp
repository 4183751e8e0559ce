/*
 * Builds the strokes that preview a way: it collects the route's points flattened to depth 0, then
 * walks neighbouring pairs and adds a line with its arrowhead strokes.
 */
#include "house/WayEditor.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/transform.h"

using tavrin::Vector3;

namespace {

Vector3 onPlane(const tavrin::Transform& t) {
    const Vector3 p = t.position();
    return {p.x, p.y, 0};
}

// The direction turned by `angle` radians within the plane.
Vector3 turned(Vector3 d, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {d.x * c - d.y * s, d.x * s + d.y * c, 0};
}

}  // namespace

std::vector<WayEditor::Line> WayEditor::previewLines() const {
    std::vector<Vector3> route;
    if (const tavrin::Transform* entry = transform().find("入口"); entry && entry->childCount() > 0)
        route.push_back(onPlane(*entry->child(0)));
    if (const tavrin::Transform* points = transform().find("点"))
        for (const tavrin::Transform* p : points->children()) route.push_back(onPlane(*p));

    std::vector<Line> lines;
    for (std::size_t i = 1; i < route.size(); ++i) {
        const Vector3 from = route[i - 1], to = route[i];
        lines.push_back({from, to});
        const Vector3 segment = to - from;
        const float length = segment.magnitude();
        // Two points on the same spot have no direction, and the division below would be by zero;
        // their line itself is kept.
        if (length == 0) continue;
        const Vector3 back = segment * (-1 / length);
        // A fifth of the segment, kept within the limits: length 2 gives 0.4, length 1 gives 0.3
        // instead of 0.2, and length 10 gives 0.6 instead of 2.
        const float head = std::clamp(0.2f * length, kMinHead, kMaxHead);
        lines.push_back({to, to + turned(back, kHeadAngle) * head});
        lines.push_back({to, to + turned(back, -kHeadAngle) * head});
    }
    return lines;
}
