// Feeds the input as a request head and checks that an accepted name can never leave
// the served folder and that a resolved range lies inside the content.

#include <cstdint>
#include <cstdlib>

#include "framework/Network/http/CHTTPRequestHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 17)) return 0;
    CHTTPRequestHead head;
    int32_t verdict = head.Parse(reinterpret_cast<const char*>(data), int64_t(size));
    if (verdict == CHTTPRequestHead::kRequestOK) {
        const zCString& name = head.name;
        if (name.Length() > 0 && (name[0] == '/' || name[name.Length() - 1] == '/')) std::abort();
        for (int32_t i = 0; i < name.Length(); ++i) {
            if (name[i] == 0 || name[i] == '\\') std::abort();
            if (name[i] == '.' && (i == 0 || name[i - 1] == '/') &&
                (i + 1 == name.Length() || name[i + 1] == '/' ||
                 (name[i + 1] == '.' && (i + 2 == name.Length() || name[i + 2] == '/')))) {
                std::abort();
            }
        }
    }
    if (head.hasRange) {
        for (uint64_t contentSize : {uint64_t(0), uint64_t(1), uint64_t(1000)}) {
            uint64_t first = 0;
            uint64_t last = 0;
            if (ResolveByteRange(head.rangeValue, contentSize, &first, &last) == 1 &&
                (first > last || last >= contentSize)) {
                std::abort();
            }
        }
    }
    return 0;
}
