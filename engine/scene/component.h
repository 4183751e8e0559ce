#pragma once
// Components: the behaviour attached to a scene object, with the engine's lifecycle hooks.
//
// Hook order for one component: awake (once, when its object is first active in the
// hierarchy) -> onEnable (each time it becomes active and enabled) -> start (once, in the
// loop's start phase before its first update) -> update / fixedUpdate / lateUpdate each
// frame -> onDisable (each time it stops being active and enabled) -> onDestroy (once).
#include <cstdint>
#include <type_traits>

#include "engine/scene/object.h"

namespace tavrin {

class GameObject;
class Transform;
class World;

// Which per-frame hooks a component type overrides, found at compile time so that each
// frame pass walks only the components that do something in it.
namespace hooks {
constexpr std::uint8_t kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4;
constexpr std::uint8_t kAll = kUpdate | kFixedUpdate | kLateUpdate;
}  // namespace hooks

class Component;
template <class T>
constexpr std::uint8_t hookMaskOf();

class Component : public Object {
public:
    ~Component() override;

    // Components come from a pool of same-size blocks, so that the components a frame pass
    // walks lie close together in memory (one thread: the pool is unsynchronised).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const { return *world_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and its object active in the hierarchy, and not destroyed.
    bool isActiveAndEnabled() const;
    void destroy();

    // Bumped each time the component stops being active and enabled; frame tasks started
    // under an older generation stop.
    std::uint64_t activationGeneration() const { return activationGeneration_; }

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationFocus(bool /*focused*/) {}

private:
    friend class GameObject;
    friend class World;
    friend class SceneReader;
    void refreshActivation();  // runs awake/onEnable/onDisable after a change of state

    GameObject* gameObject_ = nullptr;
    World* world_ = nullptr;  // kept here so per-frame hooks need not touch the object
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // onEnable ran without a matching onDisable
    bool destroying_ = false;
    std::uint64_t activationGeneration_ = 0;
};

// A type that does not override a hook sees it as Component's own member.
template <class T>
constexpr std::uint8_t hookMaskOf() {
    std::uint8_t mask = 0;
    if (!std::is_same_v<decltype(&T::update), void (Component::*)()>) mask |= hooks::kUpdate;
    if (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>)
        mask |= hooks::kFixedUpdate;
    if (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
        mask |= hooks::kLateUpdate;
    return mask;
}

}  // namespace tavrin
