// Fuzz target of the skeleton file reader: any file is either skeleton data that the runtime
// can pose in every skin and play in every animation, drawing quads, or a SkeletalError. The
// atlas a file names is the example's skeleton parts atlas.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/render/render.h"
#include "engine/skeletal/animation_state.h"
#include "engine/skeletal/skeleton.h"
#include "engine/skeletal/skeleton_data.h"
#include "engine/storage/storage.h"
#include "engine/testing/fuzz/fuzz.h"

namespace tavrin::fuzz::skeleton {
namespace {

constexpr const char* kAtlasAddress = "skeletons/parts";

// Reads the atlas from disk on the first call only; later inputs share the same object.
std::shared_ptr<SpriteAtlas> partsAtlas() {
    static const std::shared_ptr<SpriteAtlas> atlas = [] {
        const std::filesystem::path folder =
            std::filesystem::path(TAVRIN_SOURCE_DIR) /
            "examples/guesthouse/Assets/Content/skeletons/atlases/skeletons/parts";
        return content::readAtlas(kAtlasAddress, storage::readAll((folder / "atlas.json").string()),
                                  [&](const std::string& file) -> std::optional<std::string> {
                                      return storage::readAll((folder / file).string());
                                  });
    }();
    return atlas;
}

}  // namespace

// Returns false for a file rejected with SkeletalError and true for one that was posed and played;
// any other exception escapes to the caller.
bool fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<skeletal::SkeletonData> read;
    try {
        read = skeletal::readSkeletonData("fuzz", asText(data, size), [](const std::string& a) {
            return a == kAtlasAddress ? partsAtlas() : nullptr;
        });
    } catch (const skeletal::SkeletalError&) {
        return false;
    }
    skeletal::Skeleton skeleton(read);
    std::vector<skeletal::SkeletonQuad> quads;
    // The last skin set here stays on while the animations play below.
    for (const auto& skin : read->skins()) {
        skeleton.setSkin(skin);
        skeleton.setSlotsToSetupPose();
        skeleton.updateWorldTransform();
        skeleton.buildQuads(quads, Matrix4x4{}, Color::white());
    }
    skeletal::AnimationState state(read);
    for (const skeletal::Animation& animation : read->animations()) {
        // Checked before playing, because the frame step below is computed from the duration.
        require(std::isfinite(animation.duration) && animation.duration >= 0,
                "animation " + animation.name + " has no finite length");
        // One state and one skeleton serve all animations, so each start also replaces the entry
        // before it and restores what that one keyed.
        state.setAnimation(0, animation.name, true);
        for (int frame = 0; frame < 4; ++frame) {
            // Four steps pass the loop end: for 1.5 seconds each step is 0.51, so the third
            // reaches 1.53 and wraps. The added 0.01 keeps time moving when the duration is 0.
            state.update(animation.duration / 3 + 0.01f);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
        }
        quads.clear();
        skeleton.buildQuads(quads, Matrix4x4{}, Color::white());
    }
    return true;
}

}  // namespace tavrin::fuzz::skeleton
