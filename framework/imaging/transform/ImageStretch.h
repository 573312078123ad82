#pragma once
// Drawing frames and bars from small pieces of art: the source is cut into bands (three)
// or a grid (nine), and each piece is copied, scaled or tiled onto its place in the
// destination. A failing piece stops the stretch; pieces drawn before stay drawn.

#include <cstdint>

#include "framework/core/base/zResult.h"

class CImageBase;

// horizontal: bands of columns (left, middle, right), else bands of rows (top, middle,
// bottom). End bands are s = min(half the destination, a third of the source) thick
// and scaled along the other axis; the middle is tiled when tileMiddle is set, else
// scaled. 6 for a missing image, 24 when a band's navigator cannot be opened.
zResult StretchImageThreePart(CImageBase* dst, CImageBase* src, int32_t horizontal,
                              int32_t tileMiddle);
// Corners copied pixel for pixel; edges and centre tiled when tile is set, else scaled.
// 6 for a missing image; otherwise the first failing piece's code.
zResult StretchImageNinePart(CImageBase* dst, CImageBase* src, int32_t tile);
