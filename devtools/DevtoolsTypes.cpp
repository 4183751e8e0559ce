#include "devtools/DevtoolsTypes.h"

#include "devtools/EmptyCamera.h"
#include "devtools/SceneSpriteUnloader.h"
#include "devtools/ScratchTest.h"
#include "devtools/UIStat.h"

void registerDevtoolsTypes(tavrin::ComponentRegistry& registry) {
    auto stat = registry.add<UIStat>("UIStat");
    UIStat::describeFields(stat);
    registry.add<SceneSpriteUnloader>("SceneSpriteUnloader");
    auto scratch = registry.add<ScratchTest>("ScratchTest");
    ScratchTest::describeFields(scratch);
    registry.add<EmptyCamera>("EmptyCamera");
}
