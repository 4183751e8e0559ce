#pragma once
// A small customer skeleton for the dressing tests, over the skeletal tests' parts atlas.
//
// Skeleton "test/Customer": slots shadow, body, head (placeholders of the same names). Skins:
// "default" (the shadow, and "Head_Bald" as the fallback head), "PM_1" ("Body_PM_1",
// "Head_PM_1"), "PM_2" ("Body_PM_2", "Head_PM_2"): attachment names differ from their
// placeholders, as in the game's content. Animations "PM_idle", "PM_walk", "PL_idle",
// "PL_walk", one second each.
//
// A character: an object holding the role, with a child "Skeleton" holding the renderer.
#include <string>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/skeletal/renderers.h"
#include "tests/engine/skeletal/skeletal_fixture.h"

namespace tavrin::test {

inline const char* const kCustomerSkeleton = R"({
  "atlas": "test/parts",
  "bones": [{"name": "root"}, {"name": "neck", "parent": "root", "y": 8}],
  "slots": [
    {"name": "shadow", "bone": "root", "attachment": "shadow"},
    {"name": "body", "bone": "root", "attachment": "body"},
    {"name": "head", "bone": "neck", "attachment": "head"}
  ],
  "skins": [
    {"name": "default", "attachments": [
      {"slot": "shadow", "placeholder": "shadow"},
      {"slot": "head", "placeholder": "head", "name": "Head_Bald", "sprite": "head_a"}]},
    {"name": "PM_1", "attachments": [
      {"slot": "body", "placeholder": "body", "name": "Body_PM_1", "sprite": "body_a"},
      {"slot": "head", "placeholder": "head", "name": "Head_PM_1", "sprite": "head_b"}]},
    {"name": "PM_2", "attachments": [
      {"slot": "body", "placeholder": "body", "name": "Body_PM_2", "sprite": "body_b"},
      {"slot": "head", "placeholder": "head", "name": "Head_PM_2", "sprite": "head_a"}]}
  ],
  "animations": [
    {"name": "PM_idle", "duration": 1}, {"name": "PM_walk", "duration": 1},
    {"name": "PL_idle", "duration": 1}, {"name": "PL_walk", "duration": 1}
  ]
})";

inline std::shared_ptr<skeletal::SkeletonData> customerData() {
    return readWithParts(kCustomerSkeleton, "test/Customer");
}

// The attachment name a slot of the renderer shows, "" for none.
template <class Renderer>
std::string shown(Renderer& renderer, const char* slot) {
    const skeletal::RegionAttachment* a = renderer.skeleton()->findSlot(slot)->attachment();
    return a ? a->name : "";
}

// An object holding `Role` with its renderer on a child; UI objects for UI renderers.
template <class Role, class Renderer>
Role& makeCharacter(World& world, const std::string& name, Transform* parent = nullptr) {
    constexpr bool ui = std::is_same_v<Renderer, skeletal::UISkeletonRenderer>;
    GameObject& root = ui ? world.createUiObject(name) : world.createObject(name);
    if (parent) root.transform().setParent(parent, false);
    GameObject& body = ui ? world.createUiObject("Skeleton") : world.createObject("Skeleton");
    body.transform().setParent(&root.transform(), false);
    auto& renderer = body.addComponent<Renderer>();
    renderer.skeletonData = customerData();
    renderer.initialize();
    return root.addComponent<Role>();
}

}  // namespace tavrin::test
