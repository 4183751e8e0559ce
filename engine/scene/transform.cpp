/*
 * Computes position, rotation and scale by walking the parent chain on each call; no world value
 * is stored, so changing a parent needs no update of its children. A RectTransform instead derives
 * its local position from anchors, pivot and its parent's rect. Transform branches on isRect_ to
 * reach that, so the world-space methods work alike for both kinds.
 */
#include "engine/scene/transform.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace tavrin {

Transform::~Transform() = default;

Vector3 Transform::localPosition() const {
    if (isRect_) return static_cast<const RectTransform*>(this)->localPositionFromLayout();
    return localPosition_;
}

void Transform::setLocalPosition(Vector3 p) {
    if (isRect_)
        static_cast<RectTransform*>(this)->setLocalPositionFromLayout(p);
    else
        localPosition_ = p;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::trs(localPosition(), localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->localToWorldMatrix().multiplyPoint(localPosition()) : localPosition();
}

void Transform::setPosition(Vector3 world) {
    setLocalPosition(parent_ ? parent_->worldToLocalMatrix().multiplyPoint(world) : world);
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// World rotation is parent times local, so the parent's inverse must stand on the left: quaternion
// products do not commute.
void Transform::setRotation(Quaternion world) {
    localRotation_ = parent_ ? parent_->rotation().inverse() * world : world;
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // Starts at the new parent itself, so passing this transform throws too. Nothing has changed
    // yet at that point, so a throw leaves the tree as it was. A cycle would make the walks to the
    // root endless.
    for (const Transform* p = parent; p; p = p->parent_)
        if (p == this) throw std::logic_error("cannot parent a transform under its own child");
    // Taken under the old parent, since relinking changes what these three return.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();

    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    GameObject& self = gameObject();
    if (parent_) {
        parent_->children_.push_back(this);
        // A child always belongs to its root's scene.
        Scene* scene = parent_->gameObject().scene_;
        std::vector<Transform*> stack{this};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            t->gameObject().scene_ = scene;
            stack.insert(stack.end(), t->children_.begin(), t->children_.end());
        }
    }
    if (worldPositionStays) {
        setRotation(worldRot);
        const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        // A world scale of 2 under a parent scale of 4 gives 0.5. A zero parent scale gives 0 in
        // place of a division by zero.
        localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                       ps.z != 0 ? worldScale.z / ps.z : 0};
        setPosition(worldPos);
    }
    self.propagateActivation();
}

// An empty path gives this transform itself. Among children of the same name the first one not
// destroyed is taken, without backtracking: with two children A of which just the second has a B,
// "A/B" gives nullptr.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (!c->destroyed() && c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    std::erase(s, this);
    // Clamped after the removal, so index is the final place: moving A to 5 in A, B, C clamps to 2
    // and gives B, C, A. setAsLastSibling relies on this.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}


// ---- RectTransform ----

Rect RectTransform::parentRect() const {
    if (parent_ && parent_->isRect()) return static_cast<const RectTransform*>(parent_)->rect();
    return {};
}

// Interpolates between the anchors by the pivot: a parent rect with x -100 and width 200, anchors
// 0 and 1 and pivot 0.25 give -100 + 200 * 0.25 = -50.
Vector2 RectTransform::anchorReference() const {
    const Rect pr = parentRect();
    return {pr.x + pr.width * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x),
            pr.y + pr.height * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y)};
}

Rect RectTransform::rect() const {
    const Rect pr = parentRect();
    // Parent width 200, anchors 0 and 1 and sizeDelta -20 give 180, and pivot 0.5 then puts x at
    // -90. Without a parent rect, sizeDelta alone is the size.
    const Vector2 size{pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                       pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector3 RectTransform::localPositionFromLayout() const {
    const Vector2 ref = anchorReference();
    return {ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, z_};
}

void RectTransform::setLocalPositionFromLayout(Vector3 p) {
    const Vector2 ref = anchorReference();
    anchoredPosition_ = {p.x - ref.x, p.y - ref.y};
    z_ = p.z;
}

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition_ - Vector2::scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2::scale(sizeDelta_, Vector2{1, 1} - pivot_);
}

// Moves the min corner and leaves offsetMax as it was. With pivot 0.5, sizeDelta 100 and
// anchoredPosition 0, offsetMin is -50; setting -30 gives offset 20, sizeDelta 80 and
// anchoredPosition 10, so offsetMax stays 50.
void RectTransform::setOffsetMin(Vector2 v) {
    const Vector2 offset = v - offsetMin();
    sizeDelta_ = sizeDelta_ - offset;
    anchoredPosition_ = anchoredPosition_ + Vector2::scale(offset, Vector2{1, 1} - pivot_);
}

void RectTransform::setOffsetMax(Vector2 v) {
    const Vector2 offset = v - offsetMax();
    sizeDelta_ = sizeDelta_ + offset;
    anchoredPosition_ = anchoredPosition_ + Vector2::scale(offset, pivot_);
}

// Solves rect() for sizeDelta with the parent's present size; if the anchors are apart, a later
// change of the parent changes this size again.
void RectTransform::setSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect pr = parentRect();
    if (axis == Axis::Horizontal)
        sizeDelta_.x = size - pr.width * (anchorMax_.x - anchorMin_.x);
    else
        sizeDelta_.y = size - pr.height * (anchorMax_.y - anchorMin_.y);
}

}  // namespace tavrin
