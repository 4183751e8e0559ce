#include "engine/script/scene_script_api.h"

#include "engine/scene/scene.h"
#include "engine/script/binding.h"

namespace tavrin::script {

void registerSceneScriptApi(Registry& registry) {
    Class<Object>(registry, "Object").property("instanceId", &Object::instanceId);

    Class<GameObject, Object>(registry, "GameObject")
        .property("name", &GameObject::name,
                  [](GameObject& o, const std::string& name) { o.setName(name); })
        .property("tag", &GameObject::tag,
                  [](GameObject& o, const std::string& tag) { o.setTag(tag); })
        .property("layer", &GameObject::layer, &GameObject::setLayer)
        .property("activeSelf", &GameObject::activeSelf)
        .property("activeInHierarchy", &GameObject::activeInHierarchy)
        .property("transform", [](const GameObject& o) { return &o.transform(); })
        .method("SetActive", &GameObject::setActive, args("value"))
        .method("Destroy", &GameObject::destroy);

    Class<Component, Object>(registry, "Component")
        .property("gameObject", [](const Component& c) { return &c.gameObject(); })
        .property("transform", [](const Component& c) { return &c.transform(); })
        .property("enabled", &Component::enabled, &Component::setEnabled);

    Class<Transform, Component>(registry, "Transform")
        .property("position", &Transform::position, &Transform::setPosition)
        .property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
        .property("eulerAngles", &Transform::eulerAngles, &Transform::setEulerAngles)
        .property("localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles)
        .property("localScale", &Transform::localScale, &Transform::setLocalScale)
        .property("lossyScale", &Transform::lossyScale)
        .property("parent", &Transform::parent,
                  [](Transform& t, Transform* parent) { t.setParent(parent); })
        .property("childCount", &Transform::childCount)
        .method("SetParent", &Transform::setParent, args("parent", "worldPositionStays"),
                defaults(true))
        .method("GetChild", &Transform::child, args("index"))
        .method(
            "Find", [](const Transform& t, const std::string& path) { return t.find(path); },
            args("path"))
        .method("GetSiblingIndex", &Transform::siblingIndex)
        .method("SetSiblingIndex", &Transform::setSiblingIndex, args("index"))
        .method("SetAsFirstSibling", &Transform::setAsFirstSibling)
        .method("SetAsLastSibling", &Transform::setAsLastSibling)
        .method("TransformPoint", &Transform::transformPoint, args("point"))
        .method("InverseTransformPoint", &Transform::inverseTransformPoint, args("point"));

    Class<RectTransform, Transform>(registry, "RectTransform")
        .property("anchorMin", &RectTransform::anchorMin, &RectTransform::setAnchorMin)
        .property("anchorMax", &RectTransform::anchorMax, &RectTransform::setAnchorMax)
        .property("pivot", &RectTransform::pivot, &RectTransform::setPivot)
        .property("anchoredPosition", &RectTransform::anchoredPosition,
                  &RectTransform::setAnchoredPosition)
        .property("anchoredPosition3D", &RectTransform::anchoredPosition3D,
                  &RectTransform::setAnchoredPosition3D)
        .property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta)
        .property("offsetMin", &RectTransform::offsetMin, &RectTransform::setOffsetMin)
        .property("offsetMax", &RectTransform::offsetMax, &RectTransform::setOffsetMax)
        .property("rectSize", [](const RectTransform& r) { return r.rect().size(); })
        .method(
            "SetSizeWithCurrentAnchors",
            [](RectTransform& r, int axis, float size) {
                r.setSizeWithCurrentAnchors(
                    axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                    size);
            },
            args("axis", "size"));
}

}  // namespace tavrin::script
