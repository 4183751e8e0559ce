/*
 * Describes the two mini-games to the script registry: the component fields scripts may use, the
 * methods they may call, and the argument names and help texts that go with them. Each game has
 * one local function, and registerMinigamesScriptApi runs both on the same registry. The bindings
 * are pointers to members, so no game state lives here; scripts work on the component instances
 * themselves.
 */
#include "minigames/MinigamesScriptApi.h"

#include "engine/script/binding.h"
#include "minigames/ShootGame.h"
#include "minigames/StickHeroView.h"

using namespace tavrin::script;

namespace {

// The travel direction is offered in two forms: moveDir as the enumeration, and direction as the
// integer computed from it. An enemy moving Left reads as Direction.Left in the first and 3 in the
// second, so the stored value to change is moveDir.
void registerShooting(Registry& registry) {
    enumeration<Direction>(registry, "Direction",
                           {{"Up", Direction::Up},
                            {"Down", Direction::Down},
                            {"Right", Direction::Right},
                            {"Left", Direction::Left}});
    Class<Enemy, tavrin::Component>(registry, "Enemy")
        .doc("A shooting target: its identifier and direction of travel")
        .field("id", &Enemy::id)
        .field("moveDir", &Enemy::moveDir)
        .property("direction", &Enemy::direction);
    // A miss is reported as -1 through the same return value as a target's id, so a target whose
    // id is -1 could not be told from a miss.
    Class<ShootGame, tavrin::Component>(registry, "ShootGame")
        .doc("The shooting game's hit test around the crosshair")
        .field("cross", &ShootGame::cross)
        .method("shoot", &ShootGame::shoot, args("index"),
                doc("The id of the target at stack position index under the crosshair, or -1"));
}

// Some of these fields are working state that the view writes itself. start fills role, skRole,
// moveCanvasTr and skOffsetVec from the scene, and heroMove sets CamPos, moveTime and isMoveCamera
// for lateUpdate to act on, so a script's value in them lasts only until the next such write.
// Argument names follow the C++ parameter order, which in bridgeFall puts the callback before time
// and length.
void registerStickHero(Registry& registry) {
    Class<StickHeroView, tavrin::Component>(registry, "StickHeroView")
        .doc("The stick-bridge game's view: bridge, hero walk and camera follow")
        .field("mainCam", &StickHeroView::mainCam)
        .field("moveCam", &StickHeroView::moveCam)
        .field("moveCanvas", &StickHeroView::moveCanvas)
        .field("moveCanvasTr", &StickHeroView::moveCanvasTr)
        .field("boxPlatform", &StickHeroView::boxPlatform)
        .field("hero", &StickHeroView::hero)
        .field("skHero", &StickHeroView::skHero)
        .field("role", &StickHeroView::role)
        .field("skRole", &StickHeroView::skRole)
        .field("skOffsetVec", &StickHeroView::skOffsetVec)
        .field("offsetVec", &StickHeroView::offsetVec)
        .field("CamPos", &StickHeroView::CamPos)
        .field("camMoveSpeed", &StickHeroView::camMoveSpeed)
        .field("isMoveCamera", &StickHeroView::isMoveCamera)
        .field("moveTime", &StickHeroView::moveTime)
        .field("cameraAdjust", &StickHeroView::cameraAdjust)
        .field("bridgeParentTr", &StickHeroView::bridgeParentTr)
        .field("bridgeTr", &StickHeroView::bridgeTr)
        .field("redColor", &StickHeroView::redColor)
        .field("commonColor", &StickHeroView::commonColor)
        .method("bridgeFall", &StickHeroView::bridgeFall,
                args("tr", "angle", "callback", "time", "length"),
                doc("Tips the bridge to angle and stretches it to length over time seconds"))
        .method("heroMove", &StickHeroView::heroMove,
                args("x", "y", "z", "speed", "pos1", "nextX", "nextY", "nextZ", "callback"),
                doc("Walks the hero to the offset and starts the camera follow"))
        .method("bridgeFailEffect", &StickHeroView::bridgeFailEffect, args("tr", "time"),
                doc("Tints the bridge red over time seconds"))
        .method("changeBridgeUVScale", &StickHeroView::changeBridgeUVScale, args("tr", "scale"),
                doc("Sets the bridge texture's tiling"))
        .method("reviveRefresh", &StickHeroView::reviveRefresh, args("pos", "bridge", "pos1"),
                doc("Puts the hero back, resets the bridge look and frames the camera"))
        .method("getCameraOffset", &StickHeroView::getCameraOffset, args("p1", "p2"),
                doc("Frames the camera on the midpoint of two points"))
        .method("getDis", &StickHeroView::getDis, args("tr", "x", "y", "z"),
                doc("Distance from the transform's world position to the point"))
        .method("mainCameraAdjust", &StickHeroView::mainCameraAdjust,
                doc("Fits the mini-game camera to the screen's aspect"))
        .method("onComplete", &StickHeroView::onComplete, doc("The tipping tween's end"))
        .method("onBridgeUpdate", &StickHeroView::onBridgeUpdate,
                doc("The stretch tween's step: tiling follows length"));
}

}  // namespace

void registerMinigamesScriptApi(Registry& registry) {
    registerShooting(registry);
    registerStickHero(registry);
}
