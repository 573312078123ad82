#pragma once
// A colour gradient: a sorted list of colour points turned, on demand, into a table
// of 4096 colours from which callers read by integer fractions. In grey mode the
// table holds a 16-bit grey level in bits 0..15 and alpha in bits 24..31.
//
// Every change marks the table dirty; every reader rebuilds it first.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/imaging/pixel/CPixel.h"

class CImage;
class zCResourceDirectory;
class zCStream;

// 'grad', the resource type and stream tag of gradients.
constexpr uint32_t kGradientTag = 0x67726164;
constexpr int32_t kGradientTableSize = 4096;

struct CGradientPoint {
    CPixel colour;
    float position;
};

class CGradient : public zCResourceObject {
public:
    enum : int32_t { kLinear = 0, kCubic = 1, kSmoothstep = -1 };

    CGradient(const CPixel& start, const CPixel& end);
    ~CGradient() override = default;
    CGradient(const CGradient&) = delete;
    CGradient& operator=(const CGradient&) = delete;

    // A new black-to-white gradient loaded from the resource; null when loading fails.
    static CGradient* CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);
    static CGradient* CreateFromResById(uint32_t id, zCStream* stream, zCResourceDirectory* directory);

    void BuildTable();
    // The colour at value / range for 0 <= value < range: the entry below for ranges up
    // to 2047, the 1/256-step blend of two entries above.
    CPixel GetColourAt(int32_t value, int32_t range);
    // The colour at a 24.8 fixed-point entry index.
    CPixel InterpolateTable(int32_t position);

    // Adds or replaces the point at that position; its index, or -1 when the position
    // lies beyond every point (or there are no points and it is neither end).
    int32_t AddPoint(const CPixel& colour, float position);
    // A point with the colour the gradient has there now.
    int32_t AddPointAt(float position);
    // A point with the colour's red, green and blue and the gradient's alpha there.
    int32_t AddPointColour(const CPixel& colour, float position);
    int32_t AddPointColourAtFraction(const CPixel& colour, int32_t numerator, int32_t denominator);
    // A point with the gradient's red, green and blue there and the given alpha.
    int32_t AddPointAlpha(int32_t alpha, float position);
    int32_t AddPointAtFraction(const CPixel& colour, int32_t numerator, int32_t denominator);
    // Removes the point when the index is inside the list; marks the table dirty always.
    void RemovePoint(int32_t index);
    // Copies the points, grey mode and interpolation (not name, id or table). On lack of
    // memory the point list is left empty.
    CGradient& Assign(const CGradient& other);

    // Paints the gradient across the image, along rows or columns, optionally over a
    // checkerboard. 5 when the image has no pixel memory.
    zResult RenderToImage(CImage& image, bool vertical, bool checkerboard);

    virtual zResult LoadFromResourceById(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    virtual zResult LoadFromResourceByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory);
    // The stream form: tag, version 1, grey flag, interpolation, count, then
    // {position, colour} per point. The reader answers 6 for a wrong tag or version
    // (the gradient unchanged), 17 for a count that the remaining bytes cannot hold,
    // 5 without memory; positions read are clamped to 0..1 (not a number to 0).
    virtual zResult ReadFromStream(zCStream& stream);
    virtual zResult WriteToStream(zCStream& stream);
    // The resource form: count, then {colour, position} per point, merged through
    // AddPoint. Failures are reported.
    virtual zResult ReadResourceData(zCStream& stream);

    // Sets the grey flag or the interpolation and marks the table dirty.
    void SetMono(bool on);
    void SetInterpolation(int32_t mode);

    // Entry i is the colour at i / 4095; the entry after the last is never written.
    CPixel table[kGradientTableSize + 1];
    zCArray<CGradientPoint> points;
    int32_t dirty = 1;
    int32_t mono = 0;
    int32_t interpolation = kLinear;

private:
    void FillSpan(int32_t first, int32_t span, CPixel previous, CPixel colour, CPixel next);
    // The colour at a position, for the sampling point operations.
    CPixel SampleAt(float position);
};
