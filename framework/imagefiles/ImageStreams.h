#pragma once
// Images to and from picture files: the single door between images in memory and
// image files. Photoshop files go through the Photoshop reader and writer; every other
// registered type through the host's codecs. A save writes from the stream's position;
// a load reads from the stream's position to its end.

#include <cstdint>

#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/core/base/zResult.h"

class CImage;
class CImage8;
class CImageBase;
class CMemBlock;
class zCFPath;
class zCFRef;
class zCStream;
class zCString;

// Export quality in per cent, applied to the JPEG and JPEG 2000 writers only. 75.
extern int32_t gImageExportQuality;

// Pixels handed to a codec writer: 32-bit 0xAARRGGBB words with straight alpha, or
// 8-bit grey levels, height rows rowBytes apart.
struct zExportImage {
    const void* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t bitsPerPixel = 32;
};

// What a save answers when the encoder could not write the picture and says nothing of
// why: the code whose alert title reads "The image could not be written.".
constexpr zResult kPictureNotWritten = kResourceWriteError;

// ---- Core operations ----

// 6 for a null stream, a run-length coded image or a name FindExportTypeByName does
// not know; otherwise SaveImageForRecord with its record.
zResult SaveImage(zCStream* stream, CImageBase& image, const zCString& typeName);
// 6 for a null stream, a run-length coded image or an id without a record.
zResult SaveImageByType(zCStream* stream, CImageBase& image, eFileType type);
// Photoshop (id 8) through the Photoshop writer, whose result is returned; anything
// else through ExportCGImage, whose result is returned. 5 when the image's pixels cannot
// be had (an empty 8-bit image).
zResult SaveImageForRecord(zCStream* stream, CImageBase& image, const zCFileTypeRecord& record);
// Encodes with the codec whose subtype is the record's osType (JPEG and JPEG 2000 at
// gImageExportQuality x 1024 / 100 when the record's MIME text is exactly "image/jpeg"
// or "image/jp2") and writes the bytes to the stream: 0; 16 for a null image or no
// codec; else, when the encoding fails, EncodeResult's code (5 for memory, 16 for a failed
// write, 12 for a picture larger than the type holds, else kPictureNotWritten).
zResult ExportCGImage(zCStream* stream, const zExportImage* image, const zCFileTypeRecord& record);

// 6 for a null image. A Photoshop stream goes to the Photoshop reader; anything else is
// decoded by the codec its first bytes name into the image, sized through SetSize: a
// 32-bit image gets 0xAARRGGBB words (opaque where the file has no alpha), an 8-bit one
// grey levels. 16 for a null stream, an unknown type, a picture over the decoders' size
// limit or costing more than a decode may take (pixels and the decoder's work buffers
// together), a failed SetSize or corrupt or truncated data; the image is then empty.
// Every such refusal is made from the header, before memory is taken for the picture.
zResult LoadImage(zCStream* stream, CImageBase* image);
// As LoadImage, but a picture of more than maxPixels pixels, or with a side above
// maxSide, is refused from its header before anything is allocated for it: 17, the
// image empty. (LoadImage itself refuses a picture whose header names more pixels than
// its bytes can hold, as its codec judges, as damaged, 16, before allocating.)
zResult LoadImageWithin(zCStream* stream, CImageBase* image, int64_t maxSide, int64_t maxPixels);
// Whether a picture of that size keeps within the limits LoadImageWithin is given.
bool PictureWithin(int64_t width, int64_t height, int64_t maxSide, int64_t maxPixels);
// The width and height the picture's header at the stream's position gives, without
// decoding it; the position is kept. 12 for a header naming a picture beyond the
// decoders' own limits (its size or its cost), 16 when no known header can be read
// there or the bytes behind the header cannot hold its picture (for the codecs that
// weigh them while reading the header: JPEG, TIFF, WebP, JPEG 2000) or, for a WebP,
// the headers of its coding behind it are damaged; 5 when memory ran out reading them.
zResult ReadImageSize(zCStream* stream, int64_t& width, int64_t& height);
// As ReadImageSize, and the bytes of memory loading the picture into an image of
// bitsPerPixel (32 or 8; 6 otherwise) holds at its peak: its pixels and the decoder's
// whole-picture work buffers (a progressive JPEG's coefficients, a JPEG 2000 file's
// sample planes, the file itself where a decoder reads it whole). What a budget of
// pictures counts.
zResult ReadImageCost(zCStream* stream, int32_t bitsPerPixel, int64_t& width, int64_t& height, int64_t& bytes);
// As ReadImageSize, for the picture file.
zResult ReadImageFileSize(const zCFRef& file, int64_t& width, int64_t& height);
// The registered type of the picture at the stream's position: 8 for the Photoshop
// signature, else the type the registry finds for the MIME type of the codec whose
// signature starts the data, else 0. The position is unchanged.
eFileType DetectImageFileType(zCStream* stream);
// 1 when DetectImageFileType is not 0.
int32_t IsImageFile(zCStream* stream);

// ---- Entry points by destination and source ----
// File forms: 6 for an invalid reference or path (an empty path string touches no
// file), the open error unchanged, else the core operation's result; the file is open
// for writing (created or emptied) or read-only during the call only.

zResult SaveImageToStream(zCStream* stream, CImageBase& image, const zCString& typeName);
zResult SaveImageToMemFile(zCStream* stream, CImageBase& image, const zCString& typeName);
// Into the caller's block from its start, growing it as needed. 6 for a null block.
zResult SaveImageToMemBlock(CMemBlock* block, CImageBase& image, const zCString& typeName);
zResult SaveImageToFile(const zCFRef& file, CImageBase& image, const zCString& typeName);
zResult SaveImageToPath(const zCFPath& path, CImageBase& image, const zCString& typeName);
zResult SaveImageToPathString(const zCString& path, CImageBase& image, const zCString& typeName);

zResult SaveImageByTypeToStream(zCStream* stream, CImageBase& image, eFileType type);
zResult SaveImageByTypeToMemBlock(CMemBlock* block, CImageBase& image, eFileType type);
zResult SaveImageByTypeToFile(const zCFRef& file, CImageBase& image, eFileType type);
zResult SaveImageByTypeToPath(const zCFPath& path, CImageBase& image, eFileType type);
zResult SaveImageByTypeToPathString(const zCString& path, CImageBase& image, eFileType type);

zResult LoadImageFromStream(zCStream* stream, CImage* image);
zResult LoadImage8FromStream(zCStream* stream, CImage8* image);
// From the whole of the caller's block. 6 for a null block.
zResult LoadImageFromMemBlock(CMemBlock* block, CImage* image);
zResult LoadImage8FromMemBlock(CMemBlock* block, CImage8* image);
zResult LoadImageFromFileRef(const zCFRef& file, CImage* image);
// As LoadImageFromFileRef, through LoadImageWithin with those limits.
zResult LoadImageFromFileRefWithin(const zCFRef& file, CImage* image, int64_t maxSide, int64_t maxPixels);
zResult LoadImage8FromFileRef(const zCFRef& file, CImage8* image);
zResult LoadImageFromPath(const zCFPath& path, CImage* image);
zResult LoadImage8FromPath(const zCFPath& path, CImage8* image);
// The path is relative to the application's contents folder.
zResult LoadImageFromRelativePath(const zCString& path, CImage* image);
zResult LoadImage8FromRelativePath(const zCString& path, CImage8* image);
