/*
 * Owns the scenes and objects, runs component hooks and frees what was destroyed. Destruction
 * takes two steps: destroyObject or destroyComponent runs the hooks and marks, then flushDestroyed
 * erases and frees, so the raw pointers in the component lists stay good in between. Hooks may
 * create objects and components, so the frame phases and broadcasts walk by index or over a list
 * swapped out beforehand. Exceptions from the hooks called here are caught by guarded and
 * reported, and the walk goes on.
 */
#include "engine/scene/world.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/base/current.h"
#include "engine/log/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/serialization.h"

namespace tavrin {

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> roots;
    if (loaded_) world_->collectRootsOf(*this, roots);
    return roots;
}

World::World(ComponentRegistry* registry) : registry_(registry) {
    if (!registry_) {
        ownedRegistry_ = std::make_unique<ComponentRegistry>();
        registry_ = ownedRegistry_.get();
    }
    // Both scenes must exist before the first object: createObject stores activeScene_ in it, and
    // freeUnloadedScenes later reads that pointer without a null test.
    survivors_ = &newScene("DontDestroyOnLoad");
    activeScene_ = &newScene("Untitled");
    CurrentInstance<World>::enter(this);
}

// Only roots are destroyed directly, and each takes its subtree along. The size is read afresh on
// each pass, so roots that hooks append are destroyed too. The world is left last, after the hooks
// have run and the objects are freed.
World::~World() {
    // Hooks may create objects while we destroy: walk by index over what exists now.
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (!objects_[i]->destroyed() && !objects_[i]->transform().parent())
            destroyObject(*objects_[i]);
    flushDestroyed();
    CurrentInstance<World>::leave(this);
}

World& World::current() {
    return CurrentInstance<World>::require("no engine world exists");
}

World* World::currentOrNull() {
    return CurrentInstance<World>::get();
}

void World::reportError(std::exception_ptr error) const {
    log::uncaught(error);
}

Scene& World::newScene(std::string name) {
    auto scene = std::make_unique<Scene>();
    scene->name_ = std::move(name);
    scene->handle_ = nextSceneHandle_++;
    scene->world_ = this;
    scenes_.push_back(std::move(scene));
    return *scenes_.back();
}

GameObject& World::createObject(std::string name) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name), false));
    objects_.back()->scene_ = activeScene_;
    return *objects_.back();
}

GameObject& World::createUiObject(std::string name) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name), true));
    objects_.back()->scene_ = activeScene_;
    return *objects_.back();
}

void World::registerComponent(Component* component, std::uint8_t hookMask) {
    components_.push_back(component);
    if (hookMask & hooks::kUpdate) updaters_.push_back(component);
    if (hookMask & hooks::kFixedUpdate) fixedUpdaters_.push_back(component);
    if (hookMask & hooks::kLateUpdate) lateUpdaters_.push_back(component);
}

void World::dontDestroyOnLoad(GameObject& object) {
    moveToScene(object, *survivors_);
}

void World::moveToScene(GameObject& object, Scene& scene) {
    // Starts from the root, since a hierarchy shares one scene: dontDestroyOnLoad on a child keeps
    // its parents and siblings too.
    std::vector<Transform*> stack{&object.transform().root()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject().scene_ = &scene;
        stack.insert(stack.end(), t->children().begin(), t->children().end());
    }
}

std::vector<Scene*> World::loadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_)
        if (s->loaded_) out.push_back(s.get());
    return out;
}

std::size_t World::liveObjectCount() const {
    return static_cast<std::size_t>(std::count_if(objects_.begin(), objects_.end(),
                                                  [](const auto& o) { return !o->destroyed(); }));
}

void World::collectRootsOf(const Scene& scene, std::vector<GameObject*>& out) const {
    for (const auto& o : objects_)
        if (!o->destroyed() && o->scene_ == &scene && !o->transform().parent())
            out.push_back(o.get());
}

Scene& World::beginSingleLoad(std::string name) {
    // Collected first, because destroy hooks may create objects, and growing objects_ would break
    // a range loop over it.
    std::vector<GameObject*> doomed;
    for (const auto& o : objects_)
        if (!o->destroyed() && !o->transform().parent() && o->scene_ != survivors_)
            doomed.push_back(o.get());
    for (GameObject* o : doomed) destroyObject(*o);
    for (auto& s : scenes_)
        if (s.get() != survivors_) s->loaded_ = false;
    // Unloaded scenes are freed by the flush: until then destroyed objects still name theirs.
    sceneUnloaded_ = true;
    // Made after the destruction, so objects that destroy hooks create in the active scene land in
    // the old one and do not show up in the new one.
    activeScene_ = &newScene(std::move(name));
    return *activeScene_;
}

Scene& World::loadSceneSingle(std::string name, const nlohmann::json& sceneData) {
    Scene& scene = beginSingleLoad(std::move(name));
    // The old scenes are already unloaded here, so a throw leaves the new scene active and empty.
    // Running checkComponentTypes before the load refuses unknown types and fields while the old
    // scenes still stand.
    readSceneObjects(*this, sceneData);
    return scene;
}

// A plain name matches at any depth, and the first active object in creation order wins. For
// "Door/Handle", Door must be a root; if the rest of the path is not found or ends at an inactive
// object, the search goes on to the next root named Door.
GameObject* World::find(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    const std::string_view first = nameOrPath.substr(0, slash);
    for (const auto& o : objects_) {
        if (o->destroyed() || !o->activeInHierarchy() || o->name() != first) continue;
        if (slash == std::string_view::npos) return o.get();
        if (o->transform().parent()) continue;
        Transform* t = o->transform().find(nameOrPath.substr(slash + 1));
        if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (!o->destroyed() && o->activeInHierarchy() && o->tag() == tag) return o.get();
    return nullptr;
}

GameObject& World::instantiate(const nlohmann::json& templateData, Transform* parent) {
    return readObject(*this, templateData, parent);
}

GameObject& World::clone(const GameObject& original, Transform* parent) {
    return cloneObject(*this, original, parent);
}

bool World::sendMessage(std::string_view objectName, std::string_view method,
                        const std::optional<std::string>& argument) {
    GameObject* target = find(objectName);
    if (!target) return false;
    bool handled = false;
    for (std::size_t i = 0; i < target->components().size(); ++i) {
        Component* c = target->components()[i].get();
        const ComponentType* type = registry_->typeOf(*c);
        if (!type || c->destroyed()) continue;
        auto it = type->messages.find(method);
        if (it == type->messages.end()) continue;
        // Set before the call, so a handler that throws still counts as handled.
        handled = true;
        guarded([&] { it->second(*c, argument); });
    }
    return handled;
}

void World::runStarts() {
    std::vector<Component*> pending;
    // Swapped out, so whatever a start hook adds to pendingStart_ does not disturb this loop and
    // waits for the next call.
    pending.swap(pendingStart_);
    for (Component* c : pending) {
        if (c->destroyed() || c->started_) continue;
        if (!c->live_) continue;  // becomes pending again when it is next enabled
        // Set before the call, so a start that throws is not run again and the component can still
        // get its updates.
        c->started_ = true;
        guarded([c] { c->start(); });
    }
}

// Components appended by a hook are reached in this same pass but skipped until runStarts has set
// started_. Destroyed ones stay listed until flushDestroyed, so the indices do not shift. The
// fixed and late phases work the same way.
void World::runUpdates() {
    for (std::size_t i = 0; i < updaters_.size(); ++i) {
        Component* c = updaters_[i];
        if (c->started_ && c->live_) guarded([c] { c->update(); });
    }
}

void World::runFixedUpdates() {
    for (std::size_t i = 0; i < fixedUpdaters_.size(); ++i) {
        Component* c = fixedUpdaters_[i];
        if (c->started_ && c->live_) guarded([c] { c->fixedUpdate(); });
    }
}

void World::runLateUpdates() {
    for (std::size_t i = 0; i < lateUpdaters_.size(); ++i) {
        Component* c = lateUpdaters_[i];
        if (c->started_ && c->live_) guarded([c] { c->lateUpdate(); });
    }
}

// Tests live_ alone, so a live component whose start has not run yet is told too.
void World::broadcastPause(bool paused) {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->live_) guarded([c, paused] { c->onApplicationPause(paused); });
    }
}

void World::broadcastFocus(bool focused) {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->live_) guarded([c, focused] { c->onApplicationFocus(focused); });
    }
}

void World::destroyComponent(Component& component) {
    if (component.destroyed() || component.destroying_) return;
    if (&component == &component.gameObject().transform()) {
        throw std::logic_error("a transform is destroyed with its object, not alone");
    }
    // Set first, so that destroying the same component again from its own hook returns at the top.
    // The destroyed mark comes after onDestroy, so the hook does not yet see the component as
    // destroyed.
    component.destroying_ = true;
    component.refreshActivation();
    if (component.awoken_) guarded([&component] { component.onDestroy(); });
    component.markDestroyed();
    anyDestroyed_ = true;
}

void World::destroyObject(GameObject& object) {
    if (object.destroyed()) return;
    std::vector<GameObject*> subtree{&object};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Transform* child : subtree[i]->transform().children())
            subtree.push_back(&child->gameObject());
    // The whole subtree goes through refreshActivation before the first onDestroy runs, and the
    // objects are marked only after the last one.
    for (GameObject* o : subtree)
        for (auto& c : o->components_)
            if (!c->destroying_ && !c->destroyed()) {
                c->destroying_ = true;
                c->refreshActivation();
            }
    for (GameObject* o : subtree)
        for (auto& c : o->components_) {
            Component* comp = c.get();
            if (comp->destroyed()) continue;
            if (comp->awoken_) guarded([comp] { comp->onDestroy(); });
            comp->markDestroyed();
        }
    for (GameObject* o : subtree) o->markDestroyed();
    // Only the top is unlinked: its parent lives on and would hold a dangling child after the
    // flush. Links inside the subtree go with their objects.
    if (Transform* parent = object.transform().parent()) {
        std::erase(parent->children_, &object.transform());
        object.transform().parent_ = nullptr;
    }
    anyDestroyed_ = true;
}

// Must not run from inside a phase loop, since it shifts the indices and frees components that the
// loop may still be using.
void World::flushDestroyed() {
    if (!anyDestroyed_ && !sceneUnloaded_) return;
    sceneUnloaded_ = false;
    if (anyDestroyed_) {
        anyDestroyed_ = false;
        const auto gone = [](Component* c) { return c->destroyed(); };
        // The raw-pointer lists are cleaned first, because the test reads each component and needs
        // it still in memory.
        std::erase_if(components_, gone);
        std::erase_if(updaters_, gone);
        std::erase_if(fixedUpdaters_, gone);
        std::erase_if(lateUpdaters_, gone);
        std::erase_if(pendingStart_, gone);
        for (auto& o : objects_)
            if (!o->destroyed())
                std::erase_if(o->components_, [](const auto& c) { return c->destroyed(); });
        std::erase_if(objects_, [](const auto& o) { return o->destroyed(); });
    }
    freeUnloadedScenes();
}

// Frees the unloaded scenes that no object names any more. Destroyed objects name theirs
// until they are flushed, and an object that a destroy hook created while its scene was being
// unloaded names it for as long as it lives.
void World::freeUnloadedScenes() {
    const auto unloaded = [](const auto& s) { return !s->loaded_; };
    if (std::none_of(scenes_.begin(), scenes_.end(), unloaded)) return;
    std::unordered_set<const Scene*> named;
    for (const auto& o : objects_)
        if (!o->scene_->loaded_) named.insert(o->scene_);
    // Freeing a scene that is still named would leave scene_ dangling. Once its last object is
    // destroyed, anyDestroyed_ brings the next flush back here to free it.
    std::erase_if(scenes_, [&](const auto& s) { return !s->loaded_ && !named.count(s.get()); });
}

}  // namespace tavrin
