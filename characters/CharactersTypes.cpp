/*
 * Gives the component registry a name and a field list for each character component. Roles and
 * looks bring their own list through addDescribed; the others name their fields here. The strings
 * are separate from the C++ names, so renaming a member does not rename its field.
 */
#include "characters/CharactersTypes.h"

#include "characters/Arrow.h"
#include "characters/CheckRoleCollider.h"
#include "characters/Look.h"
#include "characters/Move.h"
#include "characters/MoveUpDown.h"
#include "characters/MySpineControllerThing.h"
#include "characters/Role.h"
#include "characters/SpineAniCon.h"

void registerCharactersTypes(tavrin::ComponentRegistry& registry) {
    registry.addDescribed<Role>("Role");
    registry.addDescribed<AnimationRole>("AnimationRole");
    registry.addDescribed<Look>("Look");
    registry.addDescribed<AnimationLook>("AnimationLook");
    registry.add<CheckRoleCollider>("CheckRoleCollider")
        .field("onCollisionEnter", &CheckRoleCollider::onCollisionEnter)
        .field("onCollisionExit", &CheckRoleCollider::onCollisionExit)
        .field("onTriggerEnter", &CheckRoleCollider::onTriggerEnter)
        .field("objs", &CheckRoleCollider::objs)
        .field("vec", &CheckRoleCollider::vec);
    registry.add<Move>("Move");
    registry.add<MoveUpDown>("MoveUpDown")
        .field("velocity", &MoveUpDown::velocity)
        .field("interval", &MoveUpDown::interval);
    // startY is left out because awake overwrites it with the object's local y.
    registry.add<Arrow>("Arrow");
    // The two renderer handles are not listed, as awake looks them up on the same object.
    registry.add<MySpineControllerThing>("MySpineControllerThing")
        .field("footstepEventName", &MySpineControllerThing::footstepEventName);
    // State and AllAnimationName are open to scripts but are not fields here.
    registry.add<SpineAniCon>("SpineAniCon")
        .field("SpineAni", &SpineAniCon::SpineAni)
        .field("IsLoop", &SpineAniCon::IsLoop)
        .field("StartState", &SpineAniCon::StartState)
        .field("InState", &SpineAniCon::InState)
        .field("isSwitchEnd", &SpineAniCon::isSwitchEnd)
        .field("SwitchTime", &SpineAniCon::SwitchTime);
}
