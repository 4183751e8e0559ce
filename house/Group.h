#pragma once
// Tints for groups of interface graphics: each collects the graphics on its object and
// below it (inactive ones included) when it is created, and `SetColor` tints them by index.
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"

class GraphicGroup : public tavrin::Component {
public:
    float defaultAlpha = 1;

    void awake() override;

protected:
    // An index of 0 or less shows the graphics at `defaultAlpha`, any other all but hides them.
    float alphaFor(int index) const { return index <= 0 ? defaultAlpha : 0.01f; }
    std::vector<tavrin::Handle<tavrin::Graphic>> graphics_;
};

// Fades the graphics drawn with the material "GrayTest", keeping their colour.
class Group : public GraphicGroup {
public:
    static constexpr const char* kGrayMaterial = "GrayTest";
    // Colours for the scripts.
    tavrin::Color red{0.83f, 0.43f, 0.44f, 1};
    tavrin::Color gray{0.299f, 0.587f, 0.114f, 1};
    tavrin::Color green{0.47f, 0.83f, 0.43f, 1};

    void SetColor(int index);
};

// Fades every graphic; index 4 also turns them orange, index 5 black.
class Group1 : public GraphicGroup {
public:
    static constexpr tavrin::Color kOrange{0.7019608f, 0.5333334f, 0.3882353f, 1};
    static constexpr tavrin::Color kBlack{0, 0, 0, 1};

    void SetColor(int index);
};
