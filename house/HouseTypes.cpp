/*
 * Registers the house components by name, each with the fields that scene and template data may
 * set. The strings are the keys used by that data, so renaming one cuts off whatever was stored
 * under the old name. Runtime state is left out, and the script bindings are a separate list that
 * has to be extended on its own.
 */
#include "house/HouseTypes.h"

#include "house/Group.h"
#include "house/HouseEditor.h"
#include "house/HouseView.h"
#include "house/LayoutMarkers.h"
#include "house/NavMeshAgent2D.h"
#include "house/NavMeshObstacle2D.h"
#include "house/OrderEditor.h"
#include "house/RoomTool.h"
#include "house/RoomWayBuilder.h"
#include "house/WayEditor.h"

void registerHouseTypes(tavrin::ComponentRegistry& registry) {
    // The fields of HouseView aren't listed here because the class describes them itself.
    registry.addDescribed<HouseView>("HouseView");
    // Tuning values only: dest, tempVec2 and the move callback, which scripts can reach, are
    // absent because they change during play.
    registry.add<NavMeshAgent2D>("NavMeshAgent2D")
        .field("speed", &NavMeshAgent2D::speed)
        .field("angularSpeed", &NavMeshAgent2D::angularSpeed)
        .field("acceleration", &NavMeshAgent2D::acceleration)
        .field("stoppingDistance", &NavMeshAgent2D::stoppingDistance)
        .field("autoBraking", &NavMeshAgent2D::autoBraking)
        .field("radius", &NavMeshAgent2D::radius)
        .field("quality", &NavMeshAgent2D::quality)
        .field("priority", &NavMeshAgent2D::priority)
        .field("autoRepath", &NavMeshAgent2D::autoRepath);
    registry.add<NavMeshObstacle2D>("NavMeshObstacle2D")
        .field("center", &NavMeshObstacle2D::center)
        .field("size", &NavMeshObstacle2D::size)
        .field("carve", &NavMeshObstacle2D::carve);

    registry.add<WayPoint>("WayPoint").field("type", &WayPoint::type);
    registry.add<EmployeePoint>("EmployeePoint").field("name", &EmployeePoint::name);
    registry.add<Node>("Node")
        .field("nodeName", &Node::nodeName)
        .field("extend", &Node::extend)
        .field("folder", &Node::folder);
    registry.add<HouseEditor>("HouseEditor").field("folder", &HouseEditor::folder);
    registry.add<RoomWayBuilder>("RoomWayBuilder").field("folder", &RoomWayBuilder::folder);
    registry.add<OrderEditor>("OrderEditor").field("folder", &OrderEditor::folder);
    // Has no fields to set, but needs the entry to be known by name.
    registry.add<WayEditor>("WayEditor");
    registry.add<RoomTool>("RoomTool")
        .field("rooms", &RoomTool::rooms)
        .field("offsets", &RoomTool::offsets);
    // The explicit float fixes the field's template argument instead of leaving it to deduction.
    registry.add<Group>("Group")
        .field<float>("defaultAlpha", &Group::defaultAlpha)
        .field("red", &Group::red)
        .field("gray", &Group::gray)
        .field("green", &Group::green);
    registry.add<Group1>("Group1").field<float>("defaultAlpha", &Group1::defaultAlpha);
}
