/*
 * Gives an object its transform, attaches components and carries activity down the tree. An object
 * counts as active when its own flag and its parent's cached state are both true;
 * propagateActivation rebuilds that cache, then lets the components run the hooks that are due.
 * The constructor adds the transform without attach, so it is neither registered with the world
 * there nor refreshed.
 */
#include "engine/scene/game_object.h"

#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace tavrin {

GameObject::GameObject(World& world, std::string name, bool rect)
    : world_(&world), name_(std::move(name)) {
    std::unique_ptr<Transform> t;
    if (rect)
        t = std::make_unique<RectTransform>();
    else
        t = std::make_unique<Transform>();
    t->gameObject_ = this;
    t->world_ = &world;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    return activeInHierarchyCache_ && !destroyed();
}

RectTransform* GameObject::rectTransform() const {
    return transform_->isRect_ ? static_cast<RectTransform*>(transform_) : nullptr;
}

Scene& GameObject::scene() const {
    return *scene_;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active || destroyed()) return;
    activeSelf_ = active;
    propagateActivation();
}

void GameObject::propagateActivation() {
    // Depth first, each object before its children, without recursion (a tree may be deep).
    // An object's children are taken when it is reached: its hooks may re-parent them.
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        const Transform* parent = o->transform_->parent();
        // Parents are handled before their children, so within this walk the parent's cache is
        // already up to date.
        o->activeInHierarchyCache_ =
            o->activeSelf_ && (!parent || parent->gameObject().activeInHierarchyCache_);
        // Indexed, since a hook may attach a component and reallocate the vector.
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c != o->transform_) c->refreshActivation();
        }
        // Pushed in reverse so that the first child is popped first.
        const auto& children = o->transform_->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
}

Component& GameObject::attach(std::unique_ptr<Component> component, std::uint8_t hookMask) {
    if (destroyed()) throw std::logic_error("cannot add a component to a destroyed object");
    Component* c = component.get();
    // refreshActivation needs the owner and the world, so both are set before it runs.
    c->gameObject_ = this;
    c->world_ = world_;
    components_.push_back(std::move(component));
    world_->registerComponent(c, hookMask);
    c->refreshActivation();
    return *c;
}

void GameObject::destroy() {
    world_->destroyObject(*this);
}

}  // namespace tavrin
