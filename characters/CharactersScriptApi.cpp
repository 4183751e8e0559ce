/*
 * Describes the character components to the script registry, one class entry each, through member
 * pointers and small lambdas. The dressing types go first: two templates publish what the UI and
 * scene versions share, and registerDressing adds what only the scene role has. The strings are
 * the names scripts use, so changing one breaks scripts while the C++ still compiles.
 */
#include "characters/CharactersScriptApi.h"

#include "characters/Arrow.h"
#include "characters/CheckRoleCollider.h"
#include "characters/Look.h"
#include "characters/Move.h"
#include "characters/MoveUpDown.h"
#include "characters/MySpineControllerThing.h"
#include "characters/Role.h"
#include "characters/SpineAniCon.h"
#include "engine/script/binding.h"
#include "engine/ui/ui_script_api.h"

using namespace tavrin::script;
using tavrin::Component;

namespace {

// Takes the class entry by reference, so the caller can go on adding to it, as registerDressing
// does for AnimationRole. R has to be the concrete type, because describeFields is a static of
// Role and of AnimationRole, not of their shared base.
template <class R>
void publishRole(Class<R, Component>& role) {
    // This list is shared with the templates, so a field added to describeFields reaches scripts
    // with no change here.
    R::describeFields(role);
    // The property getters return by value. attachDic and mypart are copied at each read, so a
    // change to the copy does not reach the role, while useSkin copies only the shared pointer and
    // leads to the live working skin.
    role.field("sk", &R::sk)
        .property("attachDic", [](const R& r) { return r.attachDic; })
        .property("useSkin", [](const R& r) { return r.useSkin; })
        .property("mypart", [](const R& r) { return r.mypart; })
        .property("animation", [](const R& r) { return r.animation; })
        .method("Init", &R::Init, doc("Finds the skeleton renderer and learns every attachment"))
        .method("set", &R::set, args("names"),
                doc("Wears exactly the known attachments among the names"))
        .method("replacePart", &R::replacePart, args("part", "names"),
                doc("Takes off what the part wore and puts the names on"))
        .method("setPure", &R::setPure, doc("Empties the working skin"))
        .method("Play", &R::Play, args("name", "loop"),
                doc("Starts the animation on track 0 unless it is the one last started"))
        .writeOnlyProperty("use", [](R& r, bool visible) { r.use(visible); })
        .writeOnlyProperty("speed", [](R& r, float scale) { r.speed(scale); })
        .writeOnlyProperty("face", [](R& r, int facing) { r.face(facing); });
}

// L is the concrete look, so for a scene look the replacePart and setPure bound here are
// AnimationLook's own, which ignore a Programmer. They are not virtual: bound through LookOf, they
// would change a Programmer's dress.
template <class L>
void publishLook(Class<L, Component>& look) {
    L::describeFields(look);
    // Reading current on an unused look initialises it, which shows the girl and starts "idle", so
    // this getter takes a non-const look. The three after it only read stored values: before first
    // use gender reads 0, though initialising sets it to 1.
    look.property("current", [](L& l) { return l.current(); })
        .property("animation", [](const L& l) { return l.animation; })
        .property("loop", [](const L& l) { return l.loop; })
        .property("gender", [](const L& l) { return l.gender; })
        .method("setGender", &L::setGender, args("gender"),
                doc("Shows the boy for 0, the girl for 1; the girl is in use for any but 0"))
        .method("Play", &L::Play, args("name", "loop"),
                doc("Plays PM_name on the boy and, but for a Programmer, PL_name on the girl"))
        .method("set", &L::set, args("names"), doc("Dresses the role in use"))
        .method("replacePart", &L::replacePart, args("part", "names"),
                doc("Swaps one part of the role in use"))
        .method("setPure", &L::setPure, doc("Empties the working skin of the role in use"))
        .method("disable", &L::disable, doc("Hides both roles"))
        .writeOnlyProperty("speed", [](L& l, float scale) { l.speed(scale); })
        .writeOnlyProperty("face", [](L& l, int facing) { l.face(facing); });
}

void registerDressing(Registry& registry) {
    // Man is 0 and Woman is 1, the same numbers that setGender takes as a plain int.
    enumeration<Gender>(registry, "Gender", {{"Man", Gender::Man}, {"Woman", Gender::Woman}});
    // The values start at 1, so 0 names neither type; a look treats anything but Programmer as an
    // ordinary customer.
    enumeration<ECustomerType>(
        registry, "ECustomerType",
        {{"Common", ECustomerType::Common}, {"Programmer", ECustomerType::Programmer}});
    // The entry needs a name of its own, since publishRole takes a non-const reference, which
    // cannot bind to a temporary.
    auto role = Class<Role, Component>(registry, "Role").doc("A dressable character in the UI");
    publishRole(role);
    auto animationRole = Class<AnimationRole, Component>(registry, "AnimationRole")
                             .doc("A dressable character in a scene");
    publishRole(animationRole);
    // data is filled in by Init and reading it does not trigger Init, so it is null until the role
    // is first used.
    animationRole.property("data", [](const AnimationRole& r) { return r.data; })
        .method("SetSkin", &AnimationRole::SetSkin, args("name"),
                doc("Wears the data's skin of that name; a name it lacks is a warning"));
    auto look = Class<Look, Component>(registry, "Look")
                    .doc("A UI character's boy and girl roles, shown by gender");
    publishLook(look);
    auto animationLook = Class<AnimationLook, Component>(registry, "AnimationLook")
                             .doc("A scene character's boy and girl roles, shown by gender");
    publishLook(animationLook);
}

}  // namespace

void registerCharactersScriptApi(Registry& registry) {
    registerDressing(registry);
    // rigidbody reaches scripts as a plain pointer, null when the object had no body at awake.
    // objs and vec are storage for scripts; the component itself does not read them.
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
    // update reads both fields every frame, so scripts may change them while the object moves.
    // velocity reads back with its current sign, as each reversal negates it in place. A new
    // interval counts from the reversal after the pending one, whose time is already set, and 0 or
    // less stops the reversals.
    Class<MoveUpDown, Component>(registry, "MoveUpDown")
        .doc("Moves at a velocity that turns round every interval")
        .field("velocity", &MoveUpDown::velocity)
        .field("interval", &MoveUpDown::interval);
    // A new startY takes effect at the next enable, because a running sequence keeps the targets
    // it was built with. mSequence is null while the arrow is disabled.
    Class<Arrow, Component>(registry, "Arrow")
        .doc("Bobs up and down while enabled")
        .field("startY", &Arrow::startY)
        .property("mSequence", [](const Arrow& a) { return a.mSequence.get(); });
    Class<Move, Component>(registry, "Move")
        .doc("Sends the object's NavMeshAgent2D to the pointer while it is down");
    // CompleteEvent listens to the UI skeleton alone: on an object with only a scene skeleton the
    // callback does not run. Passing the same callback twice makes it run twice for each
    // completion.
    Class<MySpineControllerThing, Component>(registry, "MySpineControllerThing")
        .doc("Completion callbacks of a character's UI skeleton")
        .field("footstepEventName", &MySpineControllerThing::footstepEventName)
        .property("skeletonAnimation",
                  [](const MySpineControllerThing& c) { return c.skeletonAnimation.get(); })
        .property("skeletonGraphic",
                  [](const MySpineControllerThing& c) { return c.skeletonGraphic.get(); })
        .method("CompleteEvent", &MySpineControllerThing::CompleteEvent, args("callback"),
                doc("Runs the callback each time an animation of the UI skeleton completes"));
    // SpineAni needs a getter and a setter, because scripts exchange a plain renderer pointer
    // while the component is read through get().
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
