#pragma once
// Copies between navigators and images, with depth conversion. Navigator forms check,
// in this order: a missing or not valid navigator gives 6, an empty destination 0 with
// nothing written, unequal sizes 6.

#include "framework/core/base/zResult.h"

class CImageBase;
class CImNavBase;

// Rows copied top to bottom; both must have the same depth (6 otherwise), and a
// destination whose image is kept coded gives 6.
zResult CopyNavRows(CImNavBase* dst, const CImNavBase* src);
// As CopyNavRows, correct whatever the overlap when both view one image; navigators of
// different depths are converted (8 to 32 or 32 to 8 bits) or give 6.
zResult CopyNav(CImNavBase* dst, const CImNavBase* src);
// Each value v becomes opaque grey 0xFF000000 + v·0x010101.
zResult CopyNav8To32(CImNavBase* dst, const CImNavBase* src);
// Each pixel becomes ⌊(r + g + b)/3⌋.
zResult CopyNav32To8(CImNavBase* dst, const CImNavBase* src);
// Fills the destination from a coded image's block, row y from the block's row y,
// converting depth where they differ. 6 when the source is not kept coded or is smaller
// than the destination; a destination depth other than 1 or 4 is left alone (0).
zResult CopyNavFromCoded(CImNavBase* dst, CImageBase* srcImage);
// Copies the top-left area both images share; a coded source is read from its runs, a
// coded destination is decoded and coded again afterwards.
zResult CopyImage(CImageBase* dst, CImageBase* src);
