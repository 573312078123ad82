/*
 * The tests check signature verification, SHA-256 and Base64 against known values. The published
 * Ed25519 vector has to verify as it stands and fail after a change to the signature, message, key
 * or length. The hash and Base64 tests compare exact text and also check piecewise input and
 * refused input.
 */
#include "framework/host/signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace signature_test {

// Two digits make one byte, and an odd last digit is ignored. Text that is not hexadecimal makes
// stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The first Ed25519 test vector of RFC 8032: the empty message.
host::SignaturePublicKey VectorKey() {
    host::SignaturePublicKey key{};
    const auto bytes = FromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    // The copy does not check its length: the 64 digits above must give exactly the key's 32
    // bytes.
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

const std::vector<uint8_t> kVectorSignature =
    FromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
            "0595bbe24655141438e7a100b");

TEST(HostSignature, TheKeysSignatureOverTheMessageVerifies) {
    // An empty message is passed as a null pointer with length 0.
    EXPECT_TRUE(host::VerifySignature(kVectorSignature.data(), kVectorSignature.size(), nullptr, 0, VectorKey()));
}

TEST(HostSignature, AnyChangeFailsTheCheck) {
    const uint8_t message[] = {'x'};
    EXPECT_FALSE(host::VerifySignature(kVectorSignature.data(), kVectorSignature.size(), message, 1, VectorKey()));
    std::vector<uint8_t> flipped = kVectorSignature;
    // A single flipped bit is enough to fail, here and in the key below.
    flipped[10] ^= 1;
    EXPECT_FALSE(host::VerifySignature(flipped.data(), flipped.size(), nullptr, 0, VectorKey()));
    host::SignaturePublicKey other = VectorKey();
    other[0] ^= 1;
    EXPECT_FALSE(host::VerifySignature(kVectorSignature.data(), kVectorSignature.size(), nullptr, 0, other));
    // One byte short of the signature's 64, with the bytes themselves unchanged.
    EXPECT_FALSE(host::VerifySignature(kVectorSignature.data(), 63, nullptr, 0, VectorKey()));
}

TEST(HostSignature, Sha256InOneCallAndInPiecesAgree) {
    const std::string abc = "abc";
    const auto whole = host::Sha256(reinterpret_cast<const uint8_t*>(abc.data()), abc.size());
    EXPECT_EQ(host::DigestToHex(whole), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    host::Sha256Stream stream;
    stream.Update(reinterpret_cast<const uint8_t*>("a"), 1);
    stream.Update(reinterpret_cast<const uint8_t*>("bc"), 2);
    EXPECT_EQ(stream.Finish(), whole);
    EXPECT_EQ(host::DigestToHex(host::Sha256(nullptr, 0)),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(HostSignature, Base64RoundTripsAndRefusesOtherText) {
    // Chosen to reach both special characters and the padding: FB FF 00 splits into 62, 63, 60, 0,
    // which is "+/8A", and the lone 'a' gives "YQ==".
    const uint8_t bytes[] = {0xFB, 0xFF, 0x00, 'a'};
    const std::string text = host::EncodeBase64(bytes, sizeof bytes);
    EXPECT_EQ(text, "+/8AYQ==");
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(host::DecodeBase64(text, decoded));
    EXPECT_EQ(decoded, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    // Missing padding, a space, the URL alphabet, trailing text and foreign characters are all
    // refused. The output still holds bytes from the success above, so the check that it is empty
    // shows that a failure clears it.
    for (const char* bad : {"+/8AYQ", "+/8A YQ==", "-_8AYQ==", "+/8AYQ==x", "%%%%"}) {
        EXPECT_FALSE(host::DecodeBase64(bad, decoded)) << bad;
        EXPECT_TRUE(decoded.empty()) << bad;
    }
    EXPECT_TRUE(host::DecodeBase64("", decoded));
    EXPECT_TRUE(decoded.empty());
}

}  // namespace signature_test
