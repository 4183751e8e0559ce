#pragma once
// Cameras and the screen.
//
// Coordinate spaces: screen points are in pixels of the camera's target (the screen, or its
// target texture) with the origin at the bottom-left; viewport points run from (0, 0) at the
// bottom-left of the camera's viewport rect to (1, 1) at its top-right. In both, z is the
// distance in front of the camera in world units. A camera looks along its transform's
// forward axis (+z), with +y up; its scale plays no part.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace tavrin {

class RenderTexture;

// The size of the device's screen in pixels: 1080 x 2340 until the player or a test sets it.
class Screen {
public:
    static int width();
    static int height();
    // Throws RenderError unless both are positive.
    static void setSize(int width, int height);
};

// What a camera does to its viewport before drawing (the engine's numbering).
enum class CameraClearFlags { SolidColor = 2, Depth = 3, Nothing = 4 };

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 point(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    ~Camera() override;

    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in world units
    float fieldOfView = 60;      // vertical, in degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    std::uint32_t cullingMask = 0xFFFFFFFFu;  // bit n set: objects on layer n are drawn
    float depth = 0;                          // cameras draw in increasing depth
    Rect rect{0, 0, 1, 1};                    // viewport within the target, in 0..1
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 0};
    std::shared_ptr<RenderTexture> targetTexture;  // none: the screen

    // The pixel size of what the camera draws into: its target texture or the screen.
    int targetWidth() const;
    int targetHeight() const;
    // The viewport in target pixels: `rect` cut to 0..1, times the target size.
    Rect pixelRect() const;
    float aspect() const;  // pixel width / pixel height of the viewport
    bool drawsLayer(int layer) const {
        return layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1u);
    }

    Vector3 worldToViewportPoint(Vector3 world) const;
    Vector3 viewportToWorldPoint(Vector3 viewport) const;
    Vector3 worldToScreenPoint(Vector3 world) const;
    Vector3 screenToWorldPoint(Vector3 screen) const;
    Vector3 screenToViewportPoint(Vector3 screen) const;
    Vector3 viewportToScreenPoint(Vector3 viewport) const;
    // The ray from the near plane through a screen point, away from the camera.
    Ray screenPointToRay(Vector2 screen) const;

    // World to camera space, in the drawing convention: the camera looks down -z.
    Matrix4x4 worldToCameraMatrix() const;
    // Camera space to clip space (x, y, z in -1..1 after the divide by w).
    Matrix4x4 projectionMatrix() const;

    // The first enabled camera tagged "MainCamera" of the current world, or nullptr.
    static Camera* main();
    // The active, enabled cameras of a world in drawing order: by depth, then by the order
    // in which they were enabled.
    static std::vector<Camera*> allCameras(const World& world);

    void onEnable() override;
    void onDisable() override;

private:
    Vector3 toCameraSpace(Vector3 world) const;  // +z forward
    Vector3 fromCameraSpace(Vector3 local) const;
};

// Rect fields in scene files: [x, y, width, height].
template <>
struct FieldCodec<Rect> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static Rect read(const nlohmann::json& j, const ReferenceMap&) {
        auto f = readFloats(j, 4);
        return {f[0], f[1], f[2], f[3]};
    }
    static nlohmann::json write(Rect r, const ReferenceMap&) {
        return {r.x, r.y, r.width, r.height};
    }
};

}  // namespace tavrin
