#pragma once
// The drawing helpers of the stencils: coverage samples, rotated images, ruler labels
// and the cache of label images the rulers are written with.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/text/zCString.h"

class CImage;
class CImage8;
class CImageBase;

// The 8-bit image's value at (x, y) in 16.16, bilinear; pixels outside the image count
// as 0 within one pixel of its border, and anything beyond gives 0.
uint32_t SampleImage8(const CImage8* image, int32_t x, int32_t y);
// 255 minus the image, bilinear, with the image's outermost rows and columns counting
// as 0 (so the inverted coverage fades out across the border pixels); 0 when the
// integer part of x lies outside 0 .. width - 2 or that of y outside 0 .. height - 2.
uint32_t SampleInverted(const CImage8* image, int32_t x, int32_t y);

// Draws the image turned to the direction (cos, sin) and centred at c: a 32-bit image
// laid over the target by its alpha (the target keeps its alpha), an 8-bit image
// darkening the target by its value.
void DrawRotatedImage(CImage* target, CImageBase* image, const zCFPoint& c, const zCFPoint& d);
// Writes the digits and points of the text from the label cache, centred at p along
// the direction; other characters are passed over. 6 when the cache lacks the glyphs.
[[nodiscard]] zResult DrawLabel(const zCString& text, const zCFPoint& p, const zCFPoint& d, CImage* target);

// The interval of a ruler scale whose 20 view pixels measure q: the first value of the
// list (2, 4, 5, 10 ... 500, else 1000; for q <= 1: 0.001 ... 0.5, else 1) at least q.
double RulerInterval(double q);

// Which labels of a scale are written. Labels stand at even ticks; when the ticks lie
// under 15 pixels apart those at i mod 4 = 2 are left out, and a long label (more than
// four characters, or four without a point) is left out right after another long one.
class CRulerLabelRule {
public:
    explicit CRulerLabelRule(double spacing) : sparse_(30.0 > 2.0 * spacing) {}
    // Whether the label at tick i (even) with the text is written.
    bool Take(int64_t tick, const char* text);
    static bool IsLong(const char* text);

private:
    bool sparse_;
    bool lastLong_ = false;
};

// The label cache: entries 0..9 the digits, 10 ".", 11..14 the unit names of ruler
// units 0 to 3 (string ids below), null where a text is missing.
constexpr int32_t kLabelCount = 15;
constexpr uint32_t kRulerUnitNameIds[4] = {3000000023u, 3000000293u, 3000000295u, 3000000294u};
// The ruler's end mark image.
constexpr uint32_t kRulerEndMarkId = 52050;
[[nodiscard]] zResult BuildLabelImages();
void FreeLabelImages();
// The number of entries of the cache (0 when not built).
int32_t LabelImageCount();
CImage8* LabelImage(int32_t index);
