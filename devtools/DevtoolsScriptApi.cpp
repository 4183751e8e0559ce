/*
 * Publishes the developer tools to the scripts: class names, doc texts, fields and methods.
 * StatFigures is registered without a base, the other classes as components. UIStat and
 * ScratchTest also hand their builder to their own describeFields, so their field lists stay with
 * the classes.
 */
#include "devtools/DevtoolsScriptApi.h"

#include "devtools/EmptyCamera.h"
#include "devtools/SceneSpriteUnloader.h"
#include "devtools/ScratchTest.h"
#include "devtools/UIStat.h"
#include "engine/script/binding.h"

using namespace tavrin::script;

void registerDevtoolsScriptApi(Registry& registry) {
    // This is the type that UIStat::figures returns. The frame figures have no value until a first
    // frame has been sampled.
    Class<StatFigures>(registry, "StatFigures")
        .doc("What the stats overlay shows; nil where a figure is not known")
        .field("frameMsAverage", &StatFigures::frameMsAverage)
        .field("frameMsWorst", &StatFigures::frameMsWorst)
        .field("fps", &StatFigures::fps)
        .field("luaKilobytes", &StatFigures::luaKilobytes)
        .field("residentBytes", &StatFigures::residentBytes)
        .field("drawCalls", &StatFigures::drawCalls)
        .field("objects", &StatFigures::objects)
        .field("assets", &StatFigures::assets)
        .field("requests", &StatFigures::requests);
    // The builder is kept in a variable because describeFields needs it after the chained calls.
    auto stat = Class<UIStat, tavrin::Component>(registry, "UIStat");
    stat.doc(
            "The stats overlay, refreshed twice a second while shown; a tap cycles compact and "
            "full")
        .method("figures", &UIStat::figures, doc("The figures now"))
        .method("refresh", &UIStat::refresh, doc("Writes the figures into the label now"));
    UIStat::describeFields(stat);
    // The method is the one onDestroy calls, so a script that runs it early does not stop it from
    // running again at destruction.
    Class<SceneSpriteUnloader, tavrin::Component>(registry, "SceneSpriteUnloader")
        .doc("Unloads the textures only its scene uses when it is destroyed")
        .method("UnloadSceneSprites", &SceneSpriteUnloader::UnloadSceneSprites,
                doc("Unloads the textures only its scene uses now; returns how many"));
    // A script calling Run bypasses the debug check, which sits in start.
    auto scratch = Class<ScratchTest, tavrin::Component>(registry, "ScratchTest");
    scratch.doc("Runs a named Lua function once when it starts (debug builds) and logs the outcome")
        .method("Run", &ScratchTest::Run,
                doc("Runs the function now and logs its result or error; false when it failed"));
    ScratchTest::describeFields(scratch);
    Class<EmptyCamera, tavrin::Component>(registry, "EmptyCamera")
        .doc("A camera marker with no behaviour");
}
