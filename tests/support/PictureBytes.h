#pragma once
// Small picture files made by the host's codecs, for tests of image readers.

#include <cstdint>
#include <vector>

// A width x height picture of the named type ("PNG", "TIFF") whose every pixel is the
// 0xAARRGGBB colour; empty when the type has no encoder.
std::vector<uint8_t> SolidPicture(const char* typeName, uint32_t colour, int32_t width = 1, int32_t height = 1);
// A BMP of one 32-bit pixel whose header declares width x height: far more pixels than
// its bytes hold.
std::vector<uint8_t> BmpDeclaring(int32_t width, int32_t height);
// An uncompressed 8-bit grey TIFF of one strip whose directory declares width x height
// (and a strip of width x height bytes) while the file holds 16 pixel bytes.
std::vector<uint8_t> TiffDeclaring(uint32_t width, uint32_t height);
