/*
 * Makes four components known to the registry by name; those with a describeFields go through
 * addDescribed, the others through add.
 */
#include "devtools/DevtoolsTypes.h"

#include "devtools/EmptyCamera.h"
#include "devtools/SceneSpriteUnloader.h"
#include "devtools/ScratchTest.h"
#include "devtools/UIStat.h"

void registerDevtoolsTypes(tavrin::ComponentRegistry& registry) {
    registry.addDescribed<UIStat>("UIStat");
    registry.add<SceneSpriteUnloader>("SceneSpriteUnloader");
    registry.addDescribed<ScratchTest>("ScratchTest");
    registry.add<EmptyCamera>("EmptyCamera");
}
