#pragma once
// A throw-away key installed as the update key for the object's lifetime (the release
// key is put back after), with the signing of whole answers.

#include <string>
#include <utility>
#include <vector>

#include "app/update/UpdateSignature.h"
#include "framework/core/containers/zCArray.h"
#include "framework/host/fake/TestSigner.h"

class TestUpdateKey : public host::fake::TestSigner {
public:
    TestUpdateKey() { SetUpdatePublicKey(PublicKey()); }
    ~TestUpdateKey() { SetUpdatePublicKey(ReleaseUpdatePublicKey()); }

    using Headers = std::vector<std::pair<std::string, std::string>>;

    // The headers with a "KVU-signature" over the request, them and the body added.
    Headers Signed(const UpdateRequestBinding& request, Headers headers, const std::string& body) const {
        zCArray<zCString> names;
        zCArray<zCString> values;
        for (const auto& [name, value] : headers) {
            // Only out of memory fails, and the signature then fails to match.
            (void)names.Add(zCString(name.c_str()));
            (void)values.Add(zCString(value.c_str()));
        }
        std::string text;
        ComposeSignedText(request, names, values,
                          host::Sha256(reinterpret_cast<const uint8_t*>(body.data()), body.size()), text);
        headers.emplace_back("KVU-signature", Sign(text));
        return headers;
    }
};
