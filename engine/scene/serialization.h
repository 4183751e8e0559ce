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
#include <nlohmann/json_fwd.hpp>

namespace tavrin {

class ComponentRegistry;
class World;
class GameObject;
class Transform;
class Scene;

// Builds the objects of a template or of a scene's root list, sets their fields, resolves
// references, then runs awake/onEnable for what is active. Throws SceneError on bad data,
// and then leaves nothing behind.
GameObject& readObject(World& world, const nlohmann::json& data, Transform* parent);
void readSceneObjects(World& world, const nlohmann::json& sceneData);

// Checks that every component type and field a scene names is known to `registry`, without
// building anything, so that bad scene data can be refused before the scene replaces the
// loaded ones. Throws SceneError.
void checkSceneTypes(const ComponentRegistry& registry, const nlohmann::json& scene);

// The object and its children as a template; references to objects outside it are
// written as null.
nlohmann::json writeObject(const GameObject& root);

// A deep copy: references inside the copy point into the copy, references outside it keep
// pointing at the same objects.
GameObject& cloneObject(World& world, const GameObject& original, Transform* parent);

}  // namespace tavrin
