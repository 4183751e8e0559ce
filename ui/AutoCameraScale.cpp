/*
 * Scales an object with the camera zoom. Enabling applies the current scale through the same
 * handler that later receives CameraSizeChange, so both take the same checks.
 */
#include "ui/AutoCameraScale.h"

#include <algorithm>
#include <cmath>

#include "core/EventManager.h"
#include "engine/log/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

using namespace tavrin;

void AutoCameraScale::onCameraSizeChange(const EventPayload& data) {
    const std::optional<double> scale = data.number();
    if (!scale || !std::isfinite(*scale)) {
        log::message(log::Kind::Warning, "AutoCameraScale on " + gameObject().name() +
                                             ": the camera scale is not a number");
        return;
    }
    // The clamp comes before initScale: a camera scale of 8 with initScale 2 gives 5 * 2 = 10.
    const float s = std::clamp(static_cast<float>(*scale), 0.01f, 5.0f) * initScale;
    scaleVec_ = {s, s, s};
    transform().setLocalScale(scaleVec_);
}

void AutoCameraScale::onEnable() {
    // Changes sent while the object was disabled were not heard, so the current value is fetched
    // first.
    onCameraSizeChange(cameraScale ? cameraScale() : 1.0f);
    EventManager::on(GameEvent::CameraSizeChange,
                     Listener(this, &AutoCameraScale::onCameraSizeChange));
}

void AutoCameraScale::onDisable() {
    EventManager::off(GameEvent::CameraSizeChange,
                      Listener(this, &AutoCameraScale::onCameraSizeChange));
}
