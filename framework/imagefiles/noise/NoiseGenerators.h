#pragma once
// The 38 procedural texture generators. Each is a pure function of a point of the
// generator plane and of the lattice seed (gNoiseSeed word w0) and answers a 32-bit
// value of which only the low 16 bits count. Integer work is 32-bit with wrap-around;
// float work is single precision unless a generator says otherwise.

#include <cstdint>

using NoiseGenerator = uint32_t (*)(float x, float y);

constexpr int32_t kNoiseTypeCount = 38;

// The generator of a type number, null outside 0..37.
NoiseGenerator NoiseGeneratorFor(int32_t type);

// Display names: entry 0 "No Noise", entry type + 1 the name of a type, entry 39
// "Noise Count".
extern const char* const kNoiseNames[kNoiseTypeCount + 2];

// Lattices, waves and patterns.
uint32_t NoiseCheckers(float x, float y);
uint32_t NoiseEggCarton(float x, float y);
uint32_t NoiseSimple(float x, float y);
uint32_t NoiseCloud(float x, float y);
uint32_t NoiseTurbulence(float x, float y);
uint32_t NoiseMarble(float x, float y);
uint32_t NoiseSwirls(float x, float y);
uint32_t NoiseBunched(float x, float y);
uint32_t NoiseCircles(float x, float y);
uint32_t NoiseBalls(float x, float y);
uint32_t NoisePerlin(float x, float y);
uint32_t NoisePerlinClouds(float x, float y);
uint32_t NoisePerlinTurbulence(float x, float y);
uint32_t NoisePerlinMarbleStripe(float x, float y);
uint32_t NoisePerlinPerlin(float x, float y);
uint32_t NoiseSpirals(float x, float y);
uint32_t NoiseLogSpirals(float x, float y);
uint32_t NoiseCaustics(float x, float y);
uint32_t NoiseSineCaustics(float x, float y);
uint32_t NoiseZebresque(float x, float y);
uint32_t NoiseWeave(float x, float y);
uint32_t NoiseCircularWave(float x, float y);
uint32_t NoiseSineWave(float x, float y);
uint32_t NoiseBricks(float x, float y);

// Feature points, cracks and bombs.
uint32_t NoiseBubbleField(float x, float y, int32_t shift);
uint32_t NoiseBubbles(float x, float y);
uint32_t NoiseSparseBubbles(float x, float y);
uint32_t NoiseDimples(float x, float y);
uint32_t NoiseVoronoi(float x, float y);
uint32_t NoiseVoronoiPlates(float x, float y);
int32_t NoiseFacetGap(float x, float y);
uint32_t NoiseFacets(float x, float y);
uint32_t NoiseSmoothFacets(float x, float y);
// The escape-time value, 0..1, of the dendrite Julia set of z^2 + i at a point of a
// rotated frame stretched along one axis.
float JuliaCrackKernel(float px, float py, float dir, float stretch);
uint32_t NoiseFissures(float x, float y);
uint32_t NoiseCrackles(float x, float y);
uint32_t NoiseSoftObject(float x, float y);
uint32_t NoiseCaramelBomb(float x, float y);
uint32_t NoiseTendrilBomb(float x, float y);
uint32_t NoiseCorpuscles(float x, float y);
uint32_t NoiseRainBomb(float x, float y);
