#pragma once
// One procedural texture: which generator makes it, how the generator's plane is
// scaled, turned and panned onto an image, the grey gradient its values are mapped
// through and how the result is blended into a 16-bit image. Stored as a 'nois'
// chunk group.
//
// The generators share the process-wide lattice seed (NoiseState.h): rendering copies
// the object's seed into it, and choosing blend mode 11 steps it.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/imagefiles/gradient/CGradient.h"
#include "framework/imagefiles/noise/NoiseBlend.h"
#include "framework/imagefiles/noise/NoiseGenerators.h"

class CImage16;
class zCStream;

constexpr uint32_t kNoiseTag = 0x6E6F6973;  // 'nois'

class CNoise : public zCBaseObject {
public:
    enum : int32_t { kBlendRefract = 10, kBlendRandomMask = 11, kBlendDisplace = 12 };
    // The randomiser's groups.
    enum : uint32_t {
        kRandomScale = 0x01,
        kRandomAngle = 0x02,
        kRandomPan = 0x04,
        kRandomGradient = 0x08,
        kRandomType = 0x10,
        kRandomBlend = 0x20,
    };

    // Defaults: Turbulence, feature size 0.1, a black-to-white grey gradient, normal
    // blend at full amount. The first construction fills the gradient-vector table.
    CNoise();
    virtual ~CNoise() = default;
    CNoise(const CNoise&) = delete;
    // Copies every setting; a blend mode of 11 draws a new mask and then takes the
    // other's, stepping the shared seed.
    CNoise& operator=(const CNoise& other);

    // Chooses the blend function; mode 11 also draws the mask generator from the
    // shared seed. Any mode outside 0..11 replaces.
    void SetBlendMode(int32_t mode);
    // Reads a 'nois' group: 6 for another tag, 17 for a chunk size below zero or past
    // the data, else the first stream error; fields read so far are kept.
    virtual zResult Read(zCStream& stream);
    virtual zResult Write(zCStream& stream);

    // Randomises the groups in mask by strength t (normally 0..1) from the shared
    // randomiser state. 5 when memory runs out in the gradient group.
    zResult RandomiseNoise(uint32_t mask, float t);

    // Draws the texture into the image (see CNoiseRender.cpp). 0; 5 when modes 10 and
    // 12 cannot have their two-row buffer; 6, with the image untouched, when there is
    // no generator (or no mask generator in mode 11).
    zResult Render(CImage16& image, float zoom, float width, float height, float originX, float originY,
                   bool replace);

    float scaleY = 0.1f;
    float scaleX = 0.1f;
    float angle = 0.0f;
    uint32_t seed[2] = {0, 0};
    uint32_t active = 1;
    float panX = 0.0f;
    float panY = 0.0f;
    CGradient gradient;
    float blendAmount = 1.0f;
    int32_t type = 4;
    int32_t maskType = 0;
    int32_t blendMode = 0;
    uint32_t changed = 1;
    NoiseGenerator generator = nullptr;
    NoiseBlendFunc blendFunc = nullptr;
    NoiseGenerator maskGenerator = nullptr;

private:
    // The generator type; a type outside 0..37 leaves no generator.
    void SetType(int32_t newType);
    // Keeps scaleY within [scaleX / 30, scaleX · 30].
    void ClampScaleY();
    zResult RandomiseGradient(float t);
};
