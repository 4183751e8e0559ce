/*
 * Allocates components and moves them through their lifecycle. Changes of the enabled state or of
 * the object's activity end in refreshActivation, which compares the wanted state with the flags
 * of hooks already run and calls those due through the world. The world carries out destruction
 * and is handed components still waiting for start.
 */
#include "engine/scene/component.h"

#include <cstddef>
#include <memory_resource>

#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace tavrin {
namespace {
[[maybe_unused]] std::pmr::unsynchronized_pool_resource& componentPool() {
    static std::pmr::unsynchronized_pool_resource pool;
    return pool;
}
}  // namespace

// Under AddressSanitizer components use the global heap, so use-after-free is still caught.
#if defined(__SANITIZE_ADDRESS__)
void* Component::operator new(std::size_t size) {
    return ::operator new(size);
}
void Component::operator delete(void* block, std::size_t size) {
    ::operator delete(block, size);
}
#else
void* Component::operator new(std::size_t size) {
    return componentPool().allocate(size, alignof(std::max_align_t));
}

void Component::operator delete(void* block, std::size_t size) {
    componentPool().deallocate(block, size, alignof(std::max_align_t));
}
#endif

Component::~Component() = default;

Transform& Component::transform() const {
    return gameObject_->transform();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed() && gameObject_->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    refreshActivation();
}

void Component::destroy() {
    world().destroyComponent(*this);
}

void Component::refreshActivation() {
    World& w = world();
    const bool objectActive = !destroying_ && gameObject_->activeInHierarchy();
    if (objectActive && !awoken_) {
        // Each flag is set before its hook, so a hook that leads back here is not run twice. A
        // disabled component is still awoken.
        awoken_ = true;
        w.guarded([this] { awake(); });
    }
    // enabled_ and the destruction flags are read after awake, which may have changed them.
    const bool shouldBeLive = objectActive && enabled_ && !destroying_ && !destroyed();
    if (shouldBeLive && !live_) {
        live_ = true;
        w.guarded([this] { onEnable(); });
        if (!started_) w.pendingStart_.push_back(this);
    } else if (!shouldBeLive && live_) {
        live_ = false;
        ++activationGeneration_;
        w.guarded([this] { onDisable(); });
    }
}

}  // namespace tavrin
