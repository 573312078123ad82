/*
 * Saves an unchanged picture by copying its encoded bytes from an open file and falls back to
 * encoding it. WriteChunk compares the image's pixel print with the recorded one and, when they
 * match, lets CopyChunk move the bytes while printing them afresh. Both outcomes end in Adopt,
 * which points the record at the new chunk, or clears it when the bytes cannot be tracked. Records
 * into the same file share one descriptor through SourceOf, and a zero pixel print means that no
 * copy is possible.
 */
#include "framework/imagefiles/EncodedPicture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/core/stream/zChunk.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImageBase.h"

// Owns its descriptor, which is closed when the last record sharing it lets go; device and inode
// tell which file it is.
class CEncodedSource {
public:
    CEncodedSource(int fd, dev_t device, ino_t inode) : fd(fd), device(device), inode(inode) {}
    ~CEncodedSource() { ::close(fd); }
    CEncodedSource(const CEncodedSource&) = delete;
    CEncodedSource& operator=(const CEncodedSource&) = delete;

    const int fd;
    const dev_t device;
    const ino_t inode;
};

namespace {

// Bytes are read, printed and copied in pieces of this size, counted from the first.
constexpr int64_t kPiece = int64_t{1} << 20;

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

// r must lie in 1..63, since a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

uint64_t Round(uint64_t lane, uint64_t word) { return Rotl(lane + word * kPrime2, 31) * kPrime1; }

// Each step is reversible, so two different inputs never merge here; it only spreads their
// differences over all the bits.
uint64_t Avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

// A 64-bit print of count bytes: four lanes over 32-byte blocks, then the tail.
uint64_t PrintBytes(const uint8_t* data, size_t count, uint64_t seed) {
    uint64_t lanes[4] = {seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1};
    size_t i = 0;
    // For 70 bytes this takes two blocks of 32 and leaves 6 for the byte loop below.
    for (; i + 32 <= count; i += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t word;
            // Copied rather than cast because data + i need not be aligned. The word is in the
            // machine's own byte order, so a print is only comparable with one made on the same
            // kind of machine.
            std::memcpy(&word, data + i + 8 * k, 8);
            lanes[k] = Round(lanes[k], word);
        }
    }
    uint64_t h = Rotl(lanes[0], 1) + Rotl(lanes[1], 7) + Rotl(lanes[2], 12) + Rotl(lanes[3], 18);
    for (; i < count; ++i) h = Rotl(h ^ (data[i] * kPrime3), 11) * kPrime1;
    return Avalanche(h ^ count);
}

// Chains the prints of successive pieces. The result depends on where the pieces are cut, so Adopt
// and CopyChunk must both cut at kPiece.
uint64_t Fold(uint64_t print, uint64_t piece) { return Round(print ^ piece, kPrime3); }

// The open file behind the stream, shared with the records already pointing into it.
std::shared_ptr<CEncodedSource> SourceOf(zCStream* stream) {
    // Weak, so that this shortcut does not keep a file open once no record needs it. Only the
    // latest file is found again.
    static std::weak_ptr<CEncodedSource> latest;
    auto* file = dynamic_cast<zCFile*>(stream);
    if (!file || file->Descriptor() < 0) return nullptr;
    struct stat st {};
    if (::fstat(file->Descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    std::shared_ptr<CEncodedSource> source = latest.lock();
    // The held descriptor keeps the inode from being reused, so equal numbers do mean the same
    // file.
    if (source && source->device == st.st_dev && source->inode == st.st_ino) return source;
    // A duplicate stays open after the stream closes its own descriptor.
    const int fd = ::fcntl(file->Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    try {
        source = std::make_shared<CEncodedSource>(fd, st.st_dev, st.st_ino);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return nullptr;
    }
    latest = source;
    return source;
}

// Reads the piece at `at`; false when the file holds fewer bytes.
bool ReadPiece(const CEncodedSource& source, int64_t at, uint8_t* buffer, size_t count) {
    size_t got = 0;
    while (got < count) {
        // pread leaves the file position alone, which the duplicate shares with the stream it came
        // from. It may return fewer bytes than asked, hence the loop.
        const ssize_t n = ::pread(source.fd, buffer + got, count - got, static_cast<off_t>(at + static_cast<int64_t>(got)));
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

uint64_t PicturePrint(const CImageBase& image) {
    if (!image.pixels || !image.valid || image.width <= 0 || image.height <= 0 || image.bytesPerPixel <= 0 ||
        const_cast<CImageBase&>(image).IsCompressed())
        return 0;
    // Only the pixel bytes of a row are printed, so padding at its end cannot make equal pictures
    // differ.
    const size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.bytesPerPixel);
    // The stride as the pixels were laid out (the image's own field is set on locking).
    const int64_t stride = CImageBase::StrideFor(image.width, image.bytesPerPixel, image.alignedRows != 0);
    uint64_t print = Fold(Fold(static_cast<uint64_t>(image.width), static_cast<uint64_t>(image.height)),
                          static_cast<uint64_t>(image.bytesPerPixel));
    const auto* first = static_cast<const uint8_t*>(image.pixels);
    for (int32_t y = 0; y < image.height; ++y)
        print = Fold(print, PrintBytes(first + static_cast<ptrdiff_t>(y) * stride, rowBytes, 0));
    // 0 is kept for images that cannot be printed, so a real print of 0 becomes 1.
    return print == 0 ? 1 : print;
}

void CEncodedPicture::Forget() {
    source_.reset();
    offset_ = 0;
    length_ = 0;
    bytesPrint_ = 0;
    pixelsPrint_ = 0;
}

void CEncodedPicture::Remember(zCStream* stream, int64_t offset, int64_t length, const CImageBase& image) {
    Adopt(stream, offset, length, PicturePrint(image), nullptr);
}

void CEncodedPicture::Adopt(zCStream* stream, int64_t offset, int64_t length, uint64_t pixels,
                            const uint64_t* bytesPrint) {
    // A window of a file: the offset within the file.
    for (auto* view = dynamic_cast<zCStreamView*>(stream); view; view = dynamic_cast<zCStreamView*>(stream)) {
        // Windows may be nested: offset 20 in a window starting at 100, itself in one starting at
        // 1000, becomes 120 and then 1120.
        offset += view->GetStart();
        stream = view->GetBase();
    }
    // An unprintable image, a negative offset or an empty length gives no source, and the record
    // is cleared.
    std::shared_ptr<CEncodedSource> source = pixels != 0 && offset >= 0 && length > 0 ? SourceOf(stream) : nullptr;
    if (!source) {
        Forget();
        return;
    }
    uint64_t print = 0;
    if (bytesPrint) {
        print = *bytesPrint;
    } else {
        std::vector<uint8_t> buffer;
        try {
            buffer.resize(static_cast<size_t>(std::min(length, kPiece)));
        } catch (const std::bad_alloc&) {
            Forget();
            return;
        }
        for (int64_t done = 0; done < length; done += kPiece) {
            const size_t n = static_cast<size_t>(std::min(kPiece, length - done));
            if (!ReadPiece(*source, offset + done, buffer.data(), n)) {
                Forget();
                return;
            }
            print = Fold(print, PrintBytes(buffer.data(), n, 0));
        }
    }
    // The fields change together, and only once the print is complete, so a record never mixes two
    // places.
    source_ = std::move(source);
    offset_ = offset;
    length_ = length;
    bytesPrint_ = print;
    pixelsPrint_ = pixels;
}

CEncodedPicture::Copy CEncodedPicture::CopyChunk(zCFile* stream, uint32_t tag, int64_t chunkStart) {
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(static_cast<size_t>(std::min(length_, kPiece)));
    } catch (const std::bad_alloc&) {
        // Nothing has been written yet, so there is nothing to cut back.
        return Copy::kNot;
    }
    bool copied = stream->WriteU32(tag) == kSuccess && stream->WriteI64(length_) == kSuccess;
    uint64_t print = 0;
    for (int64_t done = 0; copied && done < length_; done += kPiece) {
        const size_t n = static_cast<size_t>(std::min(kPiece, length_ - done));
        // A failed read skips the write and ends the loop; the print then no longer matters, as
        // copied is false.
        copied = ReadPiece(*source_, offset_ + done, buffer.data(), n) &&
                 stream->WriteBytes(buffer.data(), static_cast<int32_t>(n)) == kSuccess;
        print = Fold(print, PrintBytes(buffer.data(), n, 0));
    }
    // Checked after writing, on the very bytes written, so the source is read only once and a
    // change during the copy is still caught.
    if (copied && print == bytesPrint_) return Copy::kDone;
    // What was copied is taken back, so that the picture encoded in its place ends the file.
    if (stream->Seek(chunkStart) != kSuccess || ::ftruncate(stream->Descriptor(), static_cast<off_t>(chunkStart)) != 0)
        return Copy::kBroken;
    return Copy::kNot;
}

zResult CEncodedPicture::WriteChunk(zCStream* stream, uint32_t tag, CImageBase& image, const zCString& typeName) {
    if (!stream) return kBadParameter;
    const uint64_t pixels = PicturePrint(image);
    const int64_t start = stream->Tell();
    auto* file = dynamic_cast<zCFile*>(stream);
    // A stream that is not a file has no descriptor to cut back, so it goes straight to encoding.
    if (Known() && file && pixels != 0 && pixels == pixelsPrint_ && start >= 0) {
        const Copy copy = CopyChunk(file, tag, start);
        if (copy == Copy::kBroken) {
            Forget();
            return kStreamError;
        }
        if (copy == Copy::kDone) {
            // A local, so that the pointer given to Adopt does not refer to the member it
            // rewrites.
            const uint64_t copied = bytesPrint_;
            Adopt(stream, start + kChunkHeaderSize, length_, pixels, &copied);
            return kSuccess;
        }
    }
    // Also reached after Copy::kNot, with the file back at start.
    if (const zResult r = WriteImageChunk(stream, tag, image, typeName)) {
        Forget();
        return r;
    }
    const int64_t end = stream->Tell();
    // The encoder's output has no print yet, so Adopt reads it back. Failing that only clears the
    // record; the chunk is written and the save still succeeds.
    Adopt(stream, start + kChunkHeaderSize, end - start - kChunkHeaderSize, pixels, nullptr);
    return kSuccess;
}
