// Tween stepping: 10,000 running position tweens advanced one frame, against a hand-written
// loop that eases the same 10,000 positions the same way.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/ratio.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"

namespace tavrin::bench {
namespace {

// Both benchmarks move the same objects to the same targets over the same duration, so their ratio
// compares the tween manager with bare arithmetic and setPosition. Objects and tweens are made
// outside the timed loops. The tweens loop without end, so all of them stay active however many
// iterations run.
constexpr int kTweens = 10000;
constexpr float kDelta = 1.0f / 60;
constexpr float kDuration = 0.75f;

std::vector<Transform*> makeObjects(World& world) {
    std::vector<Transform*> objects;
    objects.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) objects.push_back(&world.createObject("Mover").transform());
    return objects;
}

// Spreads the targets over a 100 by 100 grid: i = 1234 goes to (34, 12, 0).
Vector3 target(int i) {
    return {static_cast<float>(i % 100), static_cast<float>(i / 100), 0};
}

void BM_TweenUpdate(benchmark::State& state) {
    World world;
    const auto objects = makeObjects(world);
    for (int i = 0; i < kTweens; ++i)
        tween::moveTo(*objects[i], target(i), kDuration)
            .setEase(Ease::OutQuad)
            .setLoops(-1, tween::LoopType::Yoyo);
    tween::TweenManager& manager = tween::TweenManager::current();
    // The world is never stepped here, so the frame time is set by hand and the manager is updated
    // directly.
    world.time().deltaTime = kDelta;
    world.time().frameCount = 1;  // the tweens were made in frame 0
    for (auto _ : state) manager.update();
    benchmark::DoNotOptimize(objects.back()->position());
}
BENCHMARK(BM_TweenUpdate);

void BM_LerpLoop(benchmark::State& state) {
    World world;
    const auto objects = makeObjects(world);
    struct Motion {
        Transform* transform;
        Vector3 from, to;
        double elapsed;
    };
    std::vector<Motion> motions;
    motions.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i)
        motions.push_back({objects[i], objects[i]->position(), target(i), 0});
    for (auto _ : state) {
        for (Motion& m : motions) {
            // At 0.9 s, 0.9 / 0.75 is 1.2, so cycle is 1 and local is 0.15. An odd cycle runs
            // backwards, giving 0.6 and an ease input of 0.8. Taking ceil minus 1 instead of floor
            // keeps exactly 0.75 s in cycle 0, at the target.
            m.elapsed += kDelta;
            // Back and forth, as the Yoyo loops of the tweens.
            const double cycle = std::ceil(m.elapsed / kDuration) - 1;
            double local = m.elapsed - cycle * kDuration;
            if (static_cast<long>(cycle) % 2 == 1) local = kDuration - local;
            const float k = evaluate(Ease::OutQuad, static_cast<float>(local / kDuration));
            m.transform->setPosition(m.from + (m.to - m.from) * k);
        }
    }
    benchmark::DoNotOptimize(objects.back()->position());
}
BENCHMARK(BM_LerpLoop);

}  // namespace
}  // namespace tavrin::bench

TAVRIN_RATIO("tween_update_vs_lerp", "BM_TweenUpdate", "BM_LerpLoop");
