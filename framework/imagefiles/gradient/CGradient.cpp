/*
 * Turns a short list of coloured points into a lookup table and answers colour queries, rendering
 * and sampling for new points from it. Changes to the points, mono or interpolation only set
 * dirty; GetColourAt and InterpolateTable then rebuild the table through BuildTable and FillSpan
 * at the next query, so code that edits the points directly must set dirty too. With mono on, an
 * entry holds alpha in its top byte and a 16-bit grey in its low half instead of 0xAARRGGBB, so
 * whoever reads an entry must test mono. Streams and resources store the points in different
 * layouts.
 */
#include "framework/imagefiles/gradient/CGradient.h"

#include <cmath>

#include "framework/core/base/zError.h"
#include "framework/core/math/zMath.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

namespace {

// These masks split a pixel into two channel pairs with gaps between them, so that one
// multiplication can blend two channels at once.
constexpr uint32_t kRB = 0x00FF00FF;
constexpr uint32_t kAG = 0xFF00FF00;
constexpr uint32_t kAlpha = 0xFF000000;
constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
// Grey 65535 with alpha 255.
constexpr uint32_t kOpaqueGreyWhite = 0xFF00FFFF;
constexpr int32_t kLastEntry = kGradientTableSize - 1;

// The table index of a position: R(position x 4095) kept inside the table, so that a
// damaged position never writes outside it.
int32_t IndexOf(float position) {
    // Position 0.5 gives 2047.5, which rounds to entry 2048.
    int32_t index = RoundHalfAway(position * 4095.0f);
    if (index < 0) return 0;
    return index > kLastEntry ? kLastEntry : index;
}

// A colour as grey mode holds it: the channel average times 257, alpha kept.
uint32_t ToGrey(uint32_t c) {
    // Multiplying by 257 repeats the byte: 0x80 becomes 0x8080 and 255 reaches exactly 65535. Bits
    // 16 to 23 stay zero.
    uint32_t g = (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3;
    return (c & kAlpha) | (g * 257);
}

// Packed blend of two colours by an 8-bit weight.
uint32_t BlendColour(uint32_t p, uint32_t c, uint32_t f) {
    // The weight must be 0 to 255. A falling channel makes the unsigned difference wrap, but the
    // shift and mask still leave the right bits in each field. Opaque black to opaque white at
    // weight 128 gives 0xFF7F7F7F.
    uint32_t rb = (((((c & kRB) - (p & kRB)) * f) >> 8) + (p & kRB)) & kRB;
    uint32_t ag = ((f * (((c & kAG) >> 8) - ((p & kAG) >> 8))) + (p & kAG)) & kAG;
    return rb | ag;
}

// Grey blend by a 16-bit weight. The grey level and the alpha are blended apart, with
// a signed alpha difference, so that a change of alpha never leaks into the level and
// a falling alpha falls; with equal alphas this is the packed form bit for bit.
uint32_t BlendGrey(uint32_t p, uint32_t c, uint32_t f) {
    // The weight must stay below 65536, or the product of two 16-bit values no longer fits 32
    // bits. Adding the whole of p is harmless, since the mask drops its alpha.
    uint32_t grey = ((((c & 0xFFFF) - (p & 0xFFFF)) * f >> 16) + p) & 0xFFFF;
    int32_t pa = static_cast<int32_t>(p >> 24);
    int32_t da = static_cast<int32_t>(c >> 24) - pa;
    uint32_t alpha = static_cast<uint32_t>(pa + ((da * static_cast<int32_t>(f)) >> 16)) & 255;
    return grey | (alpha << 24);
}

// The Catmull-Rom cubic through p0 = p1, p2 and p3 at u, rounded and clamped.
uint32_t Cubic(int32_t p0, int32_t p1, int32_t p2, int32_t p3, float u, int32_t top) {
    // The curve gives p1 at u = 0 and p2 at u = 1. Between them it can overshoot, hence the clamp:
    // levels 0, 0, 0, 255 at u = 0.5 come to about -16 and are held at 0.
    float a = static_cast<float>(3 * (p1 - p2) - p0 + p3);
    float b = static_cast<float>(2 * p0 - 5 * p1 + 4 * p2 - p3);
    float c = static_cast<float>(p2 - p0);
    int32_t v = RoundHalfAway(0.5f * (((a * u + b) * u + c) * u + static_cast<float>(2 * p1)));
    if (v < 0) return 0;
    return static_cast<uint32_t>(v > top ? top : v);
}

// 3x^2 - 2x^3 of an 8-bit weight, on the 8-bit scale.
uint32_t Smooth8(uint32_t f) { return ((((f * 257) * (f * 257)) >> 16) * (0x30000 - f * 514)) >> 24; }

}  // namespace

CGradient::CGradient(const CPixel& start, const CPixel& end) : zCResourceObject(kGradientTag) {
    for (CPixel& entry : table) entry = 0;
    // A constructor cannot report: without memory the gradient has no points and draws nothing.
    (void)points.Add({start, 0.0f});
    (void)points.Add({end, 1.0f});
}

// Starts from a black to white gradient, whose two end points the resource's own points at 0 and 1
// replace. The caller owns the result; a failed load gives null.
CGradient* CGradient::CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    CGradient* gradient = new CGradient(kOpaqueBlack, kOpaqueWhite);
    if (!gradient) return nullptr;
    if (gradient->LoadFromResourceByName(name, stream, directory) != kSuccess) {
        delete gradient;
        return nullptr;
    }
    return gradient;
}

CGradient* CGradient::CreateFromResById(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    CGradient* gradient = new CGradient(kOpaqueBlack, kOpaqueWhite);
    if (!gradient) return nullptr;
    if (gradient->LoadFromResourceById(id, stream, directory) != kSuccess) {
        delete gradient;
        return nullptr;
    }
    return gradient;
}

// Fills span entries from first, starting exactly at p and stopping one step short of c, which the
// next span or BuildTable's closing write supplies. The span must be above zero because it is the
// divisor. n is the colour after c and shapes the cubic only; an unknown interpolation writes
// nothing.
void CGradient::FillSpan(int32_t first, int32_t span, CPixel p, CPixel c, CPixel n) {
    CPixel* out = table + first;
    const auto s = static_cast<uint32_t>(span);
    switch (interpolation) {
        case kLinear:
        case kSmoothstep:
            for (uint32_t t = 0; t < s; ++t) {
                if (mono) {
                    // Grey has 16-bit levels, so its weight has 16 bits too; an 8-bit weight would
                    // show as steps.
                    uint32_t f = ((t * 65536) / s) & 0xFFFF;
                    if (interpolation == kSmoothstep) f = NoiseSmoothWeight(f);
                    out[t] = BlendGrey(p, c, f);
                } else {
                    // A span of 4 gives the weights 0, 64, 128 and 192.
                    uint32_t f = ((t * 256) / s) & 255;
                    if (interpolation == kSmoothstep) f = Smooth8(f);
                    out[t] = BlendColour(p, c, f);
                }
            }
            break;
        case kCubic:
            for (uint32_t t = 0; t < s; ++t) {
                // p is passed twice because the point before it is not known here, so the curve
                // leaves p using only the colours from p onwards.
                const float u = static_cast<float>(t) / static_cast<float>(s);
                if (mono) {
                    auto grey = [](CPixel x) { return static_cast<int32_t>(x & 0xFFFF); };
                    auto alpha = [](CPixel x) { return static_cast<int32_t>(x >> 24); };
                    out[t] = Cubic(grey(p), grey(p), grey(c), grey(n), u, 65535) |
                             Cubic(alpha(p), alpha(p), alpha(c), alpha(n), u, 255) << 24;
                } else {
                    uint32_t entry = 0;
                    for (int32_t shift = 24; shift >= 0; shift -= 8) {
                        auto ch = [shift](CPixel x) { return static_cast<int32_t>((x >> shift) & 255); };
                        entry |= Cubic(ch(p), ch(p), ch(c), ch(n), u, 255) << shift;
                    }
                    out[t] = entry;
                }
            }
            break;
        default:
            break;
    }
}

// Walks the points in list order and fills the entries between each one and its predecessor. A
// first point above 0 is reached by a fade from opaque black, and a last point below 1 is followed
// by a fade to opaque white. An empty list therefore gives a black to white ramp.
void CGradient::BuildTable() {
    dirty = 0;
    const bool known = interpolation == kLinear || interpolation == kCubic || interpolation == kSmoothstep;
    CPixel previous = kOpaqueBlack;
    int32_t at = 0;
    for (int32_t k = 0; k < points.size; ++k) {
        const int32_t index = IndexOf(points.data[k].position);
        CPixel colour = points.data[k].colour;
        CPixel next = k + 1 < points.size ? points.data[k + 1].colour : colour;
        // Only these copies are turned grey; the points keep their colours, so switching mono off
        // brings the colours back.
        if (mono) {
            colour = ToGrey(colour);
            next = ToGrey(next);
        }
        // Two points that fall on the same entry leave no span between them; the later colour
        // takes over, which makes a hard edge.
        if (index > at) FillSpan(at, index - at, previous, colour, next);
        previous = colour;
        at = index;
    }
    // With an unknown interpolation no span was written either, so the table keeps its earlier
    // contents.
    if (!known) return;
    if (at >= kLastEntry) {
        // Spans exclude their end, so the last entry has to be written separately.
        table[kLastEntry] = previous;
        return;
    }
    const CPixel white = mono ? kOpaqueGreyWhite : kOpaqueWhite;
    FillSpan(at, kLastEntry - at, previous, white, white);
    table[kLastEntry] = white;
}

// Small ranges take the nearest lower entry directly: value 1 of 4 reads entry 1024. Larger ranges
// would show the table's steps, so they blend neighbouring entries. The products are formed in 64
// bits because they can exceed 32.
CPixel CGradient::GetColourAt(int32_t value, int32_t range) {
    if (dirty) BuildTable();
    if (range <= 2047) {
        if (range <= 0) return table[0];
        int32_t index = static_cast<int32_t>((int64_t(value) * 4096) / range);
        if (index < 0) index = 0;
        if (index > kGradientTableSize) index = kGradientTableSize;
        return table[index];
    }
    // 0xFFF00 is 4095 x 256, the last entry in InterpolateTable's units. Value 1 of 2048 becomes
    // 511, which is entry 1 with weight 255.
    return InterpolateTable(static_cast<int32_t>((int64_t(value) * 0xFFF00) / range));
}

// The position is an entry number times 256 plus an 8-bit weight towards the next entry. SampleAt
// comes here directly, so the dirty test is needed here as well as in GetColourAt.
CPixel CGradient::InterpolateTable(int32_t position) {
    if (dirty) BuildTable();
    // Kept inside the table, so that entry i + 1 exists.
    if (position < 0) position = 0;
    if (position > kLastEntry * 256) position = kLastEntry * 256;
    const int32_t i = position >> 8;
    const auto w = static_cast<uint32_t>(position & 255);
    const uint32_t c0 = table[i];
    const uint32_t c1 = table[i + 1];
    if (!mono) {
        uint32_t rb = ((c0 & kRB) + ((((c1 & kRB) - (c0 & kRB)) * w) >> 8)) & kRB;
        uint32_t ag = ((c0 & kAG) + w * (((c1 & kAG) >> 8) - ((c0 & kAG) >> 8))) & kAG;
        return rb | ag;
    }
    // Alpha with a signed difference, as the table's grey blend.
    int32_t a0 = static_cast<int32_t>(c0 >> 24);
    int32_t da = static_cast<int32_t>(c1 >> 24) - a0;
    uint32_t alpha = static_cast<uint32_t>(a0 + ((da * static_cast<int32_t>(w)) >> 8)) & 255;
    // The difference carries the alpha along, but only the low 16 bits survive the mask, so the
    // grey comes out right whether it rises or falls.
    return (alpha << 24) + ((c0 + (((c1 - c0) * w) >> 8)) & 0xFFFF);
}

// Keeps the list in ascending order and returns the point's index, or -1 when it was not added. An
// equal position replaces the point there. With points at 0, 0.5 and 1, adding 0.25 inserts at
// index 1. A position beyond the last point, or one that is not a number, is refused.
int32_t CGradient::AddPoint(const CPixel& colour, float position) {
    dirty = 1;
    const CGradientPoint point{colour, position};
    if (points.size == 0) {
        // The first point of an empty list has to be an end point.
        if (position != 0.0f && position != 1.0f) return -1;
        return points.Add(point) == kSuccess ? 0 : -1;
    }
    // Position 0 replaces whichever point is first, and 1 whichever is last, without comparing
    // positions: the list is taken to have its ends there.
    if (position == 0.0f) {
        points.data[0] = point;
        return 0;
    }
    if (position == 1.0f) {
        points.data[points.size - 1] = point;
        return points.size - 1;
    }
    if (position == points.data[0].position) {
        points.data[0] = point;
        return 0;
    }
    if (position < points.data[0].position) return points.InsertAt(0, point) == kSuccess ? 0 : -1;
    for (int32_t k = 1; k < points.size; ++k) {
        if (position == points.data[k].position) {
            points.data[k] = point;
            return k;
        }
        if (points.data[k].position > position) return points.InsertAt(k, point) == kSuccess ? k : -1;
    }
    return -1;
}

// Position 0.5 becomes 524160, halfway between entries 2047 and 2048.
CPixel CGradient::SampleAt(float position) { return InterpolateTable(RoundHalfAway(position * 4095.0f * 256.0f)); }

int32_t CGradient::AddPointAt(float position) { return AddPoint(SampleAt(position), position); }

int32_t CGradient::AddPointColour(const CPixel& colour, float position) {
    // The alpha passed in is ignored: colour 0x00FF0000 where the gradient's alpha is 0x80 adds
    // 0x80FF0000.
    return AddPoint((colour & 0x00FFFFFF) | (SampleAt(position) & kAlpha), position);
}

int32_t CGradient::AddPointColourAtFraction(const CPixel& colour, int32_t numerator, int32_t denominator) {
    // Both numbers become floats before the division, so 1 of 4 gives 0.25 and not 0. Equal
    // numbers give exactly 1 and so replace the last point.
    return AddPointColour(colour, static_cast<float>(numerator) / static_cast<float>(denominator));
}

// Keeps the gradient's colour at the position and sets only its alpha, which should be 0 to 255
// because the shift keeps just the low eight bits.
int32_t CGradient::AddPointAlpha(int32_t alpha, float position) {
    return AddPoint((SampleAt(position) & 0x00FFFFFF) | (static_cast<uint32_t>(alpha) << 24), position);
}

int32_t CGradient::AddPointAtFraction(const CPixel& colour, int32_t numerator, int32_t denominator) {
    return AddPoint(colour, static_cast<float>(numerator) / static_cast<float>(denominator));
}

// An index outside the list removes nothing. End points can be removed as well; BuildTable then
// fades from black or to white across the gap.
void CGradient::RemovePoint(int32_t index) {
    if (index >= 0 && index < points.size) points.RemoveAt(index, 1);
    dirty = 1;
}

CGradient& CGradient::Assign(const CGradient& other) {
    if (&other != this) {
        // A failed copy empties the list, so points of the old gradient never mix with the new
        // settings. The table is not copied but rebuilt at the next query.
        if (points.Copy(other.points) != kSuccess) points.RemoveAll();
        mono = other.mono;
        interpolation = other.interpolation;
    }
    dirty = 1;
    return *this;
}

void CGradient::SetMono(bool on) {
    mono = on ? 1 : 0;
    dirty = 1;
}

void CGradient::SetInterpolation(int32_t mode) {
    interpolation = mode;
    dirty = 1;
}

zResult CGradient::RenderToImage(CImage& image, bool vertical, bool checkerboard) {
    CImNav nav(&image, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    const int32_t lines = vertical ? nav.height : nav.width;
    const int32_t length = vertical ? nav.width : nav.height;
    for (int32_t line = 0; line < lines; ++line) {
        // The last line lies one step before the end: row 255 of 256 reads entry 4080.
        CPixel colour = GetColourAt(line, lines);
        if (mono) {
            // The high byte of the 16-bit grey fills all three channels. Alpha is forced to
            // opaque, so the checkerboard never shows in mono.
            uint32_t g = (colour >> 8) & 255;
            colour = kAlpha | g << 16 | g << 8 | g;
        }
        const uint32_t a = colour >> 24;
        for (int32_t k = 0; k < length; ++k) {
            const int32_t x = vertical ? k : line;
            const int32_t y = vertical ? line : k;
            CPixel out = colour;
            if (checkerboard && a != 255) {
                // Squares four pixels wide alternate between white and light grey.
                const uint32_t checker = (x & 4) == (y & 4) ? 0xFFFFFFFF : 0xFFCCCCCC;
                if (a == 0) {
                    out = checker;
                } else {
                    // Adding one to each difference makes up for dividing by 256 instead of 255.
                    // Black with alpha 128 over white gives 0xFF808080; the result takes the
                    // checker's full alpha.
                    uint32_t rb = ((checker & kRB) + ((((colour & kRB) - (checker & kRB) + 0x10001) * a) >> 8)) & kRB;
                    uint32_t ag =
                        ((checker & kAG) + ((((colour >> 8) & 255) - ((checker >> 8) & 255) + 1) * a)) & kAG;
                    out = rb | ag;
                }
            }
            nav.At(x, y) = out;
        }
    }
    return kSuccess;
}

// Writes tag, version, mono, interpolation and count, then position before colour for each point;
// ReadFromStream depends on this order. The first failure stops the writing and is returned.
zResult CGradient::WriteToStream(zCStream& stream) {
    zResult result = stream.WriteU32(typeTag);
    if (result == kSuccess) result = stream.WriteU32(1);
    if (result == kSuccess) result = stream.WriteBool(mono);
    if (result == kSuccess) result = stream.WriteI32(interpolation);
    if (result == kSuccess) result = stream.WriteI32(points.size);
    for (int32_t k = 0; k < points.size && result == kSuccess; ++k) {
        result = stream.WriteFloat(points.data[k].position);
        if (result == kSuccess) result = stream.WriteU32(points.data[k].colour);
    }
    return result;
}

// A wrong tag or version, or a count that is too large, is refused before the gradient is touched.
// Once the list has been resized, a failed read leaves the gradient partly filled.
zResult CGradient::ReadFromStream(zCStream& stream) {
    uint32_t tag = 0;
    uint32_t version = 0;
    int32_t grey = 0;
    int32_t mode = 0;
    int32_t count = 0;
    zResult result = stream.ReadU32(&tag);
    if (result != kSuccess) return result;
    if (tag != typeTag) return kBadParameter;
    if ((result = stream.ReadU32(&version)) != kSuccess) return result;
    if (version != 1) return kBadParameter;
    if ((result = stream.ReadBool(&grey)) != kSuccess) return result;
    if ((result = stream.ReadI32(&mode)) != kSuccess) return result;
    if ((result = stream.ReadI32(&count)) != kSuccess) return result;
    if (count < 0) count = 0;
    // Each point takes 8 bytes: a count the stream cannot hold never sizes the list.
    const int64_t left = stream.GetLength64() - stream.Tell();
    if (int64_t(count) * 8 > left) return kInvalidFile;
    if ((result = points.SetSize(count)) != kSuccess) return result;
    mono = grey ? 1 : 0;
    interpolation = mode;
    dirty = 1;
    for (int32_t k = 0; k < count; ++k) {
        CGradientPoint& point = points.data[k];
        point = {kOpaqueBlack, 0.0f};
        if ((result = stream.ReadFloat(&point.position)) != kSuccess) return result;
        if ((result = stream.ReadU32(&point.colour)) != kSuccess) return result;
        // A damaged position would put the point outside the table.
        if (!(point.position >= 0.0f)) point.position = 0.0f;
        if (point.position > 1.0f) point.position = 1.0f;
    }
    return kSuccess;
}

// Here colour comes before position, the reverse of the stream layout, and neither mono nor
// interpolation is stored. Points go through AddPoint into the existing list, so a position beyond
// the last point fails the load. After an error the points already added remain.
zResult CGradient::ReadResourceData(zCStream& stream) {
    int32_t count = 0;
    zResult result = stream.ReadI32(&count);
    if (result != kSuccess) {
        ReportError(kResourceReadError, "Error reading number of gradient items.");
        return result;
    }
    for (int32_t k = 0; k < count; ++k) {
        int32_t colour = 0;
        float position = 0.0f;
        if ((result = stream.ReadI32(&colour)) != kSuccess) {
            ReportError(kResourceReadError, "Error reading gradient point colour.");
            return result;
        }
        if ((result = stream.ReadFloat(&position)) != kSuccess) {
            ReportError(kResourceReadError, "Error reading gradient position.");
            return result;
        }
        if (AddPoint(static_cast<CPixel>(colour), position) < 0) {
            ReportError(kResourceReadError, "Error adding gradient point.");
            return kResourceReadError;
        }
    }
    return kSuccess;
}

zResult CGradient::LoadFromResourceById(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    zResourceSource source;
    zResourceRecord record;
    // LocateResource supplies the stream through source, which has to stay in scope until the
    // points have been read.
    zResult result = LocateResource(this, kGradientTag, id, stream, directory, &source, &record);
    return result == kSuccess ? ReadResourceData(*source.stream) : result;
}

zResult CGradient::LoadFromResourceByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    zResourceSource source;
    zResourceRecord record;
    zResult result = LocateResource(this, kGradientTag, name, stream, directory, &source, &record);
    return result == kSuccess ? ReadResourceData(*source.stream) : result;
}
