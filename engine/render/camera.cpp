/*
 * Holds the screen size and the list of enabled cameras, and converts points between world,
 * viewport and screen pixels. World and screen conversions are chained through viewport space, and
 * all of them that need a size rest on the camera's clamped pixel rectangle, so a change there
 * moves points, rays and the projection together. Cameras enter the list when enabled and leave it
 * when disabled or destroyed, and the camera lookups read it.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/internal/enabled_list.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"

namespace tavrin {

namespace {

int screenWidth = 1080;
int screenHeight = 2340;

// The list is shared by all worlds, so readers pass the world they want when they walk it. It is
// built on first use, which avoids depending on the order of static initialisation.
internal::EnabledList<Camera>& enabledCameras() {
    static internal::EnabledList<Camera> cameras;
    return cameras;
}

}  // namespace

int Screen::width() {
    return screenWidth;
}

int Screen::height() {
    return screenHeight;
}

void Screen::setSize(int width, int height) {
    // Both sizes are checked before either is stored, so a throw leaves the old size whole.
    if (width <= 0 || height <= 0)
        throw RenderError("the screen needs a positive size, got " + std::to_string(width) + " x " +
                          std::to_string(height));
    screenWidth = width;
    screenHeight = height;
}

int Camera::targetWidth() const {
    return targetTexture ? targetTexture->width() : Screen::width();
}

int Camera::targetHeight() const {
    return targetTexture ? targetTexture->height() : Screen::height();
}

Rect Camera::pixelRect() const {
    const float x0 = std::clamp(rect.x, 0.0f, 1.0f);
    const float y0 = std::clamp(rect.y, 0.0f, 1.0f);
    // The edges are clamped, not the size: a rect with x 0.5 and width 1 on a 1080 pixel wide
    // target ends at 1, giving x 540 and width 540. A rect wholly outside gets size 0.
    const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f);
    const float y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
    const float w = static_cast<float>(targetWidth());
    const float h = static_cast<float>(targetHeight());
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    // An empty viewport counts as square, which avoids a division by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Vector3 Camera::toCameraSpace(Vector3 world) const {
    return transform().rotation().inverse() * (world - transform().position());
}

Vector3 Camera::fromCameraSpace(Vector3 local) const {
    return transform().position() + transform().rotation() * local;
}

// In perspective the visible half height grows with distance: at 90 degrees and z = 10 it is 10,
// so a point 5 above the axis lands at viewport y 0.5 + 5 / 20 = 0.75.
Vector3 Camera::worldToViewportPoint(Vector3 world) const {
    const Vector3 local = toCameraSpace(world);
    // Half the view height at the point's distance.
    const float halfHeight =
        orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * kDeg2Rad) * local.z;
    const float halfWidth = halfHeight * aspect();
    return {0.5f + local.x / (2 * halfWidth), 0.5f + local.y / (2 * halfHeight), local.z};
}

// Undoes worldToViewportPoint, which is why z must hold the distance: y 0.75 at z = 10 with 90
// degrees gives back 5 above the axis.
Vector3 Camera::viewportToWorldPoint(Vector3 viewport) const {
    const float halfHeight =
        orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * kDeg2Rad) * viewport.z;
    const float halfWidth = halfHeight * aspect();
    return fromCameraSpace(
        {(viewport.x - 0.5f) * 2 * halfWidth, (viewport.y - 0.5f) * 2 * halfHeight, viewport.z});
}

Vector3 Camera::screenToViewportPoint(Vector3 screen) const {
    const Rect r = pixelRect();
    return {(screen.x - r.x) / r.width, (screen.y - r.y) / r.height, screen.z};
}

Vector3 Camera::viewportToScreenPoint(Vector3 viewport) const {
    const Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::worldToScreenPoint(Vector3 world) const {
    return viewportToScreenPoint(worldToViewportPoint(world));
}

Vector3 Camera::screenToWorldPoint(Vector3 screen) const {
    return viewportToWorldPoint(screenToViewportPoint(screen));
}

Ray Camera::screenPointToRay(Vector2 screen) const {
    // Passing the near distance as z puts the unprojected point on the near plane.
    const Vector3 viewport = screenToViewportPoint({screen.x, screen.y, nearClipPlane});
    const Vector3 onNear = viewportToWorldPoint(viewport);
    // Orthographic rays are parallel, so they share the camera's forward direction; perspective
    // rays spread out from the camera's position.
    if (orthographic) return {onNear, transform().rotation() * Vector3{0, 0, 1}};
    const Vector3 along = onNear - transform().position();
    return {onNear, along / along.magnitude()};
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    Matrix4x4 flip;
    // Turns +z forward, as the transform has it, into the -z forward that projectionMatrix
    // expects.
    flip.m[2][2] = -1;
    const Matrix4x4 placement =
        Matrix4x4::trs(transform().position(), transform().rotation(), Vector3::one());
    return flip * placement.inverseAffine();
}

Matrix4x4 Camera::projectionMatrix() const {
    const float n = nearClipPlane, f = farClipPlane;
    Matrix4x4 p;
    if (orthographic) {
        p.m[0][0] = 1 / (orthographicSize * aspect());
        p.m[1][1] = 1 / orthographicSize;
        p.m[2][2] = -2 / (f - n);
        p.m[3][2] = -(f + n) / (f - n);
        return p;
    }
    const float cot = 1 / std::tan(fieldOfView * 0.5f * kDeg2Rad);
    p.m[0][0] = cot / aspect();
    p.m[1][1] = cot;
    p.m[2][2] = (f + n) / (n - f);
    // Elements are indexed column first, so this makes w equal to -z, the distance in front of the
    // camera. At z = -n the divided depth is -1, and at z = -f it is 1.
    p.m[2][3] = -1;
    p.m[3][2] = 2 * f * n / (n - f);
    p.m[3][3] = 0;
    return p;
}

Camera* Camera::main() {
    const World* world = World::currentOrNull();
    if (!world) return nullptr;
    Camera* found = nullptr;
    enabledCameras().forEach(*world, [&](Camera& camera) {
        // The walk goes on after a match, so `!found` is what keeps the first one.
        if (!found && camera.gameObject().tag() == "MainCamera") found = &camera;
    });
    return found;
}

std::vector<Camera*> Camera::allCameras(const World& world) {
    std::vector<Camera*> cameras;
    enabledCameras().forEach(world, [&](Camera& camera) { cameras.push_back(&camera); });
    // The sort must be stable, so that cameras of equal depth keep the order of the list.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

void Camera::onEnable() {
    enabledCameras().add(this);
}

void Camera::onDisable() {
    enabledCameras().remove(this);
}

Camera::~Camera() {
    // A camera destroyed while still listed would leave a dangling pointer behind.
    enabledCameras().remove(this);
}

}  // namespace tavrin
