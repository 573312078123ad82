#include "framework/host/tiff/TiffCodecs.h"

#include <tiffio.h>

#include <bit>
#include <cstdarg>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "framework/host/codec_support.h"

// TIFF through libtiff, over client callbacks: reading works on the whole file in
// memory (a TIFF's directory may lie anywhere), writing goes into a memory file that
// the encoder seeks in and is then sent to the sink. Only the first picture of a file
// is read. Rows are 8-bit RGBA with unassociated (straight) alpha, or 8-bit grey.

namespace host {
namespace {

// The most libtiff may take in one allocation of its own (strips, tiles, tag arrays).
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t{1} << 28;

// ---- Client callbacks ----

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    if (size < 0) return -1;
    return static_cast<tmsize_t>(static_cast<MemoryFile*>(handle)->Read(buffer, static_cast<size_t>(size)));
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    if (size < 0) return -1;
    return static_cast<MemoryFile*>(handle)->Write(buffer, static_cast<size_t>(size)) ? size : -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    int64_t base = whence == SEEK_CUR ? file->Position()
                   : whence == SEEK_END ? static_cast<int64_t>(file->Size())
                                        : 0;
    if (offset > static_cast<toff_t>(INT64_MAX) - static_cast<toff_t>(base)) return static_cast<toff_t>(-1);
    if (!file->Seek(base + static_cast<int64_t>(offset))) return static_cast<toff_t>(-1);
    return static_cast<toff_t>(file->Position());
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->Size(); }

int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Messages stay quiet: failures come back as results.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    TIFF* tif = TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                  SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

// ---- Decoding ----

enum class DecodeAs { kArgb, kGrey };

uint32_t Unpremultiply(uint32_t c, uint32_t a) {
    if (a == 0) return 0;
    uint32_t v = (c * 255 + a / 2) / a;
    return v > 255 ? 255 : v;
}

void Store(uint8_t* row, size_t x, uint32_t a, uint32_t r, uint32_t g, uint32_t b, DecodeAs as) {
    if (as == DecodeAs::kArgb) {
        uint32_t argb = a << 24 | r << 16 | g << 8 | b;
        std::memcpy(row + x * 4, &argb, 4);
    } else {
        row[x] = GreyLevel(r, g, b);
    }
}

struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    bool alpha = false;        // an extra sample that is alpha
    bool associated = false;   // ... premultiplied
};

Layout ReadLayout(TIFF* tif) {
    Layout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) {
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra) {
        l.alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
        l.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return l;
}

// 8- or 16-bit grey or RGB, with or without alpha, of interleaved samples in strips or
// tiles: read as stored and converted into the target, so straight alpha stays exact.
bool IsPlain(const Layout& l) {
    if ((l.bits != 8 && l.bits != 16) || l.planar != PLANARCONFIG_CONTIG) return false;
    const uint16_t colour = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (l.photometric != PHOTOMETRIC_RGB && l.photometric != PHOTOMETRIC_MINISBLACK &&
        l.photometric != PHOTOMETRIC_MINISWHITE) {
        return false;
    }
    return l.samples == colour || l.samples == colour + 1;
}

// Converts count pixels of interleaved samples into the target row from column x.
class PlainPixels {
public:
    PlainPixels(const Layout& l, DecodeAs as)
        : l_(l), as_(as), rgb_(l.photometric == PHOTOMETRIC_RGB),
          invert_(l.photometric == PHOTOMETRIC_MINISWHITE),
          alpha_(l.alpha && l.samples == (rgb_ ? 4u : 2u)) {}

    size_t PixelBytes() const { return size_t{l_.samples} * (l_.bits / 8); }

    void Convert(const uint8_t* in, size_t count, uint8_t* out, size_t x) const {
        for (size_t i = 0; i < count; ++i, in += PixelBytes()) {
            uint32_t r = Sample(in, 0), g = r, b = r;
            if (rgb_) {
                g = Sample(in, 1);
                b = Sample(in, 2);
            } else if (invert_) {
                r = g = b = 255u - r;
            }
            uint32_t a = alpha_ ? Sample(in, l_.samples - 1u) : 255;
            if (alpha_ && l_.associated) {
                r = Unpremultiply(r, a);
                g = Unpremultiply(g, a);
                b = Unpremultiply(b, a);
            }
            Store(out, x + i, a, r, g, b, as_);
        }
    }

private:
    // Sample s of a pixel as 8 bits (16-bit samples are in host order, rounded down to 8).
    uint32_t Sample(const uint8_t* pixel, uint32_t s) const {
        if (l_.bits == 8) return pixel[s];
        uint16_t v;
        std::memcpy(&v, pixel + s * 2, 2);
        return (uint32_t{v} * 255 + 32767) / 65535;
    }

    const Layout& l_;
    DecodeAs as_;
    bool rgb_, invert_, alpha_;
};

CodecStatus DecodePlain(TIFF* tif, const Layout& l, uint8_t* first, ptrdiff_t rowBytes, DecodeAs as) {
    const PlainPixels convert(l, as);
    std::vector<uint8_t> buffer;
    if (!TIFFIsTiled(tif)) {
        const tmsize_t lineSize = TIFFScanlineSize(tif);
        if (lineSize < static_cast<tmsize_t>(convert.PixelBytes() * l.width)) return CodecStatus::kBadData;
        try {
            buffer.resize(static_cast<size_t>(lineSize));
        } catch (const std::bad_alloc&) {
            return CodecStatus::kOutOfMemory;
        }
        for (uint32_t y = 0; y < l.height; ++y) {
            if (TIFFReadScanline(tif, buffer.data(), y, 0) < 0) return CodecStatus::kBadData;
            convert.Convert(buffer.data(), l.width, first + static_cast<ptrdiff_t>(y) * rowBytes, 0);
        }
        return CodecStatus::kOk;
    }
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const tmsize_t tileSize = TIFFTileSize(tif);
    if (tileWidth == 0 || tileLength == 0 ||
        tileSize < static_cast<tmsize_t>(convert.PixelBytes() * tileWidth * uint64_t{tileLength})) {
        return CodecStatus::kBadData;
    }
    if (tileSize > kMaxLibraryAllocation) return CodecStatus::kTooLarge;
    try {
        buffer.resize(static_cast<size_t>(tileSize));
    } catch (const std::bad_alloc&) {
        return CodecStatus::kOutOfMemory;
    }
    const size_t tileRow = convert.PixelBytes() * tileWidth;
    for (uint32_t ty = 0; ty < l.height; ty += tileLength) {
        for (uint32_t tx = 0; tx < l.width; tx += tileWidth) {
            if (TIFFReadTile(tif, buffer.data(), tx, ty, 0, 0) < 0) return CodecStatus::kBadData;
            const uint32_t across = l.width - tx < tileWidth ? l.width - tx : tileWidth;
            const uint32_t down = l.height - ty < tileLength ? l.height - ty : tileLength;
            for (uint32_t y = 0; y < down; ++y) {
                convert.Convert(buffer.data() + y * tileRow, across,
                                first + static_cast<ptrdiff_t>(ty + y) * rowBytes, tx);
            }
            if (tileWidth > l.width - tx) break;  // the last tile of the row
        }
        if (tileLength > l.height - ty) break;
    }
    return CodecStatus::kOk;
}

// libtiff's RGBA reader gives this many bytes of words at a time at the most.
constexpr uint64_t kBandBytes = 16 << 20;

// The rows libtiff's RGBA reader gives at a time: whole strips or tiles where they fit
// a band, so that none is decoded twice; a taller strip or tile is decoded again for
// each band it spans.
uint32_t BandRows(TIFF* tif, const Layout& l) {
    uint32_t unit = 0;
    if (TIFFIsTiled(tif)) {
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    const uint64_t fit = kBandBytes / (uint64_t{l.width} * 4) > 0 ? kBandBytes / (uint64_t{l.width} * 4) : 1;
    const uint64_t rows = unit > 0 && unit <= fit ? fit / unit * unit : fit;
    return static_cast<uint32_t>(rows < l.height ? rows : l.height);
}

// Orientations whose first row is the picture's last: libtiff turns each band over.
bool BottomUp(uint16_t orientation) {
    return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
           orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

// Every other layout libtiff can turn into RGBA (palettes, other depths, YCbCr, CMYK,
// fax codings): libtiff's RGBA reader gives premultiplied ABGR words, a band of rows at
// a time, each converted into the target.
CodecStatus DecodeAny(TIFF* tif, const Layout& l, uint8_t* first, ptrdiff_t rowBytes, DecodeAs as) {
    char message[1024];
    TIFFRGBAImage image;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 1, message)) {
        return CodecStatus::kBadData;
    }
    image.req_orientation = ORIENTATION_TOPLEFT;
    const uint32_t band = BandRows(tif, l);
    std::vector<uint32_t> raster;
    CodecStatus status = CodecStatus::kOk;
    try {
        raster.resize(size_t{l.width} * band);
    } catch (const std::bad_alloc&) {
        status = CodecStatus::kOutOfMemory;
    }
    for (uint32_t y = 0; status == CodecStatus::kOk && y < l.height; y += band) {
        const uint32_t rows = l.height - y < band ? l.height - y : band;
        image.row_offset = static_cast<int>(y);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, raster.data(), l.width, rows)) {
            status = CodecStatus::kBadData;
            break;
        }
        const uint32_t top = BottomUp(image.orientation) ? l.height - y - rows : y;
        for (uint32_t i = 0; i < rows; ++i) {
            uint8_t* out = first + static_cast<ptrdiff_t>(top + i) * rowBytes;
            const uint32_t* in = raster.data() + size_t{i} * l.width;
            for (size_t x = 0; x < l.width; ++x) {
                uint32_t p = in[x];
                uint32_t a = TIFFGetA(p), r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
                if (l.alpha) {
                    r = Unpremultiply(r, a);
                    g = Unpremultiply(g, a);
                    b = Unpremultiply(b, a);
                }
                Store(out, x, a, r, g, b, as);
            }
        }
    }
    TIFFRGBAImageEnd(&image);
    return status;
}

// The fewest coded bits the file's strips can hold the picture in: uncompressed
// samples take their bits, PackBits codes at most 128 bytes in two, Deflate at most
// 1032 in one and LZW about 1400 (a run whose every code is a byte longer than the last,
// over a whole table), the fax codings at least a bit a row, JPEG at least a bit
// for every 512 pixels (a DC and an end-of-block code for each block of its most
// subsampled component). Other codings set no such bound.
int64_t LeastCodedBits(TIFF* tif, const Layout& l) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Both sides are within the decoders' limits here.
    const int64_t pixels = int64_t{l.width} * l.height;
    const int64_t bits = pixels * l.samples * l.bits;
    switch (compression) {
        case COMPRESSION_NONE: return bits;
        case COMPRESSION_PACKBITS: return bits / 64;
        case COMPRESSION_LZW:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return bits / 2048;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4: return l.height;
        case COMPRESSION_JPEG:
        case COMPRESSION_OJPEG: return pixels / 512;
        default: return 0;
    }
}

// What the decode holds beside the target's pixels: the file and the raw strip or tile
// libtiff reads from it, then the plain reader's row or tile, or the RGBA reader's band
// and the decoded strip or tile it reads rows from.
int64_t WorkBytes(TIFF* tif, const Layout& l, int64_t fileBytes) {
    const bool tiled = TIFFIsTiled(tif);
    int64_t unit = tiled ? TIFFTileSize64(tif) : TIFFScanlineSize64(tif);
    if (!IsPlain(l)) {
        int64_t strip = tiled ? unit : static_cast<int64_t>(TIFFStripSize64(tif));
        if (strip > kMaxLibraryAllocation) strip = kMaxLibraryAllocation;
        unit = int64_t{BandRows(tif, l)} * l.width * 4 + strip;
    }
    return 2 * fileBytes + unit;
}

CodecStatus Decode(const uint8_t* head, size_t headSize, ByteSource& rest, PixelTarget& target,
                   DecodeAs as) {
    std::vector<uint8_t> bytes;
    CodecStatus read = ReadWhole(head, headSize, rest, bytes);
    if (read != CodecStatus::kOk) return read;
    MemoryFile file(std::move(bytes));
    TIFF* tif = Open(file, "rm");
    if (!tif) return CodecStatus::kBadData;
    const Layout l = ReadLayout(tif);
    const auto fileBytes = static_cast<int64_t>(file.Size());
    CodecStatus status = CheckPictureSize(l.width, l.height);
    if (status == CodecStatus::kOk && l.samples * l.bits == 0) status = CodecStatus::kBadData;
    if (status == CodecStatus::kOk) status = CheckCodedBits(LeastCodedBits(tif, l), fileBytes);
    if (status == CodecStatus::kOk) {
        status = WeighDecode(target, l.width, l.height, as == DecodeAs::kArgb ? 4 : 1, WorkBytes(tif, l, fileBytes));
    }
    if (status == CodecStatus::kOk) {
        ptrdiff_t rowBytes = 0;
        auto* first = static_cast<uint8_t*>(target.Prepare(static_cast<int32_t>(l.width),
                                                           static_cast<int32_t>(l.height), &rowBytes));
        if (!first) {
            status = CodecStatus::kTooLarge;
        } else if (IsPlain(l)) {
            status = DecodePlain(tif, l, first, rowBytes, as);
        } else {
            status = DecodeAny(tif, l, first, rowBytes, as);
        }
    }
    TIFFClose(tif);
    return status;
}

// ---- Encoding ----

// Fills one row of interleaved file samples for row y.
using FillRow = void (*)(const void* pixels, ptrdiff_t stride, int32_t y, int32_t width, uint8_t* out);

void FillRgbaRow(const void* pixels, ptrdiff_t stride, int32_t y, int32_t width, uint8_t* out) {
    const uint32_t* in = static_cast<const uint32_t*>(pixels) + y * stride;
    for (int32_t x = 0; x < width; ++x, out += 4) {
        uint32_t p = in[x];
        out[0] = static_cast<uint8_t>(p >> 16);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p);
        out[3] = static_cast<uint8_t>(p >> 24);
    }
}

void FillGreyRow(const void* pixels, ptrdiff_t stride, int32_t y, int32_t width, uint8_t* out) {
    std::memcpy(out, static_cast<const uint8_t*>(pixels) + y * stride, static_cast<size_t>(width));
}

CodecStatus Encode(const void* pixels, int32_t width, int32_t height, ptrdiff_t stride, uint16_t samples,
                   FillRow fill, ByteSink& sink) {
    if (!pixels || width <= 0 || height <= 0) return CodecStatus::kBadData;
    std::vector<uint8_t> row;
    try {
        // The encoder may change the row it is given (the predictor works in place), so
        // it always gets a copy.
        row.resize(static_cast<size_t>(width) * samples);
    } catch (const std::bad_alloc&) {
        return CodecStatus::kOutOfMemory;
    }
    MemoryFile file;
    TIFF* tif = Open(file, "w");
    if (!tif) return CodecStatus::kOutOfMemory;
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 4 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (ok && samples == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    for (int32_t y = 0; ok && y < height; ++y) {
        fill(pixels, stride, y, width, row.data());
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFFlush(tif);
    TIFFClose(tif);
    if (!ok) return file.Failed() ? CodecStatus::kOutOfMemory : CodecStatus::kBadData;
    return file.CopyTo(sink);
}

}  // namespace

bool TiffCodec::Sniff(const uint8_t* head) const {
    const bool intel = head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
    const bool motorola = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    return intel || motorola;
}

CodecStatus TiffCodec::EncodeArgb(const uint32_t* pixels, int32_t width, int32_t height,
                                  ptrdiff_t rowWords, int32_t, ByteSink& sink) const {
    return Encode(pixels, width, height, rowWords, 4, FillRgbaRow, sink);
}

CodecStatus TiffCodec::EncodeGrey(const uint8_t* pixels, int32_t width, int32_t height,
                                  ptrdiff_t rowBytes, int32_t, ByteSink& sink) const {
    return Encode(pixels, width, height, rowBytes, 1, FillGreyRow, sink);
}

CodecStatus TiffCodec::DecodeArgb(const uint8_t* head, ByteSource& rest,
                                  PixelTarget& target) const {
    return Decode(head, SignatureSize(), rest, target, DecodeAs::kArgb);
}

CodecStatus TiffCodec::DecodeGrey(const uint8_t* head, ByteSource& rest,
                                  PixelTarget& target) const {
    return Decode(head, SignatureSize(), rest, target, DecodeAs::kGrey);
}

}  // namespace host
