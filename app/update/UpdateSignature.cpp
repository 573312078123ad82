/*
 * Decides whether a server's answer was signed for one particular request. UpdateRequestTarget and
 * NewUpdateNonce supply the two values that tie an answer to its request. IsSignedResponse
 * rebuilds the signed text through ComposeSignedText, checks the expiry and verifies the signature
 * over that text with gKey, the one piece of changeable state here.
 */
#include "app/update/UpdateSignature.h"

#include <vector>

namespace {

// The signed headers, in the order of the signed text.
constexpr const char* kSignedHeaders[] = {"kvu-type",       "kvu-file",    "kvu-command", "kvu-failtype",
                                          "kvu-failreason", "kvu-expires", "kvu-version"};

// The release key; its private half is kept off this repository.
constexpr host::SignaturePublicKey kReleaseKey = {
    0x7B, 0x79, 0x89, 0x74, 0x38, 0x53, 0x81, 0x5E, 0x4E, 0xDC, 0x0F, 0x14, 0xAE, 0x75, 0x55, 0x2A,
    0xF4, 0xDA, 0x43, 0x1F, 0xE0, 0xCC, 0x86, 0x3B, 0xB8, 0xC4, 0x6A, 0xA7, 0x94, 0x4E, 0x05, 0x04};

// Starts as the release key and is replaced by SetUpdatePublicKey. No lock guards it, so a change
// must not overlap a check on another thread.
host::SignaturePublicKey gKey = kReleaseKey;

// The header's bytes: every unit of a header value is one byte as it arrived.
std::string HeaderBytes(const zCString& text) {
    std::string bytes;
    bytes.reserve(size_t(text.Length()));
    for (int32_t i = 0; i < text.Length(); ++i) bytes += char(text[i] & 0xFF);
    return bytes;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // Maps ASCII letters only, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// The indices of the headers with this (lower-case) name.
std::vector<int32_t> Find(const zCArray<zCString>& names, const char* name) {
    std::vector<int32_t> found;
    for (int32_t i = 0; i < names.size; ++i) {
        if (Lower(HeaderBytes(names.data[i])) == name) found.push_back(i);
    }
    return found;
}

bool ParseSeconds(const std::string& text, int64_t* seconds) {
    // Eighteen digits stay below 10^18, well within int64_t, so the sum below cannot overflow.
    // Signs and blanks are refused as non-digits.
    if (text.empty() || text.size() > 18) return false;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    *seconds = value;
    return true;
}

}  // namespace

void SetUpdatePublicKey(const host::SignaturePublicKey& key) { gKey = key; }
const host::SignaturePublicKey& GetUpdatePublicKey() { return gKey; }
const host::SignaturePublicKey& ReleaseUpdatePublicKey() { return kReleaseKey; }

std::string UpdateRequestTarget(const std::string& path) {
    if (Lower(path.substr(0, 7)) != "http://") return path;
    const size_t slash = path.find('/', 7);
    return slash == std::string::npos ? std::string("/") : path.substr(slash);
}

std::string NewUpdateNonce() {
    uint8_t bytes[16];
    // The empty text returned on failure makes IsSignedResponse refuse the answer.
    if (!host::RandomBytes(bytes, sizeof bytes)) return std::string();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        // High half first: 0x3F becomes "3f", and 16 bytes become 32 digits.
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

bool ComposeSignedText(const UpdateRequestBinding& request, const zCArray<zCString>& names,
                       const zCArray<zCString>& values, const host::Sha256Digest& body, std::string& text) {
    // The arrays run in parallel: a header's name and value share one index.
    if (names.size != values.size) return false;
    text = "KVU-SIG-2\n";
    text += "request:" + request.target + "\n";
    text += "nonce:" + request.nonce + "\n";
    bool expires = false;
    for (const char* name : kSignedHeaders) {
        const std::vector<int32_t> found = Find(names, name);
        // With two values it would be unclear which one the signature vouches for.
        if (found.size() > 1) return false;
        // An absent header leaves no line at all, so adding or removing one changes the signed
        // text.
        if (found.empty()) continue;
        text += name;
        text += ':';
        text += HeaderBytes(values.data[found[0]]);
        text += '\n';
        if (std::string(name) == "kvu-expires") expires = true;
    }
    text += "sha256:" + host::DigestToHex(body) + "\n";
    // The text is complete even when this is false; only the required expiry was missing.
    return expires;
}

bool IsSignedResponse(const UpdateRequestBinding& request, const zCArray<zCString>& names,
                      const zCArray<zCString>& values, const host::Sha256Digest& body, int64_t now) {
    // A target or nonce that could break its line of the signed text binds nothing.
    if (request.nonce.empty() || request.nonce.find('\n') != std::string::npos ||
        request.target.find('\n') != std::string::npos) {
        return false;
    }
    std::string text;
    if (!ComposeSignedText(request, names, values, body, text)) return false;
    const std::vector<int32_t> signature = Find(names, "kvu-signature");
    const std::vector<int32_t> expires = Find(names, "kvu-expires");
    int64_t until = 0;
    // expires[0] exists because ComposeSignedText succeeds only with exactly one such header. Both
    // ends of the window count as valid: an expiry equal to now passes, and so does one 604800
    // seconds ahead, but not 604801.
    if (signature.size() != 1 || !ParseSeconds(HeaderBytes(values.data[expires[0]]), &until) || now > until ||
        until - now > kUpdateAnswerLifetimeLimit) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!host::DecodeBase64(HeaderBytes(values.data[signature[0]]), bytes)) return false;
    return host::VerifySignature(bytes.data(), bytes.size(), reinterpret_cast<const uint8_t*>(text.data()),
                                 text.size(), gKey);
}
