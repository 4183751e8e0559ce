#pragma once
// The frame's snapshot of every root canvas and the graphics it draws, shared by raycasts
// and drawing. Built on first use in a frame and again after any canvas, graphic, group or
// mask is enabled, disabled or destroyed.
#include <cstdint>
#include <vector>

#include "engine/base/math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace tavrin {

class World;

class UiLayout {
public:
    struct Mask {
        const RectTransform* rect;
        Matrix4x4 localToWorld;
        int parent;  // enclosing mask, or -1
    };
    struct Entry {
        Graphic* graphic;
        Canvas* sortCanvas;  // whose sorting applies: the root or a nested overriding canvas
        int depth;           // drawing order within the root canvas
        int mask;            // innermost mask above it, or -1
        float alpha;         // of the canvas groups above it
        Rect rect;
        Matrix4x4 localToWorld;
        Matrix4x4 worldToLocal;
    };
    // An axis-aligned rectangle in the root canvas's own plane.
    struct FlatRect {
        float xMin, yMin, xMax, yMax;
    };
    struct Root {
        Canvas* canvas;
        Camera* camera;  // event camera; nullptr for overlays
        bool overlay;
        Matrix4x4 worldToLocal;
        std::uint32_t firstEntry, entryCount;
        std::vector<FlatRect> flat;              // graphics lying flat in the canvas plane
        std::vector<std::uint32_t> flatEntries;  // the entry of each flat rectangle
        std::vector<std::uint32_t> tilted;       // the others, tested against their own plane
    };

    // The snapshot for the current frame of `world`.
    static UiLayout& of(World& world);
    static void canvasEnabled(Canvas& canvas);
    static void canvasDisabled(Canvas& canvas);
    // Something the snapshot depends on changed: build it again before its next use.
    static void invalidate();

    const std::vector<Root>& roots() const { return roots_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<Mask>& masks() const { return masks_; }
    const Root* rootOf(const Canvas& canvas) const;

    void raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) const;

private:
    void build(World& world);
    void walk(Transform& t, const Matrix4x4& parentToWorld, Canvas* sortCanvas, int mask,
              float alpha, Root& root);
    void hit(const Root& root, std::uint32_t entry, Vector2 screenPoint, float distance,
             Vector3 world, std::vector<RaycastResult>& results) const;

    World* world_ = nullptr;
    std::int64_t frame_ = -1;
    std::uint64_t generation_ = ~0ull;
    std::vector<Root> roots_;
    std::vector<Entry> entries_;
    std::vector<Mask> masks_;
};

}  // namespace tavrin
