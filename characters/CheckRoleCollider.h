#pragma once
// Forwards the 2D contacts of its object to the scripts, by the name of the other collider's
// object, and moves its body by distances measured in interface units.
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/physics2d/physics2d.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/callback_list.h"

class CheckRoleCollider : public tavrin::Component, public tavrin::physics2d::ContactReceiver2D {
public:
    tavrin::StringCallbacks onCollisionEnter;
    tavrin::StringCallbacks onCollisionExit;
    tavrin::StringCallbacks onTriggerEnter;
    std::vector<tavrin::Handle<tavrin::GameObject>> objs;  // for the scripts
    tavrin::Vector2 vec{};                                 // for the scripts
    tavrin::Handle<tavrin::physics2d::Rigidbody2D> rigidbody;

    void awake() override;

    // Removes every listener of the three events.
    void clear();
    // Moves the body by (x, y) interface units, the same distance on screen in the scene
    // (ViewWidth / UIWidth / 100 world units each). Moves between two physics steps add up.
    void move(float x, float y);

    void onCollisionEnter2D(const tavrin::physics2d::Contact2D& contact) override;
    void onCollisionExit2D(const tavrin::physics2d::Contact2D& contact) override;
    void onTriggerEnter2D(const tavrin::physics2d::Contact2D& contact) override;
};
