/*
 * Binds the engine's frame task and scene types to one VM's registry, so that scripts can find,
 * move and re-parent scene objects. A single function makes the declarations, each a chain that
 * names a class and then adds its properties and methods. Bases come before the classes built on
 * them: Object, then GameObject and Component, then Transform, then RectTransform. Both
 * GetComponent methods share one lookup helper, which compares type names.
 */
#include "engine/script/scene_script_api.h"

#include <typeindex>

#include "engine/loop/task.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene.h"
#include "engine/script/binding.h"

namespace tavrin::script {
namespace {

// The first live component of the object whose type has that name.
Component* componentOfType(const GameObject& object, const std::string& type) {
    // Destroyed components are tested first and passed over, so a later live one of the same type
    // can still be found. typeid gives the most derived type and no base is tried: a RectTransform
    // is compared under its own type's name, not Transform's. With two live matches, the one
    // earlier in components() wins.
    for (const auto& c : object.components())
        if (!c->destroyed() && componentTypeName(std::type_index(typeid(*c))) == type)
            return c.get();
    // A type name that nothing is registered under ends here too, just like a component the object
    // lacks.
    return nullptr;
}

}  // namespace

// The registry belongs to one VM, so each VM whose scripts use these types needs its own call.
void registerSceneScriptApi(Registry& registry) {
    // No base and no members are given, so a script can hold a Task and hand it over but gets
    // nothing here to call on it.
    Class<Task>(registry, "Task")
        .doc("A native frame task: a patch returns it, or yields it to wait for it; it runs once");
    // The root of the classes below, which inherit instanceId. A property given a getter alone is
    // read-only.
    Class<Object>(registry, "Object")
        .doc("Anything of the engine that can be destroyed")
        .property("instanceId", &Object::instanceId);

    // activeSelf and activeInHierarchy have no setter; scripts change the state through SetActive.
    // The transform getter returns an address, so the script refers to the engine's own Transform
    // and not to a copy. componentOfType is a free function whose first parameter takes the
    // object, which is why args names only "type".
    Class<GameObject, Object>(registry, "GameObject")
        .doc("A scene object")
        .property("name", &GameObject::name,
                  [](GameObject& o, const std::string& name) { o.setName(name); })
        .property("tag", &GameObject::tag,
                  [](GameObject& o, const std::string& tag) { o.setTag(tag); })
        .property("layer", &GameObject::layer, &GameObject::setLayer)
        .property("activeSelf", &GameObject::activeSelf)
        .property("activeInHierarchy", &GameObject::activeInHierarchy)
        .property("transform", [](const GameObject& o) { return &o.transform(); })
        .method("SetActive", &GameObject::setActive, args("value"),
                doc("Activates or deactivates the object"))
        .method("Destroy", &GameObject::destroy, doc("Destroys the object and its children"))
        .method("GetComponent", &componentOfType, args("type"),
                doc("The object's component of the type named, or nil"));

    // gameObject and transform are read-only, while enabled can also be assigned.
    Class<Component, Object>(registry, "Component")
        .doc("A part of a scene object")
        .property("gameObject", [](const Component& c) { return &c.gameObject(); })
        .property("transform", [](const Component& c) { return &c.transform(); })
        .property("enabled", &Component::enabled, &Component::setEnabled)
        .method(
            "GetComponent",
            [](const Component& c, const std::string& type) {
                // The search covers the whole owning object, so asking a component for its own
                // type may return that component or an earlier one of the same type.
                return componentOfType(c.gameObject(), type);
            },
            args("type"), doc("The component of the type named on the same object, or nil"));

    // Assigning parent calls setParent with the parent alone, whereas SetParent also exposes
    // worldPositionStays, which is true when left out: t:SetParent(p) acts as t:SetParent(p,
    // true). The index methods are bound directly, with no shift here to Lua's counting from one.
    Class<Transform, Component>(registry, "Transform")
        .doc("A scene object's place, rotation and scale")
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
                defaults(true), doc("Moves the transform under another (nil: to the root)"))
        .method("GetChild", &Transform::child, args("index"), doc("The child at the index"))
        .method(
            "Find", [](const Transform& t, const std::string& path) { return t.find(path); },
            args("path"), doc("The descendant at the path of names, or nil"))
        .method("GetSiblingIndex", &Transform::siblingIndex, doc("The place among its siblings"))
        .method("SetSiblingIndex", &Transform::setSiblingIndex, args("index"),
                doc("Moves it to a place among its siblings"))
        .method("SetAsFirstSibling", &Transform::setAsFirstSibling,
                doc("Moves it first among its siblings"))
        .method("SetAsLastSibling", &Transform::setAsLastSibling,
                doc("Moves it last among its siblings"))
        .method("TransformPoint", &Transform::transformPoint, args("point"),
                doc("A local point in world space"))
        .method("InverseTransformPoint", &Transform::inverseTransformPoint, args("point"),
                doc("A world point in local space"));

    // rectSize is read-only and its lambda returns by value, so a script resizes through
    // sizeDelta, the offsets or SetSizeWithCurrentAnchors.
    Class<RectTransform, Transform>(registry, "RectTransform")
        .doc("A UI element's rectangle: anchors, pivot and offsets")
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
                // Only 0 selects the width; every other number selects the height, without a range
                // check. For example, (0, 200) sets a width of 200 and (1, 50) a height of 50.
                r.setSizeWithCurrentAnchors(
                    axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                    size);
            },
            args("axis", "size"), doc("Sets the width (axis 0) or height (axis 1)"));
}

}  // namespace tavrin::script
