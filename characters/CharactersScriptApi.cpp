#include "characters/CharactersScriptApi.h"

#include "characters/Arrow.h"
#include "characters/CheckRoleCollider.h"
#include "characters/Move.h"
#include "characters/MoveUpDown.h"
#include "characters/MySpineControllerThing.h"
#include "characters/SpineAniCon.h"
#include "engine/script/binding.h"
#include "engine/ui/ui_script_api.h"

using namespace tavrin::script;
using tavrin::Component;

void registerCharactersScriptApi(Registry& registry) {
    Class<CheckRoleCollider, Component>(registry, "CheckRoleCollider")
        .doc("Reports the 2D contacts of its object by the other object's name")
        .property("onCollisionEnter", listOf(&CheckRoleCollider::onCollisionEnter))
        .property("onCollisionExit", listOf(&CheckRoleCollider::onCollisionExit))
        .property("onTriggerEnter", listOf(&CheckRoleCollider::onTriggerEnter))
        .field("objs", &CheckRoleCollider::objs)
        .field("vec", &CheckRoleCollider::vec)
        .property("rigidbody", [](const CheckRoleCollider& c) { return c.rigidbody.get(); })
        .method("clear", &CheckRoleCollider::clear, doc("Removes every listener of the events"))
        .method("move", &CheckRoleCollider::move, args("x", "y"),
                doc("Moves the body by (x, y) interface units in the next physics step"));
    Class<MoveUpDown, Component>(registry, "MoveUpDown")
        .doc("Moves at a velocity that turns round every interval")
        .field("velocity", &MoveUpDown::velocity)
        .field("interval", &MoveUpDown::interval);
    Class<Arrow, Component>(registry, "Arrow")
        .doc("Bobs up and down while enabled")
        .field("startY", &Arrow::startY)
        .property("mSequence", [](const Arrow& a) { return a.mSequence.get(); });
    Class<Move, Component>(registry, "Move")
        .doc("Sends the object's NavMeshAgent2D to the pointer while it is down");
    Class<MySpineControllerThing, Component>(registry, "MySpineControllerThing")
        .doc("Completion callbacks of a character's UI skeleton")
        .field("footstepEventName", &MySpineControllerThing::footstepEventName)
        .property("skeletonAnimation",
                  [](const MySpineControllerThing& c) { return c.skeletonAnimation.get(); })
        .property("skeletonGraphic",
                  [](const MySpineControllerThing& c) { return c.skeletonGraphic.get(); })
        .method("CompleteEvent", &MySpineControllerThing::CompleteEvent, args("callback"),
                doc("Runs the callback each time an animation of the UI skeleton completes"));
    Class<SpineAniCon, Component>(registry, "SpineAniCon")
        .doc("Plays a UI skeleton's animations by index")
        .property(
            "SpineAni", [](const SpineAniCon& c) { return c.SpineAni.get(); },
            [](SpineAniCon& c, tavrin::skeletal::UISkeletonRenderer* s) { c.SpineAni = s; })
        .field("IsLoop", &SpineAniCon::IsLoop)
        .field("StartState", &SpineAniCon::StartState)
        .field("InState", &SpineAniCon::InState)
        .field("State", &SpineAniCon::State)
        .field("AllAnimationName", &SpineAniCon::AllAnimationName)
        .field("isSwitchEnd", &SpineAniCon::isSwitchEnd)
        .field("SwitchTime", &SpineAniCon::SwitchTime)
        .method("PlayAnim", &SpineAniCon::PlayAnim, args("index"),
                doc("Plays animation number `index` on track 0; nothing out of range"));
}
