/*
 * Describes the house scene's components to the script registry: the strings are the names scripts
 * see, and the member pointers or lambdas beside them are the C++ code that runs. Fields are bound
 * straight to data members, while properties go through accessor functions, and those given a
 * getter alone offer no way to assign. Handles to other objects are unwrapped to plain pointers by
 * small lambdas. Nothing here touches a live component; the one state the three helpers share is
 * the registry passed down by the entry point at the end.
 */
#include "house/HouseScriptApi.h"

#include "app/Utils.h"
#include "engine/script/binding.h"
#include "house/Group.h"
#include "house/HouseEditor.h"
#include "house/HouseView.h"
#include "house/LayoutMarkers.h"
#include "house/NavMeshAgent2D.h"
#include "house/NavMeshObstacle2D.h"
#include "house/NavMeshUtils2D.h"
#include "house/OrderEditor.h"
#include "house/RoomTool.h"
#include "house/RoomWayBuilder.h"
#include "house/WayEditor.h"

using namespace tavrin::script;
using tavrin::Component;
using tavrin::Vector2;

namespace {

// Types come before their users: the path class is registered ahead of the agent whose
// CalculatePath takes one, and the shape enumeration ahead of the obstacle that returns it.
void registerNavigation(Registry& registry) {
    // The scene's y becomes the mesh's z, so (3, 4) maps to (3, 0, 4) and back to (3, 4). By the
    // same swap a scene turn of 90 about z becomes -90 about y, and a scale of (2, 3) becomes (2,
    // 1, 3). Height is dropped on the way back, so a mesh point off the y = 0 plane doesn't
    // survive the round trip.
    Class<NavMeshUtils2D>(registry, "NavMeshUtils2D")
        .doc("The mapping between the scene plane and the navigation mesh: (x, y) <-> (x, 0, y)")
        .staticFunction("ProjectTo3D", &NavMeshUtils2D::ProjectTo3D, args("v"),
                        doc("(x, y) as the mesh point (x, 0, y)"))
        .staticFunction("ProjectTo2D", &NavMeshUtils2D::ProjectTo2D, args("v"),
                        doc("(x, y, z) as the scene point (x, z)"))
        .staticFunction("RotationTo3D", &NavMeshUtils2D::RotationTo3D, args("euler"),
                        doc("Scene Euler angles as the mesh's: (0, -z, 0)"))
        .staticFunction("ScaleTo3D", &NavMeshUtils2D::ScaleTo3D, args("scale"),
                        doc("A scene scale as the mesh's: (x, 1, y)"));
    // The function behind "sample" is a free function, not a member of Utils; scripts merely find
    // it under that class name. A miss is reported in the result, not as an error, so a caller has
    // to compare x with 10001 before using the point.
    Class<tavrin::Utils>(registry, "Utils")
        .staticFunction("sample", &sampleNavMeshBelow, args("x", "y"),
                        doc("The walkable point below (x, y); x is 10001 when there is none"));

    // A plain value class with no Component base, so it isn't attached to an object. A script
    // hands one to CalculatePath to be filled in.
    Class<NavMeshPath2D>(registry, "NavMeshPath2D")
        .doc("A path in the scene plane: its corners from the agent, and its status")
        .field("corners", &NavMeshPath2D::corners)
        .field("status", &NavMeshPath2D::status);

    // The two-function properties run code on assignment: writing destination calls
    // setDestination. The dest field is bare data, so writing it plans nothing; setDest is the
    // call that both stores the point and heads there. canReach has to run before useCache, which
    // follows the path canReach left in cachePath. Its tolerance is compared with a squared
    // distance: to accept an end within 0.5 units, pass 0.25. The agent, rigidbody2D and
    // collider2D properties have no setter, so scripts can't swap those objects.
    Class<NavMeshAgent2D, Component>(registry, "NavMeshAgent2D")
        .doc("A scene character's hidden navigation agent, in 2D")
        .field("speed", &NavMeshAgent2D::speed)
        .field("angularSpeed", &NavMeshAgent2D::angularSpeed)
        .field("acceleration", &NavMeshAgent2D::acceleration)
        .field("stoppingDistance", &NavMeshAgent2D::stoppingDistance)
        .field("autoBraking", &NavMeshAgent2D::autoBraking)
        .field("radius", &NavMeshAgent2D::radius)
        .field("quality", &NavMeshAgent2D::quality)
        .field("priority", &NavMeshAgent2D::priority)
        .field("autoRepath", &NavMeshAgent2D::autoRepath)
        .property("agent", [](const NavMeshAgent2D& a) { return a.agent.get(); })
        .property("rigidbody2D", [](const NavMeshAgent2D& a) { return a.rigidbody2D.get(); })
        .property("collider2D", [](const NavMeshAgent2D& a) { return a.collider2D.get(); })
        .field("dest", &NavMeshAgent2D::dest)
        .field("onMoveCallBack", &NavMeshAgent2D::onMoveCallBack)
        .property("cachePath", [](const NavMeshAgent2D& a) { return a.cachePath; })
        .field("tempVec2", &NavMeshAgent2D::tempVec2)
        .property("destination", &NavMeshAgent2D::destination, &NavMeshAgent2D::setDestination)
        .property("velocity", &NavMeshAgent2D::velocity, &NavMeshAgent2D::setVelocity)
        .property("truePosition", &NavMeshAgent2D::truePosition)
        .property("path", &NavMeshAgent2D::path)
        .property("hasPath", &NavMeshAgent2D::hasPath)
        .property("isOnNavMesh", &NavMeshAgent2D::isOnNavMesh)
        .property("isPathStale", &NavMeshAgent2D::isPathStale)
        .property("pathPending", &NavMeshAgent2D::pathPending)
        .property("pathStatus", &NavMeshAgent2D::pathStatus)
        .property("remainingDistance", &NavMeshAgent2D::remainingDistance)
        .property("isStopped", &NavMeshAgent2D::isStopped, &NavMeshAgent2D::setIsStopped)
        .method("SetDestination", &NavMeshAgent2D::SetDestination, args("v"),
                doc("Plans a path to the scene point and follows it"))
        .method("setDest", &NavMeshAgent2D::setDest, args("x", "y"),
                doc("Remembers (x, y) as dest and heads there"))
        .method("Warp", &NavMeshAgent2D::Warp, args("v"),
                doc("Teleports the agent and, if it took, the character (at depth 0)"))
        .method("LuaWarp", &NavMeshAgent2D::LuaWarp, args("x", "y"),
                doc("Remembers (x, y) as dest and warps there"))
        .method(
            "CalculatePath",
            [](NavMeshAgent2D& a, Vector2 target, NavMeshPath2D* path) {
                // The null test comes first because the path is dereferenced to bind it to a
                // reference; a null path gives false and no planning is done.
                return path && a.CalculatePath(target, *path);
            },
            args("targetPosition", "path"), doc("Plans into `path` without following it"))
        .method("canReach", &NavMeshAgent2D::canReach, args("x", "y", "tolerance"),
                doc("Plans from the character into cachePath; true when its end is within "
                    "the tolerance (a squared distance)"))
        .method("useCache", &NavMeshAgent2D::useCache, doc("Follows the path of canReach"))
        .method("hasReach", &NavMeshAgent2D::hasReach,
                doc("Whether the agent is within its stopping distance of the end"))
        .method("sample", &NavMeshAgent2D::sample,
                doc("The walkable point below the agent, or the agent's own position"))
        .method("CurrentInView", &NavMeshAgent2D::CurrentInView,
                doc("Whether the character is in the main camera's view"))
        .method("worldInSight", &NavMeshAgent2D::worldInSight, args("pos"),
                doc("Whether the world point is in the main camera's view"))
        .method("SampleScreen", &NavMeshAgent2D::SampleScreen, args("corners", "index"),
                doc("Where the path comes into view, and the index of its first corner in view"))
        .method("SampleScreenPosition", &NavMeshAgent2D::SampleScreenPosition, args("index"),
                doc("SampleScreen over cachePath"))
        .method("ResetPath", &NavMeshAgent2D::ResetPath, doc("Drops the agent's path"));

    // A list of one, matching the box being the one shape offered here. A new shape needs its own
    // entry to have a name in scripts.
    enumeration<NavMeshObstacle2D::Shape>(registry, "NavMeshObstacleShape",
                                          {{"Box", NavMeshObstacle2D::Shape::Box}});
    // The shape belongs to the class, not to one obstacle, and has no setter. What a script can
    // change is the box itself (center, size) and whether it carves; velocity and the hidden
    // obstacle are read through getters.
    Class<NavMeshObstacle2D, Component>(registry, "NavMeshObstacle2D")
        .doc("A box obstacle of the scene, over a hidden obstacle of the navigation mesh")
        .staticProperty("shape", [] { return NavMeshObstacle2D::shape; })
        .field("center", &NavMeshObstacle2D::center)
        .field("size", &NavMeshObstacle2D::size)
        .field("carve", &NavMeshObstacle2D::carve)
        .property("obstacle", [](const NavMeshObstacle2D& o) { return o.obstacle.get(); })
        .property("velocity", &NavMeshObstacle2D::velocity);
}

// The marker classes carry data that the layout writers read from the scene, while RoomTool and
// the two groups act on what is drawn.
void registerLayout(Registry& registry) {
    // These names are separate from the C++ enumerators, so a value added to WayType stays
    // nameless in scripts until it is listed here too.
    enumeration<WayType>(registry, "WayType", {{"Linear", WayType::Linear}, {"Pie", WayType::Pie}});
    // The component is optional on a route marker: without it, the saved point has just x and y.
    Class<WayPoint, Component>(registry, "WayPoint")
        .doc("How a walker treats a route point")
        .field("type", &WayPoint::type);
    // The name becomes a key of HouseConfig.json, so it must differ from the other staff positions
    // and from the routes. On a clash HouseEditor produces no text and the save keeps the old
    // file.
    Class<EmployeePoint, Component>(registry, "EmployeePoint")
        .doc("A staff position of the layout, saved under its name")
        .field("name", &EmployeePoint::name);
    // The three fields are bare data, so assigning one runs no code; Reset is the call that
    // derives them again from the object's name.
    Class<Node, Component>(registry, "Node")
        .doc("Marks an interface object a script view binds to")
        .field("nodeName", &Node::nodeName)
        .field("extend", &Node::extend)
        .field("folder", &Node::folder)
        .method("Reset", &Node::Reset, doc("Fills the fields from the object's name"));
    // The class's text, save and createPoint are left unbound: through this binding a script can
    // redirect the output folder but can't start a write. The folder is taken relative to the
    // project root.
    Class<HouseEditor, Component>(registry, "HouseEditor")
        .doc("Writes HouseConfig.json from the routes under it (tavrin layout)")
        .field("folder", &HouseEditor::folder);
    // Exposes the folder alone, as for HouseEditor. Each writer has its own file name, so they can
    // share one folder without overwriting each other.
    Class<RoomWayBuilder, Component>(registry, "RoomWayBuilder")
        .doc("Writes RoomWayConfig.json from the rooms under it (tavrin layout)")
        .field("folder", &RoomWayBuilder::folder);
    // The same arrangement for the pack layouts: a script may choose where the file goes, and no
    // method is bound that writes it.
    Class<OrderEditor, Component>(registry, "OrderEditor")
        .doc("Writes OrderPackConfig.json from the pack layouts under it (tavrin layout)")
        .field("folder", &OrderEditor::folder);
    // No members are bound, but registering the class still gives scripts a type name for the
    // component.
    Class<WayEditor, Component>(registry, "WayEditor")
        .doc("The route preview of a way (tavrin layout --lines)");
    Class<RoomTool, Component>(registry, "RoomTool")
        .doc("Orders the drawing of the rooms under it")
        .field("rooms", &RoomTool::rooms)
        .field("offsets", &RoomTool::offsets)
        .method("Reset", &RoomTool::Reset, doc("Offsets each room's draw order by its place"));

    // SetColor splits its index at zero: 0 and -1 both show the graphics at defaultAlpha, while 1
    // fades them to nearly hidden.
    Class<Group, Component>(registry, "Group")
        .doc("Fades the gray-material graphics under it")
        .field("defaultAlpha", &Group::defaultAlpha)
        .field("red", &Group::red)
        .field("gray", &Group::gray)
        .field("green", &Group::green)
        .method("SetColor", &Group::SetColor, args("index"),
                doc("Shown at the default alpha for 0 or less, nearly hidden otherwise"));
    // Declared with Component as its base, not Group, so scripts can't treat it as a Group. That
    // is why defaultAlpha and SetColor are bound again here; no red, gray or green is offered.
    Class<Group1, Component>(registry, "Group1")
        .doc("Fades and tints every graphic under it")
        .field("defaultAlpha", &Group1::defaultAlpha)
        .method("SetColor", &Group1::SetColor, args("index"),
                doc("As Group, and orange for 4, black for 5"));
}

// The bound functions are the same members that C++ callers use, so a script call also passes
// through the patch check at the top of those methods.
void registerCamera(Registry& registry) {
    using V = HouseView;
    // The builder is kept in a variable because describeFields has to add to it before the chain
    // below continues on the same class entry.
    auto view = Class<V, Component>(registry, "HouseView");
    // The plain fields are listed by the class itself. A new one belongs in describeFields, not in
    // the chain below.
    V::describeFields(view);
    // Writes to CameraX and CameraY are clamped, so a value read back can differ: with limits 5 to
    // 25, writing 30 leaves 25. The limits have getters alone because they are computed from the
    // scale and the scene size. "show" can't be read, as it only adds or removes locked layers and
    // keeps no flag. A drag is onBegin, then move for each step, then onUp. Saved views come in
    // pairs: ZoomInToWall with PullAwayToWall, MoveToVilla with MoveToVillaBack.
    view.doc("The house camera: drag pans with inertia, pinch zooms, scripted flights")
        .property("tween", [](const V& v) { return v.tween.get(); })
        .property("moveToPlaceTween", [](const V& v) { return v.moveToPlaceTween.get(); })
        .writeOnlyProperty("show", &V::setShow)
        .property("CameraX", &V::CameraX, &V::setCameraX)
        .property("CameraY", &V::CameraY, &V::setCameraY)
        .property("decelerationRate", &V::decelerationRate, &V::setDecelerationRate)
        .property("onTutorial", &V::onTutorial, &V::setOnTutorial)
        .property("IsSeeDecorative", &V::IsSeeDecorative, &V::setIsSeeDecorative)
        .property("IsCanMove", &V::IsCanMove, &V::setIsCanMove)
        .property("IsAvgTask", &V::IsAvgTask, &V::setIsAvgTask)
        .property("Scale", &V::Scale)
        .property("Page", &V::Page)
        .property("minX", &V::minX)
        .property("maxX", &V::maxX)
        .property("minY", &V::minY)
        .property("maxY", &V::maxY)
        .property("CameraHeight", &V::CameraHeight)
        .property("totalHeight", &V::totalHeight)
        .method("LockLayer", &V::LockLayer, args("layer"), doc("Hides the layer from the camera"))
        .method("UnlockLayer", &V::UnlockLayer, args("layer"), doc("Shows the layer again"))
        .method("GetScenePostion", &V::GetScenePostion, args("index"),
                doc("The world position of the page's anchor"))
        .method("getSceneX", &V::getSceneX, args("index"),
                doc("The page anchor's x within the camera's limits"))
        .method("moveToPage", &V::moveToPage, args("index"),
                doc("Glides to the page, 0.02 s per unit; OnChangePage at the end"))
        .method("onBegin", &V::onBegin, doc("A drag starts: the inertia stops"))
        .method("move", &V::move, args("x", "y"), doc("Pans against the finger's pixel delta"))
        .method("onUp", &V::onUp, args("velocity"),
                doc("A drag ends: the velocity the camera keeps gliding with"))
        .method("onClick", &V::onClick,
                doc("Raises ClickMap with the world point when the touch is a tap"))
        .method("moveToPlace", &V::moveToPlace, args("x", "y", "action", "cameraScale", "time"),
                doc("Flies to (x, y) while zooming to cameraScale, then the action"))
        .method("ZoomInToWall", &V::ZoomInToWall, args("callback"),
                doc("Saves the view and zooms in on the wall"))
        .method("PullAwayToWall", &V::PullAwayToWall, args("callback"),
                doc("Back from the wall to the saved view"))
        .method("MoveToVilla", &V::MoveToVilla, args("position", "immediate", "callback"),
                doc("Saves the view (unless one is saved) and flies to the villa"))
        .method("MoveToVillaBack", &V::MoveToVillaBack, args("callback"),
                doc("Back to the saved view, which is then forgotten"))
        .method("MoveToVillaFurniture", &V::MoveToVillaFurniture, args("position", "halfHeight"),
                doc("Frames the furniture with that half-height"))
        .method("ClearMoveVillaFurniture", &V::ClearMoveVillaFurniture,
                doc("Stops a furniture framing where it is"))
        .method("isAnswerPhone", &V::isAnswerPhone, args("on", "hero"),
                doc("Starts or ends following the hero"))
        .method("CamerafollowHero", &V::CamerafollowHero, doc("One step of the hero follow"))
        .method("getScreenWidth", &V::getScreenWidth, doc("The screen width in pixels"))
        .method("getScreenHeight", &V::getScreenHeight, doc("The screen height in pixels"))
        .method("GetUICamera", &V::GetUICamera, doc("The UI camera"))
        .method("OnChangePage", &V::OnChangePage, doc("Runs when a page move ends; empty"));
}

}  // namespace

// The single way into this source file from outside, since the helpers above sit in an unnamed
// namespace. A new helper has to be called from here or its classes stay unknown to scripts.
void registerHouseScriptApi(Registry& registry) {
    registerCamera(registry);
    registerNavigation(registry);
    registerLayout(registry);
}
