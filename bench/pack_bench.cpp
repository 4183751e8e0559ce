// Script pack reading: opening the index against reading the file, and reading one entry
// against the bare positioned read of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "engine/log/log.h"
#include "engine/storage/storage.h"
#include "update/PackUtil.h"

namespace tavrin::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kScripts = 5000;
constexpr std::size_t kScriptSize = 2048;

// A pack of 5,000 scripts of about 2 KiB in a scratch folder, built once.
struct PackFixture {
    // The members are set up from top to bottom, so scratch has to come before folder, which asks
    // it for its path.
    storage::TempFolder scratch{"tavrin-bench"};
    fs::path folder = scratch.path();
    fs::path pack;
    std::vector<FileData> entries;

    PackFixture() {
        pack = folder / "game.dat";

        // The fixed seed gives the same scripts on every run of one build.
        std::mt19937 random(1);
        ScriptMap scripts;
        for (int i = 0; i < kScripts; ++i) {
            std::string text;
            // Whole lines are added until the size is reached. A line is at most 24 characters, so
            // a script ends between 2048 and 2071 bytes.
            while (text.size() < kScriptSize)
                text += "local v" + std::to_string(random() % 1000) + " = " +
                        std::to_string(random()) + "\n";
            scripts.insert("Assets/Scripts/Lua/module" + std::to_string(i / 100) + "/script" +
                               std::to_string(i) + ".lua",
                           std::move(text));
        }
        // Log output is discarded while the pack is written; the earlier sink goes back in place
        // right after.
        const log::ConsoleSink previous = log::setConsoleSink([](std::string_view) {});
        std::ofstream out(pack, std::ios::binary);
        PackUtil::write(scripts, out, PackUtil::kDefaultHeaderKey, PackUtil::randomKeys(2));
        // Closing writes out what the stream still buffers, so that prepare finds the whole file.
        out.close();
        log::setConsoleSink(previous);

        PackUtil::prepare(pack);
        // A numbered copy of the index: the entry benchmarks step through it by position, and it
        // stays as it is when BM_PackPrepare runs prepare again.
        for (const auto& entry : PackUtil::dic) entries.push_back(entry.second);
    }
};

// Built on the first call; the benchmarks ask for it before their loops, so building it is not
// timed.
const PackFixture& fixture() {
    static const PackFixture f;
    return f;
}

void BM_PackPrepare(benchmark::State& state) {
    const PackFixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(PackUtil::prepare(f.pack));
}
BENCHMARK(BM_PackPrepare);

// The file's bytes, read the plain way: open, size, one buffer, read.
void BM_PackReadFile(benchmark::State& state) {
    const PackFixture& f = fixture();
    for (auto _ : state) {
        const int fd = ::open(f.pack.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        ::fstat(fd, &info);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // read may return fewer bytes than asked, so it is repeated from where it stopped; an
        // error or an early end of file ends the loop.
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PackReadFile);

void BM_PackReadEntry(benchmark::State& state) {
    const PackFixture& f = fixture();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PackUtil::ReadEntry(f.pack, f.entries[next]));
        next = (next + 1) % f.entries.size();
    }
}
BENCHMARK(BM_PackReadEntry);

// Works in place on the string's own bytes. The first byte is passed as the last argument and the
// range starts at 1, behind it, so the block must hold at least one byte.
void restore(std::string& block) {
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(block.data()),
                                        block.size());
    PackUtil::dec(bytes, 1, std::int64_t(bytes.size()) - 1, bytes[0]);
}

// One positioned read of an entry's block on an already open file, plus the XOR.
void BM_PackPread(benchmark::State& state) {
    const PackFixture& f = fixture();
    const int fd = ::open(f.pack.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t next = 0;
    for (auto _ : state) {
        const FileData& e = f.entries[next];
        std::string bytes(static_cast<std::size_t>(e.length), '\0');
        // pread takes the offset itself and leaves the file position alone, so one descriptor
        // serves entries in any order.
        benchmark::DoNotOptimize(::pread(fd, bytes.data(), bytes.size(), e.start));
        restore(bytes);
        benchmark::DoNotOptimize(bytes.data());
        next = (next + 1) % f.entries.size();
    }
    ::close(fd);
}
BENCHMARK(BM_PackPread);

TAVRIN_RATIO("pack_prepare_vs_read", "BM_PackPrepare", "BM_PackReadFile");
TAVRIN_RATIO("pack_entry_vs_pread", "BM_PackReadEntry", "BM_PackPread");

}  // namespace
}  // namespace tavrin::bench
