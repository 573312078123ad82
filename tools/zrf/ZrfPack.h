#pragma once
// The resource packer. A resource script (README.md in tools/zrfc) lists records;
// packing checks them against what the application's readers accept and writes the
// resource file: a 'vers' record, then the records in script order. The output depends
// only on the script and the files it names.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/zrf/ZrfText.h"

namespace zrf {

struct PackOutput {
    std::vector<uint8_t> bytes;
    // "<script>:<line>: <what>"; the bytes are empty when there is any.
    std::vector<std::string> errors;
    // The named constants the script and its includes define, by name.
    std::vector<std::pair<std::string, Token>> constants;
};

// `files` is the folder that file paths in the script are relative to.
PackOutput Pack(const std::string& script, const std::string& scriptName, const std::string& files);
// The same with several such folders: a relative path names the file in the first
// folder that holds one.
PackOutput Pack(const std::string& script, const std::string& scriptName, const std::vector<std::string>& folders);

}  // namespace zrf
