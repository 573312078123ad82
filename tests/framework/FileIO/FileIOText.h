#pragma once
// Helpers the file tests share: paths written as UTF-8, names read back as ASCII, type
// codes written as four characters, files read and written whole, folders by path.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/core/text/zCString.h"

namespace fileiotest {

inline zCString Utf8(const std::string& text) {
    zCString s(u"");
    s.AssignUTF8(text);
    return s;
}

inline std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

constexpr uint32_t C(const char (&c)[5]) { return zFourCharCode(c); }

inline std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

inline zCFolderRef Folder(const std::string& path) {
    zCFolderRef folder;
    (void)folder.SetOSPath(Utf8(path));  // only out of memory fails
    return folder;
}

}  // namespace fileiotest
