#pragma once
// Transforms (position, rotation, scale in a parent hierarchy) and UI rectangles.
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"

namespace tavrin {

class RectTransform;

class Transform : public Component {
public:
    ~Transform() override;

    Vector3 localPosition() const;
    void setLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void setLocalRotation(Quaternion q) { localRotation_ = q; }
    Vector3 localScale() const { return localScale_; }
    void setLocalScale(Vector3 s) { localScale_ = s; }
    // Euler angles in degrees; read back in [0, 360).
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 d) { localRotation_ = Quaternion::euler(d); }

    Vector3 position() const;
    void setPosition(Vector3 world);
    Quaternion rotation() const;
    void setRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 d) { setRotation(Quaternion::euler(d)); }
    // Product of the scales up the hierarchy, ignoring rotation skew.
    Vector3 lossyScale() const;

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverseAffine(); }
    Vector3 transformPoint(Vector3 local) const {
        return localToWorldMatrix().multiplyPoint(local);
    }
    Vector3 inverseTransformPoint(Vector3 world) const {
        return worldToLocalMatrix().multiplyPoint(world);
    }

    bool isRect() const { return isRect_; }
    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const { return children_.at(index); }
    // The descendant at a "/"-separated path of child names, or nullptr.
    Transform* find(std::string_view path) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    Transform& root();

protected:
    friend class GameObject;
    friend class World;
    friend class SceneReader;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    bool isRect_ = false;
};

// A UI rectangle, laid out inside its parent rectangle by anchors, pivot and offsets.
// The stored state is anchorMin/Max, pivot, anchoredPosition, sizeDelta and local z;
// localPosition, rect and offsets are derived from it and the parent's rect.
class RectTransform : public Transform {
public:
    RectTransform() { isRect_ = true; }

    Vector2 anchorMin() const { return anchorMin_; }
    void setAnchorMin(Vector2 v) { anchorMin_ = v; }
    Vector2 anchorMax() const { return anchorMax_; }
    void setAnchorMax(Vector2 v) { anchorMax_ = v; }
    Vector2 pivot() const { return pivot_; }
    void setPivot(Vector2 v) { pivot_ = v; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void setAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
    Vector3 anchoredPosition3D() const { return {anchoredPosition_.x, anchoredPosition_.y, z_}; }
    void setAnchoredPosition3D(Vector3 v) {
        anchoredPosition_ = {v.x, v.y};
        z_ = v.z;
    }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vector2 v) { sizeDelta_ = v; }

    Vector2 offsetMin() const;
    void setOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void setOffsetMax(Vector2 v);

    // In local space, relative to the pivot.
    Rect rect() const;
    enum class Axis { Horizontal = 0, Vertical = 1 };
    void setSizeWithCurrentAnchors(Axis axis, float size);

private:
    friend class Transform;
    Vector3 localPositionFromLayout() const;
    void setLocalPositionFromLayout(Vector3 p);
    Rect parentRect() const;
    Vector2 anchorReference() const;  // where the pivot sits when anchoredPosition is 0

    Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{}, sizeDelta_{100, 100};
    float z_ = 0;
};

}  // namespace tavrin
