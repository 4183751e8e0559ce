// Cost of one frame against the number of scene objects with one per-frame component.
#include <benchmark/benchmark.h>

#include "bench/ratio.h"
#include "engine/loop/loop.h"
#include "engine/scene/world.h"

namespace {

class Spinner : public tavrin::Component {
public:
    float angle = 0;
    void update() override { angle += world().time().deltaTime * 90.0f; }
};

void BM_Frame(benchmark::State& state) {
    tavrin::World world;
    tavrin::Loop loop(world);
    for (int i = 0; i < state.range(0); ++i) world.createObject("Spinner").addComponent<Spinner>();
    loop.step(1.0f / 60);
    for (auto _ : state) loop.step(1.0f / 60);
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000);

}  // namespace

TAVRIN_RATIO("frame_scaling_10x", "BM_Frame/10000", "BM_Frame/1000");
