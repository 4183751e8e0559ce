/*
 * Feeds bytes to an OpenSSL digest context and turns the result into hexadecimal text. Both public
 * functions go through one Digester: construct it, add the bytes in any number of pieces, then
 * take hex() once, since that finalises the context. An OpenSSL failure at each of these steps
 * becomes a StorageError.
 */
#include "engine/storage/digest.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

#include "engine/storage/storage.h"

namespace tavrin::storage {
namespace {

class Digester {
public:
    explicit Digester(Digest digest) : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        const EVP_MD* md = digest == Digest::Md5 ? EVP_md5() : EVP_sha256();
        // A throw here still frees the context, because context_ is already built.
        if (!context_ || EVP_DigestInit_ex(context_.get(), md, nullptr) != 1)
            throw StorageError("digest not available");
    }
    void add(const void* data, std::size_t size) {
        // Empty pieces are skipped: an empty view may carry a null pointer, and a file's last read
        // may bring nothing.
        if (size > 0 && EVP_DigestUpdate(context_.get(), data, size) != 1)
            throw StorageError("digest failed");
    }
    std::string hex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1)
            throw StorageError("digest failed");
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out;
        out.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            // The high four bits come first: byte 0xAF gives 'a', then 'f'.
            out += kHex[digest[i] >> 4];
            out += kHex[digest[i] & 15];
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

}  // namespace

std::string digestHex(Digest digest, std::string_view bytes) {
    Digester d(digest);
    d.add(bytes.data(), bytes.size());
    return d.hex();
}

std::string fileDigestHex(Digest digest, const std::filesystem::path& path) {
    std::error_code ec;
    // On Linux a folder can be opened for reading, so the open test below would not catch it.
    if (std::filesystem::is_directory(path, ec))
        throw StorageError("cannot read " + path.string() + ": a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw StorageError("cannot read " + path.string());
    Digester d(digest);
    std::array<char, 1 << 16> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually comes up short and ends the loop, yet gcount() still counts its
        // bytes: 100000 bytes arrive as 65536 and then 34464.
        d.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Tells a read error from the normal end of file, which would otherwise yield the digest of a
    // partial file.
    if (in.bad()) throw StorageError("cannot read " + path.string());
    return d.hex();
}

}  // namespace tavrin::storage
