/*
 * Gathers the graphics below an object once, on awake, and later recolours them through handles,
 * skipping those that no longer resolve.
 */
#include "house/Group.h"

#include "engine/render/material.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

void GraphicGroup::awake() {
    for (tavrin::Graphic* g : gameObject().getComponentsInChildren<tavrin::Graphic>(true))
        graphics_.emplace_back(g);
}

void Group::SetColor(int index) {
    for (const auto& handle : graphics_) {
        tavrin::Graphic* g = handle.get();
        if (g && g->material && g->material->name == kGrayMaterial) g->color.a = alphaFor(index);
    }
}

void Group1::SetColor(int index) {
    for (const auto& handle : graphics_) {
        tavrin::Graphic* g = handle.get();
        if (!g) continue;
        tavrin::Color c = g->color;
        // Only the tint's red, green and blue are taken; alpha follows from the index, so 4 gives
        // orange at 0.01. Other indexes keep the present colour.
        if (index == 4 || index == 5) {
            const tavrin::Color tint = index == 4 ? kOrange : kBlack;
            c = {tint.r, tint.g, tint.b, c.a};
        }
        c.a = alphaFor(index);
        g->color = c;
    }
}
