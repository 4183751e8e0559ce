/*
 * Checks and makes Ed25519 signatures with OpenSSL. PublicKey::parse strips a PEM text to its
 * base64 body, decodes that to DER and keeps the resulting key, which verifies() then uses for
 * each check. signEd25519 loads its private key from the file on every call and keeps nothing
 * afterwards. A bad key or a failed signing throws StorageError, while a signature that does not
 * match is only a false result.
 */
#include "engine/storage/signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cctype>

#include "engine/storage/storage.h"

namespace tavrin::storage {

// Owns the OpenSSL key, which copies of a PublicKey share through a shared_ptr; the last one frees
// it. EVP_PKEY_free accepts null, so a Key whose decoding failed is destroyed normally.
struct PublicKey::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

constexpr std::size_t kSignatureSize = 64;

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext newContext() {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context) throw StorageError("signature: out of memory");
    return context;
}

// The base64 body of a PEM text: every line but the "-----" markers, white space dropped.
std::string pemBody(std::string_view text) {
    std::string body;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline leaves the text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.find("-----") != std::string_view::npos) continue;
        for (char c : line)
            if (!std::isspace(static_cast<unsigned char>(c))) body += c;
    }
    return body;
}

}  // namespace

PublicKey PublicKey::parse(std::string_view text) {
    const std::string body = pemBody(text);
    if (body.empty() || body.size() % 4 != 0) throw StorageError("public key: not a base64 text");
    // Four base64 characters decode to three bytes, hence the length test above.
    std::string der(body.size() / 4 * 3, '\0');
    const int decoded =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                        reinterpret_cast<const unsigned char*>(body.data()), int(body.size()));
    if (decoded < 0) throw StorageError("public key: not a base64 text");
    std::size_t length = static_cast<std::size_t>(decoded);
    // EVP_DecodeBlock counts padding as decoded zero bytes, so each trailing '=' takes one off. A
    // 44-byte key is 60 characters with one '=': 45 bytes decoded, 44 kept.
    for (auto it = body.rbegin(); it != body.rend() && *it == '='; ++it) --length;
    // d2i_PUBKEY advances the pointer it is given, so it gets a separate one.
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    auto key = std::make_shared<Key>();
    key->pkey = d2i_PUBKEY(nullptr, &p, static_cast<long>(length));
    if (!key->pkey || EVP_PKEY_get_base_id(key->pkey) != EVP_PKEY_ED25519)
        throw StorageError("public key: not an Ed25519 public key");
    return PublicKey(std::move(key));
}

bool PublicKey::verifies(std::string_view message, std::string_view signature) const {
    if (signature.size() != kSignatureSize) return false;
    DigestContext context = newContext();
    // The digest argument is null because Ed25519 does its own hashing and takes the message in
    // one call. Only 1 means a match; 0 and negative results both give false.
    return EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key_->pkey) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

std::string signEd25519(const std::filesystem::path& privateKeyFile, std::string_view message) {
    const std::string pem = readAll(privateKeyFile.string());
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr,
        &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        throw StorageError(privateKeyFile.string() + ": not an Ed25519 private key in PEM form");
    DigestContext context = newContext();
    std::string signature(kSignatureSize, '\0');
    // Holds the buffer's capacity going in and the number of bytes written coming out.
    std::size_t length = signature.size();
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        length != kSignatureSize)
        throw StorageError("cannot sign with " + privateKeyFile.string());
    return signature;
}

}  // namespace tavrin::storage
