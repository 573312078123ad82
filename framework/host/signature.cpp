/*
 * Wraps libsodium for signature checks, SHA-256 digests, random bytes and base64 text. Ready
 * starts the library once, and the functions that can report failure refuse when that start
 * failed. Sha256 is a single pass through Sha256Stream, which keeps the library's state in a plain
 * buffer of its own.
 */
#include "framework/host/signature.h"

#include <sodium.h>

namespace host {

namespace {

// The library must be started before its first use; the start is idempotent.
bool Ready() {
    // A static local, so the start runs once even with several threads. The library answers 1 if
    // it was already started, which counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The stream casts its 128-byte buffer to this type, so the type must fit in it.
static_assert(sizeof(crypto_hash_sha256_state) <= 128, "room for the digest state");
static_assert(crypto_sign_PUBLICKEYBYTES == kSignaturePublicKeyBytes);
static_assert(crypto_sign_BYTES == kSignatureBytes);
static_assert(crypto_hash_sha256_BYTES == kSha256Bytes);

}  // namespace

bool VerifySignature(const uint8_t* signature, size_t signatureLength, const uint8_t* message, size_t messageLength,
                     const SignaturePublicKey& key) {
    // The library takes the signature without a length, so its size must be checked here.
    if (!Ready() || !signature || signatureLength != kSignatureBytes) return false;
    static const uint8_t kNothing = 0;
    // A null message must come with length zero; kNothing only supplies a valid address for it.
    return crypto_sign_verify_detached(signature, message ? message : &kNothing, messageLength, key.data()) == 0;
}

bool RandomBytes(uint8_t* bytes, size_t count) {
    if (!Ready()) return false;
    if (count > 0) randombytes_buf(bytes, count);
    return true;
}

Sha256Digest Sha256(const uint8_t* bytes, size_t count) {
    Sha256Stream stream;
    stream.Update(bytes, count);
    return stream.Finish();
}

Sha256Stream::Sha256Stream() {
    Ready();
    crypto_hash_sha256_init(reinterpret_cast<crypto_hash_sha256_state*>(state_));
}

void Sha256Stream::Update(const uint8_t* bytes, size_t count) {
    if (count == 0 || !bytes) return;
    crypto_hash_sha256_update(reinterpret_cast<crypto_hash_sha256_state*>(state_), bytes, count);
}

Sha256Digest Sha256Stream::Finish() {
    Sha256Digest digest{};
    auto* state = reinterpret_cast<crypto_hash_sha256_state*>(state_);
    crypto_hash_sha256_final(state, digest.data());
    // Finishing uses the state up, so it is set up again for the next digest.
    crypto_hash_sha256_init(state);
    return digest;
}

std::string DigestToHex(const Sha256Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const uint8_t byte : digest) {
        // High half first: 0xA7 gives "a7".
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

bool DecodeBase64(std::string_view text, std::vector<uint8_t>& bytes) {
    // Four characters give at most three bytes, and the extra three cover a partial group: 8
    // characters get room for 9.
    bytes.assign(text.size() / 4 * 3 + 3, 0);
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder can stop at a foreign character and still report success,
    // so the whole text must also have been consumed.
    if (!Ready() || sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                                      sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        bytes.clear();
        return false;
    }
    bytes.resize(length);
    return true;
}

std::string EncodeBase64(const uint8_t* bytes, size_t count) {
    // The length counts the terminating NUL: three bytes need 5, and 4 characters remain after the
    // cut.
    std::string text(sodium_base64_encoded_len(count, sodium_base64_VARIANT_ORIGINAL), '\0');
    static const uint8_t kNothing = 0;
    sodium_bin2base64(text.data(), text.size(), bytes ? bytes : &kNothing, count, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating NUL
    return text;
}

}  // namespace host
