// Posing skeletons for one frame (timelines sampled and applied, world transforms computed)
// against a hand-written loop that computes the same bone world matrices from prepared local
// values.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/ratio.h"
#include "engine/skeletal/animation_state.h"
#include "engine/skeletal/skeleton.h"

namespace {

using namespace tavrin;
using namespace tavrin::skeletal;

constexpr int kSkeletons = 100;
constexpr int kBones = 30;
constexpr float kFrame = 1.0f / 60;

// Bone i hangs from bone i - 1, except every fifth, which hangs from the root: six limbs of
// five bones. Every bone rotates (five keys, linear and Bézier); every third one also moves.
int parentOf(int bone) {
    return bone == 0 ? -1 : bone % 5 == 0 ? 0 : bone - 1;
}

std::shared_ptr<SkeletonData> benchData() {
    using nlohmann::json;
    json bones = json::array(), timelines = json::array();
    for (int i = 0; i < kBones; ++i) {
        json bone = {{"name", "b" + std::to_string(i)}, {"x", 10}, {"rotation", i * 3}};
        if (parentOf(i) >= 0) bone["parent"] = "b" + std::to_string(parentOf(i));
        bones.push_back(bone);
        json rotate = json::array();
        for (int k = 0; k <= 4; ++k) {
            json key = {{"time", k * 0.25}, {"angle", (k % 2 ? 20 : -20) + i}};
            if (k % 2) key["curve"] = {0.42, 0, 0.58, 1};
            rotate.push_back(key);
        }
        json timeline = {{"bone", "b" + std::to_string(i)}, {"rotate", rotate}};
        if (i % 3 == 0)
            timeline["translate"] = {
                {{"time", 0}, {"y", 0}}, {{"time", 0.5}, {"y", 3}}, {{"time", 1}, {"y", 0}}};
        timelines.push_back(timeline);
    }
    const json file = {{"bones", bones},
                       {"animations", {{{"name", "sway"}, {"duration", 1}, {"bones", timelines}}}}};
    return readSkeletonData("bench/Limbs", file.dump(), {});
}

void BM_SkeletonFrame(benchmark::State& state) {
    auto data = benchData();
    std::vector<std::unique_ptr<Skeleton>> skeletons;
    std::vector<std::unique_ptr<AnimationState>> states;
    for (int i = 0; i < kSkeletons; ++i) {
        skeletons.push_back(std::make_unique<Skeleton>(data));
        states.push_back(std::make_unique<AnimationState>(data));
        states.back()->setAnimation(0, "sway", true);
        states.back()->update(i * 0.0137f);  // each at its own place in the loop
    }
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i) {
            states[i]->update(kFrame);
            states[i]->apply(*skeletons[i]);
            skeletons[i]->updateWorldTransform();
        }
        benchmark::DoNotOptimize(skeletons.back()->bones().back().worldX);
    }
}
BENCHMARK(BM_SkeletonFrame);

struct LocalPose {
    float x, y, rotation, scaleX, scaleY;
};
struct WorldFrame {
    float a, b, c, d, x, y;
};

// The same 3,000 world matrices from local values prepared beforehand (as if posed already).
void BM_BoneMatrices(benchmark::State& state) {
    std::vector<LocalPose> locals;
    std::vector<int> parents;
    for (int s = 0; s < kSkeletons; ++s)
        for (int i = 0; i < kBones; ++i) {
            locals.push_back({10, static_cast<float>(s % 3), i * 3.0f + s, 1, 1});
            parents.push_back(parentOf(i));
        }
    std::vector<WorldFrame> frames(locals.size());
    for (auto _ : state) {
        for (int s = 0; s < kSkeletons; ++s) {
            const std::size_t base = static_cast<std::size_t>(s) * kBones;
            for (int i = 0; i < kBones; ++i) {
                const LocalPose& p = locals[base + i];
                const float radians = p.rotation * kDeg2Rad;
                const float cosine = std::cos(radians), sine = std::sin(radians);
                const float la = cosine * p.scaleX, lb = -sine * p.scaleY;
                const float lc = sine * p.scaleX, ld = cosine * p.scaleY;
                WorldFrame& f = frames[base + i];
                if (parents[base + i] < 0) {
                    f = {la, lb, lc, ld, p.x, p.y};
                    continue;
                }
                const WorldFrame& q = frames[base + parents[base + i]];
                f = {q.a * la + q.b * lc, q.a * lb + q.b * ld,         q.c * la + q.d * lc,
                     q.c * lb + q.d * ld, q.a * p.x + q.b * p.y + q.x, q.c * p.x + q.d * p.y + q.y};
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BoneMatrices);

}  // namespace

TAVRIN_RATIO("skeleton_update_vs_matrix", "BM_SkeletonFrame", "BM_BoneMatrices");
