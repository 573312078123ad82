#pragma once
// A throw-away Ed25519 key pair for tests that need signed bytes: made fresh for each
// signer, never stored.

#include <sodium.h>

#include <string>

#include "framework/host/signature.h"

namespace host::fake {

class TestSigner {
public:
    TestSigner() {
        if (sodium_init() >= 0) crypto_sign_keypair(publicKey_.data(), secret_);
    }
    ~TestSigner() { sodium_memzero(secret_, sizeof secret_); }
    TestSigner(const TestSigner&) = delete;
    TestSigner& operator=(const TestSigner&) = delete;

    // The base64 text of the detached signature over the bytes.
    std::string Sign(const std::string& bytes) const {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             secret_);
        return EncodeBase64(signature, sizeof signature);
    }
    // The secret key's 32-byte seed in hexadecimal, for a peer process that signs.
    std::string SeedHex() const {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (int i = 0; i < 32; ++i) {
            hex += kHex[secret_[i] >> 4];
            hex += kHex[secret_[i] & 15];
        }
        return hex;
    }
    const SignaturePublicKey& PublicKey() const { return publicKey_; }

private:
    SignaturePublicKey publicKey_{};
    unsigned char secret_[crypto_sign_SECRETKEYBYTES] = {};
};

}  // namespace host::fake
