#include "framework/host/tiff/TiffCodecs.h"

#include <tiffio.h>

#include <algorithm>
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

// A file being read is handed over as it lies in memory: libtiff then reads strips and
// tiles in place, as from a file it maps itself. (Its copying reader rounds its buffer
// up to whole kilobytes and then refuses an uncompressed tile of any other size.)
int MapProc(thandle_t handle, void** base, toff_t* size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (file->Size() == 0) return 0;
    *base = const_cast<uint8_t*>(file->Data());  // read, never written: the file is opened to read
    *size = file->Size();
    return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Messages stay quiet: failures come back as results.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Whether libtiff warned while the pixels were decoded. Its decoders only warn of data
// that ends early (a strip that decodes short, a fax line cut off) and fill in what is
// missing, so any such warning makes the picture damaged.
struct DecodeWarnings {
    bool watching = false;
    bool seen = false;
};

int NoteWarning(TIFF*, void* user, const char*, const char*, va_list) {
    auto* warnings = static_cast<DecodeWarnings*>(user);
    if (warnings && warnings->watching) warnings->seen = true;
    return 1;
}

TIFF* Open(MemoryFile& file, const char* mode, DecodeWarnings* warnings = nullptr) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, NoteWarning, warnings);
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

void Store(uint8_t* at, uint32_t a, uint32_t r, uint32_t g, uint32_t b, DecodeAs as) {
    if (as == DecodeAs::kArgb) {
        uint32_t argb = a << 24 | r << 16 | g << 8 | b;
        std::memcpy(at, &argb, 4);
    } else {
        *at = GreyLevel(r, g, b);
    }
}

struct Layout {
    uint32_t width = 0;   // as stored: the picture's own sides are turned for orientations 5 to 8
    uint32_t height = 0;
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    bool alpha = false;        // an extra sample that is alpha
    bool associated = false;   // ... premultiplied

    // Stored rows are the picture's columns.
    bool Turned() const { return orientation >= ORIENTATION_LEFTTOP; }
    uint32_t ShownWidth() const { return Turned() ? height : width; }
    uint32_t ShownHeight() const { return Turned() ? width : height; }
};

Layout ReadLayout(TIFF* tif) {
    Layout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &l.fillOrder);
    if (l.orientation < ORIENTATION_TOPLEFT || l.orientation > ORIENTATION_LEFTBOT) {
        l.orientation = ORIENTATION_TOPLEFT;
    }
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

// Where the stored pixels go in the target: stored pixel (x, y) at origin + x * column +
// y * row, so that the picture stands as its orientation says, its top row first.
struct Placement {
    uint8_t* origin;
    ptrdiff_t column;
    ptrdiff_t row;

    uint8_t* At(uint32_t x, uint32_t y) const {
        return origin + static_cast<ptrdiff_t>(x) * column + static_cast<ptrdiff_t>(y) * row;
    }
};

Placement Place(const Layout& l, uint8_t* first, ptrdiff_t rowBytes, ptrdiff_t pixelBytes) {
    const ptrdiff_t right = static_cast<ptrdiff_t>(l.ShownWidth() - 1) * pixelBytes;
    const ptrdiff_t bottom = static_cast<ptrdiff_t>(l.ShownHeight() - 1) * rowBytes;
    switch (l.orientation) {
        case ORIENTATION_TOPRIGHT: return {first + right, -pixelBytes, rowBytes};
        case ORIENTATION_BOTRIGHT: return {first + bottom + right, -pixelBytes, -rowBytes};
        case ORIENTATION_BOTLEFT: return {first + bottom, pixelBytes, -rowBytes};
        case ORIENTATION_LEFTTOP: return {first, rowBytes, pixelBytes};
        case ORIENTATION_RIGHTTOP: return {first + right, rowBytes, -pixelBytes};
        case ORIENTATION_RIGHTBOT: return {first + bottom + right, -rowBytes, -pixelBytes};
        case ORIENTATION_LEFTBOT: return {first + bottom, -rowBytes, pixelBytes};
        default: return {first, pixelBytes, rowBytes};
    }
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

// Converts count stored pixels of interleaved samples, from stored column x of row y,
// into their places in the target.
class PlainPixels {
public:
    PlainPixels(const Layout& l, DecodeAs as, const Placement& place)
        : l_(l), as_(as), place_(place), rgb_(l.photometric == PHOTOMETRIC_RGB),
          invert_(l.photometric == PHOTOMETRIC_MINISWHITE),
          alpha_(l.alpha && l.samples == (rgb_ ? 4u : 2u)) {}

    size_t PixelBytes() const { return size_t{l_.samples} * (l_.bits / 8); }

    void Convert(const uint8_t* in, size_t count, uint32_t x, uint32_t y) const {
        uint8_t* out = place_.At(x, y);
        for (size_t i = 0; i < count; ++i, in += PixelBytes(), out += place_.column) {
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
            Store(out, a, r, g, b, as_);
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
    Placement place_;
    bool rgb_, invert_, alpha_;
};

CodecStatus DecodePlain(TIFF* tif, const Layout& l, const Placement& place, DecodeAs as,
                        DecodeWarnings& warnings) {
    const PlainPixels convert(l, as, place);
    warnings.watching = true;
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
            convert.Convert(buffer.data(), l.width, 0, y);
        }
        return CodecStatus::kOk;
    }
    uint32_t tileWidth = 0, tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    const tmsize_t tileSize = TIFFTileSize(tif);
    if (tileSize > kMaxLibraryAllocation) return CodecStatus::kTooLarge;
    // Each side of a tile within that many bytes is, so the product stays far inside 64 bits.
    if (tileWidth == 0 || tileLength == 0 || tileWidth > kMaxLibraryAllocation ||
        tileLength > kMaxLibraryAllocation ||
        static_cast<uint64_t>(tileSize) < convert.PixelBytes() * tileWidth * uint64_t{tileLength}) {
        return CodecStatus::kBadData;
    }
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
            for (uint32_t y = 0; y < down; ++y) convert.Convert(buffer.data() + y * tileRow, across, tx, ty + y);
            if (tileWidth > l.width - tx) break;  // the last tile of the row
        }
        if (tileLength > l.height - ty) break;
    }
    return CodecStatus::kOk;
}

// libtiff's RGBA reader gives this many bytes of words at a time at the most.
constexpr uint64_t kBandBytes = 16 << 20;

// Codings whose decoder gives a strip only whole: asked for its first rows, it fails.
bool DecodesStripsWhole(uint16_t compression) { return compression == COMPRESSION_JBIG; }

// The rows libtiff's RGBA reader gives at a time: whole strips or tiles where they fit
// a band, so that none is decoded twice; a taller strip or tile is decoded again for
// each band it spans, unless its coding gives it only whole, when the band is the strip.
uint32_t BandRows(TIFF* tif, const Layout& l) {
    uint32_t unit = 0;
    if (TIFFIsTiled(tif)) {
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    const uint64_t fit = kBandBytes / (uint64_t{l.width} * 4) > 0 ? kBandBytes / (uint64_t{l.width} * 4) : 1;
    uint64_t rows = fit;
    if (unit > 0 && unit <= fit) {
        rows = fit / unit * unit;
    } else if (unit > 0 && !TIFFIsTiled(tif) && DecodesStripsWhole(l.compression)) {
        rows = unit;
    }
    return static_cast<uint32_t>(rows < l.height ? rows : l.height);
}

// Every other layout libtiff can turn into RGBA (palettes, other depths, YCbCr, CMYK,
// fax codings): libtiff's RGBA reader gives premultiplied ABGR words, a band of stored
// rows at a time, each converted into its place in the target.
CodecStatus DecodeAny(TIFF* tif, const Layout& l, const Placement& place, DecodeAs as,
                      DecodeWarnings& warnings) {
    char message[1024];
    TIFFRGBAImage image;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 1, message)) {
        return CodecStatus::kBadData;
    }
    warnings.watching = true;
    // Rows as stored, left to right: the placement turns them.
    image.req_orientation = image.orientation;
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
        for (uint32_t i = 0; i < rows; ++i) {
            uint8_t* out = place.At(0, y + i);
            const uint32_t* in = raster.data() + size_t{i} * l.width;
            for (size_t x = 0; x < l.width; ++x, out += place.column) {
                uint32_t p = in[x];
                uint32_t a = TIFFGetA(p), r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
                if (l.alpha) {
                    r = Unpremultiply(r, a);
                    g = Unpremultiply(g, a);
                    b = Unpremultiply(b, a);
                }
                Store(out, a, r, g, b, as);
            }
        }
    }
    TIFFRGBAImageEnd(&image);
    return status;
}

// The fewest coded bits a strip or tile of `pixels` pixels in `rows` rows, decoding to
// `bytes` bytes, can be held in: uncompressed samples take their bits, PackBits codes at
// most 128 bytes in two, Deflate at most 1032 in one and LZW about 1400 (a run whose
// every code is a byte longer than the last, over a whole table), the fax codings at
// least a bit a row, JPEG at least a bit for every 512 pixels (a DC and an end-of-block
// code for each block of its most subsampled component). Other codings set no such bound.
int64_t LeastCodedBits(uint16_t compression, int64_t pixels, int64_t rows, int64_t bytes) {
    // bytes is libtiff's size of a strip or tile, which it keeps within 63 bits.
    const int64_t bits = bytes > INT64_MAX / 8 ? INT64_MAX : bytes * 8;
    switch (compression) {
        case COMPRESSION_NONE: return bits;
        case COMPRESSION_PACKBITS: return bits / 64;
        case COMPRESSION_LZW:
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return bits / 2048;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4: return rows;
        case COMPRESSION_JPEG:
        case COMPRESSION_OJPEG: return pixels / 512;
        default: return 0;
    }
}

// A JBIG strip's data starts with its coder's header, which names the planes, columns
// and rows it decodes to: a strip naming fewer bytes than the strip holds decodes short,
// and one naming more is refused by libtiff only once its decoder has taken memory for
// all of them. libtiff hands the decoder the strip's bits reversed unless they are
// stored least significant first. kBadData for a strip too short for the header or
// naming another size than the strip's, in other than one plane, or whose coded data
// ends before its last stripe (CountJbigStripeEnds).
constexpr size_t kJbigHeaderBytes = 20;
// The header's option bits that put a table of the coder's own after it, and its size.
constexpr uint8_t kJbigOwnTable = 0x06;
constexpr uint8_t kJbigTableOptions = 0x07;
constexpr uint64_t kJbigTableBytes = 1728;

uint8_t ReverseBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The stripe ends in a JBIG picture's coded data, up to `wanted`. Each stripe ends in an
// escape (0xFF) and 2 or 3; an escape in the coded data itself is followed by 0, and the
// markers that may lie between stripes carry bytes of their own (a new height 4, a moved
// template pixel 6, a comment its 4-byte length and that many); an escape and 4 ends the
// picture.
uint64_t CountJbigStripeEnds(const uint8_t* data, uint64_t size, bool reversed, uint64_t wanted) {
    const auto at = [&](uint64_t i) { return reversed ? ReverseBits(data[i]) : data[i]; };
    uint64_t ends = 0;
    for (uint64_t i = 0; ends < wanted && i + 1 < size; ++i) {
        if (at(i) != 0xFF) continue;
        const uint8_t marker = at(++i);
        if (marker == 0x02 || marker == 0x03) {
            ++ends;
        } else if (marker == 0x04) {
            break;
        } else if (marker == 0x05) {
            i += 4;
        } else if (marker == 0x06) {
            i += 6;
        } else if (marker == 0x07) {
            if (size - i < 5) break;
            i += 4 + (uint64_t{at(i + 1)} << 24 | uint64_t{at(i + 2)} << 16 | uint64_t{at(i + 3)} << 8 | at(i + 4));
        }
    }
    return ends;
}

CodecStatus CheckJbigHeader(const uint8_t* at, uint64_t has, const Layout& l, uint64_t bytes) {
    if (has < kJbigHeaderBytes) return CodecStatus::kBadData;
    const bool reversed = l.fillOrder != FILLORDER_LSB2MSB;
    uint8_t head[kJbigHeaderBytes];
    std::memcpy(head, at, sizeof head);
    if (reversed) {
        for (uint8_t& b : head) b = ReverseBits(b);
    }
    const auto be32 = [&](size_t i) {
        return uint64_t{head[i]} << 24 | uint64_t{head[i + 1]} << 16 | uint64_t{head[i + 2]} << 8 | head[i + 3];
    };
    const uint8_t lowestLayer = head[0];
    const uint8_t highestLayer = head[1];
    const uint8_t planes = head[2];
    const uint64_t columns = be32(4);
    const uint64_t rows = be32(8);
    const uint64_t stripeRows = be32(12);
    // Both within 32 bits: the product within 64.
    if (planes != 1 || (columns + 7) / 8 * rows != bytes) return CodecStatus::kBadData;
    if (stripeRows == 0 || lowestLayer > highestLayer) return CodecStatus::kBadData;
    // Each layer coded, from the lowest to the highest, comes in the same stripes: of
    // stripeRows rows of the picture halved highestLayer times, and as many more rows at
    // each layer above.
    const uint64_t halvedRows = highestLayer >= 32 ? 1 : (rows + (uint64_t{1} << highestLayer) - 1) >> highestLayer;
    const uint64_t stripes = (halvedRows + stripeRows - 1) / stripeRows * (highestLayer - lowestLayer + 1u);
    const uint64_t table = (head[19] & kJbigTableOptions) == kJbigOwnTable ? kJbigTableBytes : 0;
    if (has - kJbigHeaderBytes < table) return CodecStatus::kBadData;
    const uint64_t coded = kJbigHeaderBytes + table;
    return CountJbigStripeEnds(at + coded, has - coded, reversed, stripes) < stripes ? CodecStatus::kBadData
                                                                                      : CodecStatus::kOk;
}

// The bytes within the ranges, each counted once however many ranges hold it.
uint64_t BytesCoveredOnce(std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
    std::sort(ranges.begin(), ranges.end());
    uint64_t covered = 0;
    uint64_t reached = 0;
    for (const auto& [start, end] : ranges) {
        const uint64_t from = std::max(start, reached);
        if (end > from) covered += end - from;
        reached = std::max(reached, end);
    }
    return covered;
}

// Each strip or tile against the bytes it really has in the file, as many as its byte
// count says (one whose bytes run past the file's end cannot be read); and all of them together against the bytes
// they have between them, counted once, as strips that share their bytes cannot each
// code a part of the picture of their own. kBadData for a strip or tile that cannot hold
// its part of the picture, or whose size libtiff cannot tell. largest is the most bytes
// one has.
CodecStatus CheckStrips(TIFF* tif, const Layout& l, const uint8_t* file, int64_t fileBytes, int64_t& largest) {
    const bool tiled = TIFFIsTiled(tif);
    uint32_t across = l.width;
    uint32_t down = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &across);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &down);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &down);
    }
    if (across == 0 || down == 0) return CodecStatus::kBadData;
    const uint32_t count = TIFFNumberOfStrips(tif);
    const uint32_t perPlane = tiled ? count : (l.height - 1) / down + 1;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    int64_t leastInAll = 0;
    try {
        ranges.reserve(count);
    } catch (const std::bad_alloc&) {
        return CodecStatus::kOutOfMemory;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // A strip holds down rows but the last of its plane, which holds what is left.
        const uint32_t first = tiled ? 0 : i % perPlane * down;
        const uint32_t rows = tiled || first >= l.height ? down : std::min(down, l.height - first);
        const uint64_t bytes = tiled ? TIFFTileSize64(tif) : TIFFVStripSize64(tif, rows);
        if (bytes == 0 || bytes > static_cast<uint64_t>(INT64_MAX)) return CodecStatus::kBadData;
        // Each side within 32 bits: the product within 64.
        const uint64_t pixels = uint64_t{across} * rows;
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t had = offset >= static_cast<uint64_t>(fileBytes) ? 0 : static_cast<uint64_t>(fileBytes) - offset;
        // libtiff reads no strip whose bytes would run past the file's end.
        const uint64_t has = TIFFGetStrileByteCount(tif, i);
        if (has > had) return CodecStatus::kBadData;
        largest = std::max(largest, static_cast<int64_t>(has));
        const int64_t least = LeastCodedBits(l.compression, static_cast<int64_t>(std::min<uint64_t>(pixels, INT64_MAX)),
                                             rows, static_cast<int64_t>(bytes));
        CodecStatus status = CheckCodedBits(least, static_cast<int64_t>(has));
        if (status == CodecStatus::kOk && l.compression == COMPRESSION_JBIG) {
            status = CheckJbigHeader(file + offset, has, l, bytes);
        }
        if (status != CodecStatus::kOk) return status;
        leastInAll = least > INT64_MAX - leastInAll ? INT64_MAX : leastInAll + least;
        if (has > 0) ranges.emplace_back(offset, offset + has);
    }
    return CheckCodedBits(leastInAll, static_cast<int64_t>(BytesCoveredOnce(ranges)));
}

// What the header says, weighed before any memory is taken for the picture: its size,
// samples that make a pixel, a coding libtiff has, strips that can hold it.
CodecStatus CheckLayout(TIFF* tif, const Layout& l, const uint8_t* file, int64_t fileBytes,
                        int64_t& largestStrip) {
    CodecStatus status = CheckPictureSize(l.width, l.height);
    if (status != CodecStatus::kOk) return status;
    if (int64_t{l.samples} * l.bits == 0 || !TIFFIsCODECConfigured(l.compression)) return CodecStatus::kBadData;
    return CheckStrips(tif, l, file, fileBytes, largestStrip);
}

// What the decode holds beside the target's pixels, as measured on the costliest valid
// files of each kind: the file; libtiff's copy of the strip or tile it decodes where it
// cannot decode it in place (JBIG, bits in reversed order); the plain reader's row or
// tile, or the RGBA reader's band and the decoded strip or tile it takes rows from (one
// for each plane where samples lie apart); and what some codings hold of their own:
// JBIG its decoder's picture, WebP libtiff's buffer and libwebp's words, LERC its
// buffers, ZSTD the most window its decoder takes and LZMA a dictionary of the largest
// preset's.
int64_t WorkBytes(TIFF* tif, const Layout& l, int64_t fileBytes, int64_t largestStrip) {
    const bool tiled = TIFFIsTiled(tif);
    const int64_t decoded = std::min<int64_t>(
        static_cast<int64_t>(tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif)), kMaxLibraryAllocation);
    int64_t work = fileBytes;
    if (l.compression == COMPRESSION_JBIG || l.fillOrder != FILLORDER_MSB2LSB) work += largestStrip;
    if (IsPlain(l)) {
        work += tiled ? decoded : static_cast<int64_t>(TIFFScanlineSize64(tif));
    } else {
        const int64_t planes = l.planar == PLANARCONFIG_SEPARATE ? (l.alpha ? 4 : 3) : 1;
        work += int64_t{BandRows(tif, l)} * l.width * 4 + std::min<int64_t>(decoded * planes, kMaxLibraryAllocation);
    }
    constexpr int64_t kMebibyte = int64_t{1} << 20;
    switch (l.compression) {
        case COMPRESSION_JBIG: return work + 2 * decoded;
        case COMPRESSION_WEBP: return work + decoded + decoded / l.samples * 5;
        case COMPRESSION_LERC: return work + 2 * decoded;
        case COMPRESSION_ZSTD: return work + 128 * kMebibyte;
        case COMPRESSION_LZMA: return work + 64 * kMebibyte;
        default: return work;
    }
}

CodecStatus Decode(const uint8_t* head, size_t headSize, ByteSource& rest, PixelTarget& target,
                   DecodeAs as) {
    std::vector<uint8_t> bytes;
    CodecStatus read = ReadWhole(head, headSize, rest, bytes);
    if (read != CodecStatus::kOk) return read;
    MemoryFile file(std::move(bytes));
    DecodeWarnings warnings;
    TIFF* tif = Open(file, "r", &warnings);
    if (!tif) return CodecStatus::kBadData;
    const Layout l = ReadLayout(tif);
    const auto fileBytes = static_cast<int64_t>(file.Size());
    const int64_t pixelBytes = as == DecodeAs::kArgb ? 4 : 1;
    int64_t largestStrip = 0;
    CodecStatus status = CheckLayout(tif, l, file.Data(), fileBytes, largestStrip);
    if (status == CodecStatus::kOk) {
        status = WeighDecode(target, l.ShownWidth(), l.ShownHeight(), pixelBytes,
                             WorkBytes(tif, l, fileBytes, largestStrip));
    }
    if (status == CodecStatus::kOk) {
        ptrdiff_t rowBytes = 0;
        auto* first = static_cast<uint8_t*>(target.Prepare(static_cast<int32_t>(l.ShownWidth()),
                                                           static_cast<int32_t>(l.ShownHeight()), &rowBytes));
        if (!first) {
            status = CodecStatus::kTooLarge;
        } else if (IsPlain(l)) {
            status = DecodePlain(tif, l, Place(l, first, rowBytes, pixelBytes), as, warnings);
        } else {
            status = DecodeAny(tif, l, Place(l, first, rowBytes, pixelBytes), as, warnings);
        }
        if (status == CodecStatus::kOk && warnings.seen) status = CodecStatus::kBadData;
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
