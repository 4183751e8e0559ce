/*
 * Flattens the enabled canvases of a world into one snapshot and answers both raycasts and drawing
 * from it. UiLayout::of() rebuilds the snapshot when the world, the frame number or the shared
 * generation counter differs from the last build. build() first fits each root canvas to its
 * screen or camera, then walks the hierarchy into entries and masks, whose order gives draw order
 * and hit depth. raycast() tests the entries, asks the filters above each candidate and sorts the
 * hits; collect() and collectOverlay() draw the same entries. This state is static and unlocked,
 * so it belongs to one thread.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <typeinfo>
#include <utility>

#include "engine/scene/world.h"
#include "engine/ui/internal/layout.h"

namespace tavrin {
namespace {

// Raw pointers to canvases of every world: build() picks out its own world's, and a canvas has to
// leave the list before its memory goes.
std::vector<Canvas*>& enabledCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
// Compared only for inequality in UiLayout::of(), so several changes between two reads cost a
// single rebuild.
std::uint64_t generation = 0;

// Half-open: a rectangle with x 0 and width 100 contains 0 but not 100, so two that share an edge
// never both claim a point on it.
bool contains(Rect r, Vector2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

float fromEye(const Camera& camera, Vector3 world) {
    return (world - camera.transform().position()).magnitude();
}

bool near0(float v) {
    return std::fabs(v) < 1e-5f;
}

// The ray through a screen point in the local space of `worldToLocal`: from the camera, or
// for overlays straight into the screen.
void localRay(const Matrix4x4& worldToLocal, Vector2 screenPoint, const Camera* camera,
              Vector3& origin, Vector3& direction) {
    // Origin and direction go through the same matrix and the direction is not normalised here, so
    // a distance along the local ray also holds on the world ray. raycast() relies on that when it
    // passes planeHit()'s distance to the world ray's point().
    if (camera) {
        const Ray ray = camera->screenPointToRay(screenPoint);
        origin = worldToLocal.multiplyPoint(ray.origin);
        direction = worldToLocal.multiplyVector(ray.direction);
    } else {
        origin = worldToLocal.multiplyPoint({screenPoint.x, screenPoint.y, 0});
        direction = worldToLocal.multiplyVector({0, 0, 1});
    }
}

// Where the ray meets the local z = 0 plane; false when it runs along the plane, or (from a
// camera) when the plane is behind.
bool planeHit(Vector3 origin, Vector3 direction, bool fromCamera, Vector2& local, float& distance) {
    // Guards the division below against a ray that runs along the plane.
    if (std::fabs(direction.z) < 1e-9f) return false;
    distance = -origin.z / direction.z;
    // Overlays keep negative distances: their ray starts at z = 0, and an element at z = -5 is met
    // at distance -5 but still counts.
    if (fromCamera && distance < 0) return false;
    local = {origin.x + direction.x * distance, origin.y + direction.y * distance};
    return true;
}

// What a component above a hit graphic means to the hit: a canvas may end the search, a
// group may block it, any other raycast filter may refuse the point.
enum class FilterRole : std::uint8_t { None, Canvas, Group, Filter };

// The role of `c`'s type, worked out by run-time type information once per type: a raycast
// looks at every component above the graphic it hits. The UI runs on one thread.
FilterRole roleOf(const Component& c) {
    // Keyed by the address of the type_info; a type that had two of them would merely get two
    // entries with the same role.
    static std::vector<std::pair<const std::type_info*, FilterRole>> known;
    const std::type_info* type = &typeid(c);
    for (const auto& [t, role] : known)
        if (t == type) return role;
    // Canvas and CanvasGroup are final, so comparing exact types misses no subclass. CanvasGroup
    // is tested before the cast because it is a RaycastFilter too and would otherwise end up as
    // Filter.
    const FilterRole role = *type == typeid(Canvas)                  ? FilterRole::Canvas
                            : *type == typeid(CanvasGroup)           ? FilterRole::Group
                            : dynamic_cast<const RaycastFilter*>(&c) ? FilterRole::Filter
                                                                     : FilterRole::None;
    known.emplace_back(type, role);
    return role;
}

// Graphic::raycastLocationValid of every filter at and above the graphic, as far up as the
// first canvas that sorts on its own; canvas groups above one that ignores its parents count
// no more.
bool passesFilters(Graphic& graphic, Vector2 screenPoint, const Camera* camera) {
    bool ignoreParentGroups = false;
    for (const Transform* t = &graphic.transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& owned : t->gameObject().components()) {
            Component* c = owned.get();
            if (c == t) continue;
            // Only the graphic that was hit takes this path. Other graphics on the way up are
            // RaycastFilters as well, get the Filter role below and can refuse the point with
            // their own shape.
            if (c == &graphic) {  // a graphic is its own filter, no cast needed
                if (!graphic.raycastLocationValid(screenPoint, camera)) return false;
                continue;
            }
            const FilterRole role = roleOf(*c);
            if (role == FilterRole::None || !c->isActiveAndEnabled()) continue;
            if (role == FilterRole::Canvas) {
                // Only notes the stop: the remaining components of this object are still asked
                // before the climb ends.
                stop = stop || static_cast<Canvas*>(c)->overrideSorting;
            } else if (role == FilterRole::Group) {
                auto* group = static_cast<CanvasGroup*>(c);
                // The flag is tested before this group updates it, so a group that ignores its
                // parents still blocks or passes the hit itself.
                if (!ignoreParentGroups && !group->blocksRaycasts) return false;
                ignoreParentGroups = ignoreParentGroups || group->ignoreParentGroups;
            } else if (!dynamic_cast<RaycastFilter*>(c)->raycastLocationValid(screenPoint,
                                                                              camera)) {
                return false;
            }
        }
        if (stop) break;
    }
    return true;
}

}  // namespace

// ---- layout snapshot ----

UiLayout& UiLayout::of(World& world) {
    // There is one snapshot for the whole program. The reference stays valid, but a later call may
    // rebuild its contents, and pointers into them do not survive that.
    static UiLayout layout;
    if (layout.world_ != &world || layout.frame_ != world.time().frameCount ||
        layout.generation_ != generation)
        layout.build(world);
    return layout;
}

// Does no layout work itself; the next of() sees the changed counter and rebuilds.
void UiLayout::invalidate() {
    ++generation;
}

void UiLayout::canvasEnabled(Canvas& canvas) {
    auto& all = enabledCanvases();
    // The search keeps a canvas from being listed twice. Appending keeps the order of enabling,
    // which becomes the order of roots_ and the last tie-break in raycast().
    if (std::find(all.begin(), all.end(), &canvas) == all.end()) all.push_back(&canvas);
    invalidate();
}

void UiLayout::canvasDisabled(Canvas& canvas) {
    std::erase(enabledCanvases(), &canvas);
    invalidate();
}

// Null for a canvas that build() left out, such as a nested or disabled one. The pointer leads
// into roots_ and holds until the next build.
const UiLayout::Root* UiLayout::rootOf(const Canvas& canvas) const {
    for (const Root& r : roots_)
        if (r.canvas == &canvas) return &r;
    return nullptr;
}

void UiLayout::build(World& world) {
    // Stamped before the walk, so if the counter moves during the build, the next of() builds
    // again.
    world_ = &world;
    frame_ = world.time().frameCount;
    generation_ = generation;
    roots_.clear();
    entries_.clear();
    masks_.clear();
    for (Canvas* canvas : enabledCanvases()) {
        if (&canvas->world() != &world || !canvas->isActiveAndEnabled() ||
            !canvas->isRootCanvas() || !canvas->gameObject().rectTransform())
            continue;
        // Has to come before the matrices are read: it changes the canvas's size, scale and
        // position, on which everything below depends.
        canvas->fitToScreen();
        Root root;
        root.canvas = canvas;
        root.camera = canvas->eventCamera();
        // Decided by the camera, not by renderMode: a camera-mode or world-space canvas for which
        // eventCamera() finds nothing is treated as an overlay.
        root.overlay = !root.camera;
        root.worldToLocal = canvas->transform().worldToLocalMatrix();
        root.firstEntry = static_cast<std::uint32_t>(entries_.size());
        Transform* parent = canvas->transform().parent();
        walk(canvas->transform(), parent ? parent->localToWorldMatrix() : Matrix4x4{}, canvas, -1,
             CanvasGroup::alphaAt(canvas->transform()), root);
        root.entryCount = static_cast<std::uint32_t>(entries_.size()) - root.firstEntry;
        roots_.push_back(std::move(root));
    }
    // Flat graphics test as rectangles in their canvas's plane; the others on their own.
    for (Root& root : roots_) {
        for (std::uint32_t i = root.firstEntry; i < root.firstEntry + root.entryCount; ++i) {
            const Entry& e = entries_[i];
            // The first index is the column, so m[3] is the translation. An entry is flat when its
            // x and y axes stay parallel to the canvas's and it lies at z = 0; one comparison of
            // ranges then replaces a ray per entry. A rotated or z-shifted entry goes to the
            // tilted list.
            const Matrix4x4 m = root.worldToLocal * e.localToWorld;
            const bool flat = near0(m.m[0][1]) && near0(m.m[1][0]) && near0(m.m[0][2]) &&
                              near0(m.m[1][2]) && near0(m.m[3][2]);
            if (!flat) {
                root.tilted.push_back(i);
                continue;
            }
            // With scale 2 and offset 10, a rectangle from -50 to 50 becomes -90 to 110.
            const float x0 = m.m[0][0] * e.rect.x + m.m[3][0];
            const float x1 = m.m[0][0] * (e.rect.x + e.rect.width) + m.m[3][0];
            const float y0 = m.m[1][1] * e.rect.y + m.m[3][1];
            const float y1 = m.m[1][1] * (e.rect.y + e.rect.height) + m.m[3][1];
            // A negative scale swaps the ends: scale -1 and offset 10 turn -50 to 50 into 60 and
            // -40, so min and max restore the order the hit test expects.
            root.flat.push_back(
                {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
            root.flatEntries.push_back(i);
        }
    }
}

// Depth first, an object before its children. sortCanvas, mask and alpha are passed by value, so
// what an object changes holds for its subtree and is gone again for its siblings.
void UiLayout::walk(Transform& t, const Matrix4x4& parentToWorld, Canvas* sortCanvas, int mask,
                    float alpha, Root& root) {
    GameObject& object = t.gameObject();
    // The object's own flag is enough: build() has checked the root canvas, and the walk never
    // goes below an inactive object.
    if (!object.activeSelf()) return;
    const Matrix4x4 toWorld =
        parentToWorld * Matrix4x4::trs(t.localPosition(), t.localRotation(), t.localScale());
    // A separate pass before the graphics are recorded, so a canvas or group counts for a graphic
    // on the same object even when it comes later in the component list.
    for (const auto& owned : object.components()) {
        Component* c = owned.get();
        const std::type_info& type = typeid(*c);
        if (type == typeid(Canvas) && c != root.canvas) {
            if (!c->enabled()) return;  // a disabled canvas hides what is under it
            if (static_cast<Canvas*>(c)->overrideSorting) sortCanvas = static_cast<Canvas*>(c);
        } else if (type == typeid(CanvasGroup) && c->enabled()) {
            const auto* group = static_cast<CanvasGroup*>(c);
            alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
        }
    }
    // An object without a RectTransform adds no entry or mask, but its children are still walked.
    if (RectTransform* rect = object.rectTransform()) {
        // The depth is the position within the root: with firstEntry 40 and 45 entries so far, the
        // next one gets depth 5.
        for (const auto& owned : object.components()) {
            if (auto* graphic = dynamic_cast<Graphic*>(owned.get());
                graphic && graphic->isActiveAndEnabled())
                entries_.push_back({graphic, sortCanvas,
                                    static_cast<int>(entries_.size() - root.firstEntry), mask,
                                    alpha, rect->rect(), toWorld, toWorld.inverseAffine()});
        }
        // A mask clips what lies below it.
        if (auto* m = object.getComponent<RectMask>(); m && m->enabled()) {
            // Added after the object's own graphics, which therefore keep the outer mask. Masks
            // link to their parent by index, -1 ending the chain, because the vector may move as
            // it grows.
            masks_.push_back({rect, toWorld, mask});
            mask = static_cast<int>(masks_.size()) - 1;
        }
    }
    for (Transform* child : t.children()) walk(*child, toWorld, sortCanvas, mask, alpha, root);
}

void UiLayout::hit(const Root& root, std::uint32_t index, Vector2 screenPoint, float distance,
                   Vector3 world, std::vector<RaycastResult>& results) const {
    const Entry& e = entries_[index];
    Graphic* g = e.graphic;
    // Read from the graphic itself, not from the snapshot: changing raycastTarget does not touch
    // the counter, so this makes it count at once.
    if (!g->raycastTarget || !g->isActiveAndEnabled()) return;
    if (!passesFilters(*g, screenPoint, root.camera)) return;
    RaycastResult r;
    r.gameObject = &g->gameObject();
    r.graphic = g;
    r.canvas = root.canvas;
    r.camera = root.camera;
    r.distance = distance;
    r.depth = e.depth;
    r.sortingLayer = e.sortCanvas->sortingLayer;
    r.sortingOrder = e.sortCanvas->sortingOrder;
    r.screenPosition = screenPoint;
    r.worldPosition = world;
    results.push_back(std::move(r));
}

void UiLayout::raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) const {
    results.clear();
    struct Key {
        bool overlay;
        float cameraDepth;
        std::size_t root, result;
    };
    // A tap hits a handful of graphics: their keys stay on the stack.
    std::array<std::byte, 32 * sizeof(Key)> keyBuffer;
    // The buffer never reuses what a growing vector leaves behind, so it runs out before 32 hits;
    // further keys then come from the default memory resource.
    std::pmr::monotonic_buffer_resource keyMemory(keyBuffer.data(), keyBuffer.size());
    std::pmr::vector<Key> keys(&keyMemory);
    for (std::size_t ri = 0; ri < roots_.size(); ++ri) {
        const Root& root = roots_[ri];
        const std::size_t before = results.size();
        const Camera* camera = root.camera;
        // A camera that fills only part of the screen gets no hits outside that part.
        if (camera && !contains(camera->pixelRect(), screenPoint)) continue;
        Vector3 origin, direction;
        localRay(root.worldToLocal, screenPoint, camera, origin, direction);
        Vector2 local;
        float distance = 0;
        if (planeHit(origin, direction, camera != nullptr, local, distance) &&
            (!camera || distance <= camera->farClipPlane)) {
            const Vector3 world = camera ? camera->screenPointToRay(screenPoint).point(distance)
                                         : Vector3{screenPoint.x, screenPoint.y, 0};
            // Measured to the camera's position, as for the tilted entries below, so that the
            // distances of both kinds can be compared.
            const float fromCamera = camera ? fromEye(*camera, world) : 0;
            // The offset of f within flat is also its index in flatEntries, so the two vectors
            // must be filled in step, as build() does.
            for (const FlatRect& f : root.flat)
                if (local.x >= f.xMin && local.x < f.xMax && local.y >= f.yMin && local.y < f.yMax)
                    hit(root, root.flatEntries[&f - root.flat.data()], screenPoint, fromCamera,
                        world, results);
        }
        // Each tilted entry gets a ray in its own local space, where its rectangle is an upright
        // one at z = 0 again.
        for (std::uint32_t index : root.tilted) {
            const Entry& e = entries_[index];
            Vector3 o, d;
            localRay(e.worldToLocal, screenPoint, camera, o, d);
            Vector2 p;
            float t = 0;
            if (!planeHit(o, d, camera != nullptr, p, t) || !contains(e.rect, p)) continue;
            if (camera && t > camera->farClipPlane) continue;
            const Vector3 world = e.localToWorld.multiplyPoint({p.x, p.y, 0});
            hit(root, index, screenPoint, camera ? fromEye(*camera, world) : 0, world, results);
        }
        // Keys refer to hits by their index in results, so results must not be reordered until the
        // sort is done.
        for (std::size_t i = before; i < results.size(); ++i)
            keys.push_back({root.overlay, camera ? camera->depth : 0, ri, i});
    }
    if (results.size() < 2) return;
    // Front to back: overlays over cameras, higher camera depth, sorting layer and order;
    // within one canvas later drawn first; across canvases nearer first, then later ones.
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& ka, const Key& kb) {
        const RaycastResult &ra = results[ka.result], &rb = results[kb.result];
        if (ka.overlay != kb.overlay) return ka.overlay;
        if (ka.cameraDepth != kb.cameraDepth) return ka.cameraDepth > kb.cameraDepth;
        if (ra.sortingLayer != rb.sortingLayer) return ra.sortingLayer > rb.sortingLayer;
        if (ra.sortingOrder != rb.sortingOrder) return ra.sortingOrder > rb.sortingOrder;
        if (ka.root == kb.root) return ra.depth > rb.depth;
        if (ra.distance != rb.distance) return ra.distance < rb.distance;
        return ka.root > kb.root;
    });
    // The keys hold old positions, so the hits are moved aside and then put back in key order.
    std::vector<RaycastResult> unsorted = std::move(results);
    results.clear();
    results.reserve(unsorted.size());
    for (const Key& k : keys) results.push_back(std::move(unsorted[k.result]));
}

// ---- Canvas ----

Canvas::~Canvas() {
    removeDrawSource(*this);
    std::erase(enabledCanvases(), this);
}

void Canvas::onEnable() {
    addDrawSource(world(), *this);
    UiLayout::canvasEnabled(*this);
}

void Canvas::onDisable() {
    removeDrawSource(*this);
    UiLayout::canvasDisabled(*this);
}

void Canvas::forceUpdateCanvases() {
    UiLayout::invalidate();
}

// Looks only above this canvas and passes over disabled ones: a canvas whose only ancestor canvas
// is disabled is a root itself.
bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

Canvas& Canvas::rootCanvas() {
    Canvas* root = this;
    // Climbs to the very top, each enabled canvas replacing the one before, so the outermost wins;
    // Graphic::canvas() stops at the nearest.
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>(); c && c->enabled()) root = c;
    return *root;
}

Camera* Canvas::eventCamera() {
    // A nested canvas follows its root: its own renderMode and worldCamera play no part here.
    Canvas& root = rootCanvas();
    switch (root.renderMode) {
        case RenderMode::ScreenSpaceOverlay:
            return nullptr;
        case RenderMode::ScreenSpaceCamera:
            return root.worldCamera.get();
        case RenderMode::WorldSpace:
            return root.worldCamera ? root.worldCamera.get() : Camera::main();
    }
    return nullptr;
}

float Canvas::scaleFactor() {
    Canvas& root = rootCanvas();
    const auto* scaler = root.gameObject().getComponent<CanvasScaler>();
    if (!scaler || !scaler->enabled() || root.renderMode == RenderMode::WorldSpace) return 1;
    const Camera* camera = root.eventCamera();
    // A canvas with a camera scales by that camera's pixel rectangle, not by the whole screen.
    const Vector2 screen =
        camera ? camera->pixelRect().size()
               : Vector2{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    return scaler->scaleFor(screen);
}

float Canvas::referencePixelsPerUnit() {
    const auto* scaler = rootCanvas().gameObject().getComponent<CanvasScaler>();
    return scaler ? scaler->referencePixelsPerUnit : 100;
}

void Canvas::fitToScreen() {
    RectTransform* rect = gameObject().rectTransform();
    if (!rect || renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
    const float s = scaleFactor();
    const Camera* camera = eventCamera();
    // The positions set below are the middle of the screen or of the view, which fits only a
    // centred pivot.
    rect->setPivot({0.5f, 0.5f});
    rect->setLocalRotation(camera ? camera->transform().rotation() : Quaternion::identity());
    if (!camera) {
        const float w = static_cast<float>(Screen::width()),
                    h = static_cast<float>(Screen::height());
        // Size times scale gives the screen: at 1500 by 2668 pixels and the default scaler, s is
        // 2, so the rectangle is 750 by 1334 design pixels, scaled by 2.
        rect->setSizeDelta({w / s, h / s});
        rect->setLocalScale({s, s, s});
        rect->setPosition({w / 2, h / 2, 0});
        return;
    }
    // A plane filling the camera's view at planeDistance.
    const Rect pixels = camera->pixelRect();
    rect->setSizeDelta({pixels.width / s, pixels.height / s});
    // orthographicSize is half the height of the view. In perspective, a distance of 100 and a
    // field of view of 60 degrees give 2 * 100 * tan(30°), about 115.5 units; over 1334 pixels
    // that is about 0.087 units each.
    const float viewHeight =
        camera->orthographic ? 2 * camera->orthographicSize
                             : 2 * planeDistance * std::tan(camera->fieldOfView * 0.5f * kDeg2Rad);
    const float unitsPerPixel = pixels.height > 0 ? viewHeight / pixels.height : 0;
    const float scale = unitsPerPixel * s;
    rect->setLocalScale({scale, scale, scale});
    const Transform& eye = camera->transform();
    rect->setPosition(eye.position() + eye.rotation() * Vector3{0, 0, planeDistance});
}

namespace {

// The clip rectangle in target pixels of the masks above an entry; nullopt without masks,
// an empty rect when they leave nothing.
std::optional<Rect> clipOf(const UiLayout& layout, int mask, const Camera* camera) {
    if (mask < 0) return std::nullopt;
    float x0 = -1e30f, y0 = -1e30f, x1 = 1e30f, y1 = 1e30f;
    for (int m = mask; m >= 0; m = layout.masks()[m].parent) {
        const UiLayout::Mask& k = layout.masks()[m];
        const Rect r = k.rect->rect();
        // The bounding box of the four corners on the target, so a rotated mask clips to the
        // upright box around it, which is larger than the mask.
        float mx0 = 1e30f, my0 = 1e30f, mx1 = -1e30f, my1 = -1e30f;
        for (const Vector3 corner :
             {Vector3{r.x, r.y, 0}, Vector3{r.x + r.width, r.y, 0}, Vector3{r.x, r.y + r.height, 0},
              Vector3{r.x + r.width, r.y + r.height, 0}}) {
            Vector3 p = k.localToWorld.multiplyPoint(corner);
            // Without a camera, world units already are screen pixels and need no projection.
            if (camera) p = camera->worldToScreenPoint(p);
            mx0 = std::min(mx0, p.x), my0 = std::min(my0, p.y);
            mx1 = std::max(mx1, p.x), my1 = std::max(my1, p.y);
        }
        x0 = std::max(x0, mx0), y0 = std::max(y0, my0);
        x1 = std::min(x1, mx1), y1 = std::min(y1, my1);
    }
    // Masks that do not overlap give a width of 0: ranges 0 to 100 and 150 to 200 leave x0 = 150
    // and x1 = 100. drawRoot() skips such entries.
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void drawRoot(const UiLayout& layout, const UiLayout::Root& root, const Camera* camera, float depth,
              DrawList& list) {
    // Every entry of a root is given the same depth, so between entries of equal sorting only the
    // order of adding tells front from back.
    for (std::uint32_t i = root.firstEntry; i < root.firstEntry + root.entryCount; ++i) {
        const UiLayout::Entry& e = layout.entries()[i];
        const std::optional<Rect> clip = clipOf(layout, e.mask, camera);
        if (clip && (clip->width <= 0 || clip->height <= 0)) continue;
        Color color = e.graphic->color;
        color.a *= e.alpha;
        DrawState state;
        state.material = e.graphic->material.get();
        state.sortingLayer = e.sortCanvas->sortingLayer;
        state.sortingOrder = e.sortCanvas->sortingOrder;
        state.depth = depth;
        state.clip = clip;
        e.graphic->draw(list, state, e.localToWorld, color);
    }
}

}  // namespace

void Canvas::collect(const Camera& camera, DrawList& list) {
    if (!isRootCanvas()) return;
    const UiLayout& layout = UiLayout::of(world());
    const UiLayout::Root* root = layout.rootOf(*this);
    // Overlays are left to collectOverlay(), which keeps a canvas from being drawn by both.
    if (!root || root->overlay) return;
    if (renderMode == RenderMode::ScreenSpaceCamera) {
        if (root->camera != &camera) return;
        drawRoot(layout, *root, &camera, planeDistance, list);
    } else if (camera.drawsLayer(gameObject().layer())) {
        // The depth runs along the view direction, not straight to the canvas: for a camera at the
        // origin looking down z, a canvas at (3, 0, 4) has depth 4, not 5.
        const Vector3 toCanvas = transform().position() - camera.transform().position();
        const Vector3 forward = camera.transform().rotation() * Vector3{0, 0, 1};
        drawRoot(layout, *root, &camera, Vector3::dot(toCanvas, forward), list);
    }
}

void Canvas::collectOverlay(DrawList& list) {
    if (!isRootCanvas()) return;
    const UiLayout& layout = UiLayout::of(world());
    if (const UiLayout::Root* root = layout.rootOf(*this); root && root->overlay)
        drawRoot(layout, *root, nullptr, 0, list);
}

// ---- CanvasScaler, CanvasGroup, RectMask ----

float CanvasScaler::scaleFor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    // Keeps zero and negative sizes out of the divisions and logarithms below.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1;
    // Blending logarithms treats doubling and halving evenly. A 1500 by 1334 screen against 750 by
    // 1334 gives logs of 1 and 0; a match of 0.5 yields 2 to the power 0.5, about 1.41.
    const float logWidth = std::log2(screen.x / referenceResolution.x);
    const float logHeight = std::log2(screen.y / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

// Entries carry a copy of the alpha, so setting alpha alone shows from the next rebuild, while
// passesFilters() reads blocksRaycasts directly.
void CanvasGroup::onEnable() {
    UiLayout::invalidate();
}
void CanvasGroup::onDisable() {
    UiLayout::invalidate();
}

float CanvasGroup::alphaAt(const Transform& from) {
    float alpha = 1;
    for (const Transform* t = &from; t; t = t->parent()) {
        const auto* group = t->gameObject().getComponent<CanvasGroup>();
        if (!group || !group->enabled()) continue;
        // Multiplied before the break, so a group that ignores its parents still contributes its
        // own alpha: 0.5 below such a group of 0.8 gives 0.4, whatever lies above.
        alpha *= group->alpha;
        if (group->ignoreParentGroups) break;
    }
    return alpha;
}

// One group that is not interactable is enough for false, unless a group below it ignores its
// parents and ends the climb first.
bool CanvasGroup::interactableAt(const Transform& from) {
    for (const Transform* t = &from; t; t = t->parent()) {
        const auto* group = t->gameObject().getComponent<CanvasGroup>();
        if (!group || !group->isActiveAndEnabled()) continue;
        if (!group->interactable) return false;
        if (group->ignoreParentGroups) break;
    }
    return true;
}

bool RectMask::raycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    const RectTransform* rect = gameObject().rectTransform();
    // Without a RectTransform there is nothing to clip to, so every point passes.
    return !rect || rectangleContainsScreenPoint(*rect, screenPoint, eventCamera);
}

// walk() records only enabled masks, so a switch takes effect through a rebuild.
void RectMask::onEnable() {
    UiLayout::invalidate();
}
void RectMask::onDisable() {
    UiLayout::invalidate();
}

// ---- Graphic ----

Graphic::~Graphic() = default;

Canvas* Graphic::canvas() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>(); c && c->isActiveAndEnabled())
            return c;
    return nullptr;
}

// rectTransform() dereferences without a check, so the object needs a RectTransform; walk()
// records only graphics that have one.
void Graphic::populateMesh(Mesh& mesh, Color32 color) const {
    mesh.addQuad(rectTransform().rect(), Rect{0, 0, 1, 1}, color);
}

void Graphic::draw(DrawList& list, const DrawState& state, const Matrix4x4& toWorld,
                   Color color) const {
    static Mesh mesh;  // reused: graphics draw every frame (one thread)
    mesh.clear();
    populateMesh(mesh, Color32::from(color));
    if (mesh.indices.empty()) return;
    // Moves the vertices to world space in place, which works because the shared mesh is cleared
    // and refilled on each draw.
    for (Vertex& v : mesh.vertices) v.position = toWorld.multiplyPoint(v.position);
    DrawState own = state;
    own.texture = mainTexture();
    list.add(own, mesh.vertices, mesh.indices);
}

// The snapshot holds plain pointers to the graphics that were enabled when it was built, so it
// must be rebuilt when that set changes.
void Graphic::onEnable() {
    UiLayout::invalidate();
}
void Graphic::onDisable() {
    UiLayout::invalidate();
}

// ---- screen points ----

bool screenPointToLocal(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                        Vector2& local) {
    // local is written only when the ray meets the plane; on false the caller's value is
    // unchanged.
    Vector3 origin, direction;
    localRay(rect.worldToLocalMatrix(), screenPoint, camera, origin, direction);
    float distance = 0;
    return planeHit(origin, direction, camera != nullptr, local, distance);
}

bool rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                  const Camera* camera) {
    Vector2 local;
    // The order matters: local has a meaningful value only after screenPointToLocal() has returned
    // true.
    return screenPointToLocal(rect, screenPoint, camera, local) && contains(rect.rect(), local);
}

}  // namespace tavrin
