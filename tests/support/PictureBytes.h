#pragma once
// Small picture files made by the host's codecs, for tests of image readers.

#include <cstdint>
#include <vector>

// A width x height picture of the named type ("PNG", "TIFF") whose every pixel is the
// 0xAARRGGBB colour; empty when the type has no encoder.
std::vector<uint8_t> SolidPicture(const char* typeName, uint32_t colour, int32_t width = 1, int32_t height = 1);
