#pragma once
// The baked form of a navigation mesh: a header with the build settings, then the compressed
// tile-cache layers, all little-endian, the whole body covered by a CRC-32.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <DetourTileCacheBuilder.h>

namespace tavrin::nav::internal {

constexpr std::uint32_t kBakedMagic = 0x4D4E5654;  // "TVNM"
constexpr std::uint32_t kBakedVersion = 1;
constexpr int kMaxTileLayers = 1024;  // with 4096 polygons a tile, refs fit 32 bits
constexpr int kMaxPolygonsPerTile = 4096;
constexpr float kCellHeight = 0.1f;

struct BakedSettings {
    float cellSize = 0.1f;
    int tileSize = 64;
    float origin[3] = {0, 0, 0};
    int tilesX = 0, tilesZ = 0;
    float agentRadius = 0.5f, agentHeight = 2, agentClimb = 0.4f;
    float maxSimplificationError = 1.3f;
};

struct Baked {
    BakedSettings settings;
    std::vector<std::string> layers;  // each a compressed tile-cache layer
};

std::string writeBaked(const Baked& baked);
Baked readBaked(std::string_view bytes);  // throws NavMeshError

// Tile-cache layers stored with zlib.
struct ZlibCompressor : dtTileCacheCompressor {
    int maxCompressedSize(int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed,
                      int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, int compressedSize, unsigned char* buffer,
                        int maxBufferSize, int* bufferSize) override;
};

}  // namespace tavrin::nav::internal
