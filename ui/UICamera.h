#pragma once
// The UI camera: when it starts it fits the UI reference height and the house view's height
// to the screen (GameConst's UIRatio, UIHeight and ViewHeight) and renders into a texture of
// the UI reference size (four half-float channels, 4x multisampled). It can stop clearing
// that texture, so that what it draws accumulates, and estimate how much of it has been
// drawn on.
#include <memory>

#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

class UICamera : public tavrin::Component, public tavrin::CameraRenderListener {
public:
    // Clear the texture (transparent black, and its depth) once after the camera's next
    // render. Set at start; scripts set it again to wipe the texture.
    bool ClearBuffer = true;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("ClearBuffer", &UICamera::ClearBuffer);
    }

    // The camera's render texture (none before start).
    std::shared_ptr<tavrin::RenderTexture> target() const;
    // True: the camera stops clearing before it renders, so drawings accumulate; false: it
    // clears to its background colour.
    void setDontClear(bool dontClear);
    // The fraction of the texture drawn on (alpha above 0 in a 4-bit-per-channel copy),
    // sampled on every third column and row from the bottom-left; 0 before start. It can
    // slightly exceed 1 when a side is not a multiple of 3.
    float FillAmount();

    // The CPU copy FillAmount reads, 4 bits per channel (none until first needed): made for
    // the texture's size by DontClear = true or FillAmount, and kept while the size holds.
    const std::shared_ptr<tavrin::Texture>& tex2D() const { return tex2D_; }

    void start() override;
    void onPostRender(tavrin::Camera& camera) override;
    // Gives the texture and its copy back and leaves the camera drawing to the screen.
    void onDestroy() override;

private:
    // The CPU copy, made for the target's size when it has none of that size.
    tavrin::Texture& copy();

    tavrin::Handle<tavrin::Camera> cam_;
    tavrin::Color clearColor_{0, 0, 0, 0};
    std::shared_ptr<tavrin::Texture> tex2D_;
    std::shared_ptr<tavrin::RenderTexture> texture_;
};
