#pragma once
// Canvases and the graphics on them.
//
// A root canvas (a canvas with no canvas above it) lays out its rectangle over the screen:
//   ScreenSpaceOverlay  drawn over every camera; its world units are screen pixels
//   ScreenSpaceCamera   a plane `planeDistance` in front of `worldCamera`, filling its view
//                       (without a camera it behaves as an overlay)
//   WorldSpace          placed by its own transform, seen by any camera that draws its layer
// with the scale its CanvasScaler gives (UI units are design pixels: 750 across by default).
// Graphics under a root canvas draw in hierarchy order. A nested canvas belongs to its root's
// drawing unless it overrides sorting; a disabled nested canvas hides everything under it.
//
// Raycasts and drawing read the layout once per frame (at the frame's first raycast or draw,
// or after a graphic, canvas, group or mask was enabled, disabled or destroyed); moving UI
// elements takes effect from the next frame, or at once after forceUpdateCanvases().
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/base/math.h"
#include "engine/render/camera.h"
#include "engine/render/draw.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace tavrin {

class Material;

// A component that decides whether a raycast hit at a screen point counts for the graphics
// at and below its object (the canvas group, rectangle masks, custom hit shapes).
class RaycastFilter {
public:
    virtual bool raycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;

protected:
    ~RaycastFilter() = default;
};

class Canvas final : public Component, public DrawSource {
public:
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

    ~Canvas() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Handle<Camera> worldCamera;
    float planeDistance = 100;
    bool overrideSorting = false;  // a nested canvas that sorts on its own
    int sortingLayer = 0;
    int sortingOrder = 0;

    bool isRootCanvas() const;
    Canvas& rootCanvas();
    // The camera the canvas is seen through for raycasts: none for overlays; a world-space
    // canvas without its own camera uses the main camera.
    Camera* eventCamera();
    // The root canvas's scale: design pixels to screen pixels.
    float scaleFactor();
    float referencePixelsPerUnit();

    // Makes the next raycast or draw read the layout again.
    static void forceUpdateCanvases();

    void collect(const Camera& camera, DrawList& list) override;
    void collectOverlay(DrawList& list) override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class UiLayout;
    // Fits a root canvas's rectangle to the screen or its camera's view.
    void fitToScreen();
};

// The scale of a root canvas's UI.
class CanvasScaler final : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{750, 1334};
    // 0 fits the width to the reference width, 1 the height, in between a blend (in log2).
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;  // ConstantPixelSize
    float referencePixelsPerUnit = 100;

    // Screen pixels per design pixel on a screen of that size.
    float scaleFor(Vector2 screenSize) const;
};

// Fades, disables and lets raycasts through a whole subtree.
class CanvasGroup final : public Component, public RaycastFilter {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    bool raycastLocationValid(Vector2, const Camera*) override { return blocksRaycasts; }
    void onEnable() override;
    void onDisable() override;

    // The product of the alphas of the enabled groups at and above `t` (up to one that
    // ignores its parents).
    static float alphaAt(const Transform& t);
    static bool interactableAt(const Transform& t);
};

// Clips the drawing and the raycast hits of everything below it to its rectangle.
class RectMask final : public Component, public RaycastFilter {
public:
    bool raycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;
    void onEnable() override;
    void onDisable() override;
};

// Something a canvas draws: a coloured mesh over the object's rectangle.
class Graphic : public Component, public RaycastFilter {
public:
    ~Graphic() override;

    Color color = Color::white();
    bool raycastTarget = true;
    std::shared_ptr<Material> material;  // none: the default UI material

    RectTransform& rectTransform() const { return *gameObject().rectTransform(); }
    // The canvas it is drawn by: the nearest enabled canvas above it, or nullptr.
    Canvas* canvas() const;

    // The default accepts every point of the rectangle; derived graphics refine the shape.
    bool raycastLocationValid(Vector2, const Camera*) override { return true; }
    // The triangles in the object's local space, coloured `color`.
    virtual void populateMesh(Mesh& mesh, Color32 color) const;
    virtual const Texture* mainTexture() const { return nullptr; }
    // Adds what it shows to `list`, placed by `toWorld`, in `color` (the graphic's own with
    // the canvas groups' alpha): by default populateMesh with mainTexture.
    virtual void draw(DrawList& list, const DrawState& state, const Matrix4x4& toWorld,
                      Color color) const;

    void onEnable() override;
    void onDisable() override;
};

// The screen point as a point of `rect`'s own plane, in its local units (through `camera`, or
// straight down the z axis for overlays). False when the camera's ray misses the plane.
bool screenPointToLocal(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                        Vector2& local);
// Whether the screen point lies in `rect`'s rectangle.
bool rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                  const Camera* camera);

}  // namespace tavrin
