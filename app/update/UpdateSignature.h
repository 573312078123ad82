#pragma once
// Signed answers of the update server. The server signs each response with its private
// key; the program carries the public half. A response is signed by one
// "KVU-signature" header: the base64 text of the detached Ed25519 signature over these
// lines, each ended by LF:
//
//   KVU-SIG-1
//   name:value      for each of KVU-type, KVU-file, KVU-command, KVU-FailType,
//                   KVU-FailReason and KVU-expires present, in that order, the name
//                   in lower case
//   sha256:digest   the body's SHA-256 in lower-case hexadecimal
//
// "KVU-expires" (seconds since 1970 UTC) is required and must not lie in the past;
// none of the signed headers may appear twice.

#include <cstdint>
#include <string>

#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/host/signature.h"

// The key answers are checked with: the release key until a test installs another.
void SetUpdatePublicKey(const host::SignaturePublicKey& key);
const host::SignaturePublicKey& GetUpdatePublicKey();
const host::SignaturePublicKey& ReleaseUpdatePublicKey();

// The text that is signed for these response headers (names as the session keeps them,
// upper-case or not) and body digest; false when a signed header appears twice or
// "KVU-expires" is missing.
bool ComposeSignedText(const zCArray<zCString>& names, const zCArray<zCString>& values,
                       const host::Sha256Digest& body, std::string& text);

// Whether the headers carry a valid signature of the installed key over themselves and
// the body's digest, unexpired at `now` (seconds since 1970 UTC).
bool IsSignedResponse(const zCArray<zCString>& names, const zCArray<zCString>& values,
                      const host::Sha256Digest& body, int64_t now);
