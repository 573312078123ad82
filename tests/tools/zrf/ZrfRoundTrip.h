#pragma once
// Checks that a resource script packs without a problem and dumps back to itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zrf/ZrfDump.h"
#include "tools/zrf/ZrfPack.h"

namespace zrf_test {

inline std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

inline void ExpectRoundTrip(const std::string& script) {
    const zrf::PackOutput packed = zrf::Pack(script, "t.zrs", "");
    ASSERT_EQ(JoinedLines(packed.errors), "");
    const zrf::DumpOutput dumped = zrf::Dump(packed.bytes, "");
    EXPECT_EQ(JoinedLines(dumped.errors), "");
    EXPECT_EQ(dumped.script, script);
}

// 1 when packing the script reports a problem.
inline bool PackRefuses(const std::string& script) { return !zrf::Pack(script, "t.zrs", "").errors.empty(); }

}  // namespace zrf_test
