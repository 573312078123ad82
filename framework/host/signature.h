#pragma once
// Detached Ed25519 signatures, SHA-256 digests and base64 text, for checking that bytes
// come from the holder of a private key whose public half the program carries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

constexpr size_t kSignaturePublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;
constexpr size_t kSha256Bytes = 32;

using SignaturePublicKey = std::array<uint8_t, kSignaturePublicKeyBytes>;
using Sha256Digest = std::array<uint8_t, kSha256Bytes>;

// Whether the signature is the key's over the message; a signature of another length,
// a malformed key or an unusable crypto library give false.
bool VerifySignature(const uint8_t* signature, size_t signatureLength, const uint8_t* message, size_t messageLength,
                     const SignaturePublicKey& key);

// The SHA-256 digest of the bytes in one call.
Sha256Digest Sha256(const uint8_t* bytes, size_t count);

// A SHA-256 digest fed in pieces.
class Sha256Stream {
public:
    Sha256Stream();
    void Update(const uint8_t* bytes, size_t count);
    // The digest of everything fed; the stream starts again afterwards.
    Sha256Digest Finish();

private:
    alignas(16) unsigned char state_[128];
};

// Fills the bytes from the system's cryptographic random source; false when it cannot
// be used.
bool RandomBytes(uint8_t* bytes, size_t count);

// The digest as lower-case hexadecimal text.
std::string DigestToHex(const Sha256Digest& digest);

// Standard base64 with padding (RFC 4648 section 4), no blanks: false for any other text.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& bytes);
std::string EncodeBase64(const uint8_t* bytes, size_t count);

}  // namespace host
