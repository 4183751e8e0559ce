#pragma once
// The enabled components of one kind, in the order they were enabled, across every world.
// Components add themselves in onEnable and remove themselves in onDisable and their
// destructor, so the list never holds a dead one.
#include <algorithm>
#include <vector>

#include "engine/scene/world.h"

namespace tavrin::internal {

template <class T>
class EnabledList {
public:
    void add(T* component) {
        if (std::find(items_.begin(), items_.end(), component) == items_.end())
            items_.push_back(component);
    }
    void remove(T* component) { std::erase(items_, component); }

    // Those of `world`, in enable order.
    template <class F>
    void forEach(const World& world, F&& f) const {
        for (T* component : items_)
            if (&component->world() == &world && component->isActiveAndEnabled()) f(*component);
    }

private:
    std::vector<T*> items_;
};

}  // namespace tavrin::internal
