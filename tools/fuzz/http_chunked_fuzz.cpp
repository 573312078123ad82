// Decodes the input in the chunked coding twice, whole and split at every offset that
// the first input byte selects, and checks both give the same data and outcome.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/Network/http/CChunkedReader.h"

namespace {

zResult Collect(void* context, const char* bytes, int64_t count) {
    static_cast<std::string*>(context)->append(bytes, size_t(count));
    return kSuccess;
}

struct Outcome {
    std::string data;
    zResult result = kSuccess;
    bool complete = false;
    uint64_t counted = 0;
};

Outcome Decode(const char* bytes, size_t size, size_t step) {
    Outcome out;
    CChunkedReader reader;
    for (size_t at = 0; at < size && out.result == kSuccess; at += step) {
        size_t n = size - at < step ? size - at : step;
        out.result = reader.Feed(bytes + at, int64_t(n), Collect, &out.data);
    }
    out.complete = reader.IsComplete();
    out.counted = reader.DataBytes();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 17)) return 0;
    size_t step = size_t(data[0] % 7) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    Outcome whole = Decode(bytes, size - 1, size);
    Outcome split = Decode(bytes, size - 1, step);
    if (whole.data != split.data || whole.complete != split.complete || (whole.result == kSuccess) != (split.result == kSuccess)) {
        std::abort();
    }
    if (whole.counted != whole.data.size() || whole.data.size() > size) std::abort();
    return 0;
}
