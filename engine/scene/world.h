#pragma once
// The world: every scene object, the loaded scenes, the frame clock and object lookup.
//
// One world is current at a time (`World::current()`); the player has one, each test makes
// its own. Scenes are loaded in single mode: every object of the loaded scenes is destroyed
// except the survivors (marked with `dontDestroyOnLoad`) and their children.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace tavrin {

class ComponentRegistry;

class Scene {
public:
    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    std::vector<GameObject*> rootObjects() const;

private:
    friend class World;
    World* world_ = nullptr;
    std::string name_;
    int handle_ = 0;
    bool loaded_ = true;
};

struct FrameTime {
    float deltaTime = 0;   // of the current frame, or the fixed delta inside a fixed step
    float time = 0;        // engine time at the start of the current frame
    double exactTime = 0;  // the same, accumulated in double precision for timing rules
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
};

class World {
public:
    explicit World(ComponentRegistry* registry = nullptr);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The current world; set by the most recently constructed live world.
    static World& current();
    static World* currentOrNull();

    FrameTime& time() { return time_; }
    ComponentRegistry& registry() const { return *registry_; }

    // Scene objects are created in the active scene, as roots, active.
    GameObject& createObject(std::string name = "GameObject");
    GameObject& createUiObject(std::string name = "GameObject");
    void dontDestroyOnLoad(GameObject& object);
    // Moves the object's whole hierarchy (from its root) into `scene`.
    void moveToScene(GameObject& object, Scene& scene);

    Scene& activeScene() const { return *activeScene_; }
    Scene& survivorScene() const { return *survivors_; }
    // Unloads every loaded scene but the survivors' and makes a new, empty, active scene. An
    // unloaded scene is freed by the next flushDestroyed (once no object names it), so a
    // Scene pointer is good only while its scene is loaded.
    Scene& beginSingleLoad(std::string name);
    // beginSingleLoad, then the scene's objects from JSON (see serialization.h).
    Scene& loadSceneSingle(std::string name, const nlohmann::json& sceneData);
    std::vector<Scene*> loadedScenes() const;

    // An active, enabled component of the type in the loaded scenes, or nullptr.
    template <class T>
    T* findObjectOfType() const {
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c); t && t->isActiveAndEnabled()) return t;
        return nullptr;
    }
    // An active root-level or nested object: a plain name, or a "/" path from a root.
    GameObject* find(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;

    // A template (JSON) as a new root object of the active scene; see serialization.h.
    GameObject& instantiate(const nlohmann::json& templateData, Transform* parent = nullptr);
    // A deep copy of an object and its children, with references inside the copy remapped.
    GameObject& clone(const GameObject& original, Transform* parent = nullptr);

    // Calls the named message handler of every component of the active object of that name
    // (host-to-app messages). Returns false when no such object or handler exists.
    bool sendMessage(std::string_view objectName, std::string_view method,
                     const std::optional<std::string>& argument);

    // Loop phases (see engine/loop): each walks the live components in creation order.
    void runStarts();
    void runUpdates();
    void runFixedUpdates();
    void runLateUpdates();
    void broadcastPause(bool paused);
    void broadcastFocus(bool focused);
    void flushDestroyed();

    // Error containment for every hook and task: one Exception log message.
    void reportError(std::exception_ptr error) const;

    std::size_t objectCount() const { return objects_.size(); }
    // The scene objects not destroyed (objectCount also holds those destroyed this frame).
    std::size_t liveObjectCount() const;
    // The scenes held: the loaded ones, and unloaded ones not yet freed.
    std::size_t sceneCount() const { return scenes_.size(); }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class SceneReader;
    template <class F>
    void guarded(F&& f) const {
        try {
            f();
        } catch (...) {
            reportError(std::current_exception());
        }
    }
    void registerComponent(Component* component, std::uint8_t hookMask);
    Scene& newScene(std::string name);
    void destroyObject(GameObject& object);
    void destroyComponent(Component& component);
    void freeUnloadedScenes();
    void collectRootsOf(const Scene& scene, std::vector<GameObject*>& out) const;
    friend class Scene;

    ComponentRegistry* registry_;
    std::unique_ptr<ComponentRegistry> ownedRegistry_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    Scene* survivors_ = nullptr;
    int nextSceneHandle_ = 1;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // creation order; destroyed ones until flush
    std::vector<Component*> updaters_, fixedUpdaters_, lateUpdaters_;  // by overridden hook
    std::vector<Component*> pendingStart_;                             // created, start not yet run
    bool anyDestroyed_ = false;
    bool sceneUnloaded_ = false;  // since the last flush
    FrameTime time_;
};

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    // Then the descendants, depth first, each before its children, without recursion (a
    // tree may be deep).
    const auto& children = transform().children();
    std::vector<const Transform*> stack(children.rbegin(), children.rend());
    while (!stack.empty()) {
        const GameObject& o = stack.back()->gameObject();
        stack.pop_back();
        if (!includeInactive && !o.activeInHierarchy()) continue;
        if (auto* t = o.getComponent<T>()) return t;
        const auto& below = o.transform().children();
        stack.insert(stack.end(), below.rbegin(), below.rend());
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    std::vector<const Transform*> stack{&transform()};
    while (!stack.empty()) {
        const GameObject& o = stack.back()->gameObject();
        stack.pop_back();
        if (o.destroyed() || (!includeInactive && !o.activeInHierarchy())) continue;
        for (const auto& c : o.components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) found.push_back(t);
        const auto& below = o.transform().children();
        stack.insert(stack.end(), below.rbegin(), below.rend());
    }
    return found;
}

}  // namespace tavrin
