#pragma once
// A picture's encoded bytes as they already lie in a file, so that saving a picture that
// has not changed copies them instead of encoding it again. The record names the file
// (kept open, so a file renamed or replaced meanwhile still holds the bytes), where the
// bytes lie, a print of those bytes and a print of the pixels they decode to. It holds
// no copy of the bytes: the program keeps no more memory for it than the record.
//
// A copy is used only while the picture's pixels still have the print taken when the
// bytes were read or written, and while the bytes in the file still have theirs; either
// change makes the picture be encoded again, which also refreshes the record.

#include <cstdint>
#include <memory>

#include "framework/core/base/zResult.h"

class CImageBase;
class zCFile;
class zCStream;
class zCString;

// An open file whose bytes records point into; shared by every record of one file.
class CEncodedSource;

class CEncodedPicture {
public:
    // Forgets where the bytes lie (and lets go of the file when no other record needs it).
    void Forget();
    bool Known() const { return source_ != nullptr; }

    // Notes that the `length` bytes at `offset` of the file behind `stream` (a file
    // stream or a window of one; any other stream forgets the record) encode `image`, as
    // just decoded.
    void Remember(zCStream* stream, int64_t offset, int64_t length, const CImageBase& image);

    // Writes the picture as one chunk of the tag: the bytes copied when they still
    // encode the image (only into a file stream), else the image encoded as `typeName`;
    // either way the record then points at the chunk just written. Results as
    // WriteImageChunk, and 16 when a copy found changed cannot be taken back.
    zResult WriteChunk(zCStream* stream, uint32_t tag, CImageBase& image, const zCString& typeName);

private:
    enum class Copy { kDone, kNot, kBroken };
    // Copies the chunk from the source. kNot (the file cut back to chunkStart) when the
    // bytes cannot be had or have changed; kBroken when the file cannot be cut back.
    Copy CopyChunk(zCFile* stream, uint32_t tag, int64_t chunkStart);
    // Points the record at the bytes just written; forgets it when they cannot be read.
    // bytesPrint: the print of those bytes when known, else they are read back for it.
    void Adopt(zCStream* stream, int64_t offset, int64_t length, uint64_t pixels, const uint64_t* bytesPrint);

    std::shared_ptr<CEncodedSource> source_;
    int64_t offset_ = 0;
    int64_t length_ = 0;
    uint64_t bytesPrint_ = 0;
    uint64_t pixelsPrint_ = 0;
};

// A print of the image's pixels (and its size and depth); 0 for an image whose pixels
// cannot be read as they are (none, or run-length coded).
uint64_t PicturePrint(const CImageBase& image);
