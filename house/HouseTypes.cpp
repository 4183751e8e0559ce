#include "house/HouseTypes.h"

#include "house/NavMeshAgent2D.h"
#include "house/NavMeshObstacle2D.h"

void registerHouseTypes(tavrin::ComponentRegistry& registry) {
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
}
