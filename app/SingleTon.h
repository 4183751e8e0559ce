#pragma once
// SingleTon<T>::Instance(): the process-wide manager component of type T. Returns the
// stored instance while it lives; else adopts an active T found in the loaded scenes (which
// then dies with its scene); else creates a scene object named after T, carrying a new T,
// that survives scene loads.
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

template <class T>
class SingleTon {
public:
    SingleTon() = default;

    static T* Instance() {
        if (T* stored = instance().get()) return stored;
        tavrin::World& world = tavrin::World::current();
        if (T* found = world.findObjectOfType<T>()) {
            instance() = tavrin::Handle<T>(found);
            return found;
        }
        tavrin::GameObject& object = world.createObject(tavrin::componentTypeName<T>());
        world.dontDestroyOnLoad(object);
        T& created = object.addComponent<T>();
        instance() = tavrin::Handle<T>(&created);
        return &created;
    }

private:
    static tavrin::Handle<T>& instance() {
        static tavrin::Handle<T> stored;
        return stored;
    }
};
