/*
 * Generates a key with OpenSSL, writes the private half to the file the caller names and returns
 * that path with the public half as text, so a test signs through the file and verifies with the
 * text.
 */
#pragma once
// Fresh Ed25519 key pairs for tests of signed files.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/storage/storage.h"

namespace tavrin::test {

struct TestKeyPair {
    std::filesystem::path privateKeyFile;  // PEM
    std::string publicKeyPem;
};

// `algorithm` is an OpenSSL key type name; anything but "ED25519" makes a key the signature
// code must refuse.
inline TestKeyPair makeKeyPair(const std::filesystem::path& privateKeyFile,
                               const char* algorithm = "ED25519") {
    // EC needs a curve name as an extra argument, while the other types are made from the name
    // alone.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        std::string_view(algorithm) == "EC" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                                            : EVP_PKEY_Q_keygen(nullptr, nullptr, algorithm),
        &EVP_PKEY_free);
    if (!key) throw std::runtime_error("cannot make a test key");
    // Both halves go through this helper, which runs the given PEM writer against a memory buffer.
    auto pem = [](auto write) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        if (!bio || write(bio.get()) != 1) throw std::runtime_error("cannot write a test key");
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        // The bytes belong to the BIO and carry no terminator, so they are copied by length before
        // the BIO is freed on return.
        return std::string(data, static_cast<std::size_t>(size));
    };
    storage::writeAtomic(privateKeyFile.string(), pem([&](BIO* bio) {
                             // With no cipher and no passphrase the key is stored unencrypted, so
                             // reading it back never prompts.
                             return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0,
                                                             nullptr, nullptr);
                         }));
    return {privateKeyFile, pem([&](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key.get()); })};
}

}  // namespace tavrin::test
