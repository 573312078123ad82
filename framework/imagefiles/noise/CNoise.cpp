/*
 * Holds the settings of a procedural texture, stores them as tagged chunks and randomises them by
 * strength. SetType and SetBlendMode pair each number with its function pointer, so loading,
 * copying and randomising go through them rather than writing the numbers directly. Edits here
 * raise the changed flag, which Render clears. Two random states are in play: randomising draws
 * from gNoiseRandom, while a random mask is drawn from gNoiseSeed, which Render overwrites.
 */
#include "framework/imagefiles/noise/CNoise.h"

#include <cmath>

#include "framework/core/base/zAlloc.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zMath.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zChunk.h"
#include "framework/imagefiles/noise/NoiseState.h"

namespace {

// The first character lands in the top byte: "scal" gives 0x7363616C. Going through uint8_t keeps
// a negative char from spreading its sign over the other bytes.
constexpr uint32_t Tag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

constexpr uint32_t kScaleTag = Tag("scal");
constexpr uint32_t kAngleTag = Tag("angl");
constexpr uint32_t kActiveTag = Tag("actv");
constexpr uint32_t kPanTag = Tag("pann");
constexpr uint32_t kAmountTag = Tag("blam");
constexpr uint32_t kTypeTag = Tag("type");
constexpr uint32_t kBlendTag = Tag("blnd");
constexpr uint32_t kSeedTag = Tag("seed");

// Each mask keeps two channels with eight free bits between them, so one multiplication can blend
// a pair.
constexpr uint32_t kRB = 0x00FF00FF;
constexpr uint32_t kAG = 0xFF00FF00;

// The chunks of the group, in their order.
zResult WriteGroup(zCStream* stream, const void* context) {
    CNoise& noise = *const_cast<CNoise*>(static_cast<const CNoise*>(context));
    // Y goes before X, unlike the pan chunk; Read takes the floats back in that same order. From
    // here on a step runs only while result is zero, so the first error is the one returned.
    zResult result = WriteFPointChunk(stream, kScaleTag, zCFPoint(noise.scaleY, noise.scaleX));
    if (!result) result = WriteFloatChunk(stream, kAngleTag, noise.angle);
    if (!result) result = WriteU32Chunk(stream, kActiveTag, noise.active);
    if (!result) result = WriteFPointChunk(stream, kPanTag, zCFPoint(noise.panX, noise.panY));
    if (!result) result = WriteFloatChunk(stream, kAmountTag, noise.blendAmount);
    if (!result) result = WriteI32Chunk(stream, kTypeTag, noise.type);
    if (!result) result = WriteI32Chunk(stream, kBlendTag, noise.blendMode);
    if (!result) {
        // The payload starts with the gradient's own tag, so the tag appears twice in a row around
        // the size; ReadFromStream checks the inner one.
        result = WritePatchedChunk(
            stream, kGradientTag,
            [](zCStream* s, const void* gradient) {
                return const_cast<CGradient*>(static_cast<const CGradient*>(gradient))->WriteToStream(*s);
            },
            &noise.gradient);
    }
    if (!result) {
        // seed[1] is the high half, as Read expects: {1, 2} is stored as 0x0000000200000001.
        const uint64_t words = uint64_t(noise.seed[1]) << 32 | noise.seed[0];
        result = WriteI64Chunk(stream, kSeedTag, static_cast<int64_t>(words));
    }
    return result;
}

// A random opaque colour: grey from one draw, or a colour from two.
uint32_t RandomColour(bool grey) {
    const NoiseDraw first = NoiseStep(gNoiseRandom);
    if (grey) return (first.r >> 8) * 0x010101 | 0xFF000000;
    const NoiseDraw second = NoiseStep(gNoiseRandom);
    // Green and blue come from the first draw, red from the low byte of the second. Alpha is OR-ed
    // in last, covering whatever the shift left in the top byte.
    return ((second.x << 16) | first.r) | 0xFF000000;
}

}  // namespace

CNoise::CNoise() : gradient(0xFF000000, 0xFFFFFFFF) {
    generator = NoiseGeneratorFor(type);
    SetBlendMode(0);
    // mono is set directly, without SetMono, so dirty must be set with it: Render reads grey
    // levels from the table's low 16 bits.
    gradient.mono = 1;
    gradient.dirty = 1;
    FillNoiseGradients();
}

// An unknown number is kept in type although it has no generator; Render then answers
// kBadParameter.
void CNoise::SetType(int32_t newType) {
    type = newType;
    generator = NoiseGeneratorFor(newType);
    changed = 1;
}

// scaleX is the reference and is never moved, so both scales must be set before the call. With
// scaleX 0.1, a scaleY of 5 becomes 3.
void CNoise::ClampScaleY() {
    const float low = scaleX / 30.0f;
    const float high = scaleX * 30.0f;
    if (scaleY < low) scaleY = low;
    if (scaleY > high) scaleY = high;
}

void CNoise::SetBlendMode(int32_t mode) {
    blendMode = mode;
    changed = 1;
    blendFunc = NoiseBlendFor(mode);
    if (mode == kBlendRandomMask) {
        const NoiseDraw draw = NoiseStep(gNoiseSeed);
        // Scales a 16-bit draw to 0..37, the range of generator types: 32768 gives 19 and 65535
        // gives 37.
        maskType = static_cast<int32_t>((draw.r * 19) >> 15);
        maskGenerator = NoiseGeneratorFor(maskType);
        changed = 1;
    }
}

CNoise& CNoise::operator=(const CNoise& other) {
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    ClampScaleY();
    changed = 1;
    angle = other.angle;
    panX = other.panX;
    panY = other.panY;
    blendAmount = other.blendAmount;
    gradient.Assign(other.gradient);
    SetType(other.type);
    SetBlendMode(other.blendMode);
    // Must follow SetBlendMode, which in mode 11 would overwrite both mask fields.
    maskGenerator = other.maskGenerator;
    maskType = other.maskType;
    seed[0] = other.seed[0];
    seed[1] = other.seed[1];
    active = other.active;
    return *this;
}

zResult CNoise::Write(zCStream& stream) { return WritePatchedChunk(&stream, kNoiseTag, WriteGroup, this); }

// Chunks may come in any order and may be absent, in which case the field keeps its value. Unknown
// tags are skipped.
zResult CNoise::Read(zCStream& stream) {
    uint32_t tag = 0;
    zResult result = stream.ReadU32(&tag);
    if (result) return result;
    if (tag != kNoiseTag) return kBadParameter;
    int64_t remaining = 0;
    if ((result = stream.ReadI64(&remaining))) return result;
    while (!stream.IsAtEnd() && remaining > 0) {
        // The chunk's start, taken before its header is read; the size check and the closing seek
        // both count from here.
        const int64_t at = stream.Tell();
        uint32_t chunk = 0;
        int64_t size = 0;
        if ((result = stream.ReadU32(&chunk))) return result;
        if ((result = stream.ReadI64(&size))) return result;
        // A size below zero would loop for ever, one past the data would send the
        // next seek outside it.
        if (at < 0 || size < 0 || size > stream.GetLength64() - (at + kChunkHeaderSize)) return kInvalidFile;
        remaining -= size + kChunkHeaderSize;
        switch (chunk) {
            case kActiveTag: {
                int32_t value = 0;
                if ((result = stream.ReadBool(&value))) return result;
                active = static_cast<uint32_t>(value);
                changed = 1;
                break;
            }
            case kAngleTag:
                if ((result = stream.ReadFloat(&angle))) return result;
                changed = 1;
                break;
            case kAmountTag:
                if ((result = stream.ReadFloat(&blendAmount))) return result;
                changed = 1;
                break;
            case kBlendTag: {
                uint32_t mode = 0;
                if ((result = stream.ReadU32(&mode))) return result;
                // The group stores no mask type, so reading mode 11 draws one from the shared
                // seed.
                SetBlendMode(static_cast<int32_t>(mode));
                break;
            }
            case kGradientTag:
                if ((result = gradient.ReadFromStream(stream))) return result;
                break;
            case kPanTag:
                if ((result = stream.ReadFloat(&panX))) return result;
                if ((result = stream.ReadFloat(&panY))) return result;
                changed = 1;
                break;
            case kScaleTag:
                if ((result = stream.ReadFloat(&scaleY))) return result;
                if ((result = stream.ReadFloat(&scaleX))) return result;
                // Clamping has to wait until both scales are read, since the limits come from
                // scaleX.
                ClampScaleY();
                changed = 1;
                break;
            case kSeedTag: {
                uint64_t words = 0;
                if ((result = stream.ReadU64(&words))) return result;
                seed[0] = static_cast<uint32_t>(words);
                seed[1] = static_cast<uint32_t>(words >> 32);
                changed = 1;
                break;
            }
            case kTypeTag: {
                uint32_t value = 0;
                if ((result = stream.ReadU32(&value))) return result;
                SetType(static_cast<int32_t>(value));
                break;
            }
            default:
                break;
        }
        // Goes to the next chunk by the stated size, however much of the payload the case
        // consumed.
        if ((result = stream.Seek(at + kChunkHeaderSize + size))) return result;
    }
    return kSuccess;
}

// Works in four stages: inner points are moved or dropped, colours are mixed with random ones,
// points are added, and greys are stretched to the full range. The stages share one random
// sequence, so an added or reordered draw changes every later result.
zResult CNoise::RandomiseGradient(float t) {
    const int32_t n = gradient.points.size;
    // The point steps need a first and a last point to keep.
    if (n >= 2) {
        auto* copy = static_cast<CGradientPoint*>(gAllocHook(sizeof(CGradientPoint) * size_t(n), 0));
        if (!copy) return kOutOfMemory;
        for (int32_t k = 0; k < n; ++k) copy[k] = gradient.points.data[k];
        // Goes from the back so that the remaining indices stay valid; the first and last points
        // survive.
        for (int32_t k = n - 2; k >= 1; --k) gradient.RemovePoint(k);
        for (int32_t k = 1; k <= n - 2; ++k) {
            const float p = copy[k].position;
            // For u spread evenly over 0..1, a strength of 1 disturbs a quarter of the inner
            // points. Of those, the next test moves 60 percent and drops the rest.
            if (t > 4.0f * NoiseStep(gNoiseRandom).u) {
                const float u2 = NoiseStep(gNoiseRandom).u;
                if (2.5 * static_cast<double>(u2) > static_cast<double>(t)) {
                    const bool down = NoiseStep(gNoiseRandom).x & 1;
                    const float u4 = NoiseStep(gNoiseRandom).u;
                    // Moves part of the way to a neighbour's original position: from 0.5 towards
                    // 0.2 with u4 0.5 and t 1 gives 0.35.
                    const float moved = down ? p - (p - copy[k - 1].position) * u4 * t
                                             : p + (copy[k + 1].position - p) * u4 * t;
                    gradient.AddPoint(copy[k].colour, moved);
                }
            } else {
                gradient.AddPoint(copy[k].colour, p);
            }
        }
        gFreeHook(copy);
    }

    const bool grey = gradient.mono != 0;
    // The weight of the new colour in 256ths; strength 1 gives 128, an even mix.
    const auto a = static_cast<uint32_t>(RoundHalfAway(128.0f * t));
    for (int32_t k = 0; k < gradient.points.size; ++k) {
        // Drawn even when the weight is 0, so the random sequence advances equally for every
        // strength.
        const uint32_t fresh = RandomColour(grey);
        uint32_t& old = gradient.points.data[k].colour;
        if (a == 0) continue;
        if (a == 255) {
            old = fresh;
            continue;
        }
        // Adding one to each difference lets 255 act as 256: from 0 to 255 at weight 128 gives
        // 128. Equal channels stay unchanged, as the weight alone shifts down to 0.
        const uint32_t rb = ((old & kRB) + ((a * ((fresh & kRB) - (old & kRB) + 0x00010001)) >> 8)) & kRB;
        // Only green is mixed; alpha stays that of the old point.
        const uint32_t ag = ((old & kAG) + a * (((fresh >> 8) & 255) - ((old >> 8) & 255) + 1)) & kAG;
        old = rb | ag;
    }

    const auto wanted = static_cast<int32_t>(NoiseStep(gNoiseRandom).x & 15);
    const int32_t have = gradient.points.size;
    if (have < wanted) {
        // Adds the share t of the shortfall: 3 points with 11 wanted at t 0.5 gives 4 more.
        const int32_t extra = RoundHalfAway(static_cast<float>(wanted - have) * t);
        for (int32_t e = 0; e < extra; ++e) {
            // Drawn in its own statement because C++ leaves the order of argument evaluation open,
            // and the order of draws matters.
            const uint32_t colour = RandomColour(grey);
            gradient.AddPoint(colour, NoiseStep(gNoiseRandom).u);
        }
    }

    if (grey && gradient.points.size > 0) {
        uint32_t low = 255;
        uint32_t high = 0;
        for (int32_t k = 0; k < gradient.points.size; ++k) {
            const uint32_t level = gradient.points.data[k].colour & 255;
            if (level < low) low = level;
            if (level > high) high = level;
        }
        // Equal levels would divide by zero below, so a flat gradient keeps its grey.
        if (low != high) {
            for (int32_t k = 0; k < gradient.points.size; ++k) {
                uint32_t& colour = gradient.points.data[k].colour;
                // With low 50 and high 200, level 125 becomes 75 * 255 / 150 = 127.
                colour = (((colour & 255) - low) * 255 / (high - low)) * 0x010101 | 0xFF000000;
            }
        }
    }
    // The colours were written straight into the points, which does not mark the table by itself.
    gradient.dirty = 1;
    return kSuccess;
}

zResult CNoise::RandomiseNoise(uint32_t mask, float t) {
    if (mask == 0) return kSuccess;
    if (mask & kRandomScale) {
        const float u1 = NoiseStep(gNoiseRandom).u;
        const float u2 = NoiseStep(gNoiseRandom).u;
        const float u3 = NoiseStep(gNoiseRandom).u;
        const float u4 = NoiseStep(gNoiseRandom).u;
        // Squaring favours small scales: a draw of 0.5 gives about 1, and the largest is about 4.
        const float s1 = 4.0f * u1 * u1 + 0.0005f;
        const float s2 = 4.0f * u2 * u2 + 0.0005f;
        // The jitter's weight is zero at t 0 and t 1, while t4 grows from 0 to 1. So strength 0
        // keeps the scale and strength 1 takes the random one outright.
        const float spread = (1.0f - t * t) * t;
        const float t4 = t * t * t * t;
        // From scale 4 upwards the jitter can only shrink the scale; below that it goes both ways.
        const float oY = scaleY >= 4.0f ? 1.0f : 0.5f;
        const float oX = scaleX >= 4.0f ? 1.0f : 0.5f;
        const float newY = (u3 - oY) * s1 * spread + ((s1 - scaleY) * t4 + scaleY);
        const float newX = (u4 - oX) * s2 * spread + ((s2 - scaleX) * t4 + scaleX);
        const float a = newY <= 0.0005f ? 0.0005f : newY;
        const float b = newX <= 0.0005f ? 0.0005f : newX;
        // Raises the smaller scale until the two differ at most ninefold: 0.1 and 1.8 become 0.2
        // and 1.8.
        scaleY = a > b / 9.0f ? a : b / 9.0f;
        scaleX = b > scaleY / 9.0f ? b : scaleY / 9.0f;
        ClampScaleY();
        changed = 1;
    }
    if (mask & kRandomAngle) {
        float turned = (NoiseStep(gNoiseRandom).u - 0.5f) * t + angle;
        if (turned < 0.0f) turned += 1.0f;
        if (turned > 1.0f) turned -= 1.0f;
        changed = 1;
        // Wrapping may put this off by a full turn, which sine and cosine ignore.
        const float delta = (turned - angle) * 6.2831855f;
        angle = turned;
        const float c = std::cos(delta);
        const float s = std::sin(delta);
        const float oldX = panX;
        // Render turns by the negative angle, so turning the pan by delta cancels out: the
        // generator point given by the pan stays put and the texture turns about it.
        panX = c * panX - s * panY;
        panY = oldX * s + panY * c;
    }
    if (mask & kRandomPan) {
        panX += (NoiseStep(gNoiseRandom).u * 2000.0f - 1000.0f) * t;
        panY += (NoiseStep(gNoiseRandom).u * 2000.0f - 1000.0f) * t;
        changed = 1;
    }
    if (mask & kRandomGradient) {
        // On failure the groups handled above stay changed and those below are not reached.
        const zResult result = RandomiseGradient(t);
        if (result) return result;
    }
    if (mask & kRandomType) {
        // When type is the only group asked for, it changes whatever the strength, and no draw is
        // spent on the test.
        if (mask == kRandomType || t >= NoiseStep(gNoiseRandom).u) {
            SetType(static_cast<int32_t>((NoiseStep(gNoiseRandom).r * 19) >> 15));
        }
    }
    if (mask & kRandomBlend) {
        if (mask == kRandomBlend || t >= NoiseStep(gNoiseRandom).u) {
            // A 16-bit draw gives -1..12; 32768 gives 6.
            SetBlendMode(static_cast<int32_t>((14 * NoiseStep(gNoiseRandom).r) >> 16) - 1);
        }
        // Leaves the whole function, so a group added after this point would sometimes be skipped.
        if (t < NoiseStep(gNoiseRandom).u) return kSuccess;
        const uint32_t r = NoiseStep(gNoiseRandom).x & 0xFFFF;
        // Bends the draw towards high amounts: r 32768 gives d 36409 and an amount of about 0.9. d
        // is at least 7282, so the division is defined, and r * 65536 still fits in 32 bits.
        const auto d = static_cast<uint32_t>(
            RoundHalfAway(65536.0f + static_cast<float>(65536 - r) * -0.88888884f));
        blendAmount = static_cast<float>((r * 65536) / d) / 65535.0f;
        changed = 1;
    }
    return kSuccess;
}
