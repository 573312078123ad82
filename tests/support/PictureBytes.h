#pragma once
// Small picture files made by the host's codecs, for tests of image readers.

#include <cstddef>
#include <cstdint>
#include <vector>

// A width x height picture of the named type ("PNG", "TIFF") whose every pixel is the
// 0xAARRGGBB colour; empty when the type has no encoder.
std::vector<uint8_t> SolidPicture(const char* typeName, uint32_t colour, int32_t width = 1, int32_t height = 1);
// A BMP of one 32-bit pixel whose header declares width x height: far more pixels than
// its bytes hold.
std::vector<uint8_t> BmpDeclaring(int32_t width, int32_t height);
// One entry of a TIFF directory: a tag and its values of TIFF type 3 (SHORT) or 4 (LONG).
struct TiffTag {
    uint16_t tag;
    uint16_t type;
    std::vector<uint32_t> values;
};
// A little-endian TIFF of one directory holding the tags as given (in ascending order,
// as TIFF wants them), then the blocks of data. StripOffsets or TileOffsets (273, 324)
// get the blocks' places (given values, each names the block whose place it gets, so
// that strips may share one); StripByteCounts or TileByteCounts (279, 325) given without
// values get the blocks' sizes, and keep their values otherwise.
std::vector<uint8_t> TiffFile(std::vector<TiffTag> tags, const std::vector<std::vector<uint8_t>>& blocks);
// An uncompressed 8-bit grey TIFF of one strip whose directory declares width x height
// (and a strip of width x height bytes) while the file holds 16 pixel bytes.
std::vector<uint8_t> TiffDeclaring(uint32_t width, uint32_t height);
// A one-strip TIFF of width x height pixels of one sample of `bits` bits (white at 0
// when bits is 1), its strip coded by `compression` (TIFF's numbers: 1 none, 4 CCITT
// group 4, 5 LZW) and holding the strip bytes as they stand.
std::vector<uint8_t> TiffStrip(uint32_t width, uint32_t height, uint16_t bits, uint16_t compression,
                               const std::vector<uint8_t>& strip);
// A group 4 fax TIFF of width x height white pixels: each row coded as its reference
// row, one bit.
std::vector<uint8_t> WhiteFaxTiff(uint32_t width, uint32_t height);
// The JPEG with its frame header's size (baseline, extended or progressive) replaced.
std::vector<uint8_t> WithJpegFrameSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height);
// A baseline JPEG of 8 x 8 grey pixels whose frame header declares width x height: its
// data ends after the first block.
std::vector<uint8_t> JpegDeclaring(uint16_t width, uint16_t height);
// A JBIG TIFF of 64 x 4000 whose coded strip holds 8 rows.
std::vector<uint8_t> JbigTiffCut();
// A JPEG 2000 codestream of one 8-bit grey tile of width x height with no coded data:
// every sample decodes to the middle grey, 0x80. Its component has a sample every step
// pixels across and down.
std::vector<uint8_t> BlankJ2k(uint32_t width, uint32_t height, uint8_t step = 1);
// As BlankJ2k, in tiles of tileSide x tileSide (the last ones cut by the picture's
// edges), each holding a part of its own, of `components` components alike.
std::vector<uint8_t> TiledBlankJ2k(uint32_t width, uint32_t height, uint32_t tileSide, uint16_t components,
                                   uint8_t step = 1);
// A WebP file of the header of a width x height picture alone, lossless or lossy.
std::vector<uint8_t> WebpHeaderOnly(uint32_t width, uint32_t height, bool lossless);
// A lossless WebP of 16383 x 5119 in 29 bytes, within what a decode may take, whose
// codes are damaged.
std::vector<uint8_t> DamagedLosslessWebp();
// Pictures of types only the toolkit reads: a raw PBM of 4 x 2 and a GIF of 1 x 1.
std::vector<uint8_t> SmallPbm();
std::vector<uint8_t> SmallGif();
// A GIF of width x height in two colours, in stripes, its codes each after a clear code
// so that they stay 3 bits wide; cut to its first `kept` bytes (all of them for 0).
std::vector<uint8_t> StripedGif(uint16_t width, uint16_t height, std::size_t kept = 0);
// Progressive JPEGs of 8 x 8 pixels written by another program (Python's imaging
// library, quality 10): grey level 90, and CMYK (10, 20, 30, 40) with an Adobe marker.
std::vector<uint8_t> ProgressiveGreyJpeg();
std::vector<uint8_t> ProgressiveCmykJpeg();
// A progressive JPEG of 40 x 40 pixels of noise whose scans are arithmetic-coded.
std::vector<uint8_t> ArithmeticNoiseJpeg();
// A lossy WebP of side x side pixels with an alpha stream, lossless, whose every pixel
// is transparent. With colourCache its alpha stream names a colour cache, so libwebp
// decodes it through 32-bit words; without, through bytes. At 512 the colour is
// 0x336699 throughout; any other side is the 512 frame with its header's size changed
// and zeros behind it, as many bytes as the size's macroblocks need at the least.
std::vector<uint8_t> LossyWebpWithAlpha(bool colourCache, uint16_t side = 512);
