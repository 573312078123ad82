/*
 * Carries a paper preset between memory, its tagged file and a grain image ready to paint with.
 * Read walks the records by the size each one states, handing numbers to ReadField and strings to
 * ReadStringPayload; Write emits the same tags in order, and Save wraps Write so that the target
 * changes only through a final rename. The grain is either the preset's own 8-bit image or what
 * grainName leads to, tried as a resource first and as a file second. GrainTooLarge follows the
 * same order as the image functions, so its answer matches what they would do.
 */
#include "app/paint/paper/CCanvasInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "app/paint/layer/CLayer.h"
#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/FileIO/zCFPath.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCFRelative.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zCAutoDelete.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zChunk.h"
#include "framework/core/stream/zStreamText.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/transform/ImageCopy.h"

namespace {

bool IsLineEnd(char16_t unit) { return unit == u'\n' || unit == u'\r'; }

// The line the stream's reader returned without its line end. Files keep one line-end
// unit in the text; memory streams keep both, so every trailing line-end unit goes.
zCString WithoutLineEnd(const zCString& line) {
    int32_t n = line.Length();
    // One unit goes unconditionally, so the line must still carry a line-end unit. With "ab\r\n"
    // the count drops from 4 to 3 here, then the loop sees \r and stops at 2, leaving "ab".
    if (n > 0) --n;
    while (n > 0 && IsLineEnd(line[n - 1])) --n;
    return line.Left(n);
}

// A 32-bit image of a file's picture, or null: for a painting of that size (0 x 0: any),
// one larger than its layers take is not decoded and `tooLarge` is set.
CImage* LoadImageFile(zCFile& file, const zCPoint& painting, bool* tooLarge) {
    // Without a positive size on both axes there is nothing to weigh against, and the picture is
    // decoded whatever its size. Results other than kOutOfRange do not refuse the file; the
    // decoder below settles them.
    if (painting.x > 0 && painting.y > 0) {
        int64_t width = 0;
        int64_t height = 0;
        if (CLayer::ReadTakenGrainSize(&file, painting.x, painting.y, width, height) == kOutOfRange) {
            if (tooLarge) *tooLarge = true;
            return nullptr;
        }
    }
    CImage* image = new CImage();
    if (!image) return nullptr;
    if (LoadImageFromStream(&file, image) != kSuccess || !image->pixels) {
        delete image;
        return nullptr;
    }
    return image;
}

// Opens the file a grain name that is no image resource stands for: the file at that
// path, else the file of that name in the grain folder. False when neither opens.
bool OpenGrainFile(const zCString& grainName, zCFile& file) {
    const zCFRef path(grainName);
    // A path that exists decides the outcome: if it cannot be opened the result is false, with no
    // second try in the grain folder. The folder is searched by file name alone, so a preset
    // holding a path that is not there can still find its grain.
    if (path.Exists()) return file.Open(path, zCFile::kReadOnly) == kSuccess;
    zCString relativeText = PresetStringField(kGrainFolderStringId);
    relativeText += path.GetFileName();
    const zCFRelative relative(relativeText, 0);
    return relative.Exists() && file.Open(relative, zCFile::kReadOnly) == kSuccess;
}

}  // namespace

zCString PresetStringField(uint32_t id) {
    // The leading % of this text is what Write tests for, so the two must change together.
    if (!gApplication || !gApplication->GetStringTable()) return zCString(u"%%String Table Error");
    return gApplication->GetStringTable()->GetStringField(id, 0);
}

CCanvasInfo::CCanvasInfo() {
    name = zCString(u"");
    grainName = zCString(u"");
}

CCanvasInfo::~CCanvasInfo() = default;

// Members first take their defaults and are then overwritten, so a field added to the class must
// be added to operator= too, or copies will hold its default.
CCanvasInfo::CCanvasInfo(const CCanvasInfo& other) { *this = other; }

CCanvasInfo& CCanvasInfo::operator=(const CCanvasInfo& other) {
    if (this == &other) return *this;
    name = other.name;
    grainName = other.grainName;
    paperColour = other.paperColour;
    paperAmount = other.paperAmount;
    grainScale = other.grainScale;
    paperExtra = other.paperExtra;
    grainDepth = other.grainDepth;
    paperGloss = other.paperGloss;
    paperSheen = other.paperSheen;
    grainImage = other.grainImage;
    version = other.version;
    quiet = other.quiet;
    return *this;
}

zResult CCanvasInfo::ReadField(zCStream* stream, int32_t field) {
    if (!stream) return kBadParameter;
    switch (field) {
        case kFieldVersion: return stream->ReadI32(&version);
        case kFieldName:
        case kFieldGrainName: {
            zCString line;
            if (zResult result = stream->ReadString(line)) return result;
            (field == kFieldName ? name : grainName) = WithoutLineEnd(line);
            return kSuccess;
        }
        case kFieldPaperColour: return stream->ReadU32(&paperColour);
        case kFieldPaperAmount: return stream->ReadI32(&paperAmount);
        case kFieldGrainScale: return stream->ReadFloat(&grainScale);
        case kFieldPaperExtra: return stream->ReadFloat(&paperExtra);
        case kFieldGrainDepth: return stream->ReadFloat(&grainDepth);
        case kFieldPaperGloss: return stream->ReadFloat(&paperGloss);
        case kFieldPaperSheen: return stream->ReadFloat(&paperSheen);
        default: return kSuccess;
    }
}

zResult CCanvasInfo::ReadStringPayload(zCStream* stream, int64_t size, zCString& text) {
    // Read has already held the size within 1 to kMaxStringRecord, so neither narrowing cast loses
    // bits.
    CMemBlock bytes(static_cast<uint32_t>(size));
    if (!bytes.data) return kOutOfMemory;
    if (zResult result = stream->ReadBytes(bytes.data, static_cast<int32_t>(size))) return result;
    zCString value(u"");
    // An odd last byte is ignored: a size of 7 gives 3 units. The caller's string is replaced only
    // after the loop, so a failed read leaves it as it was.
    const int32_t units = static_cast<int32_t>(size / 2);
    for (int32_t i = 0; i < units; ++i) {
        const char16_t unit = zStreamText::LittleEndianUnit(bytes.data + 2 * i);
        if (unit == 0 || IsLineEnd(unit)) break;
        if (unit == 0xFEFF && i == 0) continue;
        value.Append(unit);
    }
    text = value;
    return kSuccess;
}

zResult CCanvasInfo::Read(zCStream* stream) {
    if (!stream) return kBadParameter;
    if (zResult result = stream->Rewind()) return result;
    zCString line;
    if (zResult result = stream->ReadString(line)) return result;
    const zCString header = WithoutLineEnd(line);
    const zCString expected = PresetStringField(kPresetHeaderStringId);
    // An empty first line, or an empty expected text, lets the file through to the record checks.
    // Without a string table the expected text is the error string, so a proper preset header is
    // refused as well.
    if (header.Length() > 0 && expected.Length() > 0 && !SameUnits(header, expected)) return kBadParameter;

    const int64_t length = stream->GetLength64();
    while (!stream->IsAtEnd()) {
        const int64_t start = stream->Tell();
        uint32_t tag = 0;
        // Comes from the file and is checked before use. The test against the length stands before
        // the sum, which keeps start + kChunkHeaderSize + size from overflowing. Fields are stored
        // as they are read, so an error further on leaves earlier ones changed.
        int64_t size = 0;
        if (zResult result = stream->ReadU32(&tag)) return result;
        if (zResult result = stream->ReadI64(&size)) return result;
        // A record must lie wholly in the file: its payload is read within it.
        if (size <= 0 || size > length || start + kChunkHeaderSize + size > length) {
            return kInvalidFile;
        }
        if (tag == kFieldName || tag == kFieldGrainName) {
            if (size > kMaxStringRecord) return kInvalidFile;
            if (zResult result = ReadStringPayload(stream, size, tag == kFieldName ? name : grainName)) {
                return result;
            }
        } else if (tag <= kFieldPaperSheen) {
            // Tags 1 and 2 were taken above, so 0 and 3 to 9 arrive here, each with a four-byte
            // value. A longer payload is accepted: its first four bytes are read, and the seek
            // below goes to the end of the record as its size gives it.
            if (size < 4) return kInvalidFile;
            if (zResult result = ReadField(stream, static_cast<int32_t>(tag))) return result;
        }
        if (zResult result = stream->Seek(start + kChunkHeaderSize + size)) return result;
    }
    return kSuccess;
}

zResult CCanvasInfo::Write(zCStream* stream) {
    if (!stream) return kBadParameter;
    if (zResult result = stream->Rewind()) return result;
    const zCString header = PresetStringField(kPresetHeaderStringId);
    // Written out, the error text of PresetStringField would give a file that Read refuses once
    // the string table is there.
    if (header.Length() > 0 && header[0] == u'%') return kCreateObjectError;
    if (zResult result = stream->WriteString(header, 1)) return result;
    // The record says 1 whatever the version member holds. From here on the first error is kept
    // and the remaining records are not attempted.
    zResult result = WriteU32Chunk(stream, kFieldVersion, 1);
    if (!result) result = WriteStringChunk(stream, kFieldName, name);
    if (!result) result = WriteStringChunk(stream, kFieldGrainName, grainName);
    if (!result) result = WriteU32Chunk(stream, kFieldPaperColour, paperColour);
    if (!result) result = WriteU32Chunk(stream, kFieldPaperAmount, static_cast<uint32_t>(paperAmount));
    if (!result) result = WriteFloatChunk(stream, kFieldGrainScale, grainScale);
    if (!result) result = WriteFloatChunk(stream, kFieldPaperExtra, paperExtra);
    if (!result) result = WriteFloatChunk(stream, kFieldGrainDepth, grainDepth);
    if (!result) result = WriteFloatChunk(stream, kFieldPaperGloss, paperGloss);
    if (!result) result = WriteFloatChunk(stream, kFieldPaperSheen, paperSheen);
    return result;
}

zResult CCanvasInfo::Save(zCFRef& file) {
    if (!file.IsValid()) {
        if (zResult result = ChooseSaveFile(file, nullptr)) return result;
    }
    const std::string target = file.GetPathString().ToUTF8();
    if (target.empty() || target.find('\0') != std::string::npos) return kBadParameter;
    // The preset goes to a new file beside the target, which replaces it once complete.
    std::string temporary = std::filesystem::path(target).parent_path().string();
    // The parent path is empty for a bare file name, and the new file then goes to the working
    // directory, where the target is too. Sharing the target's folder keeps both on one file
    // system, which rename needs.
    temporary += temporary.empty() ? ".zorvik-preset-XXXXXX" : "/.zorvik-preset-XXXXXX";
    // mkostemp replaces the X's in place, so the string names the real file from here on.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kInvalidFile : kStreamError;
    struct stat info {};
    mode_t mode = 0;
    // mkostemp makes a file that its owner alone can read and write, so the permissions are set by
    // hand: those of the file being replaced, or the ones a new file would get.
    if (::stat(target.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so it is zero for the whole process for a
        // moment. With a umask of 022 a new preset gets 0666 & ~022 = 0644.
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    const bool prepared = ::fchmod(fd, mode) == 0;
    ::close(fd);
    zCString temporaryText;
    temporaryText.AssignUTF8(temporary);
    zCFile out;
    zResult result = prepared ? out.Open(zCFPath(temporaryText), zCFile::kWriteTruncate) : kStreamError;
    if (!result) result = Write(&out);
    // Close stands first in the condition so that it runs after a failure too. Its own error
    // counts, since data may fail to reach the file only then, and it must be known before the
    // rename.
    if (out.Close() && !result) result = kStreamError;
    if (!result && ::rename(temporary.c_str(), target.c_str()) != 0) result = kStreamError;
    if (result) ::unlink(temporary.c_str());
    return result;
}

CImage* CCanvasInfo::CreateGrainImage(const zCPoint& painting, bool* tooLarge) const {
    // An empty name selects the preset's own image. The caller deletes what it gets, so it
    // receives a widened copy and not grainImage itself.
    if (grainName.Length() == 0) {
        if (!grainImage) return nullptr;
        CImage* image = new CImage(grainImage->width, grainImage->height);
        if (!image) return nullptr;
        CImNav to(image, nullptr);
        CImNav8 from(grainImage, nullptr);
        if (!image->pixels || CopyNav8To32(&to, &from) != kSuccess) {
            delete image;
            return nullptr;
        }
        return image;
    }
    if (CImage* image = CImage::CreateFromResByName(grainName, nullptr, nullptr)) return image;
    zCFile file;
    return OpenGrainFile(grainName, file) ? LoadImageFile(file, painting, tooLarge) : nullptr;
}

bool CCanvasInfo::GrainTooLarge(const zCPoint& painting) const {
    if (grainName.Length() == 0 || painting.x <= 0 || painting.y <= 0) return false;
    // Creating the image is how a name is recognised as a resource, and the unique_ptr deletes it
    // at once. A resource is therefore not judged by a file that happens to have the same name.
    if (std::unique_ptr<CImage>(CImage::CreateFromResByName(grainName, nullptr, nullptr))) return false;
    zCFile file;
    int64_t width = 0;
    int64_t height = 0;
    return OpenGrainFile(grainName, file) &&
           CLayer::ReadTakenGrainSize(&file, painting.x, painting.y, width, height) == kOutOfRange;
}

CImage8* CCanvasInfo::CreateGrainImage8(const zCPoint& painting, bool* tooLarge) const {
    if (grainName.Length() == 0) {
        if (!grainImage) return nullptr;
        CImage8* image = new CImage8(grainImage->width, grainImage->height);
        if (!image) return nullptr;
        CImNav8 to(image, nullptr);
        CImNav8 from(grainImage, nullptr);
        if (!image->pixels || CopyNav(&to, &from) != kSuccess) {
            delete image;
            return nullptr;
        }
        return image;
    }
    // A named grain goes through a 32-bit image, which brings the lookup and the size check along;
    // tooLarge is set by that call. The colour image is temporary and is deleted on both outcomes
    // below.
    CImage* colour = CreateGrainImage(painting, tooLarge);
    if (!colour) return nullptr;
    CImage8* image = new CImage8(colour->width, colour->height);
    if (image) {
        CImNav8 to(image, nullptr);
        CImNav from(colour, nullptr);
        if (!image->pixels || CopyNav32To8(&to, &from) != kSuccess) {
            delete image;
            image = nullptr;
        }
    }
    delete colour;
    return image;
}

void ReportGrainTooLarge() {
    // Under the title of the alert refusing pictures past the painting's budget.
    constexpr uint32_t kPictureNotAddedStringId = 0xB2D061E0;
    ReportProblem(PresetStringField(kPictureNotAddedStringId), PresetStringField(kGrainTooLargeStringId));
}
