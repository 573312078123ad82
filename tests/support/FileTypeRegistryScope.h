#pragma once
// Empties the file-type registry for a test and again when the test ends, optionally
// filling it from the test's own codec list in between.

#include <initializer_list>
#include <vector>

#include "framework/FileIO/types/zFileTypeRegistry.h"

class FileTypeRegistryScope {
public:
    FileTypeRegistryScope() { ClearFileTypeRegistry(); }
    explicit FileTypeRegistryScope(std::initializer_list<host::CodecTypeInfo> codecs) : codecs_(codecs) {
        ClearFileTypeRegistry();
        result = BuildFileTypeRegistry(codecs_);
    }
    ~FileTypeRegistryScope() { ClearFileTypeRegistry(); }
    FileTypeRegistryScope(const FileTypeRegistryScope&) = delete;
    FileTypeRegistryScope& operator=(const FileTypeRegistryScope&) = delete;

    zResult result = kSuccess;

private:
    std::vector<host::CodecTypeInfo> codecs_;
};
