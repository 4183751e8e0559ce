/*
 * Turns a baked mesh into one string and back, and gives the tile cache its zlib compressor.
 * Writing fills a body of settings and length-prefixed layers first, then puts a header with its
 * size and checksum in front. Reading checks the header, size and checksum before it looks at the
 * body, and throws NavMeshError at the first thing that does not fit. The layers pass through both
 * ways as opaque bytes, without being compressed or unpacked.
 */
#include "engine/nav/internal/format.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

#include "engine/nav/nav.h"

namespace tavrin::nav::internal {
namespace {

class Writer {
public:
    // Shifting makes the byte order independent of the machine: 0x01020304 goes out as 04 03 02
    // 01.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
    void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void bytes(std::string_view b) { out.append(b); }
    std::string out;
};

// Walks over a view of the input without copying it, so the input must outlive the reader. Each
// read checks the bytes left before it moves pos_.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    int i32() { return static_cast<int>(u32()); }
    float f32() {
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        // NaN would slip through comparisons such as agentClimb < 0 in readBaked, so it is stopped
        // here.
        if (!std::isfinite(v)) throw NavMeshError("baked navigation mesh: a setting is not finite");
        return v;
    }
    std::string_view bytes(std::size_t n) {
        need(n);
        const std::string_view b = in_.substr(pos_, n);
        pos_ += n;
        return b;
    }
    std::size_t left() const { return in_.size() - pos_; }

private:
    void need(std::size_t n) const {
        // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could
        // overflow for a huge n.
        if (in_.size() - pos_ < n) throw NavMeshError("baked navigation mesh: truncated");
    }
    std::string_view in_;
    std::size_t pos_ = 0;
};

std::uint32_t crcOf(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Four 32-bit values: magic, version, body size and CRC.
constexpr std::size_t kHeaderSize = 16;

}  // namespace

std::string writeBaked(const Baked& baked) {
    const BakedSettings& s = baked.settings;
    Writer body;
    // readBaked takes the fields in exactly this order, with nothing in the data to name them, so
    // the two must change together, along with kBakedVersion.
    body.f32(s.cellSize);
    body.i32(s.tileSize);
    for (float o : s.origin) body.f32(o);
    body.i32(s.tilesX);
    body.i32(s.tilesZ);
    body.f32(s.agentRadius);
    body.f32(s.agentHeight);
    body.f32(s.agentClimb);
    body.f32(s.maxSimplificationError);
    body.i32(static_cast<int>(baked.layers.size()));
    for (const std::string& layer : baked.layers) {
        body.u32(static_cast<std::uint32_t>(layer.size()));
        body.bytes(layer);
    }
    Writer out;
    out.u32(kBakedMagic);
    out.u32(kBakedVersion);
    out.u32(static_cast<std::uint32_t>(body.out.size()));
    out.u32(crcOf(body.out));
    out.bytes(body.out);
    return out.out;
}

Baked readBaked(std::string_view bytes) {
    Reader header(bytes);
    // The length is tested first, so the four header reads cannot run out of bytes.
    if (bytes.size() < kHeaderSize || header.u32() != kBakedMagic)
        throw NavMeshError("not a baked navigation mesh");
    if (const std::uint32_t version = header.u32(); version != kBakedVersion)
        throw NavMeshError("baked navigation mesh of version " + std::to_string(version) +
                           ", expected " + std::to_string(kBakedVersion));
    const std::uint32_t size = header.u32();
    const std::uint32_t crc = header.u32();
    // Must match exactly: extra bytes are refused as well as missing ones.
    if (size != bytes.size() - kHeaderSize) throw NavMeshError("baked navigation mesh: truncated");
    const std::string_view bodyBytes = bytes.substr(kHeaderSize);
    if (crcOf(bodyBytes) != crc)
        throw NavMeshError("baked navigation mesh: corrupt (CRC mismatch)");

    Reader body(bodyBytes);
    Baked baked;
    BakedSettings& s = baked.settings;
    s.cellSize = body.f32();
    s.tileSize = body.i32();
    for (float& o : s.origin) o = body.f32();
    s.tilesX = body.i32();
    s.tilesZ = body.i32();
    s.agentRadius = body.f32();
    s.agentHeight = body.f32();
    s.agentClimb = body.f32();
    s.maxSimplificationError = body.f32();
    const int layers = body.i32();
    // A matching CRC shows just that the bytes are unchanged, not that the settings make sense.
    if (!(s.cellSize > 0) || s.tileSize < 16 || s.tileSize > 128 || s.tilesX < 1 || s.tilesZ < 1 ||
        s.tilesX > kMaxTileLayers || s.tilesZ > kMaxTileLayers || !(s.agentRadius > 0) ||
        !(s.agentHeight > 0) || s.agentClimb < 0 || layers < 0 || layers > kMaxTileLayers)
        throw NavMeshError("baked navigation mesh: settings out of range");
    for (int i = 0; i < layers; ++i) {
        const std::uint32_t n = body.u32();
        // The view is copied into a string, so the result does not depend on the input staying
        // alive.
        baked.layers.emplace_back(body.bytes(n));
    }
    if (body.left() != 0) throw NavMeshError("baked navigation mesh: bytes after the last layer");
    return baked;
}

int ZlibCompressor::maxCompressedSize(int bufferSize) {
    // zlib's upper bound for input of this size, so a buffer that large also holds data that does
    // not shrink.
    return static_cast<int>(compressBound(static_cast<uLong>(bufferSize)));
}

dtStatus ZlibCompressor::compress(const unsigned char* buffer, int bufferSize,
                                  unsigned char* compressed, int maxCompressedSize,
                                  int* compressedSize) {
    // Goes in as the room available and comes out as the bytes used.
    uLongf size = static_cast<uLongf>(maxCompressedSize);
    if (compress2(compressed, &size, buffer, static_cast<uLong>(bufferSize), 6) != Z_OK)
        return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    *compressedSize = static_cast<int>(size);
    return DT_SUCCESS;
}

dtStatus ZlibCompressor::decompress(const unsigned char* compressed, int compressedSize,
                                    unsigned char* buffer, int maxBufferSize, int* bufferSize) {
    uLongf size = static_cast<uLongf>(maxBufferSize);
    // A negative size is caught before the cast, which would turn it into a huge one. uncompress
    // also fails when the output does not fit the buffer.
    if (compressedSize < 0 ||
        uncompress(buffer, &size, compressed, static_cast<uLong>(compressedSize)) != Z_OK)
        return DT_FAILURE | DT_INVALID_PARAM;
    *bufferSize = static_cast<int>(size);
    return DT_SUCCESS;
}

}  // namespace tavrin::nav::internal
