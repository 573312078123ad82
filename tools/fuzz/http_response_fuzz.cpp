// Feeds the input as a response head and checks the parts it reports against the
// bytes: a head is found only within the cap, and an acceptable answer is coherent.

#include <cstdint>
#include <cstdlib>

#include "framework/Network/http/CHTTPHeaders.h"
#include "framework/Network/http/CHTTPResponseHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 17)) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    int64_t end = FindHeaderEnd(bytes, int64_t(size));
    if (end > int64_t(size) || end > kMaxHeaderBytes) std::abort();
    CHTTPResponseHead head;
    if (head.Parse(bytes, int64_t(size)) != kSuccess) return 0;
    if (head.names.size != head.values.size || head.names.size > kMaxHeaderLines) std::abort();
    for (uint64_t start : {uint64_t(0), uint64_t(100)}) {
        if (!head.IsAcceptable(start)) continue;
        if (head.code != 200 && head.code != 206) std::abort();
        if (head.code == 206 && (!head.hasRange || head.rangeFirst != start || head.rangeLast >= head.rangeTotal)) {
            std::abort();
        }
    }
    return 0;
}
