#pragma once
// Signed answers of the update server. The server signs each response with its private
// key; the program carries the public half. A response is signed by one
// "KVU-signature" header: the base64 text of the detached Ed25519 signature over these
// lines, each ended by LF:
//
//   KVU-SIG-2
//   request:target  the request's path and parameters as sent, in origin form
//                   ("/KVU/news_v5.php?lang=..."; an absolute "http://host/..." loses
//                   its scheme and host)
//   nonce:text      the "KVU-nonce" the request carried, fresh for every request
//   name:value      for each of KVU-type, KVU-file, KVU-command, KVU-FailType,
//                   KVU-FailReason, KVU-expires and KVU-version present, in that
//                   order, the name in lower case
//   sha256:digest   the body's SHA-256 in lower-case hexadecimal
//
// So an answer counts only for the one request it was made for: a signed answer
// replayed to another request, or to the same one later, fails its check.
// "KVU-expires" (seconds since 1970 UTC) is required, must not lie in the past nor more
// than kUpdateAnswerLifetimeLimit ahead; none of the signed headers may appear twice.

#include <cstdint>
#include <string>

#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/host/signature.h"

// The furthest ahead an answer may expire: seven days.
constexpr int64_t kUpdateAnswerLifetimeLimit = int64_t(7) * 24 * 3600;

// The request an answer must have been signed for.
struct UpdateRequestBinding {
    std::string target;  // path and parameters in origin form
    std::string nonce;
};

// The key answers are checked with: the release key until a test installs another.
void SetUpdatePublicKey(const host::SignaturePublicKey& key);
const host::SignaturePublicKey& GetUpdatePublicKey();
const host::SignaturePublicKey& ReleaseUpdatePublicKey();

// A request's path as it stands in the signed text: from its first '/' after an
// "http://host" at its start, else the whole text.
std::string UpdateRequestTarget(const std::string& path);
// A new nonce: 32 lower-case hexadecimal digits of the random source; empty when the
// source cannot be used.
std::string NewUpdateNonce();

// The text that is signed for this request, these response headers (names as the
// session keeps them, upper-case or not) and body digest; false when a signed header
// appears twice or "KVU-expires" is missing.
bool ComposeSignedText(const UpdateRequestBinding& request, const zCArray<zCString>& names,
                       const zCArray<zCString>& values, const host::Sha256Digest& body, std::string& text);

// Whether the headers carry a valid signature of the installed key over the request,
// themselves and the body's digest, with an expiry no earlier than `now` and no later
// than kUpdateAnswerLifetimeLimit after it (seconds since 1970 UTC). A request without
// a nonce has none.
bool IsSignedResponse(const UpdateRequestBinding& request, const zCArray<zCString>& names,
                      const zCArray<zCString>& values, const host::Sha256Digest& body, int64_t now);
