#pragma once
// Scene objects: a name, tag, layer, active flag, a transform and components.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace tavrin {

class Scene;
class RectTransform;

class GameObject : public Object {
public:
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    Transform& transform() const { return *transform_; }
    // The transform as a UI rectangle, or nullptr for a plain transform.
    RectTransform* rectTransform() const;
    World& world() const { return *world_; }
    Scene& scene() const;

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component), hookMaskOf<T>());
        return ref;
    }
    // Attaches an already constructed component (registry factories, clones); `hookMask`
    // names the per-frame hooks its type overrides.
    Component& attach(std::unique_ptr<Component> component, std::uint8_t hookMask = hooks::kAll);

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    // Every component of the type on this object and its descendants, depth first, each
    // object before its children.
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    void destroy();

    GameObject(World& world, std::string name, bool rect);
    ~GameObject() override;

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class SceneReader;
    void propagateActivation();  // after activeInHierarchy may have changed in this subtree

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchyCache_ = true;
    Scene* scene_ = nullptr;  // of the root; children follow their root
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace tavrin
