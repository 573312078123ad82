#pragma once
// A path naming a file by its path text ('/'-separated, handed to the system as UTF-8),
// with the 32-bit file type code it was made with. zCFile opens it directly.

#include <cstdint>

#include "framework/core/stream/zCBasePath.h"
#include "framework/core/text/zCString.h"

class zCFPath : public zCBasePath {
public:
    zCFPath() = default;
    explicit zCFPath(const zCString& text, uint32_t fileType = 0);

    zResult SetPath(const zCString& text);

    // Non-zero when the path text is not empty.
    int32_t IsValid() const override;
    // A copy of the text the path was set to.
    zCString GetPathString() const override;
    // The folder that holds the path, with its trailing '/'; a path ending in '/' is its
    // own folder, and a bare name has the empty folder (the current one).
    zCString GetFolderPath() const;
    // The last component: everything after the last '/'.
    zCString GetFileName() const;
    // The file name without its extension.
    zCString GetNameWithoutExtension() const;
    // The extension with its leading '.', or empty. A name that begins with its only
    // '.' (".profile") has none.
    zCString GetExtension() const;
    uint32_t GetFileTypeCode() const { return fileType_; }
    void SetFileTypeCode(uint32_t fileType) { fileType_ = fileType; }

private:
    // Where the extension's '.' lies in the path text, or -1.
    int32_t ExtensionStart() const;
    // Where the file name begins in the path text.
    int32_t NameStart() const;

    zCString text_;
    uint32_t fileType_ = 0;
};
