// UI raycasts: one point through 1,000 graphics in ten nested canvases, against a plain loop
// that tests the same 1,000 rectangles in screen pixels. Raycasts of one frame share its
// layout snapshot; building that snapshot is measured on its own (BM_UiLayoutBuild).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/ratio.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"

namespace tavrin::bench {
namespace {

// Builds one screen of images twice over, as UI objects and as a flat list of rectangles, and
// times hit tests on each. Screenful fills both from the same cell sizes, so the raycast and the
// plain scan look for the same hit. The raycast benchmark makes one call before timing, while the
// layout benchmark forces a canvas update ahead of every raycast.
constexpr int kBands = 10, kColumns = 10, kRows = 10;  // 1,000 images
constexpr float kWidth = 750, kHeight = 1334;
// Bands are 133.4 high and cells 75 by 13.34, so this point falls in band 4, row 4 (586.96 to
// 600.3) and column 4 (300 to 375), inside exactly one image.
const Vector2 kPoint{372, 600};

// Ten nested canvases, each a band across the screen holding a 10 x 10 grid of images.
struct Screenful {
    World world;
    EventSystem* events = nullptr;
    std::vector<Rect> rects;  // every image's screen rectangle

    Screenful() {
        // The screen size is shared state, so it is set before the canvas is made.
        Screen::setSize(static_cast<int>(kWidth), static_cast<int>(kHeight));
        GameObject& root = world.createUiObject("Canvas");
        root.addComponent<Canvas>();
        root.addComponent<CanvasScaler>();
        const float bandHeight = kHeight / kBands, cellWidth = kWidth / kColumns,
                    cellHeight = bandHeight / kRows;
        for (int b = 0; b < kBands; ++b) {
            GameObject& band = world.createUiObject("Band");
            RectTransform& br = *band.rectTransform();
            br.setParent(&root.transform(), false);
            // With anchors and pivot at the lower left corner, an anchored position is simply the
            // offset from the parent's corner, which lets the rectangles below be found by
            // addition.
            br.setAnchorMin({0, 0});
            br.setAnchorMax({0, 0});
            br.setPivot({0, 0});
            br.setSizeDelta({kWidth, bandHeight});
            br.setAnchoredPosition({0, b * bandHeight});
            auto& nested = band.addComponent<Canvas>();
            // Odd bands override sorting and even ones do not, so the raycast meets both kinds of
            // nested canvas.
            nested.overrideSorting = b % 2 == 1;
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kColumns; ++c) {
                    GameObject& cell = world.createUiObject("Cell");
                    RectTransform& cr = *cell.rectTransform();
                    cr.setParent(&br, false);
                    cr.setAnchorMin({0, 0});
                    cr.setAnchorMax({0, 0});
                    cr.setPivot({0, 0});
                    cr.setSizeDelta({cellWidth, cellHeight});
                    cr.setAnchoredPosition({c * cellWidth, r * cellHeight});
                    cell.addComponent<Image>();
                    // The band's offset is added because the list holds screen positions: band 2,
                    // row 3 starts at 266.8 + 40.02 = 306.82.
                    rects.push_back(
                        {c * cellWidth, b * bandHeight + r * cellHeight, cellWidth, cellHeight});
                }
        }
        events = &world.createObject("EventSystem").addComponent<EventSystem>();
    }
    ~Screenful() { Screen::setSize(1080, 2340); }
};

void BM_UiRaycast(benchmark::State& state) {
    Screenful s;
    std::vector<RaycastResult> hits;
    s.events->raycastAll(kPoint, hits);
    // A changed grid or point that misses, or hits several images, stops the benchmark instead of
    // timing different work.
    if (hits.size() != 1) state.SkipWithError("the point should hit one image");
    for (auto _ : state) {
        s.events->raycastAll(kPoint, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_UiRaycast);

void BM_RectScan(benchmark::State& state) {
    Screenful s;
    for (auto _ : state) {
        int hits = 0;
        // Lower edges count and upper edges do not, so a point on a shared edge belongs to one
        // cell. The scan does not stop at a hit and tests all the rectangles.
        for (const Rect& r : s.rects)
            if (kPoint.x >= r.x && kPoint.x < r.x + r.width && kPoint.y >= r.y &&
                kPoint.y < r.y + r.height)
                ++hits;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_RectScan);

void BM_UiLayoutBuild(benchmark::State& state) {
    Screenful s;
    std::vector<RaycastResult> hits;
    for (auto _ : state) {
        // The time includes the raycast that follows, not the forced update alone.
        Canvas::forceUpdateCanvases();
        s.events->raycastAll(kPoint, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_UiLayoutBuild);

}  // namespace
}  // namespace tavrin::bench

TAVRIN_RATIO("ui_raycast_vs_scan", "BM_UiRaycast", "BM_RectScan");
