#pragma once
// Empties the file-type registry for a test and again when the test ends, filling it in
// between from the test's own codec list, or from this build's codecs as the application
// does at start-up (saving and loading images by type name need that).

#include <initializer_list>
#include <vector>

#include "framework/FileIO/types/zFileTypeRegistry.h"

class FileTypeRegistryScope {
public:
    struct BuildCodecs {};
    static constexpr BuildCodecs kBuildCodecs{};

    FileTypeRegistryScope() { ClearFileTypeRegistry(); }
    explicit FileTypeRegistryScope(BuildCodecs) {
        ClearFileTypeRegistry();
        result = BuildFileTypeRegistry();
    }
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
