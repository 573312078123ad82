// Linked into a test build of the program beside its own main: before main runs, the
// update key becomes the public key named by KELVRAN_E2E_UPDATE_KEY (64 hexadecimal
// digits), so that answers a test's loopback update server signs are accepted. The
// program itself carries no such switch.

#include <cstdlib>
#include <string>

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

[[maybe_unused]] const bool gKeyInstalled = InstallKeyFromEnvironment();

}  // namespace
