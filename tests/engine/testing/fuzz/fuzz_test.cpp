// Every fuzz target's seed corpus, replayed through its body: each file must be accepted or
// rejected as its name says, within the reader's contract. Inputs that once broke a reader
// stay in these corpora, so the fault they found stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/testing/fuzz/fuzz.h"
#include "engine/testing/harness.h"

namespace tavrin::fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;
    const char* corpus;  // below tests/
    bool (*body)(const std::uint8_t*, std::size_t);
};

const Target kTargets[] = {
    {"pack_index", "update/pack_corpus", pack_index::fuzzOne},
    {"catalog", "engine/content/fuzz/catalog_corpus", catalog::fuzzOne},
    {"bundle", "engine/content/fuzz/bundle_corpus", bundle::fuzzOne},
    {"atlas", "engine/content/fuzz/atlas_corpus", atlas::fuzzOne},
    {"scene", "engine/scene/fuzz/scene_corpus", scene::fuzzOne},
    {"server_answers", "online/fuzz/server_answers_corpus", server_answers::fuzzOne},
    {"version", "app/fuzz/version_corpus", version::fuzzOne},
    {"wav", "engine/audio/fuzz/wav_corpus", wav::fuzzOne},
    {"skeleton", "engine/skeletal/fuzz/skeleton_corpus", skeleton::fuzzOne},
};

TEST(FuzzCorpus, EverySeedPassesItsTarget) {
    for (const Target& target : kTargets) {
        const fs::path folder = fs::path(TAVRIN_SOURCE_DIR) / "tests" / target.corpus;
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(std::string(target.name) + ": " + entry.path().filename().string());
            const std::string bytes = test::readFile(entry.path());
            // Seeds named bad-* are to be rejected, every other one accepted, so the corpus
            // starts the fuzzer on both paths of the reader.
            const bool expected = !entry.path().filename().string().starts_with("bad-");
            try {
                EXPECT_EQ(
                    target.body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                    expected);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            ++files;
        }
        EXPECT_GT(files, 0u) << target.name << " has no seeds in " << folder;
    }
}

}  // namespace
}  // namespace tavrin::fuzz
