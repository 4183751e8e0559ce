#pragma once
// Keeps an object's scale proportional to the house camera's zoom while it is enabled: its
// local scale is initScale times the camera scale (clamped to 0.01 .. 5) on every axis.
#include <functional>

#include "core/Listener.h"
#include "engine/base/math.h"
#include "engine/scene/component.h"

class AutoCameraScale : public tavrin::Component {
public:
    // The object's scale at camera scale 1.
    float initScale = 1;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("initScale", &AutoCameraScale::initScale);
    }

    // Where the current camera scale comes from: the app connects the touch-input manager's
    // camera scale. Unset, the scale is 1.
    static inline std::function<float()> cameraScale;

    // The listener of CameraSizeChange: `data` is the camera scale as a number. Anything else,
    // or a number that is not finite, is ignored with a warning.
    void onCameraSizeChange(const EventPayload& data);

    // Applies the current camera scale, then follows CameraSizeChange until disabled.
    void onEnable() override;
    void onDisable() override;

    tavrin::Vector3 scaleVec() const { return scaleVec_; }

private:
    tavrin::Vector3 scaleVec_;
};
