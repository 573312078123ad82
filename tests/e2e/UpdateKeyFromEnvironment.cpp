// Linked into a test build of the program beside its own main: before main runs, the
// update key becomes the public key named by KELVRAN_E2E_UPDATE_KEY (64 hexadecimal
// digits), so that answers a test's loopback update server signs are accepted, and a
// news query fails after KELVRAN_E2E_UPDATE_TIMEOUT_MS milliseconds (a whole number)
// rather than 20 seconds. The program itself carries no such switch.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/update/CKVUTransferManager.h"
#include "app/update/UpdateSignature.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool InstallKeyFromEnvironment() {
    const char* text = std::getenv("KELVRAN_E2E_UPDATE_KEY");
    if (!text || std::string(text).size() != 2 * host::kSignaturePublicKeyBytes) return false;
    host::SignaturePublicKey key{};
    for (size_t i = 0; i < key.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        key[i] = uint8_t(high * 16 + low);
    }
    SetUpdatePublicKey(key);
    return true;
}

bool InstallTimeoutFromEnvironment() {
    const char* text = std::getenv("KELVRAN_E2E_UPDATE_TIMEOUT_MS");
    if (!text || !*text) return false;
    uint64_t ms = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || ms > 1000000) return false;
        ms = ms * 10 + uint64_t(*c - '0');
    }
    SetUpdateQueryTimeoutMs(ms);
    return true;
}

[[maybe_unused]] const bool gKeyInstalled = InstallKeyFromEnvironment();
[[maybe_unused]] const bool gTimeoutInstalled = InstallTimeoutFromEnvironment();

}  // namespace
