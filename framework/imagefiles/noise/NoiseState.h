#pragma once
// The process-wide state every procedural texture shares: the lattice seed, the random
// state of the parameter randomiser and the table of random gradient vectors. One set
// for the whole program, all zero at start; everything runs on the event-loop thread.

#include <cstdint>

#include "framework/core/math/zMath.h"

// One random draw: the word z XOR w, its low 16 bits and those as a unit value.
struct NoiseDraw {
    uint32_t x;
    uint32_t r;
    float u;
};

// Advances both words of a two-word state (multiply-with-carry, wrapping) and answers
// the draw.
inline NoiseDraw NoiseStep(RandomState& state) {
    const uint32_t x = DrawRandom(state);
    const uint32_t r = x & 0xFFFF;
    return {x, r, static_cast<float>(r) / 65535.0f};
}

struct NoiseGradientVector {
    int32_t gs;
    int32_t gc;
};
constexpr int32_t kNoiseGradientCount = 4096;

// Word w0 is the lattice seed every generator reads; rendering overwrites both words.
extern RandomState gNoiseSeed;
// The randomiser's state; it continues from the table fill.
extern RandomState gNoiseRandom;
// Unit vectors scaled by 32767, the same in every run once filled.
extern NoiseGradientVector gNoiseGradients[kNoiseGradientCount];

// Fills gNoiseGradients from gNoiseRandom = (10000, 0) when entry 0 is still (0, 0);
// a filled table is left alone.
void FillNoiseGradients();

// For tests only: puts all three back to their state at program start, so that a test
// that fills the table or draws from the states sees the same sequence in any order.
void ResetNoiseStateForTests();
