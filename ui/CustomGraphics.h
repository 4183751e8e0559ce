#pragma once
// A UI graphic that fills a polygon given by its points: at first the outline of the polygon
// collider on its object or its nearest ancestor with one.
#include <vector>

#include "engine/base/math.h"
#include "engine/render/mesh.h"
#include "engine/ui/canvas.h"

class CustomGraphics : public tavrin::Graphic {
public:
    // In the element's local space; z plays no part in the outline.
    std::vector<tavrin::Vector3> points;

    void show();
    void hide();
    // Takes the list as the new outline.
    void setPoints(std::vector<tavrin::Vector3> newPoints);
    void addPoint(tavrin::Vector3 point);
    // Does nothing: the points stay.
    void clear() {}

    // Appends the collider's outline; fails (one Exception message) when neither the object
    // nor an ancestor has a polygon collider, leaving no points.
    void awake() override;
    void onEnable() override;

    // The mesh is built again only after the points changed or the graphic was enabled: a
    // triangle fan around the first point, green whatever the graphic's colour, logging
    // "绘制" on the console each time it is built with points.
    void populateMesh(tavrin::Mesh& mesh, tavrin::Color32 color) const override;

private:
    void rebuild() const;
    mutable tavrin::Mesh mesh_;
    mutable bool dirty_ = true;
};
