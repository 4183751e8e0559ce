/*
 * Numbers objects from 1 and gives each the cell its handles watch.
 */
#include "engine/scene/object.h"

namespace tavrin {
namespace {
std::int64_t nextInstanceId = 1;
}

Object::Object() : instanceId_(nextInstanceId++), alive_(std::make_shared<Object*>(this)) {}

Object::~Object() {
    markDestroyed();
}

}  // namespace tavrin
