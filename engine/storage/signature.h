#pragma once
// Ed25519 signatures (OpenSSL EVP) over whole messages: the publisher signs a file with its
// private key, the app checks it with the public key from its settings.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin::storage {

class PublicKey {
public:
    // A public key as `openssl pkey -pubout` prints it: the PEM text, or only the base64
    // lines between its markers. Throws StorageError when it is not an Ed25519 key.
    static PublicKey parse(std::string_view text);
    // Whether `signature` (64 bytes) is this key's signature of `message`.
    bool verifies(std::string_view message, std::string_view signature) const;

private:
    struct Key;
    explicit PublicKey(std::shared_ptr<Key> key) : key_(std::move(key)) {}
    std::shared_ptr<Key> key_;
};

// The 64-byte signature of `message` with the Ed25519 private key in the PEM file
// `privateKeyFile` (as `openssl genpkey -algorithm ed25519` writes it). Throws StorageError.
std::string signEd25519(const std::filesystem::path& privateKeyFile, std::string_view message);

}  // namespace tavrin::storage
