#pragma once
// JSON scenes and templates.
//
// An object:  {"name": "Door", "tag": "Untagged", "layer": 0, "active": true,
//              "transform": {"position": [x,y,z], "rotation": [ex,ey,ez], "scale": [x,y,z]},
//              or, for a UI object, "rect": {"anchorMin": [..], "anchorMax": [..],
//                  "pivot": [..], "anchoredPosition": [..], "sizeDelta": [..],
//                  "rotation": [..], "scale": [..], "z": 0},
//              "components": [{"type": "Name", "enabled": true, "fields": {...}}],
//              "children": [object, ...]}
// A template is one object; a scene is {"name": "Start", "objects": [object, ...]}.
// Every key is optional. References inside a file are paths from the file's root object
// (see registry.h); in a scene the first path segment names a root object.
#include <cstddef>

#include <nlohmann/json_fwd.hpp>

namespace tavrin {

class ComponentRegistry;
class World;
class GameObject;
class Transform;
class Scene;

// The deepest JSON nesting a template or scene file may have. Its readers recurse once per
// level, so a deeper file is refused before it is read; objects, two levels each (an object
// and its "children" list), may nest half as deep.
inline constexpr std::size_t kMaxNesting = 1000;
inline constexpr std::size_t kMaxObjectDepth = kMaxNesting / 2;

// True when `data` has containers nested more than `levels` deep (a container holding only
// plain values is one level). Walks without recursion.
bool nestsDeeperThan(const nlohmann::json& data, std::size_t levels);

// Builds the objects of a template or of a scene's root list, sets their fields, resolves
// references, then runs awake/onEnable for what is active. Throws SceneError on bad data
// (objects nested deeper than kMaxObjectDepth included), and then leaves nothing behind.
GameObject& readObject(World& world, const nlohmann::json& data, Transform* parent);
void readSceneObjects(World& world, const nlohmann::json& sceneData);

// Checks that every component type and field that a template (one object) or a scene names
// is known to `registry`, without building anything, so that bad data can be refused before
// it is used (before a scene replaces the loaded ones, or when content is published). Throws
// SceneError naming the unknown type or field.
void checkComponentTypes(const ComponentRegistry& registry, const nlohmann::json& data, bool scene);

// The object and its children as a template; references to objects outside it are
// written as null. Throws SceneError for a tree deeper than kMaxObjectDepth.
nlohmann::json writeObject(const GameObject& root);

// A deep copy: references inside the copy point into the copy, references outside it keep
// pointing at the same objects. Throws SceneError for a tree deeper than kMaxObjectDepth.
GameObject& cloneObject(World& world, const GameObject& original, Transform* parent);

}  // namespace tavrin
