#pragma once
// The window's pixels as the pane checks read them: an area of the backdrop's image
// copied out as 0xAARRGGBB, and how much each pixel moves between two such copies. Built
// with the support library rather than in each test program, as the checks read the
// window thousands of times.

#include <cstdint>
#include <vector>

#include "framework/core/math/zCRect.h"

class CImage;

// Copies the pixels of `image` inside `area` (0, 0 its first pixel) into `pixels`, rows
// from the top, alpha set, reusing its storage. False, `pixels` empty, when the image
// cannot be read or does not hold the area.
bool ReadImagePixels(CImage* image, const zCRect& area, std::vector<uint32_t>* pixels);

// For each pixel of two pictures of the same area, the most any colour channel moves
// between them (of 255).
std::vector<int32_t> PixelChange(const std::vector<uint32_t>& with, const std::vector<uint32_t>& without);
