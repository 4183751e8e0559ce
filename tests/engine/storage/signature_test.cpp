/*
 * Checks Ed25519 signing and verification end to end with keys made afresh in a temporary folder.
 * Signing takes a private key file, while verification goes through a public key parsed from text.
 * A signature that does not match yields false, whereas a key that cannot be used throws a
 * StorageError.
 */
#include "engine/storage/signature.h"

#include <gtest/gtest.h>

#include "engine/storage/storage.h"
#include "engine/testing/harness.h"
#include "tests/engine/storage/TestKeys.h"

using namespace tavrin;

namespace {

// The base64 line of a public key's PEM text.
std::string base64Line(const std::string& pem) {
    // Takes what lies between the header line and the END line. An Ed25519 public key encodes to
    // 60 characters, which fit on one PEM line, so no inner line break is left.
    const auto begin = pem.find('\n') + 1;
    return pem.substr(begin, pem.find("\n-----END") - begin);
}

}  // namespace

TEST(Signature, OnlyTheKeysSignatureOfTheSameBytesVerifies) {
    test::TempDir dir;
    const auto keys = test::makeKeyPair(dir / "key.pem");
    const auto other = test::makeKeyPair(dir / "other.pem");
    // The explicit length keeps the bytes after the NUL. Built from the bare literal, the string
    // would stop after 12 of its 19 bytes.
    const std::string message = std::string("script pack \0 bytes", 19);
    const std::string signature = storage::signEd25519(keys.privateKeyFile, message);
    ASSERT_EQ(signature.size(), 64u);
    const auto key = storage::PublicKey::parse(keys.publicKeyPem);
    EXPECT_TRUE(key.verifies(message, signature));

    std::string flippedMessage = message, flippedSignature = signature;
    // One flipped bit leaves the length unchanged, so only the content can cause the refusal.
    flippedMessage[3] ^= 1;
    flippedSignature[40] ^= 1;
    const struct {
        const char* name;
        std::string message, signature;
    } refused[] = {
        {"other bytes", flippedMessage, signature},
        {"altered signature", message, flippedSignature},
        {"another key's signature", message, storage::signEd25519(other.privateKeyFile, message)},
        {"cut signature", message, signature.substr(0, 63)},
        {"no signature", message, ""},
    };
    for (const auto& c : refused) EXPECT_FALSE(key.verifies(c.message, c.signature)) << c.name;
}

TEST(Signature, KeysInEitherTextFormAndNothingElse) {
    test::TempDir dir;
    const auto keys = test::makeKeyPair(dir / "key.pem");
    const std::string signature = storage::signEd25519(keys.privateKeyFile, "abc");
    for (const std::string& text : {keys.publicKeyPem, base64Line(keys.publicKeyPem),
                                    "  " + base64Line(keys.publicKeyPem) + "\n"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(storage::PublicKey::parse(text).verifies("abc", signature));
    }
    const auto ec = test::makeKeyPair(dir / "ec.pem", "EC");
    // The bad texts differ in kind: nothing at all, characters outside base64, base64 too short
    // for a key, and a well-formed PEM key of another type.
    for (const std::string& bad :
         {std::string(), std::string("not base64 !"), std::string("QUJDRA=="), ec.publicKeyPem}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(storage::PublicKey::parse(bad), storage::StorageError);
    }
    // Signing reports an unsuitable or absent key file by throwing, not by returning an empty
    // signature.
    EXPECT_THROW(storage::signEd25519(ec.privateKeyFile, "abc"), storage::StorageError);
    EXPECT_THROW(storage::signEd25519(dir / "missing.pem", "abc"), storage::StorageError);
}
