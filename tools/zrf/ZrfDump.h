#pragma once
// The resource dumper: turns a resource file back into a resource script that packs to
// the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace zrf {

struct DumpOutput {
    std::string script;
    std::vector<std::string> errors;
};

// With `files` set, embedded picture and font files are written there and named in
// the script; otherwise their bytes are printed.
DumpOutput Dump(const std::vector<uint8_t>& bytes, const std::string& files);

}  // namespace zrf
