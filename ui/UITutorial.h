#pragma once
// The tutorial overlay: a full-screen darkening image with a hole over the element the player
// must touch next. The hole is drawn through the "_Hollow" property of the overlay's material
// (centre x, centre y, half width, half height, as fractions of the view: the space of the x,
// y, w, h the scripts pass); the overlay's hit test decides what touches pass:
//   guide      the hole starts 30 % larger and closes onto the element in 0.3 s; touches
//              inside the element's own rectangle pass, all others are blocked
//   highlight  the hole at once; every touch is blocked, on the element too
//   bWeak      every touch passes, whatever the mode
// While guiding, the house camera does not move to places; disabling the overlay lets it again.
//
// The overlay draws with a material of its own, a copy of its image's (or a new "UI/Hollow"
// one when the image has none), so overlays never move each other's holes; the copy goes when
// the overlay does. The target is held weakly: once it is destroyed the overlay has no target
// and, as after Clear, blocks nothing.
#include <memory>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/script/patch.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"

class UITutorial : public tavrin::Component, public tavrin::RaycastFilter {
public:
    static constexpr float kGuideExtra = 0.3f;    // how much larger the guide's hole starts
    static constexpr float kGuideSeconds = 0.3f;  // until it closes onto the element
    static constexpr float kClearedHalfSize = 3000;

    UITutorial();

    tavrin::Handle<tavrin::RectTransform> target;

    // The fields scenes set and scripts read and write.
    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("target", &UITutorial::target);
    }

    void guide(tavrin::RectTransform* target, float x, float y, float w, float h,
               tavrin::Camera* eventCam, bool bWeak);
    void highlight(tavrin::RectTransform* target, float x, float y, float w, float h, bool bWeak);
    // Stops the hole's tween, forgets the target and widens the stored hole; the material
    // keeps the last hole until the next update.
    void Clear();
    // True when the overlay is hit (and blocks what is beneath) at screen point `sp`.
    bool IsRaycastLocationValid(tavrin::Vector2 sp, tavrin::Camera* eventCamera);

    bool raycastLocationValid(tavrin::Vector2 sp, const tavrin::Camera* eventCamera) override {
        return IsRaycastLocationValid(sp, const_cast<tavrin::Camera*>(eventCamera));
    }
    void awake() override;
    void onDisable() override;
    void onDestroy() override;

    // The last hole sent to the material, and the overlay's own material.
    tavrin::Vector4 vec() const { return vec_; }
    tavrin::Vector2 size() const { return size_; }
    const std::shared_ptr<tavrin::Material>& material() const { return mat_; }

private:
    void onHightLight(tavrin::RectTransform* target, float x, float y, float w, float h);
    void updateTween();

    std::shared_ptr<tavrin::Material> mat_;
    std::shared_ptr<tavrin::Material> imageMaterial_;  // what the image drew with before
    tavrin::Handle<tavrin::Graphic> image_;
    tavrin::Vector2 centre_;
    tavrin::Vector4 vec_;
    tavrin::Vector2 size_;
    float extra_ = 0;
    tavrin::Handle<tavrin::tween::Tween> tween_;
    tavrin::Handle<tavrin::Camera> eventCam_;
    bool bEventThrough_ = true;
    bool bWeak_ = false;

    static inline tavrin::script::PatchSlot kCtor{"UITutorial", ".ctor"};
    static inline tavrin::script::PatchSlot kAwake{"UITutorial", "Awake"};
    static inline tavrin::script::PatchSlot kOnDisable{"UITutorial", "OnDisable"};
    static inline tavrin::script::PatchSlot kOnDestroy{"UITutorial", "OnDestroy"};
    static inline tavrin::script::PatchSlot kGuide{"UITutorial", "guide"};
    static inline tavrin::script::PatchSlot kHighlight{"UITutorial", "highlight"};
    static inline tavrin::script::PatchSlot kClear{"UITutorial", "Clear"};
    static inline tavrin::script::PatchSlot kOnHightLight{"UITutorial", "onHightLight"};
    static inline tavrin::script::PatchSlot kUpdateTween{"UITutorial", "updateTween"};
    static inline tavrin::script::PatchSlot kIsRaycastLocationValid{"UITutorial",
                                                                    "IsRaycastLocationValid"};
};
