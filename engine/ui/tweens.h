#pragma once
// Tween accessors for UI and render types: colour and alpha of UI graphics and sprite
// renderers, the alpha of a canvas group, an image's fill amount and a material's colour
// property.
//
//   tween::fadeTo(image, 0, 0.3f);  tween::colorTo(spriteRenderer, Color::white(), 1);
#include <memory>
#include <string>
#include <type_traits>

#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"

namespace tavrin::tween {

template <class T>
struct ColorAccess<T, std::enable_if_t<std::is_base_of_v<Graphic, T>>> {
    static Color get(const T& g) { return g.color; }
    static void set(T& g, Color c) { g.color = c; }
};

template <>
struct ColorAccess<SpriteRenderer> {
    static Color get(const SpriteRenderer& r) { return r.color; }
    static void set(SpriteRenderer& r, Color c) { r.color = c; }
};

namespace access {
struct GroupAlpha {
    CanvasGroup* group;
    float get() const { return group->alpha; }
    void set(float a) const { group->alpha = a; }
};
struct FillAmount {
    Image* image;
    float get() const { return image->fillAmount; }
    void set(float v) const { image->fillAmount = v; }
};
struct MaterialColor {
    std::shared_ptr<Material> material;
    std::string property;
    Color get() const { return material->getColor(property); }
    void set(Color c) const { material->setColor(property, c); }
};
}  // namespace access

inline Tween& fadeTo(CanvasGroup& group, float alpha, float duration) {
    return make<float>(group, access::GroupAlpha{&group}, alpha, duration);
}

inline Tween& fillAmountTo(Image& image, float amount, float duration) {
    return make<float>(image, access::FillAmount{&image}, amount, duration);
}

// The colour property of a material that `owner` draws with; the tween's target is `owner`.
inline Tween& materialColorTo(Object& owner, std::shared_ptr<Material> material,
                              std::string property, Color color, float duration) {
    return make<Color>(owner, access::MaterialColor{std::move(material), std::move(property)},
                       color, duration);
}

}  // namespace tavrin::tween
