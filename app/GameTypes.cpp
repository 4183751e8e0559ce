#include "app/GameTypes.h"

#include "app/UmengSdk.h"

void registerGameTypes(tavrin::ComponentRegistry& registry) {
    registry.add<UmengSdk>("UmengSdk");
}
