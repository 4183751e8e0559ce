// The helper library's layout, transform, object, colour, sprite and text functions.
#include "lua/Extension.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/storage/storage.h"
#include "engine/ui/widgets.h"

using namespace tavrin;

namespace {

// The latest sprite request of each target, by the target's instance id; an entry goes when
// its request is served.
std::unordered_map<std::int64_t, std::uint64_t> latestSpriteRequest;
// Source of the request serials, shared by all targets. Reset leaves it running, so a delivery
// asked for before a reset can't match a serial handed out after it.
std::uint64_t spriteRequests = 0;

// Whether `serial` is the latest request of `target`; the latest is then served and forgotten.
bool takeLatest(std::int64_t target, std::uint64_t serial) {
    // With requests 7 and 8 open for one target, the delivery of 7 is refused and the entry stays
    // at 8; the delivery of 8 removes it. No entry at all, as after Reset, also means refusal.
    const auto it = latestSpriteRequest.find(target);
    if (it == latestSpriteRequest.end() || it->second != serial) return false;
    latestSpriteRequest.erase(it);
    return true;
}

// Splits "atlas/sprite[/...]"; a caller error without a slash.
std::pair<std::string, std::string> spriteAddress(const std::string& res) {
    const std::size_t slash = res.find('/');
    if (slash == std::string::npos)
        throw std::invalid_argument("Source: \"" + res +
                                    "\" is not an atlas address and a sprite name");
    // A second slash ends the sprite name and the rest is ignored: "ui/icon/x" gives "ui" and
    // "icon".
    const std::size_t end = res.find('/', slash + 1);
    return {res.substr(0, slash),
            res.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1)};
}

// Disables `target`, asks for the sprite and hands it to `apply` once it arrives, unless a
// later request for the same target was made meanwhile or the target was destroyed.
template <class T, class Apply>
void requestSprite(T& target, const std::string& res, Apply apply) {
    // The address and the loader are checked before the target is touched, so a call that throws
    // leaves it enabled and its earlier request valid.
    auto [atlas, sprite] = spriteAddress(res);
    if (!Extension::loadSprite) throw std::logic_error("Source: no sprite loader is connected");
    target.setEnabled(false);
    const std::uint64_t serial = ++spriteRequests;
    const std::int64_t id = target.instanceId();
    // Must be recorded before the loader is called: a cached atlas delivers within that call, and
    // takeLatest would refuse a serial it can't find.
    latestSpriteRequest[id] = serial;
    // The callback may run long after this function has returned, so it holds a handle to the
    // target and not a reference. The id is copied as well, because it is still needed when the
    // target is gone.
    Extension::loadSprite(atlas, sprite,
                          [handle = Handle<T>(&target), id, serial, res,
                           apply = std::move(apply)](std::shared_ptr<Sprite> delivered) {
                              // Comes before the handle is checked, so that the entry of a
                              // destroyed target is removed too.
                              if (!takeLatest(id, serial)) return;
                              T* live = handle.get();
                              if (!live) return;
                              live->sprite = std::move(delivered);
                              live->setEnabled(true);
                              // The target has already been enabled here, and `apply` still runs
                              // after the error line, even without a sprite.
                              if (!live->sprite) log::console("error " + res);
                              apply(*live);
                          });
}

// The colliders SetImagePolygon scaled, with the points it wrote.
struct ScaledPolygon {
    // Lets SetImagePolygon notice that the collider is gone and drop the entry.
    Handle<physics2d::PolygonCollider2D> collider;
    std::vector<Vector2> points;
};
// By the collider's instance id. The stored points are those after scaling, so that equal points
// mean the work is already done.
std::unordered_map<std::int64_t, ScaledPolygon> scaledPolygons;

SpriteRenderer* spriteRendererOf(const Component& c) {
    return c.gameObject().getComponent<SpriteRenderer>();
}

}  // namespace

// The sprite loader stays connected. Sprites requested earlier may still arrive, but takeLatest
// finds no entry for them and they are dropped.
void Extension::Reset() {
    _tempVec3 = _temp1Vec3 = _temp2Vec3 = _temp3Vec3 = _temp4Vec3 = _temp5Vec3 = {};
    // The same start values as in the header; the two places have to be changed together.
    _tempVec2 = _temp1Vec2 = {0, -1};
    result = {};
    result1 = {};
    filter = {};
    latestSpriteRequest.clear();
    scaledPolygons.clear();
}

Camera& Extension::mainCamera() {
    Camera* camera = Camera::main();
    if (!camera) throw std::invalid_argument("the scene has no main camera");
    return *camera;
}

// ---- layout of UI rectangles ----

void Extension::LuaAnchorMin(RectTransform& rect, float x, float y) {
    rect.setAnchorMin({x, y});
}

void Extension::LuaAnchorMax(RectTransform& rect, float x, float y) {
    rect.setAnchorMax({x, y});
}

void Extension::LuaOffsetMin(RectTransform& rect, float x, float y) {
    rect.setOffsetMin({x, y});
}

void Extension::LuaOffsetMax(RectTransform& rect, float x, float y) {
    rect.setOffsetMax({x, y});
}

void Extension::LuaPivot(RectTransform& rect, float x, float y) {
    rect.setPivot({x, y});
}

void Extension::LuaAnchoredPosition(RectTransform& rect, float x, float y) {
    rect.setAnchoredPosition({x, y});
}

void Extension::LuaAnchorPos(RectTransform& transform, float x, float y) {
    transform.setAnchoredPosition({x, y});
}

void Extension::LuaAnchoredX(RectTransform& rect, float x) {
    rect.setAnchoredPosition({x, rect.anchoredPosition().y});
}

void Extension::LuaAnchoredY(RectTransform& rect, float y) {
    rect.setAnchoredPosition({rect.anchoredPosition().x, y});
}

// Relative, unlike LuaAnchoredX: two calls with 5 move the rectangle by 10.
void Extension::LuaAnchoredMoveX(RectTransform& rect, float x) {
    rect.setAnchoredPosition(rect.anchoredPosition() + Vector2{x, 0});
}

void Extension::LuaAnchoredMoveY(RectTransform& rect, float y) {
    rect.setAnchoredPosition(rect.anchoredPosition() + Vector2{0, y});
}

void Extension::LuaAnchoredPosition3D(RectTransform& rect, float x, float y, float z) {
    rect.setAnchoredPosition3D({x, y, z});
}

void Extension::LuaSize(RectTransform& transform, float width, float height) {
    transform.setSizeDelta({width, height});
}

void Extension::LuaSizeWidth(RectTransform& transform, float width) {
    transform.setSizeDelta({width, transform.sizeDelta().y});
}

void Extension::LuaSizeHeight(RectTransform& transform, float height) {
    transform.setSizeDelta({transform.sizeDelta().x, height});
}

// ---- transforms ----

void Extension::LuaScale(Transform& rect, float x, float y, float z) {
    rect.setLocalScale({x, y, z});
}

// Adds to each factor instead of multiplying: a scale of 2 with 0.5 added becomes 2.5.
void Extension::LuaAddScale(Transform& rect, float x, float y, float z) {
    rect.setLocalScale(rect.localScale() + Vector3{x, y, z});
}

void Extension::LuaPos(Transform& rect, float x, float y) {
    rect.setPosition({x, y, rect.position().z});
}

void Extension::LuaPos(Transform& rect, float x, float y, float z) {
    rect.setPosition({x, y, z});
}

// Goes through the form with two numbers, so `rect` keeps its own depth and only x and y are taken
// over.
void Extension::LuaPos(RectTransform& rect, RectTransform& tr) {
    const Vector3 target = tr.position();
    LuaPos(rect, target.x, target.y);
}

void Extension::LuaPos(Transform& rect, Component& obj) {
    const SpriteRenderer* sprite = spriteRendererOf(obj);
    const Vector3 target = sprite ? sprite->bounds().center : obj.transform().position();
    LuaPos(rect, target.x, target.y);
}

void Extension::LuaPosY(Transform& transform, float y) {
    const Vector3 p = transform.position();
    transform.setPosition({p.x, y, p.z});
}

void Extension::LuaLocalPos(Transform* rect, float x, float y) {
    if (!rect) return;
    // The z of a rectangle is not kept but set to 0, whatever it was before.
    rect->setLocalPosition({x, y, rect->isRect() ? 0 : rect->localPosition().z});
}

void Extension::LuaLocalX(Transform& transform, float x) {
    const Vector3 p = transform.localPosition();
    transform.setLocalPosition({x, p.y, p.z});
}

// Turns about z in world angles and writes x and y back as read. The one-number LuaRotation
// changes x instead, so the two are not interchangeable.
void Extension::LuaUIRotation(Transform& transform, float z) {
    const Vector3 e = transform.eulerAngles();
    transform.setEulerAngles({e.x, e.y, z});
}

void Extension::LuaRotation(Transform& transform, float x) {
    const Vector3 e = transform.eulerAngles();
    transform.setEulerAngles({x, e.y, e.z});
}

void Extension::LuaRotation(Transform& transform, float x, float y, float z) {
    transform.setEulerAngles({x, y, z});
}

void Extension::LuaLocalRotation(Transform& transform, float x, float y, float z) {
    transform.setLocalEulerAngles({x, y, z});
}

void Extension::SetChildToIndex(Transform& tr, int index) {
    const Transform* parent = tr.parent();
    if (!parent) return;
    // With four siblings -1 becomes 3; the parent's count includes `tr` itself, hence the minus
    // one.
    tr.setSiblingIndex(index == -1 ? parent->childCount() - 1 : index);
}

// ---- objects and components ----

void Extension::SetActive(Component& component, bool active) {
    component.gameObject().setActive(active);
}

// The type is looked up in the registry of the component's own world. An unknown name throws
// before anything is created, so the object is left unchanged.
Component* Extension::AddComponent(Component& component, const std::string& type) {
    const ComponentType* registered = component.world().registry().find(type);
    if (!registered) throw std::invalid_argument("no component type named \"" + type + "\"");
    return &component.gameObject().attach(registered->create(), registered->hookMask);
}

void Extension::LuaSetOrder(SpriteRenderer& sr, int order) {
    sr.sortingOrder = order;
}

// Tests the component passed in, not its object: another component on a UI object gives false, and
// so does null.
bool Extension::isUI(Component* comp) {
    return comp && dynamic_cast<RectTransform*>(comp);
}

// An object can be destroyed while a pointer to it is still held, so a set pointer alone doesn't
// mean that the object is usable.
bool Extension::isNull(Object* o) {
    return !o || o->destroyed();
}

// The search ends at the first child of that name. If that child is not a rectangle nothing
// changes, even if a later one would fit. The last two parameters have no effect.
void Extension::setRedPointVisible(Transform& rect, bool isVisible, float /*top*/,
                                   float /*right*/) {
    for (Transform* child : rect.children()) {
        if (child->gameObject().name() != "redPoint") continue;
        if (child->isRect()) child->gameObject().setActive(isVisible);
        return;
    }
}

void Extension::AddValueChange(ScrollRect& rect, std::function<void(Vector2)> evt) {
    // An empty function is not registered. Listeners add up, so passing the same one twice has it
    // called twice.
    if (evt) rect.onValueChanged.addListener(std::move(evt));
}

// Clears the whole list, including listeners that were not added through AddValueChange.
void Extension::RemoveValueChange(ScrollRect& rect) {
    rect.onValueChanged.removeAllListeners();
}

// ---- colour ----

namespace {
// Works for any type with a public `color` and leaves red, green and blue as they are.
template <class T>
void setAlpha(T& target, float a) {
    target.color.a = a;
}
}  // namespace

void Extension::Alpha(Image& img, float a) {
    setAlpha(img, a);
}

void Extension::Alpha(SpriteRenderer& img, float a) {
    setAlpha(img, a);
}

void Extension::Alpha(Text& txt, float a) {
    setAlpha(txt, a);
}

void Extension::Alpha(Graphic& skg, float a) {
    setAlpha(skg, a);
}

void Extension::Color(Image& img, float r, float g, float b, float a) {
    img.color = {r, g, b, a};
}

void Extension::Color(SpriteRenderer& img, float r, float g, float b, float a) {
    img.color = {r, g, b, a};
}

void Extension::Color(Text& txt, float r, float g, float b, float a) {
    txt.color = {r, g, b, a};
}

void Extension::Color(Graphic& skg, float r, float g, float b, float a) {
    skg.color = {r, g, b, a};
}

void Extension::UpdateSpriteMaterial(Transform& tr, bool bHighlight) {
    const float alpha = bHighlight ? 0.01f : 1.0f;
    // A sprite renderer on the object itself settles it: the children are then left alone.
    if (SpriteRenderer* own = spriteRendererOf(tr)) return setAlpha(*own, alpha);
    for (Transform* child : tr.children())
        if (SpriteRenderer* sprite = spriteRendererOf(*child)) setAlpha(*sprite, alpha);
}

// ---- sprites and bounds ----

void Extension::Source(Image& img, const std::string& res, bool setNativeSize) {
    // The size can only be taken from the sprite once it has arrived, so this step is passed along
    // instead of being run here.
    requestSprite(img, res, [setNativeSize](Image& image) {
        if (setNativeSize) image.setNativeSize();
    });
}

void Extension::Source(SpriteRenderer& img, const std::string& res) {
    requestSprite(img, res, [](SpriteRenderer&) {});
}

bool Extension::IsHasSprite(Transform& tr) {
    return spriteRendererOf(tr) != nullptr;
}

Vector2 Extension::GetSpritePos(Transform& tr) {
    const SpriteRenderer* sprite = spriteRendererOf(tr);
    const Vector3 p = sprite ? sprite->bounds().center : tr.position();
    return {p.x, p.y};
}

Vector3 Extension::LuaGetBounds(Transform& transform) {
    const SpriteRenderer* sprite = spriteRendererOf(transform);
    if (!sprite)
        throw std::invalid_argument("LuaGetBounds: \"" + transform.gameObject().name() +
                                    "\" has no sprite renderer");
    return sprite->bounds().size();
}

// With a sprite renderer the result is a derived point: position (3, 5) and a width of 4 give (5,
// 3, -100), half the width to the right and 2 down. Without one it is the plain position with its
// own z.
Vector3 Extension::GetPos(Transform& tr) {
    const Vector3 p = tr.position();
    const SpriteRenderer* sprite = spriteRendererOf(tr);
    if (!sprite) return p;
    return {p.x + sprite->bounds().size().x * 0.5f, p.y - 2, -100};
}

void Extension::SetImagePolygon(PolygonCollider& poly) {
    // Entries of destroyed colliders are removed on each call, which keeps the map from growing
    // with every collider ever scaled.
    std::erase_if(scaledPolygons, [](const auto& entry) { return !entry.second.collider; });
    auto it = scaledPolygons.find(poly.instanceId());
    // A point (0.5, 1) becomes (50, 100) and is stored so; a second call finds the same points and
    // stops. If the points are set to (0.5, 1) again they differ from the record and are scaled
    // anew.
    if (it != scaledPolygons.end() && it->second.points == poly.points) return;
    for (Vector2& p : poly.points) p = p * 100.0f;
    // Has to follow the loop, since the comparison above is made against the scaled points.
    scaledPolygons[poly.instanceId()] = {&poly, poly.points};
}

// ---- text ----

Vector2 Extension::SetTextWidthAndHeight(Text& img, float maxWidth) {
    RectTransform& rect = img.rectTransform();
    float width = img.preferredWidth();
    // A limit and not a fixed width: with a maximum of 200, a preferred 300 becomes 200 while 120
    // stays 120.
    if (width > maxWidth) width = maxWidth;
    rect.setSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
    // The height is read only after the width has been set, so that it is measured for the text at
    // its final width.
    rect.setSizeWithCurrentAnchors(RectTransform::Axis::Vertical, img.preferredHeight());
    return {width, img.preferredHeight()};
}

// Leaves the width alone, so the height is the one the text prefers in its present rectangle.
float Extension::SetTextdHeight(Text& img) {
    const float height = img.preferredHeight();
    img.rectTransform().setSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
    return height;
}

// Both parameters are ignored: whatever name a script passes, it gets the same text. If that text
// is missing the call throws a runtime_error, not the invalid_argument used for caller errors.
std::string Extension::LoadText(Transform* /*tr*/, const std::string& /*textName*/) {
    if (auto text = storage::loadTextResource("Privacy")) return *text;
    throw std::runtime_error("LoadText: the app has no text \"Privacy\"");
}
