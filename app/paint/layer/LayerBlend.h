#pragma once
// The layer blend rules: how a layer's pixel is drawn onto what lies below it, for the
// 27 layer blend modes (0..26), and how paint amounts of stacked layers combine.
//
// Pixels are straight-alpha ARGB words; s is a channel of the source (the upper layer),
// d the same channel of the destination. Every mode but normal, pass-through and
// dissolve goes through one frame:
//   1. source alpha 0: the destination; 2. destination alpha 0: the source;
//   3. B = the mode's rule per channel, with the source's alpha;
//   4. a destination alpha below 255 moves B's colour toward the source's by
//      (256 - destination alpha) / 256;
//   5. the selection's over-base lays B onto the destination.
//
// A selection is a value: each drawing pass resolves its own once per layer and row
// and hands it to its row loops, so a thumbnail drawn inside a canvas render, a second
// canvas or a worker thread never sees another's choice. The per-pixel cost is one
// indirect call.

#include <algorithm>
#include <cstdint>

#include "framework/imaging/pixel/CGammaTables.h"
#include "framework/imaging/pixel/CPixel.h"

// (result, destination, source, gamma tables, dissolve seed); result may be the
// destination. Only dissolve reads the seed; row loops pass (seed row + x) always.
using LayerBlendFn = void (*)(CPixel& result, CPixel dst, CPixel src, const CGammaTables& tables,
                              uint32_t seed);
// (base, value, weight) on 16-bit paint amounts held in ints.
using HeightCombineFn = int32_t (*)(int32_t base, int32_t value, int32_t weight);

// Layer blend mode numbers; 23, 24 and 25 compute as screen, linear burn and multiply.
enum : int32_t {
    kLayerBlendNormal = 0,
    kLayerBlendDarken = 1,
    kLayerBlendLighten = 2,
    kLayerBlendHue = 3,
    kLayerBlendSaturation = 4,
    kLayerBlendColour = 5,
    kLayerBlendLuminosity = 6,
    kLayerBlendMultiply = 7,
    kLayerBlendScreen = 8,
    kLayerBlendDissolve = 9,
    kLayerBlendOverlay = 10,
    kLayerBlendHardLight = 11,
    kLayerBlendSoftLight = 12,
    kLayerBlendDifference = 13,
    kLayerBlendExclusion = 14,
    kLayerBlendColourDodge = 15,
    kLayerBlendColourBurn = 16,
    kLayerBlendLinearBurn = 17,
    kLayerBlendLinearDodge = 18,
    kLayerBlendVividLight = 19,
    kLayerBlendLinearLight = 20,
    kLayerBlendPinLight = 21,
    kLayerBlendHardMix = 22,
    kLayerBlendScreen2 = 23,
    kLayerBlendLinearBurn2 = 24,
    kLayerBlendMultiply2 = 25,
    kLayerBlendPassThrough = 26,
};

// Over-base numbers: the result is the source unchanged; the source laid over in linear
// light with an opaque result; Porter-Duff over in linear light with both alphas.
enum : int32_t { kOverBaseCopy = 0, kOverBaseOpaque = 1, kOverBaseFull = 2 };

// The over-base itself as a blend function: what modes 0 and 26 draw with. Inline, so
// that the mode functions lay their result on without a further call.
template <int32_t Over>
inline void OverBaseBlend(CPixel& r, CPixel d, CPixel s, const CGammaTables& t, uint32_t /*seed*/) {
    if constexpr (Over == kOverBaseCopy) {
        ReplacePixelTo(r, d, s, t);
    } else if constexpr (Over == kOverBaseOpaque) {
        GammaBlendIntoOpaqueTo(r, d, s, t);
    } else {
        GammaBlendPixelOverTo(r, d, s, t);
    }
}

// One layer's blend: the over-base number and the function that applies the mode with
// that over-base (dissolve's keep-or-drop rule included). plain: the function is the
// over-base itself, so a loop may lay pixels on with the over-base directly. mode: the
// mode whose rule the function applies (1..25), kLayerBlendNormal where it is the
// over-base, so that a row loop can find the mode's row form.
struct LayerBlendSelection {
    int32_t overBaseNumber = kOverBaseFull;
    LayerBlendFn blend = OverBaseBlend<kOverBaseFull>;
    bool plain = true;
    int32_t mode = kLayerBlendNormal;
};

// The selection for a mode: the over-base from overBase (0..2; any other number keeps
// current's), then the blend function: the mode's for 1..25, the over-base named by
// overBase for 0, 26 and unknown modes (current's when overBase is outside 0..2 too).
LayerBlendSelection SelectLayerBlend(int32_t mode, int32_t overBase, const LayerBlendSelection& current = {});
// 1 linear mix, 2 sum, anything else the maximum.
HeightCombineFn SelectHeightCombine(int32_t mode);

// What each layer up the stack adds to the dissolve seeds.
constexpr uint32_t kDissolveLayerStep = 0x9E3779B9u;

// The per-pixel seed of a row: width x row + layerIndex x kDissolveLayerStep, modulo 2^32.
inline uint32_t DissolveSeedRow(int32_t width, int32_t row, int32_t layerIndex) {
    return static_cast<uint32_t>(width) * static_cast<uint32_t>(row) +
           static_cast<uint32_t>(layerIndex) * kDissolveLayerStep;
}

// The keep-or-drop byte of a dissolved pixel for a seed: kept when n + alpha > 255.
inline uint32_t DissolveNoise(uint32_t seed) {
    const uint32_t h = (seed * 0x28908BD5u + 0x41C618B1u) * (seed + 0x9E3779B9u);
    return (h ^ (h >> 16)) & 255;
}

// An opacity (times a group's running multiplier) as the integer alpha scale op:
// round(opacity x 256 x multiplier), half away from zero.
inline int32_t LayerAlphaScale(float opacity, float multiplier) {
    const float v = opacity * 256.0f * multiplier;
    return v > 0 ? static_cast<int32_t>(v + 0.5f) : static_cast<int32_t>(v - 0.5f);
}

// The pixel with alpha ((c >> 8) x op) >> 24 on 32-bit unsigned words, colour kept.
inline CPixel ScalePixelAlpha(CPixel c, int32_t op) {
    const uint32_t alpha = ((c >> 8) * static_cast<uint32_t>(op)) >> 24;
    return (c & 0x00FFFFFFu) | (alpha << 24);
}

// The paper a layer's paint lies on, at a paper amount of 0..255: the paper colour with
// its alpha scaled by amount + 1, so that the whole amount keeps the paper's own alpha.
inline CPixel PaperPixel(CPixel paperColour, int32_t amount) { return ScalePixelAlpha(paperColour, amount + 1); }

// The blend functions by name: the mode table's entries for the full over-base, with
// which layers are drawn, each the common frame with its mode's rule; other over-bases
// come through SelectLayerBlend. Dissolve never calls the over-base.
extern const LayerBlendFn BlendDarken;
extern const LayerBlendFn BlendLighten;
extern const LayerBlendFn BlendHue;
extern const LayerBlendFn BlendSaturation;
extern const LayerBlendFn BlendColour;
extern const LayerBlendFn BlendLuminosity;
extern const LayerBlendFn BlendMultiply;
extern const LayerBlendFn BlendScreen;
extern const LayerBlendFn BlendDissolve;
extern const LayerBlendFn BlendOverlay;
extern const LayerBlendFn BlendHardLight;
extern const LayerBlendFn BlendSoftLight;
extern const LayerBlendFn BlendDifference;
extern const LayerBlendFn BlendExclusion;
extern const LayerBlendFn BlendColourDodge;
extern const LayerBlendFn BlendColourBurn;
extern const LayerBlendFn BlendLinearBurn;
extern const LayerBlendFn BlendLinearDodge;
extern const LayerBlendFn BlendVividLight;
extern const LayerBlendFn BlendLinearLight;
extern const LayerBlendFn BlendPinLight;
extern const LayerBlendFn BlendHardMix;

// The height-combine functions; inline so that row loops can call them directly.
inline int32_t HeightCombineMax(int32_t base, int32_t value, int32_t /*weight*/) {
    return std::max(base, value);
}

// Wrapping 32-bit arithmetic, the product's shift rounding toward minus infinity.
inline int32_t HeightCombineMix(int32_t base, int32_t value, int32_t weight) {
    const uint32_t delta = static_cast<uint32_t>(value) - static_cast<uint32_t>(base) + 1u;
    const int32_t scaled = static_cast<int32_t>(delta * static_cast<uint32_t>(weight)) >> 8;
    return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(scaled));
}

inline int32_t HeightCombineSum(int32_t base, int32_t value, int32_t /*weight*/) {
    // Amounts are 16-bit: a sum beyond them saturates rather than wrapping to a dent.
    const int64_t sum = int64_t{base} + value;
    return sum > 65535 ? 65535 : static_cast<int32_t>(sum);
}
